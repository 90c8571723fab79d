// PNG files read and written through libpng's own simplified interface, for the tests that
// look at pictures: scrout's, and a browser's screenshot of betadisk's map.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

#include "tests/support/process.hpp"

namespace testing_support {

// Decodes a PNG held in memory to packed RGB, three bytes a pixel, and encodes such a picture
// again, with a png_image carrying size and format between the libpng calls. A file that cannot be
// decoded gives a picture of width and height 0. at() checks no bounds, so callers compare with
// the size first: pixel (2, 1) of a picture 10 wide starts at byte (1 * 10 + 2) * 3 = 36.
struct Png {
    unsigned width = 0, height = 0;
    Bytes rgb;
    [[nodiscard]] std::uint32_t at(unsigned x, unsigned y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 3;
        return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

inline Png png_of(const Bytes& file) {
    Png png;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return png;
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    // The buffer already has its full size here, so a failed read returns a new empty picture, not
    // a half-filled one.
    if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) == 0) return {};
    png.width = image.width;
    png.height = image.height;
    return png;
}

inline Bytes file_of(const Png& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png.width;
    image.height = png.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer, this call only works out the size; the second one writes the file and sets
    // the size really used.
    png_image_write_to_memory(&image, nullptr, &size, 0, png.rgb.data(), 0, nullptr);
    Bytes file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, png.rgb.data(), 0, nullptr);
    file.resize(size);
    return file;
}

}  // namespace testing_support
