// PNG files of RGB pictures, through libpng: written from memory to memory, and read from
// memory, whatever the file's colour type and depth, as 8-bit RGB on black where it is
// transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.hpp"

namespace png_codec {

using Bytes = std::vector<std::uint8_t>;

// The largest picture read, in pixels: far more than any screen's, and bounded, so that a
// file that claims a huge size is refused before its memory is taken.
inline constexpr std::uint64_t largest_picture = 16u << 20;

// The eight bytes every PNG file begins with.
inline const Bytes signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct Written {
    Bytes bytes;
    std::string error;
};
// A picture of at most 16 colours is written with a palette, any other as RGB.
[[nodiscard]] Written write(const screen::Picture& picture);

struct Decoded {
    screen::Picture picture;
    std::string error;  // "not a PNG", "a damaged PNG: ...", "... pixels, more than ..."
};
[[nodiscard]] Decoded read(const Bytes& file);

}  // namespace png_codec
