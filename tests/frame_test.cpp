// The console frame end to end, for every program built on it: usage, open failures, the
// same-file refusal, read and write errors, and a clean conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

struct Program {
    const char* exe;
    std::string banner;  // the descriptive part, before the credit
    std::string line_ends;
    std::string usage;
    int usage_status;
    Bytes sample;            // an input that converts to something
    Bytes sample_converted;  // what it converts to
    Bytes empty_converted;   // what an empty input converts to
    bool ignores_third_argument = true;
};

const Bytes header17 = raw("noname  C\x00\x80\x2c\x01\x00\x02\x19\xb4");

// A catalogue of one game, and its listing.
const Bytes bankview_catalogue =
    header17 + Bytes(5, 0) + raw("1") + Bytes(16, ' ') + raw("ABCDEFGHIJ12x345T");
const Bytes bankview_head = raw(
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
    "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3" "DISK\xB3\r\n"
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n");
const Bytes bankview_row = raw("\xB3 ABCDEFGHIJ \xB3 45 \xB3   3   \xB3 12 \xB3\r\n");

const Program programs[] = {
    {ASMIN_EXE, "PC text to HiSoft GENS files converter V1.0", "\r\n\r\n",
     "Syntax: ASMIN pcfile gensfile\r\n", 0, raw("LD A,B\r\n"), raw("\x01\x00LD\tA,B\r\x02\x00\r"),
     raw("\x01\x00\r")},
    {ASMOUT_EXE, "HiSoft GENS files converter V1.0", "\r\n\r\n", "Syntax: ASMOUT gensfile pcfile\r\n",
     0, header17 + raw("\x01\x00LD\tA\r\x02\x00\r"), raw("LD\tA\r\n\r\n"), {}},
    {HPOUT_EXE, "HiSoft Pascal ASCII files converter V1.0", "\r\n\r\n", "Syntax: HPOUT zxfile pcfile\r\n",
     0, header17 + raw("\x01\x00\x00" "BEGIN\r"), raw("BEGIN\r\n"), {}},
    {HCOUT_EXE, "HiSoft C files converter V1.0", "\r\n\r\n", "Syntax: HCOUT zxfile pcfile\r\n", 0,
     header17 + raw("main()\n{}\xff"), raw("main()\r\n{}"), {}},
    {BANKVIEW_EXE, "Ostrana program bank converter V1.0", "\r\n",
     "Syntax: BANKVIEW ostranafile pcfile [/t]\r\n                 /t - Show game type.\r\n", 255,
     bankview_catalogue, bankview_head + bankview_row, bankview_head, false},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.exe; }

// The console text after the banner, which must be the descriptive part, a credit and the
// program's line ends, with no other line end in it.
std::string after_banner(const Program& p, const std::string& out) {
    EXPECT_EQ(out.rfind(p.banner + ", ", 0), 0u) << out;
    const auto end = out.find(p.line_ends);
    EXPECT_NE(end, std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), end) << "the banner is one line: " << out;
    return end == std::string::npos ? out : out.substr(end + p.line_ends.size());
}

struct Frame : ::testing::TestWithParam<Program> {
    Outcome run_in(const TempDir& dir, const std::vector<std::string>& args) {
        return run(GetParam().exe, args, dir.path());
    }
};

TEST_P(Frame, UsageWithTooFewArguments) {
    const Program& p = GetParam();
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"input.txt"}}) {
        TempDir dir;
        write_file(dir / "input.txt", p.sample);
        const Outcome result = run_in(dir, args);
        EXPECT_EQ(after_banner(p, result.out), p.usage);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, p.usage_status);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"input.txt"});
    }
}

TEST_P(Frame, ConvertsAndIgnoresExtraArguments) {
    const Program& p = GetParam();
    std::vector<std::vector<std::string>> extras = {{}};
    if (p.ignores_third_argument) extras.push_back({"more", "words"});
    for (const auto& extra : extras) {
        TempDir dir;
        write_file(dir / "input", p.sample);
        write_file(dir / "output", bytes_of("an earlier, longer output file"));
        std::vector<std::string> args = {"input", "output"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome result = run_in(dir, args);
        EXPECT_EQ(after_banner(p, result.out), "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(dir / "output"), p.sample_converted);
        EXPECT_EQ(read_file(dir / "input"), p.sample);
    }
}

TEST_P(Frame, EmptyInput) {
    const Program& p = GetParam();
    TempDir dir;
    write_file(dir / "input", {});
    const Outcome result = run_in(dir, {"input", "output"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "output"), p.empty_converted);
}

struct Refused {
    const char* label;
    std::vector<std::string> args;
    std::string err;
};

// A file that cannot be opened: its name on standard error, exit 1, and no other file touched.
TEST_P(Frame, OpenFailuresTouchNoFile) {
    const Program& p = GetParam();
    std::string long_name;
    while (long_name.size() < 5000) long_name += "missing/";
    const Refused cases[] = {
        {"missing input", {"missing.txt", "output"}, "Error in opening file missing.txt\r\n"},
        {"input is a folder", {"sub", "output"}, "Error in opening file sub\r\n"},
        {"output in a missing folder", {"input", "nodir/output"}, "Error in opening file nodir/output\r\n"},
        {"output is a folder", {"input", "sub"}, "Error in opening file sub\r\n"},
        {"output is the input", {"input", "input"}, "Error in opening file input\r\n"},
        {"output links to the input", {"input", "soft.lnk"}, "Error in opening file soft.lnk\r\n"},
        {"output is a hard link", {"input", "hard.lnk"}, "Error in opening file hard.lnk\r\n"},
        {"a 5000-byte name, told whole", {long_name, "output"}, "Error in opening file " + long_name + "\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "input", p.sample);
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("input", (dir / "soft.lnk").c_str()), 0);
        ASSERT_EQ(::link((dir / "input").c_str(), (dir / "hard.lnk").c_str()), 0);
        const auto names = dir.names();
        const Outcome result = run_in(dir, c.args);
        EXPECT_EQ(after_banner(p, result.out), "") << c.label;
        EXPECT_EQ(result.err, c.err) << c.label;
        EXPECT_EQ(result.status, 1) << c.label;
        EXPECT_EQ(dir.names(), names) << c.label;
        EXPECT_EQ(read_file(dir / "input"), p.sample) << c.label;
    }
}

// With no file handle left for the output, the output is refused like any other open failure.
TEST_P(Frame, NoFreeFileHandle) {
    const Program& p = GetParam();
    if (running_under_wrapper()) GTEST_SKIP() << "a wrapper needs descriptors of its own";
    TempDir dir;
    write_file(dir / "input", p.sample);
    RunOptions limited;
    limited.open_files_limit = 4;  // the three console streams and the input
    limited.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    const Outcome result = run(p.exe, {"input", "output"}, dir.path(), limited);
    EXPECT_EQ(result.err, "Error in opening file output\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"input"});
}

// A read error ends the input like its end; the output is closed holding what was converted.
TEST_P(Frame, ReadErrorIsReportedAfterTheConversion) {
    const Program& p = GetParam();
    TempDir dir;
    const Outcome result = run_in(dir, {"/proc/self/mem", "output"});
    EXPECT_EQ(after_banner(p, result.out), "");
    EXPECT_EQ(result.err, "Error in reading file /proc/self/mem\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "output"), p.empty_converted);
}

TEST_P(Frame, WriteErrorIsReported) {
    const Program& p = GetParam();
    TempDir dir;
    write_file(dir / "input", p.sample);
    const Outcome result = run_in(dir, {"input", "/dev/full"});
    EXPECT_EQ(result.err, "Error in writing file /dev/full\r\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "input"), p.sample);
}

// A console stream on a pipe that nobody reads, or a console stream the program was started
// without: the run is not ended by a signal, and the files are what they would be with the
// console open (no file takes a console stream's place and receives its text).
TEST_P(Frame, ConsoleThatCannotBeWritten) {
    const Program& p = GetParam();
    for (const ConsoleState& c : unwritable_consoles()) {
        TempDir dir;
        write_file(dir / "input", p.sample);
        RunOptions options;
        if (!c.apply(options)) continue;
        const Outcome result = run(p.exe, {"input", "output"}, dir.path(), options);
        EXPECT_EQ(result.status, 0) << c.label;
        EXPECT_EQ(read_file(dir / "output"), p.sample_converted) << c.label;
        EXPECT_EQ(read_file(dir / "input"), p.sample) << c.label;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"input", "output"})) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Frame, ::testing::ValuesIn(programs),
                         [](const auto& info) {
                             std::string name = info.param.exe;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

struct Option {
    std::vector<std::string> extra;
    std::string err;
    bool type_column;
};

// The third argument turns the TYPE column on; one that is not /t or /T is warned about on
// standard error, with no line end, and the run goes on. A fourth is ignored.
TEST(Bankview, ThirdArgument) {
    const Bytes head5_top = raw("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2");
    const Bytes row5 = raw("\xB3 ABCDEFGHIJ \xB3 45 \xB3   3   \xB3 12 \xB3  T \xB3\r\n");
    const Option cases[] = {
        {{}, "", false},
        {{"/t"}, "", true},
        {{"/T"}, "", true},
        {{"/type"}, "", true},
        {{"/TX"}, "", true},
        {{"/t", "/x"}, "", true},
        {{"/x"}, "Invalid parameter /x", true},
        {{"-t"}, "Invalid parameter -t", true},
        {{"t"}, "Invalid parameter t", true},
        {{"/"}, "Invalid parameter /", true},
        {{"/x", "/t"}, "Invalid parameter /x", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "cat.hbt", bankview_catalogue);
        std::vector<std::string> args = {"cat.hbt", "list.txt"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome result = run(BANKVIEW_EXE, args, dir.path());
        const std::string label = c.extra.empty() ? "none" : c.extra[0];
        EXPECT_EQ(result.err, c.err) << label;
        EXPECT_EQ(result.status, 0) << label;
        const Bytes listing = read_file(dir / "list.txt");
        if (c.type_column) {
            EXPECT_EQ(listing.size(), 117u + 39u) << label;
            EXPECT_EQ(Bytes(listing.begin(), listing.begin() + 14), head5_top) << label;
            EXPECT_EQ(Bytes(listing.end() - 39, listing.end()), row5) << label;
        } else {
            EXPECT_EQ(listing, bankview_head + bankview_row) << label;
        }
    }
}

// The warning about a third argument goes to standard error or nowhere, never into the
// listing, whatever state standard error is in.
TEST(Bankview, WarningNeverReachesTheListing) {
    const Bytes listing = raw(
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
        "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3" "DISK\xB3TYPE\xB3\r\n"
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5"
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n"
        "\xB3 ABCDEFGHIJ \xB3 45 \xB3   3   \xB3 12 \xB3  T \xB3\r\n");
    const ConsoleState cases[] = {
        {"standard error closed", {2}, {}},
        {"standard output and error closed", {1, 2}, {}},
        {"standard error on a closed pipe", {}, {2}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "cat.hbt", bankview_catalogue);
        RunOptions options;
        if (!c.apply(options)) continue;
        const Outcome result = run(BANKVIEW_EXE, {"cat.hbt", "list.txt", "/x"}, dir.path(), options);
        EXPECT_EQ(result.status, 0) << c.label;
        EXPECT_EQ(read_file(dir / "list.txt"), listing) << c.label;
    }
}

// ASMIN converts up to a byte 0xFF; when text follows it, it names the line and fails.
TEST(Asmin, TextCutShortByFFIsReported) {
    const struct {
        const char* label;
        Bytes text;
        std::string err;
        int status;
    } cases[] = {
        {"text after it", raw("LD A\nRET\xff" "NOP\n"), "Byte 0xFF ends the text in line 2 of file sub/in.asm\r\n", 1},
        {"the last byte", raw("LD A\nRET\xff"), "", 0},
        {"only CRs after it", raw("LD A\nRET\xff\r\r"), "", 0},
        {"Ctrl-Z after it", raw("LD A\nRET\xff\x1a" "NOP\n"), "", 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        write_file(dir / "sub/in.asm", c.text);
        const Outcome result = run(ASMIN_EXE, {"sub/in.asm", "out.gens"}, dir.path());
        EXPECT_EQ(result.err, c.err) << c.label;
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(read_file(dir / "out.gens"), raw("\x01\x00LD\tA\r\x02\x00RET\r")) << c.label;
    }
    // With a write error as well, the cut is told first.
    TempDir dir;
    write_file(dir / "in.asm", raw("A\xff" "B"));
    const Outcome result = run(ASMIN_EXE, {"in.asm", "/dev/full"}, dir.path());
    EXPECT_EQ(result.err, "Byte 0xFF ends the text in line 1 of file in.asm\r\nError in writing file /dev/full\r\n");
    EXPECT_EQ(result.status, 1);
}

// Names outside ASCII are opened as typed and reported as typed, by the converters and by
// DISKWRAP alike.
TEST(FileNames, OutsideAscii) {
    TempDir dir;
    // Cyrillic as well as Latin letters, which no one ANSI code page holds together.
    const std::string input = "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5-\xC3\xA9.asm";  // данные-é.asm
    const std::string output = "\xD0\xB2\xD1\x8B\xD0\xB2\xD0\xBE\xD0\xB4.gens";                 // вывод.gens
    const std::string missing = "\xD0\xBD\xD0\xB5\xD1\x82-\xC3\x9F.asm";                          // нет-ß.asm
    write_file(dir / input, raw("LD A,B\n"));
    Outcome result = run(ASMIN_EXE, {input, output}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / output), raw("\x01\x00LD\tA,B\r\x02\x00\r"));
    result = run(ASMIN_EXE, {missing, output}, dir.path());
    EXPECT_EQ(result.err, "Error in opening file " + missing + "\r\n");
    EXPECT_EQ(result.status, 1);

    result = run(DISKWRAP_EXE, {output, "\xC3\xA9t\xC3\xA9.hbt"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "\xC3\xA9t\xC3\xA9.hbt").size(), 17u + 256u);
    result = run(DISKWRAP_EXE, {missing, "x.hbt"}, dir.path());
    EXPECT_NE(result.out.find("Runtime error 002 at open sourcefile " + missing + "\r\n"), std::string::npos);
    EXPECT_EQ(result.status, 2);
}

// Windows file names ignore case: A.TXT is a.txt itself, and is refused as the output.
TEST(FileNames, OtherCaseIsTheSameFileOnWindows) {
    if (!windows_programs) GTEST_SKIP() << "file names keep their case here";
    TempDir dir;
    write_file(dir / "a.txt", raw("LD A,B\n"));
    Outcome result = run(ASMIN_EXE, {"a.txt", "A.TXT"}, dir.path());
    EXPECT_EQ(result.err, "Error in opening file A.TXT\r\n");
    EXPECT_EQ(result.status, 1);
    result = run(DISKWRAP_EXE, {"a.txt", "A.TXT"}, dir.path());
    EXPECT_NE(result.out.find(" error destfile is the sourcefile\r\n"), std::string::npos);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "a.txt"), raw("LD A,B\n"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.txt"});
}

// Both failures at once: the reading line first.
// The setting that chooses the kernels: every path writes the bytes of the plain loops, on a
// text that crosses a whole read buffer and holds every byte the conversions look at. (A path
// the processor, or valgrind, lacks gives way to the widest below it.)
// BETABRIDGE_KERNELS is read by the programs: each path's name is taken without a word (the
// paths' bytes are the conversions' unit tests), and a value that names none is said, with the
// values there are, and the conversion runs all the same.
TEST(Kernels, TheSettingIsHonoured) {
    const Bytes input = raw("LD A,B\r\n  \"a  b\" ; c  d\r\n");
    const Bytes expected = raw("\x01\x00LD\tA,B\r\x02\x00\t\"a  b\" ; c  d\r\x03\x00\r");
    const struct {
        const char* path;
        bool warned;
    } settings[] = {{"plain", false}, {"portable", false}, {"avx2", false}, {"avx512", false},
                    {"", false},      {"AVX2", true},      {"fastest", true}};
    for (const auto& [path, warned] : settings) {
        TempDir dir;
        write_file(dir / "input", input);
        RunOptions options;
        options.environment = {std::string("BETABRIDGE_KERNELS=") + path};
        const Outcome result = run(ASMIN_EXE, {"input", "output"}, dir.path(), options);
        EXPECT_EQ(result.status, 0) << path;
        EXPECT_EQ(read_file(dir / "output"), expected) << path;
        EXPECT_EQ(result.err, !warned ? ""
                                      : std::string("BETABRIDGE_KERNELS=") + path +
                                            " is none of plain, portable, avx2, avx512: the widest path is used\r\n")
            << path;
    }
}

TEST(FrameBothErrors, ReadThenWrite) {
    TempDir dir;
    const Outcome result = run(ASMIN_EXE, {"/proc/self/mem", "/dev/full"}, dir.path());
    EXPECT_EQ(result.err, "Error in reading file /proc/self/mem\r\nError in writing file /dev/full\r\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
