// The tape library over bytes: the files its blocks make, with what is wrong with them, and the
// evidence that a file is a tape at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "containers/tap.hpp"
#include "containers/tape_formats.hpp"
#include "tests/support/disk_images.hpp"
#include "tests/support/tape_blocks.hpp"

namespace {

using namespace testing_support;

// Builds tapes block by block, gives them to the tape library and compares what comes back. The
// first test takes a table of tapes through blocks_of() and files_of(), checks the fields of each
// file, and expects sound files to turn into the same bytes again. The second tries content and
// file names separately: not_a_tape() answers with something empty for a tape, and named() goes by
// the name alone. The last sends a BASIC program to a tape and back, then damages the tape.
TEST(Tape, FilesOfTheBlocks) {
    // Six bytes, the length that the program headers below state.
    const Bytes program = {0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D};
    const Bytes code = pattern(20, 3);
    const struct Case {
        const char* label;
        Bytes tape;
        struct Want {
            tape::Type type;
            std::string name;
            // The size of the data found, not the length in the header: a header saying 10 before
            // a block of 20 is expected as 20, and a header without data as 0.
            std::size_t length;  // of the data
            unsigned param1, param2;
            // The flag of the data block, such as 0x42 for a headerless one. A header with no data
            // after it is expected to show 0xFF.
            std::uint8_t flag;
            bool has_data;
            // One each for missing data, a length that differs from the header's, and a broken
            // checksum; such files are still listed.
            std::size_t problems;
        };
        std::vector<Want> files;
    } cases[] = {
        {"a program saved with LINE, and bytes",
         tape_header(0, "loader", 6, 10, 6) + tape_block(0xFF, program) + tape_header(3, "code", 20, 32768, 32768) +
             tape_block(0xFF, code),
         {{tape::Type::program, "loader", 6, 10, 6, 0xFF, true, 0}, {tape::Type::bytes, "code", 20, 32768, 32768, 0xFF, true, 0}}},
        {"a program saved without LINE",
         tape_header(0, "p", 6, 32768, 6) + tape_block(0xFF, program),
         {{tape::Type::program, "p", 6, 32768, 6, 0xFF, true, 0}}},
        {"a character array: its name in the first parameter's high byte",
         tape_header(2, "a$", 5, 0xC100, 32768) + tape_block(0xFF, pattern(5, 1)),
         {{tape::Type::characters, "a$", 5, 0xC100, 32768, 0xFF, true, 0}}},
        {"a header followed by another header",
         tape_header(3, "first", 20, 0, 32768) + tape_header(3, "second", 20, 0, 32768) + tape_block(0xFF, code),
         {{tape::Type::bytes, "first", 0, 0, 32768, 0xFF, false, 1}, {tape::Type::bytes, "second", 20, 0, 32768, 0xFF, true, 0}}},
        {"a data block longer than its header says",
         tape_header(3, "long", 10, 0, 32768) + tape_block(0xFF, code),
         {{tape::Type::bytes, "long", 20, 0, 32768, 0xFF, true, 1}}},
        {"a header as the last block",
         tape_block(0xFF, code) + tape_header(3, "last", 20, 0, 32768),
         {{tape::Type::headerless, "", 20, 0, 0, 0xFF, true, 0}, {tape::Type::bytes, "last", 0, 0, 32768, 0xFF, false, 1}}},
        {"a headerless block with a flag of its own, and a broken checksum",
         tape_block(0x42, code) + tape_block(0xFF, code, true),
         {{tape::Type::headerless, "", 20, 0, 0, 0x42, true, 0}, {tape::Type::headerless, "", 20, 0, 0, 0xFF, true, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<tape::File> files = tape::files_of(tape::blocks_of(c.tape));
        // Stops the test on a wrong count, because the loop below uses one index for both lists.
        ASSERT_EQ(files.size(), c.files.size()) << c.label;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& want = c.files[i];
            EXPECT_EQ(files[i].type, want.type) << c.label << " " << i;
            EXPECT_EQ(files[i].name, want.name) << c.label << " " << i;
            EXPECT_EQ(files[i].data.size(), want.length) << c.label << " " << i;
            EXPECT_EQ(files[i].param1, want.param1) << c.label << " " << i;
            EXPECT_EQ(files[i].param2, want.param2) << c.label << " " << i;
            EXPECT_EQ(files[i].flag, want.flag) << c.label << " " << i;
            EXPECT_EQ(files[i].has_data, want.has_data) << c.label << " " << i;
            EXPECT_EQ(files[i].problems.size(), want.problems) << c.label << " " << i;
        }
        // What a tape file writes back is the blocks it was read from, when they are sound.
        if (c.label == cases[0].label) {
            // The condition compares addresses, so it holds for the first case alone. Two files
            // must give back all four blocks, each header before its data.
            EXPECT_EQ(tape::tape_of(files[0]) + tape::tape_of(files[1]), c.tape);
        }
    }
    // A headerless file must come back as its single block, with its own flag and no header added.
    EXPECT_EQ(tape::tape_of(tape::files_of(tape::blocks_of(tape_block(0x42, code)))[0]), tape_block(0x42, code));
}

TEST(Tape, EvidenceOfATape) {
    const Bytes sound = tape_header(3, "code", 20, 0, 32768) + tape_block(0xFF, pattern(20, 3));
    Bytes cut = sound;
    // The last block is 2 + 1 + 20 + 1 = 24 bytes long, so this takes its checksum and four data
    // bytes. The header block before it stays whole.
    cut.resize(cut.size() - 5);
    Bytes random = pattern(1000, 11);
    random[0] = 0x10;  // a first length that stays inside, with a checksum that does not hold
    // Low byte first, the length is 16, so the block would end at byte 18 of 1000 and its length
    // alone cannot rule it out.
    random[1] = 0x00;
    const struct {
        const char* label;
        Bytes bytes;
        bool tape;
    } cases[] = {
        {"sound", sound, true},
        {"cut inside its last block", cut, true},
        {"empty", {}, false},
        {"random bytes", random, false},
        {"one byte", {0x01}, false},
        {"a first length past the end", {0xFF, 0xFF, 0x00, 0x00}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(tape::not_a_tape(c.bytes).empty(), c.tape) << c.label;
    // The ending counts in either case, needs its dot, and must belong to the last part of the
    // path.
    for (const auto& [name, named] : std::vector<std::pair<std::string, bool>>{
             {"a.tap", true}, {"A.TAP", true}, {"dir.tap/x", false}, {"tap", false}, {"a.tzx", true}, {"a.tzz", false}}) {
        EXPECT_EQ(tape::named(name), named) << name;
    }
}

// A BASIC program as a tape holds it: its header's name, autostart and program length.
TEST(Tape, HoldsAProgramAndItsFields) {
    basic::Program program;
    program.lines = Bytes{0, 10, 2, 0, 0xFB, 0x0D};
    // One byte after the six of the lines: if the border between the two were lost on the tape,
    // the comparisons below would show it.
    program.variables = Bytes{0x80};
    program.autostart = 10;
    const Bytes tape = tape::tap_of(program, "loader");
    EXPECT_TRUE(tape::is_tap(tape));
    const tape::FromTape back = tape::program_from_tap(tape);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.name, "loader");
    EXPECT_EQ(back.program.lines, program.lines);
    EXPECT_EQ(back.program.variables, program.variables);
    EXPECT_EQ(back.program.autostart, 10);
    // Asking for a name that is not on the tape must give an error; the call without a name
    // accepts the program it finds.
    EXPECT_NE(tape::program_from_tap(tape, "other").error, "");
    Bytes broken = tape;
    // The last byte is the data block's checksum. One flipped bit there is enough for is_tap() to
    // refuse the tape, whereas files_of() above still lists a file with a broken checksum.
    broken.back() ^= 1;
    EXPECT_FALSE(tape::is_tap(broken));
}

// The tape formats are a table: a tape's format by its bytes, an output's by its extension,
// and each format made of a TAP's blocks and read back as them.
TEST(Tape, FormatsAreATable) {
    basic::Program program;
    program.lines = Bytes{0, 10, 2, 0, 0xFB, 0x0D};
    const Bytes tap = tape::tap_of(program, "loader");
    const tape::TapeFormat* tzx = tape::format_of_extension("dir.x/GAME.TZX");
    ASSERT_NE(tzx, nullptr);
    EXPECT_EQ(tzx->name, "TZX");
    EXPECT_EQ(tape::format_of_extension("game.tap")->name, "TAP");
    EXPECT_EQ(tape::format_of_extension("game.trd"), nullptr);
    const Bytes as_tzx = tzx->of_tap(tap);
    EXPECT_EQ(&tape::format_of(as_tzx), tzx);
    EXPECT_EQ(tape::format_of(tap).name, "TAP");
    EXPECT_EQ(tzx->as_tap(as_tzx), tap);
    EXPECT_TRUE(tzx->beyond_tap(as_tzx).empty());
    EXPECT_EQ(tape::format_of(tap).as_tap(tap), tap);
}

// A tape's file on a disk: its bytes, then zeros to the end of its last sector (a tape holds
// no filler, and a copy of the sector before would be bytes the file never had).
TEST(Tape, ADiskFileOfATapeFileEndsInZeros) {
    for (const std::size_t length : {1u, 255u, 256u, 257u, 300u, 6912u}) {
        tape::File file;
        file.type = tape::Type::bytes;
        file.name = "code";
        file.length = static_cast<std::uint16_t>(length);
        file.param1 = 32768;
        file.param2 = 32768;
        file.data = pattern(length, 7);
        for (auto& byte : file.data) byte |= 1;  // no zero among them, so any copy shows
        const tape::ToDisk disk = tape::disk_file_of(file);
        const std::size_t whole = (length + 255) / 256 * 256;
        ASSERT_EQ(disk.file.sectors.size(), whole) << length;
        EXPECT_TRUE(std::equal(file.data.begin(), file.data.end(), disk.file.sectors.begin())) << length;
        EXPECT_EQ(std::count(disk.file.sectors.begin() + static_cast<long>(length), disk.file.sectors.end(), 0),
                  static_cast<long>(whole - length))
            << length;
    }
}

}  // namespace
