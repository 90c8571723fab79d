// betadisk's listing for scripts: each file as one JSON object with every field of the
// table and the problems check finds.
#pragma once

#include <string>

#include "trdos/image.hpp"

namespace betadisk {

// The object of one file that was read and recognised, as text.
[[nodiscard]] std::string file_json(const std::string& name, const trdos::Bytes& bytes, const trdos::Recognition& r,
                                    bool cp866);

// The object of a tape image: its files and the problems found.
[[nodiscard]] std::string tape_json(const std::string& name, const trdos::Bytes& bytes, bool cp866);

}  // namespace betadisk
