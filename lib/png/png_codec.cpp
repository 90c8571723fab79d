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
    // Pixels are packed three bytes each with no gap between rows, so the count alone walks the
    // whole picture. On false, colours and indexes are left half filled, and write then uses
    // neither.
    const std::size_t pixels = std::size_t{picture.width} * picture.height;
    indexes.resize(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* rgb = picture.rgb.data() + p * 3;
        // k is a byte offset into colours, so it moves in threes: a match with the third colour
        // stops at k = 6 and gives index 2.
        std::size_t k = 0;
        while (k < colours.size() && std::memcmp(colours.data() + k, rgb, 3) != 0) k += 3;
        if (k == colours.size()) {
            // The check comes before the insert, so a seventeenth colour ends the search at once
            // and the palette never passes 48 bytes.
            if (colours.size() == 16 * 3) return false;
            colours.insert(colours.end(), rgb, rgb + 3);
        }
        indexes[p] = static_cast<std::uint8_t>(k / 3);
    }
    return true;
}

// The file without its gAMA chunks, so that libpng takes the stored values as they are. A
// chunk is its 4-byte length, its 4-byte type, its data and a 4-byte CRC; what does not walk
// so is left whole for libpng to refuse.
Bytes without_gamma(const Bytes& file) {
    Bytes kept(file.begin(), file.begin() + static_cast<long>(signature.size()));
    std::size_t at = signature.size();
    while (at + 12 <= file.size()) {
        const std::uint64_t length = std::uint64_t{file[at]} << 24 | std::uint64_t{file[at + 1]} << 16 |
                                     std::uint64_t{file[at + 2]} << 8 | file[at + 3];
        if (length > file.size() - at - 12) break;
        const std::size_t end = at + 12 + static_cast<std::size_t>(length);
        if (std::memcmp(file.data() + at + 4, "gAMA", 4) != 0) {
            kept.insert(kept.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
        }
        at = end;
    }
    kept.insert(kept.end(), file.begin() + static_cast<long>(at), file.end());
    return kept;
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
    // With a null buffer libpng only works out the length; the same arguments must go to both
    // calls for that length to fit. A row stride of 0 means tightly packed rows.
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
        // The second call sets length to the bytes it really wrote, so the buffer is cut to that.
        written.bytes.resize(length);
    }
    png_image_free(&image);
    return written;
}

Decoded read(const Bytes& file_as_given, screen::Rgb background) {
    Decoded decoded;
    if (file_as_given.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), file_as_given.begin())) {
        decoded.error = "not a PNG";
        return decoded;
    }
    const Bytes file = without_gamma(file_as_given);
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
    // Read with its alpha, which is then laid on the background here, each pixel counted that
    // is not wholly opaque.
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        decoded.error = std::string("a damaged PNG: ") + image.message;
        png_image_free(&image);
        return decoded;
    }
    decoded.picture.width = image.width;
    decoded.picture.height = image.height;
    decoded.picture.rgb.resize(std::size_t{image.width} * image.height * 3);
    const std::uint8_t under[3] = {background.r, background.g, background.b};
    for (std::size_t p = 0, pixels = std::size_t{image.width} * image.height; p < pixels; ++p) {
        const unsigned alpha = rgba[p * 4 + 3];
        if (alpha != 255) ++decoded.transparent;
        for (unsigned c = 0; c < 3; ++c) {
            decoded.picture.rgb[p * 3 + c] =
                static_cast<std::uint8_t>((rgba[p * 4 + c] * alpha + under[c] * (255 - alpha) + 127) / 255);
        }
    }
    png_image_free(&image);
    return decoded;
}

}  // namespace png_codec
