// Encoding, decoding and checking the Beta file header.
#include "betafile/header.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace betafile {
namespace {

// Both bytes widen to int before the shift, so the high byte keeps its bits: 0x34 then 0x12 gives
// 0x1234 on a host of either byte order.
std::uint16_t word_at(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// The values pass through C varargs, so each must match its conversion in the pattern: %zu for a
// std::size_t, %u for an unsigned. Text beyond 159 characters is cut.
std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

// Built field by field because BETAINFO in memory may hold padding and follows the host's byte
// order; the checksum and the stored file both depend on these exact offsets.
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

std::uint16_t checksum(const HeaderBytes& bytes) {
    std::uint16_t A = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Fifteen zero bytes give 0 + 1 + ... + 14 = 105 (0x0069); a first byte of 1 adds 257,
        // making 0x016A.
        A = static_cast<std::uint16_t>(A + 257u * bytes[i] + i);
    }
    return A;
}

// Reads 17 bytes without a length check, so the caller must have them. Nothing is validated or
// corrected here: a wrong checksum or a nonzero byte 13 is kept for the checks below to find.
BETAHEADER decode(const std::uint8_t* bytes) {
    BETAHEADER header;
    std::copy(bytes, bytes + header.INFO.FNAME.size(), header.INFO.FNAME.begin());
    header.INFO.EXT = bytes[8];
    header.INFO.STADR = word_at(bytes + 9);
    header.INFO.SIZE = word_at(bytes + 11);
    header.INFO.NULL_ = bytes[13];
    header.INFO.SECT = bytes[14];
    header.A = word_at(bytes + 15);
    return header;
}

std::array<std::uint8_t, header_size> encode(const BETAHEADER& header) {
    std::array<std::uint8_t, header_size> bytes{};
    const HeaderBytes info = header.CONT();
    const auto A = header.A_bytes();
    std::copy(info.begin(), info.end(), bytes.begin());
    // A is stored as it stands, not computed again, so a header whose INFO was changed needs a new
    // checksum first.
    std::copy(A.begin(), A.end(), bytes.begin() + header_info_size);
    return bytes;
}

bool checksum_holds(const BETAHEADER& header) { return header.A == checksum(header.CONT()); }

bool header_checksum_holds(const std::uint8_t* header) { return checksum_holds(decode(header)); }

bool size_agrees(const BETAHEADER& header, std::size_t size) {
    // With SECT 2 the file must be exactly 17 + 512 = 529 bytes and SIZE at most 512.
    return size == file_size(header.INFO.SECT) && header.INFO.SIZE <= sector_size * header.INFO.SECT;
}

// The checks are independent, so one file can yield several lines.
std::vector<std::string> problems(const BETAHEADER& header, std::size_t size) {
    std::vector<std::string> found;
    const std::uint16_t computed = checksum(header.CONT());
    if (header.A != computed) {
        found.push_back(format("checksum 0x%04X, but the header's bytes give 0x%04X", header.A, computed));
    }
    if (header.INFO.NULL_ != 0) found.push_back(format("byte 13 is %u, not 0", header.INFO.NULL_));
    const unsigned sectors = header.INFO.SECT;
    const unsigned needed = sector_count(header.INFO.SIZE);
    if (sectors < needed) {
        found.push_back(format("%u sectors, but a length of %u needs %u", sectors, header.INFO.SIZE, needed));
    }
    const std::size_t expected = file_size(sectors);
    if (size < expected) {
        found.push_back(format("truncated: %zu bytes, 17 + 256 x %u = %zu expected", size, sectors, expected));
    } else if (size > expected) {
        // The subtraction is unsigned and cannot wrap, since this branch has size above expected.
        found.push_back(format("%zu extra bytes after 17 + 256 x %u = %zu", size - expected, sectors, expected));
    }
    return found;
}

std::string evidence(const BETAHEADER& header, std::size_t size) {
    const unsigned sectors = header.INFO.SECT;
    const std::string text =
        format("checksum 0x%04X, its header's bytes give 0x%04X, and ", header.A, checksum(header.CONT()));
    if (size != file_size(sectors)) {
        return text + format("%zu bytes are not 17 + 256 x %u = %zu", size, sectors, file_size(sectors));
    }
    // The size matches here, so this wording holds only if the caller has already seen size_agrees
    // fail: the length is then the one test left.
    return text + format("a length of %u does not fit in %u sectors", header.INFO.SIZE, sectors);
}

std::array<std::uint8_t, 8> fill_name(std::string_view name) {
    std::array<std::uint8_t, 8> FNAME{};
    FNAME.fill(0x20);
    for (std::size_t i = 0; i < FNAME.size() && i < name.size(); ++i) {
        FNAME[i] = static_cast<std::uint8_t>(name[i]);
    }
    return FNAME;
}

BETAHEADER build_header(std::string_view name, std::uint8_t ext, std::uint16_t start_address, std::uint16_t size) {
    BETAHEADER OUT;
    OUT.INFO.FNAME = fill_name(name);
    OUT.INFO.EXT = ext;
    OUT.INFO.STADR = start_address;
    OUT.INFO.SIZE = size;
    OUT.INFO.NULL_ = 0;
    // A size of 65280 gives 255, the most a byte holds; one more byte of data would need 256
    // sectors and store 0.
    OUT.INFO.SECT = static_cast<std::uint8_t>(sector_count(size));
    // Comes last because the sum covers every INFO field set above.
    OUT.A = checksum(OUT.CONT());
    return OUT;
}

void fill_sector(std::array<std::uint8_t, sector_size>& BUF, const std::uint8_t* data, std::size_t length,
                 std::size_t I) {
    const std::size_t start = I * sector_size;
    // For 300 bytes, sector 1 copies 44 and leaves bytes 44 to 255 of sector 0 in place. A sector
    // wholly past the data copies nothing, and the test also keeps length - start from wrapping.
    if (start < length) std::memcpy(BUF.data(), data + start, std::min(sector_size, length - start));
}

std::vector<std::uint8_t> wrap(const BETAHEADER& header, const std::uint8_t* data) {
    std::vector<std::uint8_t> file;
    file.reserve(file_size(header.INFO.SECT));
    (void)wrap(header, data, [&file](const std::uint8_t* bytes, std::size_t count) {
        file.insert(file.end(), bytes, bytes + count);
        // False means no failure to the template, so it goes on through every sector, and its
        // result can be dropped.
        return false;
    });
    return file;
}

std::vector<std::uint8_t> zero_filled_sectors(const std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> sectors(sector_count(length) * sector_size, 0);
    // No data gives no sectors, and the test keeps memcpy from a possibly null pointer. 300 bytes
    // give 512, the last 212 zero.
    if (length != 0) std::memcpy(sectors.data(), data, length);
    return sectors;
}

}  // namespace betafile
