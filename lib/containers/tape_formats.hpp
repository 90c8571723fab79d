// The tape formats, one row each, as the disk formats are: a tape is had as the blocks a TAP
// holds, and a tape of each format is made of them. TAP first: the form every tape is read as.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers/tzx.hpp"

namespace tape {

struct TapeFormat {
    std::string_view name;       // "TAP", "TZX"
    std::string_view extension;  // "tap", "tzx"
    // Whether the bytes are a tape of this format by its signature (a TAP has none: by its
    // blocks, which walk to its end).
    bool (*is)(const Bytes& bytes);
    // The tape as a TAP's blocks, and what of it a TAP cannot carry (for a TAP: itself, and
    // nothing).
    Bytes (*as_tap)(const Bytes& bytes);
    std::vector<std::string> (*beyond_tap)(const Bytes& bytes);
    // A tape of this format of a TAP's blocks.
    Bytes (*of_tap)(const Bytes& tap);
};

[[nodiscard]] std::span<const TapeFormat> formats();
// The formats' extensions, in the table's order.
[[nodiscard]] std::span<const std::string_view> extensions();
// The format of a tape's bytes: the first whose signature they have, else TAP.
[[nodiscard]] const TapeFormat& format_of(const Bytes& bytes);
// The format an output's extension names (.tap, .tzx, in any case), or null.
[[nodiscard]] const TapeFormat* format_of_extension(std::string_view name);

}  // namespace tape
