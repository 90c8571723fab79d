// Snapshots of a Spectrum's state: SNA (48K and 128K), Z80 (version 1 with its run-length
// scheme; versions 2 and 3 with their pages and hardware modes) and SZX (its chunks, memory
// pages stored plain or through zlib), each read into one value: the machine, the registers,
// the paging (port 0x7FFD), whether TR-DOS's ROM was paged in, and every RAM bank, from which
// the 48 KiB of RAM the processor saw follow. Read only: nothing here writes a snapshot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace snapshot {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t bank_size = 16384;
inline constexpr std::size_t sna48_size = 27 + 3 * bank_size;  // 49,179 bytes

struct Registers {
    std::uint16_t af = 0, bc = 0, de = 0, hl = 0;
    std::uint16_t af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;  // the other set
    std::uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
    std::uint8_t i = 0, r = 0, im = 0;
    bool iff1 = false, iff2 = false;
};

// Whether TR-DOS's ROM was paged in, where the format keeps it.
enum class TrDos { out, in, not_kept };

struct Snapshot {
    std::string_view format;  // "SNA", "Z80", "SZX"
    unsigned version = 0;     // a Z80's: 1, 2 or 3
    std::string machine;      // "48K", "128K", "Pentagon 128K", "Scorpion 256K", "+2", "16K"...
    bool paged = false;       // 128K paging: the bank at 0xC000 and the screen by port 0x7FFD
    std::uint8_t port_7ffd = 0;
    TrDos trdos = TrDos::not_kept;
    Registers registers;
    bool pc_known = true;  // a 48K SNA whose stack lies in ROM keeps no program counter
    unsigned border = 0;
    // Every RAM bank the snapshot holds, by number; an empty one it does not hold. A 48K
    // machine's RAM is banks 5, 2 and 0 (0x4000, 0x8000, 0xC000), as on a 128K.
    std::vector<Bytes> banks;
    // What of the file does not hold, read all the same: each a line for check.
    std::vector<std::string> problems;
};

struct Read {
    Snapshot snapshot;
    std::string error;  // why the bytes are no snapshot of that format: nothing is read
};

// Each format's reader. A Z80 of version 1 has no mark of its own: only `named_z80` (a name
// ending .z80) lets its bytes be read as one.
[[nodiscard]] Read read_sna(const Bytes& bytes);
[[nodiscard]] Read read_z80(const Bytes& bytes, bool named_z80);
[[nodiscard]] Read read_szx(const Bytes& bytes);
// Whether the bytes carry a format's own marks (an SNA's size; a Z80's second header; SZX's
// signature): a reading to try.
[[nodiscard]] bool sna_sized(const Bytes& bytes);
[[nodiscard]] bool z80_marked(const Bytes& bytes);
[[nodiscard]] bool szx_signed(const Bytes& bytes);

// The run-length scheme of Z80 files: ED ED n b is n bytes b, every other byte itself. The
// bytes of `count` from `in` unpacked into exactly `size` bytes, or why not (they would run
// past it, or fall short of it). `marked`: a version 1 body, which ends with 00 ED ED 00.
struct Unpacked {
    Bytes bytes;
    std::string error;
};
[[nodiscard]] Unpacked z80_unpacked(const std::uint8_t* in, std::size_t count, std::size_t size, bool marked);
// The scheme's plain definition, a byte at a time: what the unpacking is held to.
[[nodiscard]] Unpacked z80_unpacked_plain(const std::uint8_t* in, std::size_t count, std::size_t size, bool marked);

// The bank the processor saw at 0x4000, 0x8000 and 0xC000 (quarter 1, 2, 3), and the bank of
// the screen shown (bank 7 where port 0x7FFD's bit 3 shows the second screen).
[[nodiscard]] unsigned bank_at(const Snapshot& s, unsigned quarter);
[[nodiscard]] unsigned screen_bank(const Snapshot& s);
// The banks held, ascending.
[[nodiscard]] std::vector<unsigned> held_banks(const Snapshot& s);

// `length` bytes from `from` of the memory the processor saw, or why not (the ROM below
// 0x4000 is in no snapshot; a range past 0xFFFF).
struct Block {
    Bytes bytes;
    std::string error;
};
[[nodiscard]] Block memory(const Snapshot& s, std::size_t from, std::size_t length);
// The 6912 bytes of the screen shown (none where its bank is not in the file); whether it
// shows anything (a pixel set, or more than one colour).
[[nodiscard]] Bytes screen(const Snapshot& s);
[[nodiscard]] bool screen_blank(const Bytes& screen);

// The BASIC program the system variables PROG, VARS and E_LINE mark (PROG is 23755, or 23867
// with TR-DOS's workspace: it is followed, never assumed): its bytes and its variables' as a
// B file holds them, or why the program area holds no sound program.
struct Program {
    unsigned prog = 0, vars = 0, e_line = 0;
    Bytes data;  // the program, then its variables
    std::size_t program_length = 0;
    std::size_t lines = 0;
    std::string problem;  // empty: a sound program (perhaps of no lines)
};
[[nodiscard]] Program basic_program(const Snapshot& s);

}  // namespace snapshot
