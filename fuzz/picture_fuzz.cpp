// Any file read as a PNG, and any pixels read as a screen: no crash and no read outside the
// bytes; a picture is refused with its breaches and no screen, or gives a whole screen, which
// --nearest always does; the screen given reads back from its own picture as itself.
#include <cstddef>
#include <cstdint>

#include "fuzz/support.hpp"
#include "png/png_codec.hpp"
#include "screen/screen.hpp"

namespace {

void read_as_screen(const screen::Picture& picture, unsigned tolerance, bool nearest) {
    const screen::Read read = screen::read(picture, tolerance, nearest);
    FUZZ_CHECK(read.breaches.empty() == (read.scr.size() == screen::size));
    FUZZ_CHECK(read.scr.empty() || read.scr.size() == screen::size);
    if (nearest) FUZZ_CHECK(read.breaches.empty());
    if (!nearest) FUZZ_CHECK(read.changed == 0);
    if (read.scr.empty()) return;
    FUZZ_CHECK(screen::read(screen::render(read.scr, {}), 0, false).scr == read.scr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned tolerance = data[0] % 20;
    const bool nearest = (data[0] & 0x80) != 0;
    const fuzz::Bytes rest(data + 1, data + size);
    if ((data[0] & 0x40) != 0) {
        // The bytes as the pixels of a screen-sized picture, mostly near the palette.
        screen::Picture picture{screen::width, screen::height, fuzz::Bytes(screen::width * screen::height * 3)};
        const auto& palette = screen::palette();
        for (std::size_t i = 0; i < picture.rgb.size() / 3 && !rest.empty(); ++i) {
            const std::uint8_t b = rest[i % rest.size()];
            const screen::Rgb c = palette[b & 15];
            const int wobble = (b >> 4) - 8;
            const auto near = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v + wobble, 0, 255)); };
            picture.rgb[i * 3] = near(c.r);
            picture.rgb[i * 3 + 1] = near(c.g);
            picture.rgb[i * 3 + 2] = near(c.b);
        }
        read_as_screen(picture, tolerance, nearest);
        return 0;
    }
    const png_codec::Decoded png = png_codec::read(rest);
    if (!png.error.empty()) {
        FUZZ_CHECK(png.picture.rgb.empty());
        return 0;
    }
    FUZZ_CHECK(png.picture.rgb.size() == std::size_t{png.picture.width} * png.picture.height * 3);
    read_as_screen(screen::fitted(png.picture), tolerance, nearest);
    if (png.picture.width >= screen::width && png.picture.height >= screen::height) {
        read_as_screen(screen::cropped(png.picture), tolerance, nearest);
    }
    return 0;
}
