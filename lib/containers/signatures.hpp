// What a file is that no row reads: one table of the signatures (and sizes) of the other
// files a Spectrum collection holds, so that a refusal says what the file is, not only what
// it is not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace containers {

// "a +3 or CPC disk image (EDSK), not a TR-DOS one: +3DOS is not read here", or empty when no
// row of the table knows the bytes; `extension` (lower case, no dot) decides where the bytes
// carry no signature (a Z80 snapshot).
[[nodiscard]] std::string what_it_is(const std::vector<std::uint8_t>& bytes, std::string_view extension);

}  // namespace containers
