// The ZX Spectrum's screen, SCREEN$: 6144 bytes of pixels in the display file's order and 768
// attribute bytes, one for each 8 x 8 cell (FLASH, BRIGHT, PAPER, INK). Turned into a picture
// of RGB pixels and back; the picture knows no files and no PNG.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

using Bytes = std::vector<std::uint8_t>;

inline constexpr unsigned width = 256;
inline constexpr unsigned height = 192;
inline constexpr unsigned columns = width / 8;  // cells across
inline constexpr unsigned rows = height / 8;    // cells down
inline constexpr std::size_t pixel_bytes = 6144;
inline constexpr std::size_t attribute_bytes = 768;
inline constexpr std::size_t size = pixel_bytes + attribute_bytes;  // 6912
// The borders of a picture drawn with one: as an emulator's usual window shows it, 320 x 240.
inline constexpr unsigned border_across = 32;
inline constexpr unsigned border_down = 24;

// The byte of the display file that holds pixel (x, y): its rows go in thirds of the screen,
// each third by the pixel row within a cell, then by the cell row.
[[nodiscard]] constexpr std::size_t pixel_address(unsigned x, unsigned y) {
    return (std::size_t{y & 0xC0} << 5) | (std::size_t{y & 0x07} << 8) | (std::size_t{y & 0x38} << 2) | (x >> 3);
}
[[nodiscard]] constexpr std::size_t attribute_address(unsigned x, unsigned y) {
    return pixel_bytes + std::size_t{y / 8} * columns + x / 8;
}

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 colours by number: 0-7 normal (black, blue, red, magenta, green, cyan, yellow,
// white; bit 0 blue, bit 1 red, bit 2 green), 8-15 the same bright. A channel that is on is
// 0xD7 in a normal colour and 0xFF in a bright one; black is black in both.
[[nodiscard]] const std::array<Rgb, 16>& palette();
using Palette = std::array<Rgb, 16>;
// The palette whose normal channel is `normal` (scrout's is 0xD7; ImageMagick's reader and
// several emulators use 0xC0), its bright one 0xFF.
[[nodiscard]] Palette palette_at(std::uint8_t normal);
inline constexpr std::uint8_t normal_level = 0xD7;
// "black", "blue", ... "white" for 0-7.
[[nodiscard]] std::string_view colour_name(unsigned colour);
// A colour's number from its name (in any case) or digit (0-7), or -1.
[[nodiscard]] int colour_number(std::string_view text);

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    Bytes rgb;  // width x height pixels, row by row, three bytes each
    [[nodiscard]] Rgb at(unsigned x, unsigned y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

struct Look {
    bool flashed = false;  // the second phase of FLASH: its cells' ink and paper swapped
    unsigned scale = 1;    // each pixel as scale x scale pixels
    int border = -1;       // a border of this colour (0-7) around the screen; -1: none
};

// The picture of a screen of `size` bytes (a shorter one is refused by the caller).
[[nodiscard]] Picture render(const Bytes& scr, const Look& look);

// Whether a screen has any FLASH cell, whose second phase differs from its first.
[[nodiscard]] bool flashes(const Bytes& scr);

// A cell the picture cannot be a screen of: its place (column and row, from 0) and why.
struct Breach {
    unsigned column = 0;
    unsigned row = 0;
    std::string why;
};

// A picture read as a screen: each 8 x 8 cell must show at most two colours of one brightness
// of the palette, each pixel within `tolerance` (in each channel) of one. Where it cannot
// decide the bytes, a fixed form stands:
// - FLASH is off (a picture shows one phase);
// - a cell of one colour: all its pixels paper, that colour the paper, and the ink black on
//   a light paper (green, cyan, yellow, white) or white on a dark one;
// - a cell of two colours: the lower colour number is the ink;
// - a cell of black alone is not bright; black with a bright colour is.
// With `nearest`, a cell that breaks the rule takes the two colours of one brightness that
// change the fewest of its pixels, each pixel the nearer of them.
struct Read {
    Bytes scr;                      // the screen's 6912 bytes; empty when refused
    std::vector<Breach> breaches;   // the cells that break the rule, in screen order
    std::size_t changed = 0;        // with `nearest`: the pixels given another colour
    std::size_t changed_cells = 0;  // ... in this many cells
    std::size_t one_colour = 0;     // cells whose ink the picture does not show
    std::size_t two_colour = 0;     // cells where which colour is ink was chosen
};
// A pixel that is within `tolerance` of no colour of the palette but nearest to one of the
// two a cell takes is not counted as changed by `nearest`: only a pixel whose colour changes is.
[[nodiscard]] Read read(const Picture& picture, unsigned tolerance, bool nearest, const Palette& colours = palette());

// The normal level of the palette a picture is drawn in: scrout's, unless a palette of another
// normal level (0x80 to 0xE8, its bright level 0xFF) takes more of its pixels within
// `tolerance`, as a picture drawn by another program does.
[[nodiscard]] std::uint8_t level_of(const Picture& picture, unsigned tolerance);

// A picture as scrout draws a screen at a whole scale, with a border or without: each scale x
// scale block one colour, and a border (32 x 24 pixels a side at scale 1) of one colour.
struct Unframed {
    bool found = false;
    unsigned scale = 1;
    bool border = false;
    Rgb border_colour;
    Picture screen;  // 256 x 192
};
[[nodiscard]] Unframed unframed(const Picture& picture);

// The picture scaled to 256 x 192 (each new pixel the mean of the old pixels it covers), and
// the 256 x 192 at its middle (a picture with scrout's border gives the screen back).
[[nodiscard]] Picture fitted(const Picture& picture);
[[nodiscard]] Picture cropped(const Picture& picture);

}  // namespace screen
