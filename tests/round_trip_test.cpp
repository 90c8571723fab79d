// An assembler text through ASMIN, DISKWRAP and ASMOUT, as it goes to the Spectrum and back.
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
