// betadisk boot end to end: the loader it writes against what basin makes of the same line,
// the program it chooses, the boot file it keeps, and what list and check say of booting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/disk_images.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

// The arguments are name, type, start and data. The type letter sets the test's roles: B files
// count as BASIC programs, while the C file must never be chosen.
const File game{"game", 'B', 20, pattern(20, 1)};
const File menu{"menu", 'B', 30, pattern(30, 2)};
const File code{"code", 'C', 32768, pattern(700, 3)};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs in the test's own directory, so the bare file names in the arguments resolve there and
// extracted files land there.
Outcome betadisk(const TempDir& dir, const std::vector<std::string>& args) { return run(BETADISK_EXE, args, dir.path()); }

// The Beta-disk file basin makes of a loader line, as the boot file must be byte for byte.
Bytes basin_loader(const TempDir& dir, const std::string& line) {
    // The line number 10 must agree with the autostart argument below. Repeated calls in one
    // directory overwrite the same two scratch files.
    write_file(dir / "loader.bas", bytes_of("10 " + line + "\n"));
    const Outcome made = run(BASIN_EXE, {"loader.bas", "loader.$B", "--name", "boot", "--autostart", "10"}, dir.path());
    EXPECT_EQ(made.status, 0) << made.err;
    return read_file(dir / "loader.$B");
}

TEST(Boot, ALoaderRunsTheOnlyProgram) {
    for (const std::string image : {"d.trd", "d.scl"}) {
        TempDir dir;
        // With code first and game second, the added boot file becomes file 3, which the listing
        // and the refusal below both spell out.
        write_file(dir / image, image == "d.trd" ? trd_with({code, game}, "D") : scl_with({code, game}));
        const Outcome warned = betadisk(dir, {"check", image});
        EXPECT_EQ(warned.status, 0) << image;
        EXPECT_TRUE(has(warned.err, "warning: 1 BASIC program, and no boot.B: TR-DOS boots nothing of it")) << warned.err;

        const Outcome made = betadisk(dir, {"boot", image});
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(betadisk(dir, {"extract", image, "boot.B"}).status, 0);
        EXPECT_EQ(read_file(dir / "boot.$B"), basin_loader(dir, "RANDOMIZE USR 15619: REM : RUN \"game\"")) << image;
        const Outcome listed = betadisk(dir, {"list", image});
        // The 28 bytes are 4 for line number and length, 11 for 15619 (five digits and a six-byte
        // number form), 6 for the quoted name, 6 for four keywords and two colons, and 1 for the
        // line end. They fit one sector.
        EXPECT_TRUE(has(listed.out, "    3  boot      B        28      28        1")) << listed.out;
        EXPECT_TRUE(has(listed.out, "  boots")) << listed.out;
        const Outcome checked = betadisk(dir, {"check", image});
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.err, "");
        // The other files are as they were.
        EXPECT_EQ(betadisk(dir, {"extract", image, "game.B", "code.C"}).status, 0);
        EXPECT_EQ(read_file(dir / "game.$B"), game.hobeta());
        EXPECT_EQ(read_file(dir / "code.$C"), code.hobeta());

        // A boot file is kept, and named, unless --force.
        const Bytes booted = read_file(dir / image);
        const Outcome kept = betadisk(dir, {"boot", image});
        EXPECT_EQ(kept.status, 1);
        EXPECT_TRUE(has(kept.err, "file 3 (boot.B) is there already; --force replaces it")) << kept.err;
        EXPECT_EQ(read_file(dir / image), booted);
        EXPECT_EQ(betadisk(dir, {"boot", image, "game.B", "--force"}).status, 0);
        const Outcome again = betadisk(dir, {"list", image});
        // First and last match coincide only when the mark occurs no more than once, so a second
        // marked entry beside the replaced one would fail here.
        EXPECT_EQ(again.out.find("  boots"), again.out.rfind("  boots")) << again.out;
    }
}

TEST(Boot, TheProgramIsChosenOrNamed) {
    TempDir dir;
    // The code file sits between the two programs, so the message must give catalogue positions 1
    // and 3 rather than count programs 1 and 2.
    write_file(dir / "two.trd", trd_with({game, code, menu}, "D"));
    // Taken before both refused commands and compared after them, so neither may alter the image.
    const Bytes two = read_file(dir / "two.trd");
    const Outcome ambiguous = betadisk(dir, {"boot", "two.trd"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_TRUE(has(ambiguous.err, "2 BASIC programs on it (file 1 (game.B), file 3 (menu.B)): name the one to boot"))
        << ambiguous.err;
    const Outcome not_basic = betadisk(dir, {"boot", "two.trd", "code.C"});
    EXPECT_EQ(not_basic.status, 1);
    EXPECT_TRUE(has(not_basic.err, "is no BASIC program")) << not_basic.err;
    EXPECT_EQ(read_file(dir / "two.trd"), two);
    EXPECT_EQ(betadisk(dir, {"boot", "two.trd", "menu.B"}).status, 0);
    EXPECT_EQ(betadisk(dir, {"extract", "two.trd", "boot.B"}).status, 0);
    EXPECT_EQ(read_file(dir / "boot.$B"), basin_loader(dir, "RANDOMIZE USR 15619: REM : RUN \"menu\""));

    write_file(dir / "none.trd", trd_with({code}, "D"));
    const Outcome none = betadisk(dir, {"boot", "none.trd"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(has(none.err, "no BASIC program on it to boot")) << none.err;

    // --rename gives the program itself the name: no file is added.
    write_file(dir / "r.scl", scl_with({code, game}));
    EXPECT_EQ(betadisk(dir, {"boot", "r.scl", "--rename"}).status, 0);
    File renamed = game;
    renamed.name = "boot";
    // Comparing the whole image covers the order and contents of both files too, so an extra entry
    // or a moved file would show.
    EXPECT_EQ(read_file(dir / "r.scl"), scl_with({code, renamed}));

    const Outcome tape = betadisk(dir, {"boot", "two.tap"});
    EXPECT_EQ(tape.status, 1);
}

}  // namespace
