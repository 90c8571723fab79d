// Texts through DISKWRAP and the readers, as they go to the Spectrum and back.
#include <gtest/gtest.h>

#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

Bytes round_trip(const TempDir& dir, const Bytes& text) {
    write_file(dir / "source.asm", text);
    EXPECT_EQ(run(ASMIN_EXE, {"source.asm", "source.gens"}, dir.path()).status, 0);
    EXPECT_EQ(run(DISKWRAP_EXE, {"source.gens", "source.hbt", "source", "C"}, dir.path()).status, 0);
    EXPECT_EQ(run(ASMOUT_EXE, {"source.hbt", "back.asm"}, dir.path()).status, 0);
    return read_file(dir / "back.asm");
}

// Blanks come back as TABs, line ends as CR LF and the final line end as one more empty
// line; the fill of the last sector stays behind, as the header's length ends the records.
TEST(RoundTrip, OneSector) {
    TempDir dir;
    const Bytes back = round_trip(dir, bytes_of("START LD A,B\r\n  RET\r\n"));
    EXPECT_EQ(text_of(back), "START\tLD\tA,B\r\n\tRET\r\n\r\n");
}

// Over a sector boundary the fill repeats bytes of the first sector, which must not come back
// as text; a second trip adds its own empty last line and nothing else.
TEST(RoundTrip, FillerOfTheLastSectorStaysBehind) {
    TempDir dir;
    // Records: 253 bytes of line 1, 4 of line 2 ("B"), 3 of the empty line 3: 260 bytes,
    // so the second sector holds 4 record bytes and then bytes 4 to 255 of the first.
    const Bytes back = round_trip(dir, bytes_of(std::string(250, 'A') + "\nB\n"));
    const std::string text = std::string(250, 'A') + "\r\nB\r\n\r\n";
    EXPECT_EQ(text_of(back), text);
    EXPECT_EQ(text_of(round_trip(dir, back)), text + "\r\n");
}

}  // namespace

namespace {

// What each reader of Beta-disk files makes of a source that DISKWRAP wrapped into two
// sectors, whose second sector ends with stale bytes of the first: the text, and no more.
TEST(DiskwrapFiller, NoReaderConvertsIt) {
    std::string c_text, c_expected, pascal, pascal_expected, gens, gens_expected;
    for (int i = 0; c_text.size() < 300; ++i) {
        const std::string line = "int v" + std::to_string(i) + ";";
        c_text += line + "\n";
        c_expected += line + "\r\n";
        pascal += std::string("\x01\x00\x00", 3) + line + "\r";
        pascal_expected += line + "\r\n";
        gens += std::string(1, static_cast<char>(i + 1)) + std::string(1, '\0') + line + "\r";
        gens_expected += line + "\r\n";
    }
    const struct {
        const char* exe;
        std::string source;
        std::string expected;
    } cases[] = {
        {HCOUT_EXE, c_text, c_expected},
        {HPOUT_EXE, pascal, pascal_expected},
        {ASMOUT_EXE, gens, gens_expected},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "source", bytes_of(c.source));
        ASSERT_EQ(run(DISKWRAP_EXE, {"source", "source.hbt"}, dir.path()).status, 0);
        ASSERT_EQ(read_file(dir / "source.hbt").size(), 17u + 512u) << c.exe;
        ASSERT_EQ(run(c.exe, {"source.hbt", "back"}, dir.path()).status, 0) << c.exe;
        EXPECT_EQ(text_of(read_file(dir / "back")), c.expected) << c.exe;
    }
}

}  // namespace
