// A BASIC program on a tape image (see tape/tape.hpp): a header block of type 0 (a 10-byte
// name, the data length, the autostart line, 32768 or more for none, and the program length)
// and a data block.
#pragma once

#include <string>
#include <string_view>

#include "basic/basic.hpp"

namespace basic {

// The first BASIC program on the tape, or the first of that name (trailing blanks aside);
// `error` when there is none, or the tape is damaged before it.
struct FromTape {
    Program program;
    std::string name;
    std::string error;
};
[[nodiscard]] FromTape program_from_tap(const Bytes& tape, std::string_view wanted_name = {});

// A tape of the program alone, under `name` (its first 10 bytes, blank-padded).
[[nodiscard]] Bytes tap_of(const Program& program, std::string_view name);

}  // namespace basic
