// Building and encoding the Beta file header.
#include "betafile/header.hpp"

#include <algorithm>
#include <cstring>

namespace betafile {

HeaderBytes BETAHEADER::CONT() const {
    HeaderBytes bytes{};
    for (std::size_t i = 0; i < INFO.FNAME.size(); ++i) bytes[i] = INFO.FNAME[i];
    bytes[8] = INFO.EXT;
    bytes[9] = static_cast<std::uint8_t>(INFO.STADR & 0xFF);
    bytes[10] = static_cast<std::uint8_t>(INFO.STADR >> 8);
    bytes[11] = static_cast<std::uint8_t>(INFO.SIZE & 0xFF);
    bytes[12] = static_cast<std::uint8_t>(INFO.SIZE >> 8);
    bytes[13] = INFO.NULL_;
    bytes[14] = INFO.SECT;
    return bytes;
}

std::array<std::uint8_t, 2> BETAHEADER::A_bytes() const {
    return {static_cast<std::uint8_t>(A & 0xFF), static_cast<std::uint8_t>(A >> 8)};
}

std::array<std::uint8_t, 8> fill_name(std::string_view name) {
    std::array<std::uint8_t, 8> FNAME{};
    FNAME.fill(0x20);
    for (std::size_t i = 0; i < FNAME.size() && i < name.size(); ++i) {
        FNAME[i] = static_cast<std::uint8_t>(name[i]);
    }
    return FNAME;
}

std::uint8_t sector_count(std::uint16_t size) {
    return static_cast<std::uint8_t>((size + sector_size - 1) / sector_size);
}

std::uint16_t checksum(const HeaderBytes& bytes) {
    std::uint16_t A = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        A = static_cast<std::uint16_t>(A + 257u * bytes[i] + i);
    }
    return A;
}

bool header_checksum_holds(const std::uint8_t* header) {
    HeaderBytes info{};
    std::memcpy(info.data(), header, info.size());
    return checksum(info) == (header[15] | header[16] << 8);
}

void fill_sector(std::array<std::uint8_t, sector_size>& BUF, const std::uint8_t* data, std::size_t length,
                 std::size_t I) {
    const std::size_t start = I * sector_size;
    if (start < length) std::memcpy(BUF.data(), data + start, std::min(sector_size, length - start));
}

BETAHEADER build_header(std::string_view name, std::uint8_t ext, std::uint16_t start_address,
                        std::uint16_t size) {
    BETAHEADER OUT;
    OUT.INFO.FNAME = fill_name(name);
    OUT.INFO.EXT = ext;
    OUT.INFO.STADR = start_address;
    OUT.INFO.SIZE = size;
    OUT.INFO.NULL_ = 0;
    OUT.INFO.SECT = sector_count(size);
    OUT.A = checksum(OUT.CONT());
    return OUT;
}

}  // namespace betafile
