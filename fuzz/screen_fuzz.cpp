// A screen drawn as a picture and written as a PNG: the PNG reads back as the same picture,
// the picture always follows the cell rule, and it reads back as a screen that draws the same
// picture again; a border and a scale come off again by crop and fit.
#include <cstddef>
#include <cstdint>

#include "fuzz/support.hpp"
#include "png/png_codec.hpp"
#include "screen/screen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes scr(data, data + std::min(size, screen::size));
    scr.resize(screen::size);
    const std::uint8_t knobs = size > screen::size ? data[screen::size] : 0;
    screen::Look look;
    look.flashed = (knobs & 1) != 0;
    look.scale = 1 + (knobs >> 1 & 1);
    look.border = (knobs & 8) != 0 ? knobs >> 4 & 7 : -1;

    const screen::Picture picture = screen::render(scr, look);
    const png_codec::Written png = png_codec::write(picture);
    // Whole or nothing: a PNG that reads back as the very picture, or an error and no bytes.
    FUZZ_CHECK(png.error.empty() == !png.bytes.empty());
    const png_codec::Decoded back = png_codec::read(png.bytes);
    FUZZ_CHECK(back.error.empty());
    FUZZ_CHECK(back.picture.width == picture.width && back.picture.height == picture.height);
    FUZZ_CHECK(back.picture.rgb == picture.rgb);

    // A scale comes off by fit, a border by crop: the plain picture of the same phase.
    screen::Look flat;
    flat.flashed = look.flashed;
    const screen::Picture plain = screen::render(scr, flat);
    screen::Look scaled = flat, framed = flat;
    scaled.scale = look.scale;
    framed.border = look.border >= 0 ? look.border : 0;
    FUZZ_CHECK(screen::fitted(screen::render(scr, scaled)).rgb == plain.rgb);
    FUZZ_CHECK(screen::cropped(screen::render(scr, framed)).rgb == plain.rgb);
    const screen::Read read = screen::read(plain, 0, false);
    FUZZ_CHECK(read.breaches.empty());
    FUZZ_CHECK(read.scr.size() == screen::size);
    FUZZ_CHECK(read.one_colour + read.two_colour == screen::columns * screen::rows);
    FUZZ_CHECK(screen::render(read.scr, {}).rgb == plain.rgb);
    // The fixed form is a fixed point: read again, the same bytes.
    FUZZ_CHECK(screen::read(screen::render(read.scr, {}), 0, false).scr == read.scr);
    return 0;
}
