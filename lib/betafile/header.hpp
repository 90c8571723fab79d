// The Beta-disk file: a 17-byte header, then the data in whole 256-byte sectors. The one model
// of its header, with its encoding, its checksum, the checks a header can fail and the wrapping
// of data into a file, for every reader and writer of such files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace betafile {

inline constexpr std::size_t header_info_size = 15;
inline constexpr std::size_t header_size = header_info_size + 2;  // and the checksum
inline constexpr std::size_t sector_size = 256;
// The largest data length the header can describe: 255 sectors, since SECT is one byte.
inline constexpr std::uint32_t max_data_length = 255 * sector_size;

// The sectors that hold `length` bytes.
[[nodiscard]] constexpr unsigned sector_count(std::size_t length) {
    return static_cast<unsigned>((length + sector_size - 1) / sector_size);
}

// The size of a Beta-disk file of `sectors` sectors.
[[nodiscard]] constexpr std::size_t file_size(unsigned sectors) { return header_size + sector_size * sectors; }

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
    std::uint16_t A = 0;  // the checksum over CONT, as stored
    BETAINFO INFO;

    // The byte view of INFO: the 15 bytes as they are stored, 16-bit fields low byte first.
    [[nodiscard]] HeaderBytes CONT() const;
    // The checksum as stored behind INFO, low byte first.
    [[nodiscard]] std::array<std::uint8_t, 2> A_bytes() const;
};

// A = A + 257 * byte + offset for each of the 15 bytes, wrapping at 16 bits every step.
[[nodiscard]] std::uint16_t checksum(const HeaderBytes& bytes);

// The header stored in the 17 bytes at `bytes`, and the 17 bytes that store `header`.
[[nodiscard]] BETAHEADER decode(const std::uint8_t* bytes);
[[nodiscard]] std::array<std::uint8_t, header_size> encode(const BETAHEADER& header);

// Whether the stored checksum is the one of the header's 15 bytes.
[[nodiscard]] bool checksum_holds(const BETAHEADER& header);
// The same for the 17 bytes at `header`.
[[nodiscard]] bool header_checksum_holds(const std::uint8_t* header);

// Whether a file of `size` bytes is what the sector count gives, with room for the length.
[[nodiscard]] bool size_agrees(const BETAHEADER& header, std::size_t size);

// What is wrong with a Beta-disk file of `size` bytes under `header`, one line each: the
// checksum, byte 13, a length that needs more sectors than it has, a file cut short or with
// bytes after its sectors. None for a sound file. More sectors than the length needs is no
// fault: a loader keeps its code after the program, and a disk's sectors are whole.
[[nodiscard]] std::vector<std::string> problems(const BETAHEADER& header, std::size_t size);

// Why a file of `size` bytes under `header` is not read as a Beta-disk file: its checksum,
// and its size against its sector count.
[[nodiscard]] std::string evidence(const BETAHEADER& header, std::size_t size);

// FNAME: the first 8 bytes of the name, unchanged, then blanks up to 8.
[[nodiscard]] std::array<std::uint8_t, 8> fill_name(std::string_view name);

// The complete header for data of `size` bytes (at most max_data_length), checksum included.
[[nodiscard]] BETAHEADER build_header(std::string_view name, std::uint8_t ext, std::uint16_t start_address,
                                      std::uint16_t size);

// Sector `I` of data of `length` bytes into `BUF`, the buffer that carries every sector: its
// bytes past the end of the data stay as the sector before left them (zeros before the first),
// which is the filler of the last sector.
void fill_sector(std::array<std::uint8_t, sector_size>& BUF, const std::uint8_t* data, std::size_t length,
                 std::size_t I);

// The Beta-disk file of the INFO.SIZE bytes at `data` under `header`, through `write(bytes,
// count)`: the 15 bytes of the header, its 2 checksum bytes, then INFO.SECT whole sectors,
// filled by fill_sector. A failure that `write` returns (one that tests true) ends it and is
// returned; a value-initialised one when all went out.
template <class Write>
auto wrap(const BETAHEADER& header, const std::uint8_t* data, Write&& write) -> decltype(write(data, 0)) {
    const HeaderBytes info = header.CONT();
    const auto A = header.A_bytes();
    if (auto failed = write(info.data(), info.size())) return failed;
    if (auto failed = write(A.data(), A.size())) return failed;
    std::array<std::uint8_t, sector_size> BUF{};
    for (std::size_t I = 0; I < header.INFO.SECT; ++I) {
        fill_sector(BUF, data, header.INFO.SIZE, I);
        if (auto failed = write(BUF.data(), BUF.size())) return failed;
    }
    return {};
}

// The same into memory: the whole file.
[[nodiscard]] std::vector<std::uint8_t> wrap(const BETAHEADER& header, const std::uint8_t* data);

// The `length` bytes at `data` in whole sectors, the rest of the last one zeros: the sectors
// of a file that is put on a disk from anything but a Beta-disk file (a tape's file, a PC
// file), where no stale filler is there to keep and none should be made.
[[nodiscard]] std::vector<std::uint8_t> zero_filled_sectors(const std::uint8_t* data, std::size_t length);

}  // namespace betafile
