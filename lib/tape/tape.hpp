// Tape images (.tap): blocks of a 16-bit length, a flag byte, the data and an XOR checksum. A
// file is a 19-byte header block (flag 0: its type, a 10-byte name, the data length and two
// parameters) and the data block behind it (flag 0xFF); a data block without a header is a
// file of its own, with no name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tape {

using Bytes = std::vector<std::uint8_t>;

struct Block {
    std::size_t offset = 0;  // of its length field
    std::uint8_t flag = 0;
    Bytes data;  // between the flag and the checksum
    bool checksum_holds = false;
};

// The blocks as far as their lengths stay inside the tape; `damage` says where they stop.
struct Blocks {
    std::vector<Block> blocks;
    std::string damage;
};
[[nodiscard]] Blocks blocks_of(const Bytes& tape);

// Whether the bytes read as a tape: blocks whose lengths walk exactly to the end, each with
// its checksum holding.
[[nodiscard]] bool is_tap(const Bytes& bytes);

// Why the bytes are no tape, or empty when they may be one: their blocks walk exactly to the
// end, or at least the first block is whole and its checksum holds (a tape cut short, or
// damaged further on, which check then reports). Random bytes and an assembler's raw output
// give neither.
[[nodiscard]] std::string not_a_tape(const Bytes& bytes);

// Whether a file name ends in .tap, in any case.
[[nodiscard]] bool named(std::string_view name);

enum class Type { program = 0, numbers = 1, characters = 2, bytes = 3, headerless = 255 };

struct File {
    Type type = Type::headerless;
    std::string name;          // without trailing blanks; empty for a headerless block
    std::uint16_t length = 0;  // the data length the header gives
    std::uint16_t param1 = 0;  // a program's autostart line (32768 on: none), the bytes' start
    std::uint16_t param2 = 0;  // a program's length without its variables
    Bytes data;
    std::uint8_t flag = 0xFF;           // of its data block
    bool has_data = true;               // false: a header whose data block never came
    std::size_t first_block = 0;        // 1-based, of its header (or its only block)
    std::vector<std::string> problems;  // checksums, a missing data block, a length that differs
};
[[nodiscard]] std::vector<File> files_of(const Blocks& blocks);

// The blocks of a file: its header (none for a headerless one) and its data, with its flag.
[[nodiscard]] Bytes tape_of(const File& file);

}  // namespace tape
