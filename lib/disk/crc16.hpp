// The CRC-16s of disk formats: highest bit first, a polynomial and a preset. The plain form is
// the definition, a bit at a time; the table form takes a byte a step by a table of the eight
// steps of each top byte, built from the plain steps, and must give the same.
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

template <std::uint16_t Polynomial>
[[nodiscard]] std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v) {
            const auto top = static_cast<std::uint8_t>(v);
            t[v] = crc16_plain<Polynomial>(&top, 1, 0);
        }
        return t;
    }();
    for (std::size_t i = 0; i < count; ++i)
        crc = static_cast<std::uint16_t>(crc << 8 ^ table[(crc >> 8 ^ bytes[i]) & 0xFF]);
    return crc;
}

}  // namespace disk
