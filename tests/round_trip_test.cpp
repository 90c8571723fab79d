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

// Blanks come back as TABs, line ends as CR LF, the final line end as one more empty line, and
// the zero fill of the single sector as zeros (its first two taken as a line number).
TEST(RoundTrip, OneSector) {
    TempDir dir;
    const Bytes back = round_trip(dir, bytes_of("START LD A,B\r\n  RET\r\n"));
    // 25 record bytes in one sector: 231 fill bytes, 2 of them dropped after the last CR.
    EXPECT_EQ(back, bytes_of("START\tLD\tA,B\r\n\tRET\r\n\r\n") + Bytes(229, 0));
}

// Over a sector boundary the fill repeats the first sector's bytes, which convert again.
TEST(RoundTrip, FillerOfTheLastSectorIsConvertedToo) {
    TempDir dir;
    // Records: 253 bytes of line 1, 4 of line 2 ("B"), 3 of the empty line 3: 260 bytes,
    // so the second sector holds 4 record bytes and then bytes 4 to 255 of the first.
    const Bytes back = round_trip(dir, bytes_of(std::string(250, 'A') + "\nB\n"));
    const std::string expected = std::string(250, 'A') + "\r\nB\r\n\r\n" +  // the text
                                 std::string(246, 'A') + "\r\nB";  // the fill, converted
    EXPECT_EQ(text_of(back), expected);
}

}  // namespace
