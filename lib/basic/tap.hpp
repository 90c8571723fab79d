// Tape images (.tap): blocks of a 16-bit length, a flag byte, the data and an XOR checksum. A
// BASIC program is a 19-byte header block (flag 0, type 0, a 10-byte name, the data length,
// the autostart line, 32768 or more for none, and the program length) and a data block.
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

// Whether the bytes read as a tape: blocks whose lengths walk exactly to the end, each with
// its checksum holding.
[[nodiscard]] bool is_tap(const Bytes& bytes);

}  // namespace basic
