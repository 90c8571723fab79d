// The CRC-16s of disk formats: highest bit first, a polynomial and a preset. The plain form is
// the definition, a bit at a time; the table form is built from the plain steps and must give
// the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace disk {

inline constexpr std::uint16_t floppy_polynomial = 0x1021;    // the controller's (CCITT)
inline constexpr std::uint16_t teledisk_polynomial = 0xA097;  // Teledisk's

template <std::uint16_t Polynomial>
[[nodiscard]] std::uint16_t crc16_plain(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int k = 0; k < 8; ++k) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ Polynomial : crc << 1);
        }
    }
    return crc;
}

// Sixteen bytes a step: table k gives a byte followed by k zero bytes, so that the register,
// folded into the first two bytes, and the sixteen bytes each take one look-up, none waiting
// on another.
template <std::uint16_t Polynomial>
[[nodiscard]] std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    constexpr std::size_t step = 16;
    using Tables = std::array<std::array<std::uint16_t, 256>, step>;
    static const Tables t = [] {
        Tables made{};
        for (unsigned v = 0; v < 256; ++v) {
            const auto top = static_cast<std::uint8_t>(v);
            made[0][v] = crc16_plain<Polynomial>(&top, 1, 0);
        }
        for (std::size_t k = 1; k < step; ++k) {
            for (unsigned v = 0; v < 256; ++v) {
                const std::uint16_t before = made[k - 1][v];
                made[k][v] = static_cast<std::uint16_t>(before << 8 ^ made[0][before >> 8]);
            }
        }
        return made;
    }();
    std::size_t i = 0;
    for (; i + step <= count; i += step) {
        const unsigned first = bytes[i] ^ (crc >> 8), second = bytes[i + 1] ^ (crc & 0xFF);
        unsigned rest = 0;
        for (std::size_t k = 2; k < step; ++k) rest ^= t[step - 1 - k][bytes[i + k]];
        crc = static_cast<std::uint16_t>(t[step - 1][first] ^ t[step - 2][second] ^ rest);
    }
    for (; i < count; ++i) crc = static_cast<std::uint16_t>(crc << 8 ^ t[0][(crc >> 8 ^ bytes[i]) & 0xFF]);
    return crc;
}

}  // namespace disk
