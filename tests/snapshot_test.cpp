// The snapshot readers over files put together here: one machine written in every format and
// version reads back the same, the run-length unpacking against its plain definition, a table
// of damage each refused with its reason, and what the processor saw (its banks, its screen,
// its BASIC program).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "containers/snapshot.hpp"
#include "tests/support/snapshot_files.hpp"

namespace {

using snapshot::Bytes;
using testing_support::Machine;

// Formats other than "SNA" and "Z80" go to the SZX reader. The true given to read_z80 lets a
// version 1 file through, which has no mark of its own. An error is recorded with EXPECT, so the
// snapshot is still returned and the test runs on: later failures may only follow from this one.
snapshot::Snapshot read_ok(const Bytes& b, const char* format) {
    const std::string f = format;
    const snapshot::Read r = f == "SNA"   ? snapshot::read_sna(b)
                             : f == "Z80" ? snapshot::read_z80(b, true)
                                          : snapshot::read_szx(b);
    EXPECT_EQ(r.error, "") << format;
    return r.snapshot;
}

void expect_machine(const snapshot::Snapshot& s, const Machine& m, const std::vector<unsigned>& banks,
                    const std::string& label) {
    EXPECT_EQ(s.registers.pc, m.pc) << label;
    EXPECT_EQ(s.registers.sp, m.sp) << label;
    EXPECT_EQ(s.registers.af, m.af) << label;
    EXPECT_EQ(s.registers.hl, m.hl) << label;
    EXPECT_EQ(s.registers.iy, m.iy) << label;
    EXPECT_EQ(s.registers.i, m.i) << label;
    EXPECT_EQ(s.registers.im, m.im) << label;
    EXPECT_EQ(s.registers.iff1, m.iff) << label;
    // The whole lists are compared, so a bank held beyond those expected fails as surely as one
    // missing. The expected list has to be in rising order, as held_banks gives it.
    EXPECT_EQ(snapshot::held_banks(s), banks) << label;
    for (const unsigned n : banks) EXPECT_TRUE(s.banks[n] == m.banks[n]) << label << " bank " << n;
}

TEST(Snapshot, OneMachineReadsTheSameInEveryFormat) {
    const Machine m = testing_support::sample_machine();
    const std::vector<unsigned> all{0, 1, 2, 3, 4, 5, 6, 7};
    // 128K: the bank at 0xC000 (6 here) kept by each format its own way.
    Machine k128 = m;
    // 0x16 is 0001 0110: the low three bits give bank 6 at 0xC000, bit 3 clear shows the screen in
    // bank 5, and bit 4 picks ROM 1.
    k128.port_7ffd = 0x16;
    // In z80_later the number after the machine is the length of the extra header, 23 for version
    // 2 and 54 or 55 for version 3; the next is the hardware mode. 128K is mode 3 in version 2 but
    // mode 4 in version 3, so the two must be changed together.
    const struct {
        Bytes bytes;
        const char* format;
        const char* label;
    } k128_files[] = {
        {testing_support::sna128(k128, true), "SNA", "SNA 128K"},
        {testing_support::z80_later(k128, 23, 3, true, true), "Z80", "Z80 v2 packed"},
        {testing_support::z80_later(k128, 54, 4, true, false), "Z80", "Z80 v3 raw"},
        {testing_support::z80_later(k128, 55, 9, true, true), "Z80", "Z80 v3 Pentagon"},
        {testing_support::szx(k128, 2, true, 1), "SZX", "SZX zlib"},
        {testing_support::szx(k128, 7, false, 0), "SZX", "SZX raw"},
    };
    for (const auto& f : k128_files) {
        const snapshot::Snapshot s = read_ok(f.bytes, f.format);
        expect_machine(s, k128, all, f.label);
        EXPECT_TRUE(s.paged) << f.label;
        EXPECT_EQ(s.port_7ffd, 0x16) << f.label;
        EXPECT_EQ(snapshot::bank_at(s, 3), 6u) << f.label;
    }
    // The rows are picked by position from here on, so a new row belongs at the end of the table.
    // A Z80 file says nothing of TR-DOS, and not_kept holds that apart from out, which is a
    // definite answer.
    EXPECT_EQ(read_ok(k128_files[0].bytes, "SNA").trdos, snapshot::TrDos::in);
    EXPECT_EQ(read_ok(k128_files[1].bytes, "Z80").trdos, snapshot::TrDos::not_kept);
    EXPECT_EQ(read_ok(k128_files[4].bytes, "SZX").trdos, snapshot::TrDos::in);
    EXPECT_EQ(read_ok(k128_files[5].bytes, "SZX").trdos, snapshot::TrDos::out);
    EXPECT_EQ(read_ok(k128_files[3].bytes, "Z80").machine, "Pentagon 128K");
    // A 128K SNA whose paged bank is 5 or 2 stores it twice.
    Machine twice = m;
    // The low bits of 0x12 are 2, so bank 2 is seen at both 0x8000 and 0xC000. Six banks then
    // follow the first 49,179 bytes and the 4 bytes after them, not five: 49183 + 6 * 16384 =
    // 147487.
    twice.port_7ffd = 0x12;
    const Bytes sna_twice = testing_support::sna128(twice, false);
    EXPECT_EQ(sna_twice.size(), 147487u);
    expect_machine(read_ok(sna_twice, "SNA"), twice, all, "SNA twice");
    // 48K: banks 5, 2 and 0.
    const Machine pushed = testing_support::as_pushed(m);
    // The 48K SNA is held against the pushed machine because that format has no field for the
    // program counter: it lies on the stack, so the memory itself differs from m. The rows refer
    // to their machines and do not copy them, so m and pushed must outlive the table.
    const struct {
        Bytes bytes;
        const char* format;
        const Machine& as;
        const char* label;
    } k48_files[] = {
        {testing_support::sna48(m), "SNA", pushed, "SNA 48K"},
        {testing_support::z80_v1(m, true), "Z80", m, "Z80 v1 packed"},
        {testing_support::z80_v1(m, false), "Z80", m, "Z80 v1 raw"},
        {testing_support::z80_later(m, 23, 0, false, true), "Z80", m, "Z80 v2 48K"},
        {testing_support::szx(m, 1, true), "SZX", m, "SZX 48K"},
    };
    for (const auto& f : k48_files) {
        const snapshot::Snapshot s = read_ok(f.bytes, f.format);
        expect_machine(s, f.as, {0, 2, 5}, f.label);
        EXPECT_FALSE(s.paged) << f.label;
        EXPECT_EQ(s.machine, "48K") << f.label;
    }
    EXPECT_EQ(read_ok(k48_files[1].bytes, "Z80").version, 1u);
    // A Z80 of version 1 has no mark: only its name lets it be read.
    EXPECT_NE(snapshot::read_z80(k48_files[1].bytes, false).error, "");
    // A 48K SNA whose stack lies in ROM keeps no program counter.
    Bytes rom_stack = testing_support::sna48(m);
    // Bytes 23 and 24 are the stack pointer, low byte first, so it becomes 0x3000. That is below
    // 0x4000, where the file holds no memory to take the program counter from. The file is still
    // read: the loss is told by pc_known and one entry in problems, not by an error.
    rom_stack[23] = 0x00;
    rom_stack[24] = 0x30;
    const snapshot::Read r = snapshot::read_sna(rom_stack);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(r.snapshot.pc_known);
    EXPECT_EQ(r.snapshot.problems.size(), 1u);
}

TEST(Snapshot, TheUnpackingIsThePlainDefinition) {
    // These hold the edges of the scheme: an ED alone, runs cut off before their count or value,
    // and a run of ED itself. ED ED 05 41 stands for five bytes of 41. The last row unpacks to 510
    // bytes, so with a size of 300 it overflows inside its second run.
    std::vector<Bytes> inputs = {
        {},
        {0xED},
        {0xED, 0xED},
        {0xED, 0xED, 0x05},
        {0xED, 0xED, 0x05, 0x41},
        {0x01, 0xED, 0x02, 0xED, 0xED, 0x03, 0xED},
        {0x00, 0xED, 0xED, 0x00},              // the end marker alone
        {0x07, 0x00, 0xED, 0xED, 0x00, 0x09},  // bytes after the marker
        {0xED, 0xED, 0x05, 0x00, 0xED, 0xED, 0x00, 0x00},  // a run's 00, then a run of none
        {0xED, 0xED, 0xFF, 0x11, 0xED, 0xED, 0xFF, 0x22},
    };
    // The seed is fixed so that every run tries the same inputs and a failure can be repeated.
    std::mt19937 random(3);
    for (int k = 0; k < 300; ++k) {
        Bytes b(random() % 64);
        // About one byte in four is ED and the rest are 0, 1 or 2. Evenly spread bytes would
        // hardly ever put two ED together; these often form runs, with counts small enough to fit
        // the sizes below, and now and then an end marker.
        for (auto& v : b) v = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xED : random() % 3);
        inputs.push_back(b);
    }
    inputs.push_back(testing_support::z80_packed(testing_support::sample_machine().banks[4]));
    for (const Bytes& in : inputs) {
        // The same input comes out too short, exact or too long depending on the size asked for,
        // so the error texts are compared as well as the bytes.
        for (const std::size_t size : {0u, 1u, 5u, 8u, 16u, 300u, 16384u}) {
            for (const bool marked : {false, true}) {
                const snapshot::Unpacked fast = snapshot::z80_unpacked(in.data(), in.size(), size, marked);
                const snapshot::Unpacked plain = snapshot::z80_unpacked_plain(in.data(), in.size(), size, marked);
                EXPECT_EQ(fast.error, plain.error) << in.size() << " " << size << " " << marked;
                // After an error the bytes are not compared: the two need only agree on the
                // reason.
                if (plain.error.empty()) {
                    EXPECT_EQ(fast.bytes, plain.bytes) << in.size();
                }
            }
        }
    }
    // The scheme's encoder and the unpacking meet: a bank comes back whole.
    const Bytes bank = testing_support::sample_machine().banks[6];
    const Bytes packed = testing_support::z80_packed(bank);
    // Two unpackers that agree could still share a mistake, so this one is also held to a bank
    // whose bytes are known beforehand.
    EXPECT_EQ(snapshot::z80_unpacked(packed.data(), packed.size(), 16384, false).bytes, bank);
}

TEST(Snapshot, DamageIsRefusedWithItsReason) {
    const Machine m = testing_support::sample_machine();
    Machine paged5 = m;
    // Bank 5 at 0xC000 is stored twice, so the file should have 147,487 bytes. 131,103 is the
    // right length when the paged bank is not repeated, so the size can only be refused by
    // weighing it against the port.
    paged5.port_7ffd = 0x15;
    Bytes short_sna = testing_support::sna128(paged5, false);
    short_sna.resize(131103);
    // A Z80 block one byte short of its bank, and one that unpacks past it.
    const auto with_block = [&](const Bytes& data) {
        Bytes b = testing_support::z80_later(m, 23, 0, false, true);
        // Cuts the file after its headers, 30 bytes, a 2-byte length and the 23 bytes it counts,
        // so that the block added below is the only one.
        b.resize(32 + 23);
        const Bytes p = testing_support::z80_packed(data);
        // A block starts with its packed length in two bytes and then its page number. In a 48K
        // file page 8 is bank 5, the memory at 0x4000.
        testing_support::snap_put16(b, static_cast<unsigned>(p.size()));
        b.push_back(8);
        b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    const Bytes under = with_block(Bytes(m.banks[5].begin(), m.banks[5].end() - 1));
    const Bytes over = with_block(Bytes(16385, 0x42));
    Bytes mode = testing_support::z80_later(m, 54, 77, true, false);
    Bytes timex = testing_support::z80_later(m, 54, 14, true, false);
    // The blocks are raw so that each has a known size, a 3-byte head and 16384 bytes, and the cut
    // falls exactly between the second and the third.
    Bytes missing = testing_support::z80_later(m, 23, 0, false, false);
    missing.resize(32 + 23 + 2 * (3 + 16384));  // bank 0, at 0xC000, never comes
    Bytes past = testing_support::szx(m, 2, true);
    past.resize(past.size() - 10);
    Bytes bad_zlib = testing_support::szx(m, 2, true);
    // The first RAMP's zlib data: spoilt in its middle.
    const auto ramp = std::search(bad_zlib.begin(), bad_zlib.end(), std::begin("RAMP"), std::begin("RAMP") + 4);
    // Eight bytes of chunk head, two of flags and one of page number come before the zlib data, so
    // these are its bytes 9 and 10. The zlib header stays whole, and the damage is met only while
    // inflating.
    ramp[20] ^= 0xFF;
    ramp[21] ^= 0xFF;
    Bytes big_page = {'Z', 'X', 'S', 'T', 1, 4, 2, 0};
    {
        // Flags of 1, low byte first, mark the page as compressed, and the last byte is page 0.
        // The file has no Z80R chunk either, so the message expected below also shows that the
        // page is refused first.
        Bytes body = {1, 0, 0};
        const Bytes z = testing_support::zlib_packed(Bytes(20000, 0));
        body.insert(body.end(), z.begin(), z.end());
        testing_support::szx_chunk(big_page, "RAMP", body);
    }
    Bytes no_registers = {'Z', 'X', 'S', 'T', 1, 4, 1, 0};
    Bytes unknown_machine = testing_support::szx(m, 9, false);
    const struct {
        Bytes bytes;
        const char* format;
        const char* said;
    } cases[] = {
        {Bytes(50000, 0), "SNA", "SNA: 50000 bytes, not 49,179"},
        {short_sna, "SNA", "131,103 bytes with bank 5 paged at 0xC000"},
        {under, "Z80", "the block of page 8: its packed data unpacks to 16383 bytes, not 16384"},
        {over, "Z80", "the block of page 8: its packed data unpacks past 16384 bytes"},
        {mode, "Z80", "hardware mode 77, which a version 3 file does not name"},
        {timex, "Z80", "hardware mode 14 (TC2048), a Timex machine"},
        {missing, "Z80", "bank 0, which the processor saw at 0xC000, is not in the file"},
        {past, "SZX", "runs past the end of the file"},
        {bad_zlib, "SZX", "page 0's zlib data: its packed data is damaged"},
        {big_page, "SZX", "page 0's zlib data: it inflates past 16384 bytes"},
        {no_registers, "SZX", "no Z80R chunk"},
        {unknown_machine, "SZX", "machine 9 (TC2068), which is not read here"},
    };
    for (const auto& c : cases) {
        const std::string f = c.format;
        const snapshot::Read r = f == "SNA"   ? snapshot::read_sna(c.bytes)
                                 : f == "Z80" ? snapshot::read_z80(c.bytes, true)
                                              : snapshot::read_szx(c.bytes);
        EXPECT_NE(r.error.find(c.said), std::string::npos) << c.said << ": " << r.error;
        // A refused file must leave no banks behind, not even those read before the damage was
        // met.
        EXPECT_TRUE(r.snapshot.banks.empty()) << c.said;
    }
}

TEST(Snapshot, WhatTheProcessorSaw) {
    Machine m = testing_support::sample_machine(23867);
    // 0x1E is 0001 1110: low bits 6, and bit 3 set, which moves the screen from bank 5 to bank 7.
    m.port_7ffd = 0x1E;  // bank 6 at 0xC000, the second screen shown
    const snapshot::Snapshot s = read_ok(testing_support::sna128(m, false), "SNA");
    EXPECT_EQ(snapshot::screen_bank(s), 7u);
    // A screen is 6144 bytes of pixels followed by 768 of attributes, 6912 in all.
    EXPECT_TRUE(snapshot::screen(s) == Bytes(m.banks[7].begin(), m.banks[7].begin() + 6912));
    EXPECT_FALSE(snapshot::screen_blank(snapshot::screen(s)));
    EXPECT_TRUE(snapshot::screen_blank(Bytes(6912, 0)));
    // An SZX without the bank of the screen it shows has none to give.
    Bytes no_seven = testing_support::szx(m, 2, false);
    // Takes off the whole last chunk. The sum holds only while the pages are written raw and bank
    // 7 comes last.
    no_seven.resize(no_seven.size() - (8 + 3 + 16384));
    const snapshot::Snapshot partial = read_ok(no_seven, "SZX");
    EXPECT_TRUE(snapshot::screen(partial).empty());
    Bytes coloured(6912, 0);
    // An attribute of 0x38 is white paper. No pixel is set, yet the square shows, so blankness has
    // to be judged on the attributes too.
    coloured[6144 + 5] = 0x38;
    EXPECT_FALSE(snapshot::screen_blank(coloured));
    // A block across two banks, and the ROM, which no snapshot holds.
    const snapshot::Block across = snapshot::memory(s, 0xBFFE, 4);
    ASSERT_EQ(across.error, "");
    EXPECT_EQ(across.bytes, (Bytes{m.banks[2][16382], m.banks[2][16383], m.banks[6][0], m.banks[6][1]}));
    // Only the first of these two bytes is ROM, and the block is refused whole. Nor does one wrap
    // from 0xFFFF round to 0, as the next line checks.
    EXPECT_NE(snapshot::memory(s, 0x3FFF, 2).error.find("ROM"), std::string::npos);
    EXPECT_NE(snapshot::memory(s, 0xFFFF, 2).error.find("past 0xFFFF"), std::string::npos);
    // The program after TR-DOS's workspace: its lines, then its variables, without the 0x80.
    const snapshot::Program p = snapshot::basic_program(s);
    EXPECT_EQ(p.problem, "");
    EXPECT_EQ(p.prog, 23867u);
    EXPECT_EQ(p.lines, 2u);
    // Two lines of 6 bytes make 12, and the 6 bytes of variables bring the data to 18. So data[12]
    // is the first byte of the variables.
    EXPECT_EQ(p.program_length, 12u);
    EXPECT_EQ(p.data.size(), 18u);
    EXPECT_EQ(p.data[12], 0x61);
    // A line that runs past VARS, and system variables that mark nothing, are no program.
    Machine broken = m;
    // Bank 5 is seen at 0x4000, so an address less 0x4000 is its place in the bank. Two bytes into
    // a line is the low byte of its length; 0x40 there takes the line's end at least 64 bytes
    // beyond its 4-byte head, well past the 12 bytes of the program.
    broken.banks[5][23867 - 0x4000 + 2] = 0x40;
    EXPECT_NE(snapshot::basic_program(read_ok(testing_support::sna128(broken, false), "SNA")).problem.find("runs past VARS"),
              std::string::npos);
    Machine unended = m;
    // The byte just before E_LINE is the 0x80 that closes the variables.
    unended.banks[5][p.e_line - 1 - 0x4000] = 0x00;
    EXPECT_NE(snapshot::basic_program(read_ok(testing_support::sna128(unended, false), "SNA")).problem.find("0x80"),
              std::string::npos);
    Machine none = m;
    // This range takes in VARS, PROG and E_LINE, which all read as 0 afterwards.
    for (unsigned a = 23627; a < 23643; ++a) none.banks[5][a - 0x4000] = 0;
    EXPECT_NE(snapshot::basic_program(read_ok(testing_support::sna128(none, false), "SNA")).problem.find("no program area"),
              std::string::npos);
}

}  // namespace
