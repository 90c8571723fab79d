// basin and basout end to end, and against the peers in Debian: zmakebas (text to BASIC) and
// listbasic (a tape's BASIC to text), over generated programs.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/beta_file.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tape_blocks.hpp"

namespace {

using namespace testing_support;

Bytes text_of(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string string_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A peer's run, straight from the shell (never under the programs' wrapper): its status.
int peer(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
bool have(const char* program) { return peer(std::string("command -v ") + program) == 0; }

// Programs of the statements loaders and games are made of, with numbers of every kind.
std::string generated_program(unsigned seed) {
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char* const numbers[] = {"0", "1", "7", "10", "255", "32768", "65535", "65536", "0.5", ".25", "3.14159",
                                   "1e5", "2.5E-3", "123.456", "100000", "1.7e38", "0.1"};
    const auto number = [&] { return std::string(numbers[next(sizeof numbers / sizeof numbers[0])]); };
    const auto small = [&] { return std::to_string(next(8)); };
    std::string text;
    unsigned line = 1 + next(9);
    const unsigned lines = 1 + next(12);
    for (unsigned l = 0; l < lines; ++l, line += 1 + next(20)) {
        text += std::to_string(line) + " ";
        const unsigned statements = 1 + next(4);
        for (unsigned s = 0; s < statements; ++s) {
            if (s > 0) text += ": ";
            switch (next(21)) {
            case 0: text += "PRINT \"text " + small() + "\";a;b$"; break;
            case 1: text += "LET a=" + number(); break;
            case 2: text += "LET b$=\"a  b\"+CHR$ 65+STR$ " + number(); break;
            case 3: text += "GO TO " + number(); break;
            case 4: text += "GO SUB " + small(); break;
            case 5: text += "IF a>" + number() + " THEN PRINT a"; break;
            case 6: text += "FOR i=1 TO " + number() + " STEP 2: NEXT i"; break;
            case 7: text += "POKE 23606," + small(); break;
            case 8: text += "RANDOMIZE USR " + number(); break;
            case 9: text += "BORDER " + small() + ": PAPER " + small() + ": INK " + small(); break;
            case 10: text += "DIM a(" + small() + ")"; break;
            case 11: text += "PLOT " + small() + "," + small() + ": DRAW " + small() + "," + small(); break;
            case 12: text += "PRINT AT " + small() + "," + small() + ";\"x\";TAB 3;\\a\\:.\\*`"; break;
            case 13: text += "BEEP .5," + number(); break;
            case 14: text += "LET c=INT (RND*" + number() + ")"; break;
            case 15: text += "LOAD \"\"CODE : SAVE \"x\" LINE 10"; break;
            case 16: text += "DATA 1,2," + number(); break;
            case 17: text += "PRINT NOT a AND b OR c;a<>b;a<=b"; break;
            case 18: text += "CLS : PAUSE 0: RETURN"; break;
            case 19: text += "OPEN # s,\"k\": PRINT #s;a: CLOSE # s"; break;
            default: text += "REM a note  " + number(); s = statements; break;
            }
        }
        text += "\n";
    }
    return text;
}

// The blanks outside strings and REM text go; LIST's spacing is no part of the program.
std::string without_blanks(const std::string& listing) {
    std::string out;
    bool string = false;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const char c = listing[i];
        if (c == '"') string = !string;
        if (c == '\n') string = false;
        if (c == ' ' && !string) continue;
        out += c;
    }
    return out;
}

TEST(BasicPeers, BasinWritesWhatZmakebasWritesAndBasoutListsWhatListbasicLists) {
    if (!have("zmakebas") || !have("listbasic")) {
        GTEST_SKIP() << "needs zmakebas and listbasic (apt-get install zmakebas fuse-emulator-utils)";
    }
    TempDir dir;
    const std::string d = dir.path();
    unsigned programs = 0, same_bytes = 0, same_lines = 0, round_trips = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string text = generated_program(seed);
        write_file(dir / "p.bas", text_of(text));
        ASSERT_EQ(peer("zmakebas -r -o " + d + "/z.bin " + d + "/p.bas"), 0) << text;
        ASSERT_EQ(peer("zmakebas -a 1 -n p -o " + d + "/z.tap " + d + "/p.bas"), 0);
        ASSERT_EQ(run(BASIN_EXE, {"p.bas", "b.bin", "--raw", "--force"}, d).status, 0) << text;
        ++programs;
        const Bytes ours = read_file(dir / "b.bin");
        same_bytes += ours == read_file(dir / "z.bin");
        EXPECT_EQ(ours, read_file(dir / "z.bin")) << text;

        const Outcome listed = run(BASOUT_EXE, {"z.tap"}, d);
        ASSERT_EQ(listed.status, 0) << listed.err;
        ASSERT_EQ(std::system(("listbasic " + d + "/z.tap > " + d + "/l.txt 2>/dev/null").c_str()), 0);
        std::string ours_lines;
        for (std::size_t at = 0; at < listed.out.size();) {
            const std::size_t end = listed.out.find('\n', at);
            const std::string l = listed.out.substr(at, end - at);
            if (l.rfind("#", 0) != 0) ours_lines += l + "\n";
            at = end + 1;
        }
        const bool lines_agree = without_blanks(ours_lines) == without_blanks(string_of(read_file(dir / "l.txt")));
        same_lines += lines_agree;
        EXPECT_TRUE(lines_agree) << ours_lines << "---\n" << string_of(read_file(dir / "l.txt"));

        // The listing is a zmakebas program too, the same one; and through basin the same tape.
        write_file(dir / "l.bas", text_of(listed.out));
        ASSERT_EQ(peer("zmakebas -r -o " + d + "/zl.bin " + d + "/l.bas"), 0);
        EXPECT_EQ(read_file(dir / "zl.bin"), read_file(dir / "z.bin")) << listed.out;
        ASSERT_EQ(run(BASIN_EXE, {"l.bas", "b.tap", "--tap", "--name", "p", "--force"}, d).status, 0);
        round_trips += read_file(dir / "b.tap") == read_file(dir / "z.tap");
        EXPECT_EQ(read_file(dir / "b.tap"), read_file(dir / "z.tap")) << listed.out;
    }
    // The same programs without line numbers, a label on every third line and references to
    // them: basin --labels gives zmakebas -l's bytes.
    unsigned labelled = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string text = generated_program(seed);
        std::string unnumbered;
        unsigned n = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            std::string l = text.substr(at, end - at);
            l = l.substr(l.find(' ') + 1);
            if (n % 3 == 0) l = "@l" + std::to_string(n) + ": " + l;
            if (n % 4 == 1) l += ": GO TO @l0";
            unnumbered += l + "\n";
            ++n;
            at = end + 1;
        }
        write_file(dir / "u.bas", text_of(unnumbered));
        ASSERT_EQ(peer("zmakebas -l -s 100 -i 5 -r -o " + d + "/zu.bin " + d + "/u.bas"), 0) << unnumbered;
        ASSERT_EQ(run(BASIN_EXE, {"u.bas", "bu.bin", "--raw", "--labels", "--first-line", "100", "--step", "5", "--force"}, d).status, 0)
            << unnumbered;
        labelled += read_file(dir / "bu.bin") == read_file(dir / "zu.bin");
        EXPECT_EQ(read_file(dir / "bu.bin"), read_file(dir / "zu.bin")) << unnumbered;
    }
    std::printf("generated programs: %u; basin --raw = zmakebas -r: %u; basout lines = listbasic lines: %u; "
                "tape back through basin = zmakebas's tape: %u; with labels, basin = zmakebas -l: %u of 20\n",
                programs, same_bytes, same_lines, round_trips, labelled);
}

// A B file through basout and basin, from the file and from a disk image, is the same B file;
// and betadisk lists its BASIC fields.
TEST(BasicPrograms, RoundTripThroughFilesAndImages) {
    TempDir dir;
    const std::string d = dir.path();
    write_file(dir / "loader.bas", text_of("10 BORDER 0: CLEAR 32767\n20 LOAD \"\"CODE : RANDOMIZE USR 32768\n"));
    ASSERT_EQ(run(BASIN_EXE, {"loader.bas", "boot.hbt", "--name", "boot", "--autostart", "10"}, d).status, 0);
    const Bytes boot = read_file(dir / "boot.hbt");
    ASSERT_EQ(boot.size(), 17u + 256u);
    EXPECT_EQ(boot[8], 'B');
    const std::size_t data = boot[9] | boot[10] << 8;
    EXPECT_EQ(data, static_cast<std::size_t>(boot[11] | boot[12] << 8));  // no variables
    EXPECT_EQ(Bytes(boot.begin() + 17 + static_cast<long>(data), boot.begin() + 21 + static_cast<long>(data)),
              Bytes({0x80, 0xAA, 10, 0}));

    const Outcome text = run(BASOUT_EXE, {"boot.hbt", "boot.bas"}, d);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(string_of(read_file(dir / "boot.bas")),
              "#!basin autostart 10\n   10 BORDER 0: CLEAR 32767\n   20 LOAD \"\"CODE : RANDOMIZE USR 32768\n");
    ASSERT_EQ(run(BASIN_EXE, {"boot.bas", "again.hbt", "--name", "boot"}, d).status, 0);
    EXPECT_EQ(read_file(dir / "again.hbt"), boot);
    // A text named in the PC form that extract gives a name takes the name back.
    write_file(dir / "run%2A1.bas", read_file(dir / "boot.bas"));
    ASSERT_EQ(run(BASIN_EXE, {"run%2A1.bas", "named.hbt"}, d).status, 0);
    const Bytes named = read_file(dir / "named.hbt");
    EXPECT_EQ(string_of(Bytes(named.begin(), named.begin() + 8)), "run*1   ");

    ASSERT_EQ(run(BETADISK_EXE, {"new", "disk.trd"}, d).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "disk.trd", "boot.hbt"}, d).status, 0);
    const Outcome listed = run(BETADISK_EXE, {"list", "disk.trd"}, d);
    EXPECT_NE(listed.out.find("boot.B      BASIC: program " + std::to_string(data) +
                              " bytes, variables 0 bytes, autostart line 10"),
              std::string::npos)
        << listed.out;
    const Outcome from_image = run(BASOUT_EXE, {"disk.trd", "boot.B"}, d);
    EXPECT_EQ(from_image.out, string_of(read_file(dir / "boot.bas")));
    // A PC file added as BASIC takes the same fields.
    ASSERT_EQ(run(BASIN_EXE, {"loader.bas", "loader.bin", "--raw"}, d).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "disk.trd", "loader.bin", "--name", "copy", "--type", "B", "--autostart", "10"}, d)
                  .status,
              0);
    EXPECT_EQ(run(BASOUT_EXE, {"disk.trd", "copy.B"}, d).out, from_image.out);
    EXPECT_EQ(run(BASOUT_EXE, {"disk.trd:copy.B"}, d).out, from_image.out);  // a file on it by its path
    // Two files of one name (the second entry renamed in the catalogue's bytes): the first is
    // taken and the other said, with the way to choose it.
    Bytes two = read_file(dir / "disk.trd");
    std::copy_n("boot    ", 8, two.begin() + 16);
    write_file(dir / "two.trd", two);
    const Outcome first = run(BASOUT_EXE, {"two.trd", "boot.B"}, d);
    EXPECT_EQ(first.out, from_image.out);
    EXPECT_EQ(first.err.rfind("basout: two.trd: warning: 2 files are named boot.B (numbers 1, 2): file 1 is taken; "
                              "give a number instead of the name to take another",
                              0),
              0u)
        << first.err;
    EXPECT_EQ(run(BASOUT_EXE, {"two.trd", "2"}, d).err, "");
    // The same program from the disk as an FDI and as a UDI, and from a tape as a TZX.
    for (const char* image : {"disk.fdi", "disk.udi"}) {
        ASSERT_EQ(run(BETADISK_EXE, {"convert", "disk.trd", image}, d).status, 0);
        EXPECT_EQ(run(BASOUT_EXE, {image, "copy.B"}, d).out, from_image.out) << image;
    }
    ASSERT_EQ(run(BASIN_EXE, {"loader.bas", "loader.tap", "--tap", "--name", "loader"}, d).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"convert", "loader.tap", "loader.tzx"}, d).status, 0);
    EXPECT_EQ(run(BASOUT_EXE, {"loader.tzx"}, d).out, run(BASOUT_EXE, {"loader.tap"}, d).out);
    // A tape's "no autostart" other than 32768 (0x8030 here) comes back on a tape made again;
    // a disk file, which cannot keep it, says so.
    const Bytes program = {0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D};
    const Bytes odd = tape_header(0, "odd", 6, 0x8030, 6) + tape_block(0xFF, program);
    write_file(dir / "odd.tap", odd);
    const Outcome odd_text = run(BASOUT_EXE, {"odd.tap", "odd.bas"}, d);
    ASSERT_EQ(odd_text.status, 0) << odd_text.err;
    EXPECT_NE(string_of(read_file(dir / "odd.bas")).find("#!basin no-autostart 32816\n"), std::string::npos);
    ASSERT_EQ(run(BASIN_EXE, {"odd.bas", "again.tap", "--tap", "--name", "odd"}, d).status, 0);
    EXPECT_EQ(read_file(dir / "again.tap"), odd);
    const Outcome to_disk = run(BASIN_EXE, {"odd.bas", "odd.$B"}, d);
    EXPECT_EQ(to_disk.status, 0);
    EXPECT_NE(to_disk.err.find("only a tape keeps the autostart field 32816"), std::string::npos) << to_disk.err;
}

// B files as real disks hold them come back whole through basout and basin: a loader's code in
// its own sectors after the program, a program-length field larger than the data, a header
// checksum that does not hold, on a file and on an image by its number.
TEST(BasicPrograms, TheWholeBFileComesBack) {
    TempDir dir;
    const std::string d = dir.path();
    const Bytes program = {0x00, 0x0A, 0x05, 0x00, 0xF9, 0xC0, 0xB0, '"', 0x0D};  // 10 RANDOMIZE USR VAL "
    // Data 9 bytes, then the marker for line 10, then 2 sectors of code after the first.
    Bytes sectors = program + Bytes{0x80, 0xAA, 10, 0};
    sectors.resize(256, 0xE5);  // the stale filler of a last sector
    for (unsigned i = 0; i < 512; ++i) sectors.push_back(static_cast<std::uint8_t>(i * 37 + 1));
    struct Shape {
        const char* label;
        unsigned program_length;
        bool broken_checksum;
    } shapes[] = {{"code after the program", 9, false},
                  {"a program-length field larger than the data", 200, false},
                  {"a checksum that does not hold", 9, true}};
    for (const Shape& shape : shapes) {
        Bytes file = beta_header("loader", 'B', 9, shape.program_length, 3) + sectors;
        if (shape.broken_checksum) file[15] ^= 0x5A;
        write_file(dir / "loader.$B", file);
        const Outcome listed = run(BASOUT_EXE, {"loader.$B", "loader.bas", "--force"}, d);
        ASSERT_EQ(listed.status, 0) << shape.label << listed.err;
        ASSERT_EQ(run(BASIN_EXE, {"loader.bas", "back.$B", "--name", "loader", "--force"}, d).status, 0) << shape.label;
        EXPECT_EQ(read_file(dir / "back.$B"), file) << shape.label << "\n" << string_of(read_file(dir / "loader.bas"));
        if (!shape.broken_checksum) continue;
        // Under another name the header is another: its right checksum is written, and said;
        // the directive without its "for" keeps the stored one on purpose.
        const Outcome renamed = run(BASIN_EXE, {"loader.bas", "renamed.$B", "--name", "other"}, d);
        ASSERT_EQ(renamed.status, 0);
        EXPECT_NE(renamed.err.find("warning: the header has changed since its checksum"), std::string::npos)
            << renamed.err;
        const Bytes right = read_file(dir / "renamed.$B");
        EXPECT_EQ(Bytes(right.begin(), right.begin() + 17), beta_header("other", 'B', 9, 9, 3));
        std::string kept = string_of(read_file(dir / "loader.bas"));
        kept.erase(kept.find(" for "), kept.find('\n', kept.find(" for ")) - kept.find(" for "));
        write_file(dir / "kept.bas", text_of(kept));
        const Outcome on_purpose = run(BASIN_EXE, {"kept.bas", "kept.$B", "--name", "other"}, d);
        EXPECT_EQ(on_purpose.err.find("checksum"), std::string::npos) << on_purpose.err;
        const Bytes kept_file = read_file(dir / "kept.$B");
        EXPECT_EQ(Bytes(kept_file.begin() + 15, kept_file.begin() + 17), Bytes(file.begin() + 15, file.begin() + 17));
    }
    // Damaged header fields the listing cannot carry are named, not made sound without a word.
    Bytes odd_byte = beta_header("loader", 'B', 9, 9, 3) + sectors;
    odd_byte[13] = 0x05;
    write_file(dir / "odd.$B", odd_byte);
    EXPECT_NE(run(BASOUT_EXE, {"odd.$B"}, d).err.find("warning: its header's byte 13 is 0x05, where TR-DOS keeps 0"),
              std::string::npos);
    write_file(dir / "past.$B", beta_header("loader", 'B', 2000, 9, 3) + sectors);
    EXPECT_NE(run(BASOUT_EXE, {"past.$B"}, d)
                  .err.find("warning: its start field says 2000 bytes of program and "
                            "variables, past the 768 its sectors hold"),
              std::string::npos);
    // From an image, by the file's number: two files share the name.
    write_file(dir / "loader.$B", beta_header("loader", 'B', 9, 9, 3) + sectors);
    ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd"}, d).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "d.trd", "loader.$B"}, d).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "d.trd", "loader.$B", "--name", "other"}, d).status, 0);
    ASSERT_EQ(run(BASOUT_EXE, {"d.trd", "2", "two.bas"}, d).status, 0);
    ASSERT_EQ(run(BASIN_EXE, {"two.bas", "two.$B", "--name", "other"}, d).status, 0);
    EXPECT_EQ(read_file(dir / "two.$B"), beta_header("other", 'B', 9, 9, 3) + sectors);
    // A program may grow over the filler of its last sector, whose bytes it leaves stay; the
    // code in the whole sectors after it stays where it is.
    const std::string text = string_of(read_file(dir / "two.bas"));
    std::string longer = text;
    longer.replace(longer.find("VAL \""), 5, "VAL \"" + std::string(100, 'x'));
    write_file(dir / "longer.bas", text_of(longer));
    const Outcome within = run(BASIN_EXE, {"longer.bas", "longer.$B", "--name", "other"}, d);
    ASSERT_EQ(within.status, 0) << within.err;
    const Bytes grew = read_file(dir / "longer.$B");
    ASSERT_EQ(grew.size(), 17u + 3 * 256u);
    EXPECT_EQ(Bytes(grew.begin() + 17 + 9 + 100, grew.begin() + 17 + 9 + 100 + 4), Bytes({0x80, 0xAA, 10, 0}));
    EXPECT_EQ(Bytes(grew.begin() + 17 + 113, grew.begin() + 17 + 256),
              Bytes(sectors.begin() + 113, sectors.begin() + 256));
    EXPECT_EQ(Bytes(grew.begin() + 17 + 256, grew.end()), Bytes(sectors.begin() + 256, sectors.end()));
    // Grown into those sectors, it is refused, naming them and the way on.
    std::string grown_text = text;
    grown_text.replace(grown_text.find("VAL \""), 5, "VAL \"" + std::string(300, 'x'));
    write_file(dir / "grown.bas", text_of(grown_text));
    const Outcome grown = run(BASIN_EXE, {"grown.bas", "grown.$B"}, d);
    EXPECT_EQ(grown.status, 1);
    EXPECT_NE(grown.err.find("have grown into sectors 2 to 3 of the file, which hold the bytes #!basin sectors keeps"),
              std::string::npos)
        << grown.err;
    EXPECT_FALSE(exists(dir / "grown.$B"));
}

TEST(BasicPrograms, BadInputIsRefusedAndLeavesNoFile) {
    TempDir dir;
    const std::string d = dir.path();
    write_file(dir / "bad.bas", text_of("10 PRINT 1\n20 PRINT \\z\n"));
    const Outcome bad = run(BASIN_EXE, {"bad.bas", "out.hbt"}, d);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, std::string("basin: bad.bas: line 2, column 10: unknown escape \\z") +
                           (windows_programs ? "\r\n" : "\n"));
    EXPECT_FALSE(exists(dir / "out.hbt"));
    write_file(dir / "code.hbt", Bytes(17 + 256, 0));
    const Outcome not_basic = run(BASOUT_EXE, {"code.hbt", "out.bas"}, d);
    EXPECT_EQ(not_basic.status, 1);
    EXPECT_FALSE(exists(dir / "out.bas"));
    EXPECT_EQ(run(BASIN_EXE, {"bad.bas", "--frobnicate"}, d).status, 2);
    // A name the header cannot hold whole is refused, not cut: 8 bytes on a disk, 10 on a tape.
    write_file(dir / "ok.bas", text_of("10 CLS\n"));
    EXPECT_EQ(run(BASIN_EXE, {"ok.bas", "out.hbt", "--name", "ninebytes"}, d).status, 2);
    EXPECT_EQ(run(BASIN_EXE, {"ok.bas", "out.tap", "--tap", "--name", "elevenbytes"}, d).status, 2);
    EXPECT_FALSE(exists(dir / "out.hbt"));
    EXPECT_EQ(run(BASIN_EXE, {"ok.bas", "out.tap", "--tap", "--name", "tenbytes.."}, d).status, 0);
    // A program is not written to a terminal (script gives the run one).
    if (!windows_programs && !running_under_wrapper() && have("script")) {
        const std::string command = "cd " + d + " && script -qec '" BASIN_EXE " ok.bas' /dev/null > tty.txt 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0);
        EXPECT_NE(string_of(read_file(dir / "tty.txt")).find("standard output is a terminal"), std::string::npos);
    }
    EXPECT_EQ(run(BASOUT_EXE, {}, d).status, 2);
    if (!windows_programs) {
        const Outcome full = run(BASIN_EXE, {"--raw", "-", "/dev/full"}, d, [] {
            RunOptions o;
            o.stdin_from_pipe = true;
            o.stdin_bytes = Bytes{'1', '0', ' ', 'C', 'L', 'S', '\n'};
            return o;
        }());
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find("/dev/full: cannot write"), std::string::npos) << full.err;
    }
}

}  // namespace
