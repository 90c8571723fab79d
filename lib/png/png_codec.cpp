// libpng's simplified interface, which does its own error recovery inside the library: a bad
// file comes back as a message, never as a jump through our frames.
#include "png/png_codec.hpp"

#include <png.h>

#include <array>
#include <cstring>

namespace png_codec {
namespace {

// The picture's colours as a palette and each pixel's index in it, or false when it has more
// than 16.
bool indexed(const screen::Picture& picture, std::vector<std::uint8_t>& colours, Bytes& indexes) {
    const std::size_t pixels = std::size_t{picture.width} * picture.height;
    indexes.resize(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* rgb = picture.rgb.data() + p * 3;
        std::size_t k = 0;
        while (k < colours.size() && std::memcmp(colours.data() + k, rgb, 3) != 0) k += 3;
        if (k == colours.size()) {
            if (colours.size() == 16 * 3) return false;
            colours.insert(colours.end(), rgb, rgb + 3);
        }
        indexes[p] = static_cast<std::uint8_t>(k / 3);
    }
    return true;
}

}  // namespace

Written write(const screen::Picture& picture) {
    Written written;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    std::vector<std::uint8_t> colours;
    Bytes indexes;
    const void* pixels = picture.rgb.data();
    const void* colour_map = nullptr;
    image.format = PNG_FORMAT_RGB;
    if (indexed(picture, colours, indexes)) {
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
        pixels = indexes.data();
        colour_map = colours.data();
    }
    png_alloc_size_t length = 0;
    if (png_image_write_to_memory(&image, nullptr, &length, 0, pixels, 0, colour_map) == 0) {
        written.error = image.message;
        png_image_free(&image);
        return written;
    }
    written.bytes.resize(length);
    if (png_image_write_to_memory(&image, written.bytes.data(), &length, 0, pixels, 0, colour_map) == 0) {
        written.error = image.message;
        written.bytes.clear();
    } else {
        written.bytes.resize(length);
    }
    png_image_free(&image);
    return written;
}

Decoded read(const Bytes& file) {
    Decoded decoded;
    if (file.size() < signature.size() || !std::equal(signature.begin(), signature.end(), file.begin())) {
        decoded.error = "not a PNG";
        return decoded;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        decoded.error = std::string("a damaged PNG: ") + image.message;
        png_image_free(&image);
        return decoded;
    }
    if (std::uint64_t{image.width} * image.height > largest_picture) {
        decoded.error = std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels, more than the " +
                        std::to_string(largest_picture) + " read here";
        png_image_free(&image);
        return decoded;
    }
    image.format = PNG_FORMAT_RGB;
    decoded.picture.width = image.width;
    decoded.picture.height = image.height;
    decoded.picture.rgb.resize(PNG_IMAGE_SIZE(image));
    const png_color black{0, 0, 0};
    if (png_image_finish_read(&image, &black, decoded.picture.rgb.data(), 0, nullptr) == 0) {
        decoded.error = std::string("a damaged PNG: ") + image.message;
        decoded.picture = {};
    }
    png_image_free(&image);
    return decoded;
}

}  // namespace png_codec
