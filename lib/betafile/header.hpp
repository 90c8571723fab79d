// The 17-byte Beta file header that stands in front of the data of every Beta-disk file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace betafile {

inline constexpr std::size_t header_info_size = 15;
inline constexpr std::size_t sector_size = 256;
// The largest data length the header can describe: 255 sectors, since SECT is one byte.
inline constexpr std::uint32_t max_data_length = 255 * sector_size;

// The header's fields in the order they are stored, offsets 0 to 14. `NULL_` stands for the
// always-zero byte at offset 13 (`NULL` is taken by the language).
struct BETAINFO {
    std::array<std::uint8_t, 8> FNAME{};
    std::uint8_t EXT = 0;
    std::uint16_t STADR = 0;
    std::uint16_t SIZE = 0;
    std::uint8_t NULL_ = 0;
    std::uint8_t SECT = 0;
};

using HeaderBytes = std::array<std::uint8_t, header_info_size>;

struct BETAHEADER {
    std::uint16_t A = 0;  // the checksum over CONT
    BETAINFO INFO;

    // The byte view of INFO: the 15 bytes as they are stored, 16-bit fields low byte first.
    [[nodiscard]] HeaderBytes CONT() const;
    // The checksum as stored behind INFO, low byte first.
    [[nodiscard]] std::array<std::uint8_t, 2> A_bytes() const;
};

// FNAME: the first 8 bytes of the name, unchanged, then blanks up to 8.
[[nodiscard]] std::array<std::uint8_t, 8> fill_name(std::string_view name);

// The number of 256-byte sectors that hold `size` bytes.
[[nodiscard]] std::uint8_t sector_count(std::uint16_t size);

// A = A + 257 * byte + offset for each of the 15 bytes, wrapping at 16 bits every step.
[[nodiscard]] std::uint16_t checksum(const HeaderBytes& bytes);

// Whether the 17 bytes at `header` hold a valid Beta file header: bytes 15 and 16 (low byte
// first) are the checksum of bytes 0 to 14.
[[nodiscard]] bool header_checksum_holds(const std::uint8_t* header);

// Sector `I` of data of `length` bytes into `BUF`, the buffer that carries every sector: its
// bytes past the end of the data stay as the sector before left them (zeros before the first),
// which is the filler of the last sector.
void fill_sector(std::array<std::uint8_t, sector_size>& BUF, const std::uint8_t* data, std::size_t length,
                 std::size_t I);

// The complete header for data of `size` bytes (at most max_data_length), checksum included.
[[nodiscard]] BETAHEADER build_header(std::string_view name, std::uint8_t ext,
                                      std::uint16_t start_address, std::uint16_t size);

}  // namespace betafile
