// Beta file headers put together by hand for the tests, from the fields and the checksum's
// closed form, (257 * sum of bytes 0 to 14 + 105) mod 65536, stored low byte first.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::uint8_t> beta_header(const std::string& name, std::uint8_t ext, unsigned start, unsigned size,
                                             unsigned sectors) {
    std::vector<std::uint8_t> h(8, 0x20);
    std::copy(name.begin(), name.end(), h.begin());
    for (unsigned b : {unsigned{ext}, start & 0xFF, start >> 8 & 0xFF, size & 0xFF, size >> 8 & 0xFF, 0u, sectors}) {
        h.push_back(static_cast<std::uint8_t>(b));
    }
    const unsigned sum = std::accumulate(h.begin(), h.end(), 0u);
    const unsigned a = (257 * sum + 105) % 65536;
    h.push_back(static_cast<std::uint8_t>(a & 0xFF));
    h.push_back(static_cast<std::uint8_t>(a >> 8));
    return h;
}

// The header of DISKWRAP's output for data of `size` bytes.
inline std::vector<std::uint8_t> beta_header(const std::string& name, std::uint8_t ext, unsigned start, unsigned size) {
    return beta_header(name, ext, start, size, (size + 255) / 256);
}

// Whether the first 17 bytes hold a matching checksum.
inline bool has_valid_checksum(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 17) return false;
    const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + 15, 0u);
    return (257 * sum + 105) % 65536 == static_cast<unsigned>(bytes[15] | bytes[16] << 8);
}

// The same header with its checksum no longer matching.
inline std::vector<std::uint8_t> broken(std::vector<std::uint8_t> header) {
    header[15] ^= 0x01;
    return header;
}

}  // namespace testing_support
