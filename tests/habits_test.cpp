// What a user of command-line tools expects: --help and --version, "-" for standard input and
// output, text in UTF-8 on request. Each program is run as it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

struct Program {
    const char* exe;
    const char* name;
    std::string banner;  // the whole banner, with its line ends; empty for betadisk
};

// --help and --version end their lines as the platform's text files do.
const std::string native_line_end = windows_programs ? "\r\n" : "\n";

const Program programs[] = {
    {DISKWRAP_EXE, "diskwrap", " PC to BETA file transformer, (c) 2026 the betabridge developers\r\n\r\n"},
    {ASMIN_EXE, "asmin", "PC text to HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\r\n\r\n"},
    {ASMOUT_EXE, "asmout", "HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\r\n\r\n"},
    {HPOUT_EXE, "hpout", "HiSoft Pascal ASCII files converter V1.0, (c) 2026 the betabridge developers\r\n\r\n"},
    {HCOUT_EXE, "hcout", "HiSoft C files converter V1.0, (c) 2026 the betabridge developers\r\n\r\n"},
    {BANKVIEW_EXE, "bankview", "Ostrana program bank converter V1.0, (c) 2026 the betabridge developers\r\n"},
    {BETADISK_EXE, "betadisk", ""},
    {BASOUT_EXE, "basout", ""},
    {BASIN_EXE, "basin", ""},
    {SCROUT_EXE, "scrout", ""},
    {SCRIN_EXE, "scrin", ""},
};

std::string readme() {
    std::ifstream file(BETABRIDGE_README);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// --help and --version as the sole argument.
TEST(Habits, HelpAndVersion) {
    const std::string manual = readme();
    for (const Program& p : programs) {
        TempDir dir;
        const Outcome help = run(p.exe, {"--help"}, dir.path());
        EXPECT_EQ(help.status, 0) << p.name;
        EXPECT_EQ(help.err, "") << p.name;
        ASSERT_EQ(help.out.rfind(p.banner, 0), 0u) << p.name << ": " << help.out;
        const std::string text = help.out.substr(p.banner.size());
        const std::string usage = "Usage: " + std::string(p.name) + " ";
        ASSERT_EQ(text.rfind(usage, 0), 0u) << p.name << ": " << text;
        const std::string usage_line = text.substr(0, text.find(native_line_end));
        EXPECT_NE(manual.find(usage_line.substr(7) + "\n"), std::string::npos)
            << p.name << ": the README gives another usage than " << usage_line;
        EXPECT_NE(text.find("--help"), std::string::npos) << p.name;
        EXPECT_NE(text.find("--version"), std::string::npos) << p.name;
        // One form for every program: the exit statuses, then the manual page, last.
        const std::string footer = "See the manual page: man " + std::string(p.name) + native_line_end;
        ASSERT_GE(text.size(), footer.size()) << p.name;
        EXPECT_EQ(text.substr(text.size() - footer.size()), footer) << p.name;
        EXPECT_NE(text.find(native_line_end + "Exit status: 0 "), std::string::npos) << p.name;
        EXPECT_NE(text.find("  -h, --help "), std::string::npos) << p.name;
        // -h is --help, alone or among other arguments.
        // (betadisk's first word is its command; each command's -h is its own help, below.)
        const bool commands = std::string(p.name) == "betadisk";
        for (const std::vector<std::string>& asked :
             {std::vector<std::string>{"-h"}, commands ? std::vector<std::string>{"-h"} : std::vector<std::string>{"a", "-h", "b"}}) {
            const Outcome short_help = run(p.exe, asked, dir.path());
            EXPECT_EQ(short_help.status, 0) << p.name;
            EXPECT_EQ(short_help.out, help.out) << p.name;
        }
        // Every line ends as the platform's text lines end.
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at, ++lines) {
            EXPECT_EQ(text.compare(at + 1 - native_line_end.size(), native_line_end.size(), native_line_end), 0)
                << p.name;
        }
        EXPECT_GT(lines, 3u) << p.name;

        const Outcome version = run(p.exe, {"--version"}, dir.path());
        EXPECT_EQ(version.status, 0) << p.name;
        EXPECT_EQ(version.err, "") << p.name;
        // The version line alone: `--version | head -1` gives it.
        EXPECT_EQ(version.out, std::string(p.name) + " (betabridge) " BETABRIDGE_VERSION + native_line_end);
        EXPECT_EQ(dir.names(), std::vector<std::string>{}) << p.name;
    }
}

// Each of betadisk's commands answers --help (and -h) with its own usage and options, and
// --version with the version, whatever else the command line holds.
TEST(Habits, EveryBetadiskCommandHasItsOwnHelp) {
    TempDir dir;
    const std::string whole = run(BETADISK_EXE, {"--help"}, dir.path()).out;
    for (const char* command :
         {"list", "check", "extract", "new", "add", "remove", "rename", "label", "move", "repair", "convert", "map"}) {
        const Outcome help = run(BETADISK_EXE, {command, "--help"}, dir.path());
        EXPECT_EQ(help.status, 0) << command << ": " << help.err;
        EXPECT_EQ(help.out.rfind("Usage: betadisk " + std::string(command) + " ", 0), 0u) << help.out;
        const std::string footer = "See the manual page: man betadisk" + native_line_end;
        EXPECT_EQ(help.out.substr(help.out.size() - std::min(help.out.size(), footer.size())), footer) << command;
        // Its first usage line is the one the whole help gives.
        const std::string first = help.out.substr(7, help.out.find(native_line_end) - 7);
        EXPECT_NE(whole.find("  " + first), std::string::npos) << first;
        EXPECT_EQ(run(BETADISK_EXE, {command, "no-such.trd", "-h"}, dir.path()).out, help.out) << command;
        const Outcome version = run(BETADISK_EXE, {command, "--version"}, dir.path());
        EXPECT_EQ(version.status, 0) << command;
        EXPECT_EQ(version.out, "betadisk (betabridge) " BETABRIDGE_VERSION + native_line_end) << command;
    }
    EXPECT_EQ(run(BETADISK_EXE, {"-h"}, dir.path()).out, whole);
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// A sample input of each of the six programs, its arguments after the two names, and what it
// converts to.
struct Sample {
    const char* exe;
    const char* name;
    Bytes input;
    std::vector<std::string> extra;
    Bytes converted;
};

const Bytes no_header(17, 0);
const std::vector<Sample> samples = {
    {DISKWRAP_EXE, "diskwrap", raw("hello"), {"greeting", "T"}, {}},
    {ASMIN_EXE, "asmin", raw("LD A,B\r\n  RET\r\n"), {}, raw("\x01\x00LD\tA,B\r\x02\x00\tRET\r\x03\x00\r")},
    {ASMOUT_EXE, "asmout", no_header + raw("\x01\x00LD\tA\r\x02\x00RET\r"), {}, raw("LD\tA\r\nRET\r\n")},
    {HPOUT_EXE,
     "hpout",
     no_header + raw("\x01\x00\x00"
                     "BEGIN\r\x02\x00\x00"
                     "END\r"),
     {},
     raw("BEGIN\r\nEND\r\n")},
    {HCOUT_EXE, "hcout", no_header + raw("main()\n{}\n"), {}, raw("main()\r\n{}\r\n")},
    {BANKVIEW_EXE, "bankview", no_header + Bytes(5, 0) + raw("0") + Bytes(16, ' '), {}, {}},
};

std::vector<std::string> arguments(const Sample& s, const std::string& in, const std::string& out) {
    std::vector<std::string> args = {in, out};
    args.insert(args.end(), s.extra.begin(), s.extra.end());
    return args;
}

// An argument that begins with "--" is an option wherever it stands: a mistyped one is a
// usage error that touches no file, --help beside file names is still help, and a file of
// such a name is reached as ./--name or after "--".
TEST(Habits, ArgumentsThatBeginWithTwoDashesAreOptions) {
    for (const Sample& s : samples) {
        TempDir dir;
        write_file(dir / "input", s.input);
        std::vector<std::string> args = arguments(s, "input", "output");
        args.push_back("--utf-8");
        const Outcome mistyped = run(s.exe, args, dir.path());
        EXPECT_EQ(mistyped.status, 2) << s.name;
        EXPECT_NE(mistyped.err.find("unknown option --utf-8"), std::string::npos) << s.name << ": " << mistyped.err;
        EXPECT_FALSE(exists(dir / "output")) << s.name;

        const Outcome help = run(s.exe, {"--help", "output"}, dir.path());
        EXPECT_EQ(help.status, 0) << s.name;
        EXPECT_NE(help.out.find("Usage: "), std::string::npos) << s.name;
        EXPECT_FALSE(exists(dir / "output")) << s.name;

        write_file(dir / "--odd", s.input);
        std::vector<std::string> after_dashes = arguments(s, "--odd", "output");
        after_dashes.insert(after_dashes.begin(), "--");
        for (const auto& named : {arguments(s, "./--odd", "output"), after_dashes}) {
            std::remove((dir / "output").c_str());
            ASSERT_EQ(run(s.exe, named, dir.path()).status, 0) << s.name << " " << named[0];
            if (!s.converted.empty()) {
                EXPECT_EQ(read_file(dir / "output"), s.converted) << s.name;
            }
        }
    }
    // asmin game.asm --utf8 names one file: the usage, and no file named --utf8.
    TempDir dir;
    write_file(dir / "game.asm", raw("NOP\n"));
    EXPECT_EQ(run(ASMIN_EXE, {"game.asm", "--utf8"}, dir.path()).status, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"game.asm"});
}

// Binary output is never sent to a terminal: asked to write it to standard output there, a
// program refuses (script gives the run a terminal). Text output may go there.
TEST(Habits, BinaryIsNotWrittenToATerminal) {
    if (windows_programs || running_under_wrapper() || std::system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs script(1) and the programs run directly";
    }
    TempDir dir;
    write_file(dir / "in.txt", raw("NOP\n"));
    ASSERT_EQ(run(DISKWRAP_EXE, {"in.txt", "in.hbt"}, dir.path()).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd"}, dir.path()).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "d.trd", "in.hbt"}, dir.path()).status, 0);
    struct Case {
        std::string command;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {DISKWRAP_EXE " in.txt -", 1, " error destfile is a terminal"},
        {ASMIN_EXE " in.txt -", 1, "asmin: standard output is a terminal"},
        {BETADISK_EXE " extract d.trd noname.C -o -", 1, "betadisk: standard output is a terminal"},
        {BETADISK_EXE " extract d.trd noname.C --data -o -", 1, "betadisk: standard output is a terminal"},
        {HCOUT_EXE " in.hbt -", 0, "NOP"},
    };
    for (const Case& c : cases) {
        const std::string command =
            "cd " + dir.path() + " && script -qec '" + c.command + "' /dev/null > tty.txt 2>&1; echo $? > status.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string shown = text_of(read_file(dir / "tty.txt"));
        EXPECT_NE(shown.find(c.said), std::string::npos) << c.command << ": " << shown;
        EXPECT_EQ(std::stoi(text_of(read_file(dir / "status.txt"))), c.status) << c.command;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.trd", "in.hbt", "in.txt", "status.txt", "tty.txt"}));
}

// "-" reads standard input and writes standard output; with the data on standard output, the
// console text goes to standard error. A file named "-" is still reachable as "./-".
TEST(Habits, DashIsStandardInputAndOutput) {
    for (const Sample& s : samples) {
        TempDir dir;
        write_file(dir / "input", s.input);
        const Outcome by_name = run(s.exe, arguments(s, "input", "output"), dir.path());
        ASSERT_EQ(by_name.status, 0) << s.name;
        const Bytes converted = read_file(dir / "output");
        if (!s.converted.empty()) {
            EXPECT_EQ(converted, s.converted) << s.name;
        }

        RunOptions piped;
        if (!windows_programs) {
            piped.stdin_from_pipe = true;
            piped.stdin_bytes = s.input;
        } else {
            piped.stdin_path = dir / "input";
        }
        const Outcome from_stdin = run(s.exe, arguments(s, "-", "from-stdin"), dir.path(), piped);
        EXPECT_EQ(from_stdin.status, 0) << s.name << from_stdin.err;
        EXPECT_EQ(from_stdin.out, by_name.out) << s.name;
        EXPECT_EQ(read_file(dir / "from-stdin"), converted) << s.name;

        const Outcome to_stdout = run(s.exe, arguments(s, "input", "-"), dir.path());
        EXPECT_EQ(to_stdout.status, 0) << s.name;
        EXPECT_EQ(to_stdout.out, text_of(converted)) << s.name;
        EXPECT_EQ(to_stdout.err, by_name.out + by_name.err) << s.name;

        const Outcome both = run(s.exe, arguments(s, "-", "-"), dir.path(), piped);
        EXPECT_EQ(both.status, 0) << s.name;
        EXPECT_EQ(both.out, text_of(converted)) << s.name;

        write_file(dir / "-", s.input);
        const Outcome dot_slash = run(s.exe, arguments(s, "./-", "./dash-out"), dir.path());
        EXPECT_EQ(dot_slash.status, 0) << s.name;
        EXPECT_EQ(read_file(dir / "dash-out"), converted) << s.name;
    }
}

// Standard output appended onto the input file is the input file: refused before a byte is
// written, as an output named like the input is.
TEST(Habits, StandardOutputOnTheInputIsRefused) {
    for (const Sample& s : samples) {
        TempDir dir;
        write_file(dir / "input", s.input);
        RunOptions onto_input;
        onto_input.stdout_path = dir / "input";
        onto_input.stdout_append = true;
        const Outcome refused = run(s.exe, arguments(s, "input", "-"), dir.path(), onto_input);
        EXPECT_EQ(refused.status, 1) << s.name;
        EXPECT_EQ(read_file(dir / "input"), s.input) << s.name;
        const std::string expected =
            std::string(s.name) == "diskwrap" ? " error destfile is the sourcefile\r\n" : "Error in opening file -\r\n";
        EXPECT_NE(refused.err.find(expected), std::string::npos) << s.name << ": " << refused.err;

        RunOptions from_output;
        from_output.stdin_path = dir / "input";
        const Outcome also_refused = run(s.exe, arguments(s, "-", "input"), dir.path(), from_output);
        EXPECT_EQ(also_refused.status, 1) << s.name;
        EXPECT_EQ(read_file(dir / "input"), s.input) << s.name;
    }
}

// The bytes that `iconv` makes of `bytes` from `charset` to UTF-8; empty when there is no
// iconv here.
std::string iconv_utf8(const Bytes& bytes, const char* charset) {
    TempDir dir;
    write_file(dir / "in", bytes);
    const std::string command =
        std::string("iconv -f ") + charset + " -t UTF-8 " + (dir / "in") + " > " + (dir / "out") + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "";
    return text_of(read_file(dir / "out"));
}

// A record stream with every byte from 0x20 to 0xFE but CR, as ASMOUT reads it.
Bytes every_byte_record() {
    Bytes bytes = no_header + raw("\x01\x00");
    for (int b = 0x20; b < 0xFF; ++b) {
        if (b != 0x0D) bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes + raw("\r\x02\x00");
}

// The printable ASCII characters, 0x20 to 0x7E.
std::string printable_ascii() {
    std::string text;
    for (char c = 0x20; c < 0x7F; ++c) text += c;
    return text;
}

TEST(Habits, TextWrittenInUtf8) {
    TempDir dir;
    write_file(dir / "records", every_byte_record());
    // The ZX Spectrum set: ASCII but for the arrow, the pound and the copyright sign, a blank
    // and the block graphics, and U+FFFD for the 111 bytes from 0x90 that it has no character for.
    std::string spectrum = printable_ascii();
    spectrum.replace(0x5E - 0x20, 1, "\u2191");
    spectrum.replace(spectrum.find('`'), 1, "\u00A3");
    spectrum += "\u00A9 \u259D\u2598\u2580\u2597\u2590\u259A\u259C\u2596\u259E\u258C\u259B\u2584\u259F\u2599\u2588";
    for (int b = 0x90; b < 0xFF; ++b) spectrum += "\uFFFD";
    const Outcome zx = run(ASMOUT_EXE, {"records", "zx.txt", "--utf8"}, dir.path());
    EXPECT_EQ(zx.status, 0);
    EXPECT_EQ(text_of(read_file(dir / "zx.txt")), spectrum + "\r\n");
    EXPECT_EQ(zx.err, "111 bytes with no character in the ZX Spectrum set are written as U+FFFD in file zx.txt\r\n");

    // Code page 866: against iconv's table where iconv is here, else against a few bytes.
    const Outcome russian = run(ASMOUT_EXE, {"records", "ru.txt", "--cp866"}, dir.path());
    EXPECT_EQ(russian.status, 0);
    EXPECT_EQ(russian.err, "");
    const std::string got = text_of(read_file(dir / "ru.txt"));
    Bytes high;
    for (int b = 0x20; b < 0xFF; ++b) {
        if (b != 0x0D) high.push_back(static_cast<std::uint8_t>(b));
    }
    const std::string expected = iconv_utf8(high, "CP866");
    if (!expected.empty()) {
        EXPECT_EQ(got, expected + "\r\n");
    } else {
        for (const char* piece : {"\u0410\u0411", "\u042F\u0430", "\u043F\u2591", "\u2580\u0440", "\u044F\u0401",
                                  "\u2116\u00A4\u25A0\u00A0\r\n"}) {
            EXPECT_NE(got.find(piece), std::string::npos) << piece;
        }
    }

    // HPOUT and HCOUT write the same way; HCOUT's line ends stay CR LF.
    write_file(dir / "c", no_header + raw("x = `\x7F;\n\x8F\n"));
    const Outcome c = run(HCOUT_EXE, {"c", "c.txt", "--utf8"}, dir.path());
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(text_of(read_file(dir / "c.txt")), "x = \u00A3\u00A9;\r\n\u2588\r\n");
    write_file(dir / "pas", no_header + raw("\x01\x00\x00"
                                            "\x60\x5E\r"));
    EXPECT_EQ(run(HPOUT_EXE, {"pas", "pas.txt", "--cp866"}, dir.path()).status, 0);
    EXPECT_EQ(text_of(read_file(dir / "pas.txt")), "`^\r\n");
    // Without the options, bytes as they are.
    EXPECT_EQ(run(HCOUT_EXE, {"c", "plain.txt"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "plain.txt"), raw("x = `\x7F;\r\n\x8F\r\n"));
}

TEST(Habits, TextReadInUtf8) {
    TempDir dir;
    // Every character of the Spectrum set that is no ASCII, read back into its byte.
    write_file(dir / "zx.asm", bytes_of("LD A,\"\u2191\u00A3\u00A9\"\n\u259D\u2598\u2580\u2597\u2590\u259A\u259C"
                                        "\u2596\u259E\u258C\u259B\u2584\u259F\u2599\u2588\n"));
    const Outcome zx = run(ASMIN_EXE, {"zx.asm", "zx.gens", "--utf8"}, dir.path());
    EXPECT_EQ(zx.status, 0);
    EXPECT_EQ(zx.err, "");
    EXPECT_EQ(read_file(dir / "zx.gens"),
              raw("\x01\x00LD\tA,\"\x5E\x60\x7F\"\r\x02\x00\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                  "\r\x03\x00\r"));

    // A character the set cannot hold ends the text; the output holds the lines before it.
    struct Refusal {
        const char* label;
        std::string text;
        const char* option;
        std::string message;
    };
    const Refusal refusals[] = {
        {"a letter", "ONE\nTWO\nab\u00E9c\n", "--utf8",
         "Character U+00E9 in line 3, column 3 of file in is not in the ZX Spectrum set\r\n"},
        {"ASCII the Spectrum has not", "ONE\nTWO\n x^2\n", "--utf8",
         "Character U+005E in line 3, column 3 of file in is not in the ZX Spectrum set\r\n"},
        {"beyond the basic plane", "ONE\nTWO\n\U0001F600\n", "--cp866",
         "Character U+01F600 in line 3, column 1 of file in is not in code page 866\r\n"},
        {"no UTF-8", "ONE\nTWO\nA\xC3(\n", "--utf8", "No UTF-8 in line 3, column 2 of file in\r\n"},
    };
    for (const Refusal& r : refusals) {
        write_file(dir / "in", bytes_of(r.text));
        const Outcome refused = run(ASMIN_EXE, {"in", "out", r.option}, dir.path());
        EXPECT_EQ(refused.status, 1) << r.label;
        EXPECT_EQ(refused.err, r.message) << r.label;
        EXPECT_EQ(read_file(dir / "out"), raw("\x01\x00ONE\r\x02\x00TWO\r")) << r.label;
    }

    // Code page 866 the other way: against iconv where it is here.
    const std::string russian = "\u041F\u0440\u0438\u0432\u0435\u0442 \u0401\u0451 \u2116 \u2592\n";
    write_file(dir / "ru.asm", bytes_of(russian));
    const Outcome ru = run(ASMIN_EXE, {"ru.asm", "ru.gens", "--cp866"}, dir.path());
    EXPECT_EQ(ru.status, 0);
    Bytes want = raw("\x01\x00\x8F\xE0\xA8\xA2\xA5\xE2\t\xF0\xF1\t\xFC\t\xB1\r\x02\x00\r");
    EXPECT_EQ(read_file(dir / "ru.gens"), want);
    if (const std::string iconv = iconv_utf8(Bytes(want.begin() + 2, want.begin() + 8), "CP866"); !iconv.empty()) {
        EXPECT_EQ(iconv, "\u041F\u0440\u0438\u0432\u0435\u0442");
    }
}

// BANKVIEW's table in UTF-8 is its code page 437 table, converted by iconv where it is here,
// else checked for the box characters.
TEST(Habits, ListingInUtf8) {
    TempDir dir;
    Bytes catalogue = no_header + Bytes(5, 0) + raw("2") + Bytes(16, ' ');
    catalogue = catalogue + raw("\x80\x81\x9B\xE1\xFEGAME 12x345T") + raw("ABCDEFGHIJ99x9\xB0\xB1\xDB");
    write_file(dir / "cat", catalogue);
    ASSERT_EQ(run(BANKVIEW_EXE, {"cat", "cp437", "/t"}, dir.path()).status, 0);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"/t", "--utf8"}, std::vector<std::string>{"--utf8", "/t"}}) {
        std::vector<std::string> args = {"cat", "utf8"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome listed = run(BANKVIEW_EXE, args, dir.path());
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "");
        const std::string got = text_of(read_file(dir / "utf8"));
        const std::string expected = iconv_utf8(read_file(dir / "cp437"), "CP437");
        if (!expected.empty()) {
            EXPECT_EQ(got, expected);
        } else {
            for (const char* piece :
                 {"\u250C\u2500", "\u2502", "\u00C7\u00FC\u00A2\u00DF\u25A0", "\u2591\u2592\u2588"}) {
                EXPECT_NE(got.find(piece), std::string::npos) << piece;
            }
        }
    }
    // A third argument that is neither option is refused as before, and the table is written.
    const Outcome other = run(BANKVIEW_EXE, {"cat", "other", "/x", "--utf8"}, dir.path());
    EXPECT_EQ(other.err, "Invalid parameter /x");
    EXPECT_EQ(other.status, 0);
}

}  // namespace

namespace {

// What bash completion offers for a command line whose last word is being typed.
std::vector<std::string> completed(const std::vector<std::string>& words, const std::string& folder) {
    std::string script = "cd '" + folder + "' && source '" BETABRIDGE_COMPLETION "' && COMP_WORDS=(";
    for (const std::string& w : words) script += "'" + w + "' ";
    script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _betabridge " + words[0] +
              "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // Bash itself, never under the programs' wrapper.
    TempDir scratch;
    write_file(scratch / "script", bytes_of(script));
    EXPECT_EQ(std::system(("bash " + scratch / "script" + " > " + scratch / "offered").c_str()), 0);
    std::vector<std::string> offered;
    std::stringstream lines(text_of(read_file(scratch / "offered")));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) offered.push_back(line);
    }
    std::sort(offered.begin(), offered.end());
    return offered;
}

// The options a --help names: every word that begins with "--", and a short option that
// begins one of its indented lines ("  -h, --help").
std::set<std::string> options_of(const std::string& help) {
    std::set<std::string> options;
    std::stringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) == 0 && line.size() > 3 && std::isalpha(static_cast<unsigned char>(line[3]))) {
            options.insert(line.substr(2, 2));
        }
        std::stringstream words(line);
        for (std::string word; words >> word;) {
            while (!word.empty() && std::string(",.;:)]|").find(word.back()) != std::string::npos) word.pop_back();
            while (!word.empty() && (word[0] == '[' || word[0] == '(')) word.erase(0, 1);
            if (word.size() > 2 && word.compare(0, 2, "--") == 0 && std::isalpha(static_cast<unsigned char>(word[2]))) {
                options.insert(word.substr(0, word.find('=')));
            }
        }
    }
    return options;
}

}  // namespace

// The bash completion offers exactly the options each program's --help names (each betadisk
// command's own), betadisk's commands as its first word, the values of options that have few,
// and file names elsewhere.
TEST(Habits, BashCompletionOffersWhatHelpNames) {
    if (windows_programs || std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs bash";
    TempDir dir;
    write_file(dir / "game.trd", Bytes{});
    write_file(dir / "game.tap", Bytes{});
    for (const Program& p : programs) {
        std::vector<std::vector<std::string>> lines;  // each command line's words before the option
        if (std::string(p.name) == "betadisk") {
            for (const char* command : {"list", "check", "extract", "new", "add", "remove", "rename", "label", "move",
                                        "repair", "convert", "map", "boot"}) {
                lines.push_back({p.name, command, "game.trd"});
            }
        } else {
            lines.push_back({p.name, "game.trd"});
        }
        for (std::vector<std::string> words : lines) {
            std::vector<std::string> asked(words.begin() + 1, words.end());
            asked.push_back("--help");
            std::set<std::string> named = options_of(run(p.exe, asked, dir.path()).out);
            named.insert("--");
            // betadisk's whole help names every command's options; a command's own, its own.
            const std::vector<std::string> dash = [&] {
                words.push_back("-");
                return completed(words, dir.path());
            }();
            const std::vector<std::string> expected(named.begin(), named.end());
            EXPECT_EQ(dash, expected) << words[0] << " " << words[1];
        }
    }
    EXPECT_EQ(completed({"betadisk", "co"}, dir.path()), (std::vector<std::string>{"convert"}));
    EXPECT_EQ(completed({"betadisk", "new", "x.trd", "--tracks", ""}, dir.path()),
              (std::vector<std::string>{"40", "80"}));
    EXPECT_EQ(completed({"betadisk", "list", "game.t"}, dir.path()),
              (std::vector<std::string>{"game.tap", "game.trd"}));
    EXPECT_EQ(completed({"bankview", "cat.hbt", "cat.txt", "/"}, dir.path()), (std::vector<std::string>{"/t"}));
    EXPECT_EQ(completed({"scrout", "x.scr", "--border", "bl"}, dir.path()),
              (std::vector<std::string>{"black", "blue"}));
}
