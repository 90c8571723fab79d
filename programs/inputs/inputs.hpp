// A file that betadisk, basout or scrout reads: read whole and opened as what it is. A name
// "IMAGE:FILE", where no file has the whole name and a file has the part before its last
// colon, is the member FILE of IMAGE (of a member too), opened as any file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "containers/container.hpp"
#include "platform/platform.hpp"

namespace inputs {

// How a program reads its input, and what it says of it on standard error ("PROGRAM: ...").
struct Reading {
    std::string_view program = {};
    std::size_t limit = 0;  // the largest file taken
    // What is said after "NAME: " of a file larger than the limit ("" for "larger than N bytes").
    std::string_view too_large = {};
    // Whether a file of no kind the program reads is refused (with why it is none), and each
    // damage of a damaged image said as a warning, `damage_note` after it.
    bool known_only = false;
    std::string_view damage_note = {};
};

struct Read {
    containers::Opened opened;
    platform::FileIdentity identity;  // of the file read from the disk (a member's container's)
    bool ok = false;                  // false: nothing was opened, and why has been said
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return opened.bytes(); }
    [[nodiscard]] const containers::Recognition& recognition() const { return opened.recognition(); }
};
// Whether `name` names a member of a container (no file has the whole name, and one has the
// part before its last colon, or that part names a member itself).
[[nodiscard]] bool names_member(const std::string& name);

// Reads and opens `name`, saying each warning and the problem, if any, as it goes.
[[nodiscard]] Read read(const std::string& name, const Reading& reading, std::vector<std::uint8_t> reuse = {});

}  // namespace inputs
