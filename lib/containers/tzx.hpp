// TZX tapes: every block with its ID, name and length, the ROM-loader data of its standard
// speed, turbo speed and pure data blocks, and the conversions to and from TAP (see tzx.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tape {

using Bytes = std::vector<std::uint8_t>;

struct TzxBlock {
    std::uint8_t id = 0;
    std::size_t offset = 0;  // of its ID byte
    std::size_t length = 0;  // its ID and its body
    std::string name;        // "standard speed data"
    std::string details;     // what the block says: a text, a group's name, a pause, a loop's count...
    bool rom_data = false;   // 0x10, 0x11 or 0x14: `data` is the flag, the payload and the checksum
    Bytes data;
    // What a TAP record of its data does not carry: a pause other than the standard 1000 ms,
    // timings other than the ROM's, a last byte not used whole, no pilot tone.
    std::vector<std::string> beyond_tap;
    // Its number as tzxlist gives it: from 0, every block but a glue block (0x5A, which
    // tzxlist does not count) counted; a glue block has the number of the block after it.
    std::size_t number = 0;
};

struct Tzx {
    unsigned major = 0;
    unsigned minor = 0;
    std::vector<TzxBlock> blocks;  // as far as they stay inside the file
    std::string damage;            // where they stop, or empty
};

// Whether the bytes begin with the TZX signature "ZXTape!" and 0x1A.
[[nodiscard]] bool is_tzx(const Bytes& bytes);
[[nodiscard]] Tzx read_tzx(const Bytes& bytes);

// A TZX of a TAP's blocks, each a standard speed block of the bytes as they stand, with the
// ROM's pause of 1000 ms after it; a TAP of a TZX's ROM-loader data, and each block it leaves
// out ("block 4 (0x12, pure tone, 5 bytes)"), and the damage that ends the blocks.
[[nodiscard]] Bytes tzx_of_tap(const Bytes& tap);
[[nodiscard]] Bytes tap_of_tzx(const Tzx& tzx);
// A TZX's blocks are numbered from 0, as tzxlist numbers them.
[[nodiscard]] std::vector<std::string> not_in_a_tap(const Tzx& tzx);

}  // namespace tape
