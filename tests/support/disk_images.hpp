// TRD and SCL images and Beta-disk files put together by hand from the format tables, for the
// tests of betadisk's library and of the program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/beta_file.hpp"
#include "tests/support/process.hpp"

namespace testing_support {

inline constexpr std::size_t info = 2048;  // sector 8 of track 0

// An empty 80-track two-sided TRD, field by field.
inline Bytes empty_trd(const std::string& label) {
    Bytes image(655360, 0);
    image[info + 0xE1] = 0;
    image[info + 0xE2] = 1;
    image[info + 0xE3] = 0x16;
    image[info + 0xE5] = 0xF0;  // 2544 free sectors
    image[info + 0xE6] = 0x09;
    image[info + 0xE7] = 0x10;
    for (int i = 0; i < 9; ++i) image[info + 0xEA + i] = ' ';
    for (int i = 0; i < 8; ++i) image[info + 0xF5 + i] = i < static_cast<int>(label.size()) ? label[i] : ' ';
    return image;
}

// A file's 8-byte name, blank-padded.
inline Bytes name8(const std::string& name) {
    Bytes b(8, ' ');
    std::copy(name.begin(), name.end(), b.begin());
    return b;
}

struct File {
    std::string name;
    char type;
    unsigned start;
    Bytes data;  // `length` bytes
    unsigned sectors() const { return static_cast<unsigned>((data.size() + 255) / 256); }
    Bytes stored() const {  // the data in whole sectors, zero-filled
        Bytes s = data;
        s.resize(256 * sectors(), 0);
        return s;
    }
    Bytes hobeta() const {
        return beta_header(name, static_cast<std::uint8_t>(type), start, static_cast<unsigned>(data.size())) + stored();
    }
};

// A TRD holding the files one after another from track 1 sector 0, as TR-DOS adds them.
inline Bytes trd_with(const std::vector<File>& files, const std::string& label = "") {
    Bytes image = empty_trd(label);
    unsigned next = 16;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& f = files[i];
        Bytes entry = name8(f.name);
        for (unsigned b : {unsigned(f.type), f.start & 0xFF, f.start >> 8, unsigned(f.data.size() & 0xFF),
                           unsigned(f.data.size() >> 8), f.sectors(), next % 16, next / 16}) {
            entry.push_back(static_cast<std::uint8_t>(b));
        }
        std::copy(entry.begin(), entry.end(), image.begin() + static_cast<long>(16 * i));
        const Bytes s = f.stored();
        std::copy(s.begin(), s.end(), image.begin() + static_cast<long>(256 * next));
        next += f.sectors();
    }
    image[info + 0xE1] = static_cast<std::uint8_t>(next % 16);
    image[info + 0xE2] = static_cast<std::uint8_t>(next / 16);
    image[info + 0xE4] = static_cast<std::uint8_t>(files.size());
    const unsigned free = 2560 - next;
    image[info + 0xE5] = static_cast<std::uint8_t>(free & 0xFF);
    image[info + 0xE6] = static_cast<std::uint8_t>(free >> 8);
    return image;
}

inline Bytes scl_with(const std::vector<File>& files) {
    Bytes image = bytes_of("SINCLAIR");
    image.push_back(static_cast<std::uint8_t>(files.size()));
    for (const File& f : files) {
        image = image + name8(f.name);
        for (unsigned b : {unsigned(f.type), f.start & 0xFF, f.start >> 8, unsigned(f.data.size() & 0xFF),
                           unsigned(f.data.size() >> 8), f.sectors()}) {
            image.push_back(static_cast<std::uint8_t>(b));
        }
    }
    for (const File& f : files) image = image + f.stored();
    std::uint32_t sum = 0;
    for (const auto b : image) sum += b;
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return image;
}

// An FDI with `text` in its text field (which the FDI's header places at bytes 8 and 9, its
// data after it), as imaging tools write one; where the text starts.
inline std::size_t put_fdi_text(Bytes& fdi, const std::string& text) {
    const std::size_t text_at = fdi[8] | fdi[9] << 8;
    fdi.insert(fdi.begin() + static_cast<long>(text_at), text.begin(), text.end());
    const std::size_t data_at = (fdi[10] | fdi[11] << 8) + text.size();
    fdi[10] = static_cast<std::uint8_t>(data_at & 0xFF);
    fdi[11] = static_cast<std::uint8_t>(data_at >> 8);
    return text_at;
}

inline Bytes pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return b;
}

}  // namespace testing_support
