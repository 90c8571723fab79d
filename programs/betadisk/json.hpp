// betadisk's listing for scripts: each file as one JSON object with every field of the
// table and the problems check finds.
#pragma once

#include <string>
#include <vector>

#include "containers/container.hpp"

namespace betadisk {

// The object of one file that was read and recognised, with the problems check found in it,
// as text.
[[nodiscard]] std::string file_json(const std::string& name, const containers::Opened& file, bool cp866,
                                    const std::vector<std::string>& problems);

// The object of a tape image: its files and the problems found.
[[nodiscard]] std::string tape_json(const std::string& name, const trdos::Bytes& bytes, bool cp866,
                                    const std::vector<std::string>& problems);

// The object of an archive: each member as its directory gives it, with the object of each
// member that is an image, a tape or a Beta-disk file, and the problems found.
[[nodiscard]] std::string archive_json(const std::string& name, const containers::Opened& archive, bool cp866,
                                       const std::vector<std::string>& problems);

// The object of a snapshot: its machine, registers, paging, screen, BASIC program and banks.
[[nodiscard]] std::string snapshot_json(const std::string& name, const containers::Opened& file,
                                        const std::vector<std::string>& problems);

}  // namespace betadisk
