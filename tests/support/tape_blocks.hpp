// Tape blocks put together by hand from the format table: a 16-bit length, the flag, the data
// and the XOR of the flag and the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One tape block (`broken`: its checksum does not hold).
inline std::vector<std::uint8_t> tape_block(std::uint8_t flag, const std::vector<std::uint8_t>& data,
                                            bool broken = false) {
    std::vector<std::uint8_t> b(3 + data.size());
    b[0] = static_cast<std::uint8_t>((data.size() + 2) & 0xFF);
    b[1] = static_cast<std::uint8_t>((data.size() + 2) >> 8);
    b[2] = flag;
    std::copy(data.begin(), data.end(), b.begin() + 3);
    std::uint8_t x = flag;
    for (const std::uint8_t d : data) x ^= d;
    b.push_back(static_cast<std::uint8_t>(x ^ (broken ? 1 : 0)));
    return b;
}

// A header block: type (0 program, 1 numbers, 2 characters, 3 bytes), a 10-byte name, the data
// length and the two parameters.
inline std::vector<std::uint8_t> tape_header(std::uint8_t type, const std::string& name, std::size_t length,
                                             unsigned p1, unsigned p2) {
    std::vector<std::uint8_t> h{type};
    for (std::size_t i = 0; i < 10; ++i) h.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    for (const std::size_t v : {length, static_cast<std::size_t>(p1), static_cast<std::size_t>(p2)}) {
        h.push_back(static_cast<std::uint8_t>(v & 0xFF));
        h.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return tape_block(0x00, h);
}

}  // namespace testing_support
