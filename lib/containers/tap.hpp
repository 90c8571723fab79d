// The tape container, TAP: tape images (.tap) and the files they hold as disk files and back.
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

#include "basic/basic.hpp"
#include "trdos/entry.hpp"

namespace tape {

using Bytes = std::vector<std::uint8_t>;

struct Block {
    std::size_t offset = 0;  // of its length field
    std::uint8_t flag = 0;
    Bytes data;  // between the flag and the checksum
    bool checksum_holds = false;
    // The number the block goes by: a TAP's from 1; a TZX's as tzxlist numbers its blocks, from
    // 0, every block but a glue one counted.
    std::size_t number = 0;
};

// The blocks as far as their lengths stay inside the tape; `damage` says where they stop. Of
// a TZX, its ROM-loader data blocks (0x10, 0x11, 0x14), as a TAP of them holds them.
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

// Whether a file name ends in .tap or .tzx, in any case.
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

// A BASIC program on a tape: a header block of type 0 (a 10-byte name, the data length, the
// autostart line, 32768 or more for none, and the program length) and a data block.
// The first BASIC program on the tape, or the first of that name (trailing blanks aside);
// `error` when there is none, or the tape is damaged before it.
struct FromTape {
    basic::Program program;
    std::string name;
    std::string error;
};
[[nodiscard]] FromTape program_from_tap(const Bytes& tape, std::string_view wanted_name = {});

// A tape of the program alone, under `name` (its first 10 bytes, blank-padded).
[[nodiscard]] Bytes tap_of(const basic::Program& program, std::string_view name);

// A tape's file as a file for a disk: the tape name's first 8 bytes (a headerless block is
// "blockN"), a program as B (its data length where code has its start, its program length,
// and behind the data 0x80 0xAA and the autostart line), bytes as C (their start), arrays as D
// (the header's first parameter as their start). `losses` names what a disk file cannot keep:
// a name's 9th and 10th bytes, an array's kind, a flag other than 0xFF, data past 65280 bytes.
struct ToDisk {
    trdos::NewFile file;
    std::vector<std::string> losses;
};
[[nodiscard]] ToDisk disk_file_of(const File& file);

// A disk's file as a tape's: B as a program (its data, its program-length field as it stands,
// the autostart line from its marker), C as bytes with the file's start. `losses` names what a
// tape cannot carry: another type letter, sectors after the data that hold something (a
// loader's code, a file of length 0 read by sector), data past the sectors, an autostart line
// a tape reads as none. `filler`: the last sector holds bytes after the data, which are not
// all zeros (stale memory, as a rule), and which a tape does not keep either.
struct ToTape {
    File file;
    std::vector<std::string> losses;
    bool filler = false;
};
[[nodiscard]] ToTape tape_file_of(const trdos::NewFile& file);

// The listing of a tape: a line for each file, its blocks, type, length and parameters.
[[nodiscard]] std::string list_tape(const std::string& shown_name, const Bytes& bytes, bool cp866);

// Every problem of a tape: a checksum that does not hold, a header without its data, a length
// that differs, blocks that run past the end.
[[nodiscard]] std::vector<std::string> check_tape(const Bytes& bytes);

}  // namespace tape
