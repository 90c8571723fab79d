// PNG files of RGB pictures, through libpng: written from memory to memory, and read from
// memory, whatever the file's colour type and depth, as 8-bit RGB. A file's gamma (gAMA) is
// not applied: the values stored are the colours, as a browser shows an sRGB picture.
// Transparent pixels are put on a background and counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.hpp"

namespace png_codec {

using Bytes = std::vector<std::uint8_t>;

// The largest picture read, in pixels: the largest that scrout draws (a screen with its border
// at scale 16, 5120 x 3840), and bounded, so that a file that claims a huge size is refused
// before its memory is taken.
inline constexpr std::uint64_t largest_picture = std::uint64_t{5120} * 3840;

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
    std::size_t transparent = 0;  // pixels not wholly opaque, put on the background
    std::string error;            // "not a PNG", "a damaged PNG: ...", "... pixels, more than ..."
};
[[nodiscard]] Decoded read(const Bytes& file, screen::Rgb background = {});

}  // namespace png_codec
