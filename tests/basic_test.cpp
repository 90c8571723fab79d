// The BASIC library over bytes: numbers as the Spectrum stores them, programs that go through
// the listing and the text reader and come back byte for byte, and the reader's refusals.
#include <gtest/gtest.h>

#include "basic/basic.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using basic::Bytes;

Bytes bytes(std::initializer_list<unsigned> values) {
    Bytes b;
    for (const unsigned v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}


// One stored line: its number, length and text (the final 0x0D added).
Bytes line(unsigned number, const Bytes& text, int length_change = 0) {
    Bytes b = bytes({number >> 8, number & 0xFF});
    const std::size_t length = text.size() + 1 + static_cast<std::size_t>(length_change);
    b.push_back(static_cast<std::uint8_t>(length & 0xFF));
    b.push_back(static_cast<std::uint8_t>(length >> 8));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0x0D);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A program of lines, variables and an autostart line, with nothing more of a B file.
struct Plain {
    Bytes lines, variables;
    int autostart;
    operator basic::Program() const {
        basic::Program p;
        p.lines = lines;
        p.variables = variables;
        p.autostart = autostart;
        return p;
    }
};

TEST(Numbers, TheFiveByteForms) {
    const struct {
        const char* literal;
        Bytes form;
    } cases[] = {
        {"0", bytes({0, 0, 0, 0, 0})},
        {"1", bytes({0, 0, 1, 0, 0})},
        {"65535", bytes({0, 0, 0xFF, 0xFF, 0})},
        {"65536", bytes({0x91, 0x00, 0x00, 0x00, 0x00})},
        {"0.5", bytes({0x80, 0x00, 0x00, 0x00, 0x00})},  // the ROM: 7F 7F FF FF FF
        {"0.1", bytes({0x7D, 0x4C, 0xCC, 0xCC, 0xCD})},
        {"1E10", bytes({0xA2, 0x15, 0x02, 0xF9, 0x00})},
        {"1E-10", bytes({0x5F, 0x5B, 0xE6, 0xFE, 0xCF})},
        {"123.456", bytes({0x87, 0x76, 0xE9, 0x78, 0xD5})},
        {"1.5e-3", bytes({0x77, 0x44, 0x9B, 0xA5, 0xE3})},
        {"3.0", bytes({0, 0, 3, 0, 0})},  // a whole number, whatever its digits
        {"2.5e1", bytes({0, 0, 25, 0, 0})},
        {"4294967296", bytes({0xA1, 0x00, 0x00, 0x00, 0x00})},
        {"1.7e38", bytes({0xFF, 0x7F, 0xC9, 0x9E, 0x3C})},
        // Leading zeros are no digits of the value: 5E+37, and 5E-5.
        {"0005E+37", bytes({0xFE, 0x16, 0x76, 0x99, 0x51})},
        {"000.00005", bytes({0x72, 0x51, 0xB7, 0x17, 0x59})},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 5> form{};
        ASSERT_TRUE(basic::number_form(c.literal, false, form)) << c.literal;
        EXPECT_EQ(Bytes(form.begin(), form.end()), c.form) << c.literal;
    }
    std::array<std::uint8_t, 5> form{};
    EXPECT_FALSE(basic::number_form("1e39", false, form));
    EXPECT_FALSE(basic::number_form("1.2.3", false, form));
    EXPECT_FALSE(basic::number_form("-1", false, form));  // a minus is an operator, no part of it
    ASSERT_TRUE(basic::number_form("101", true, form));
    EXPECT_EQ(Bytes(form.begin(), form.end()), bytes({0, 0, 5, 0, 0}));
    // BIN of 16 digits is the largest small integer; of 17, floating point.
    ASSERT_TRUE(basic::number_form("1111111111111111", true, form));
    EXPECT_EQ(Bytes(form.begin(), form.end()), bytes({0, 0, 0xFF, 0xFF, 0}));
    ASSERT_TRUE(basic::number_form("10000000000000000", true, form));
    EXPECT_EQ(Bytes(form.begin(), form.end()), bytes({0x91, 0, 0, 0, 0}));
    ASSERT_TRUE(basic::number_form("0x1234", true, form));
    EXPECT_EQ(Bytes(form.begin(), form.end()), bytes({0, 0, 0x34, 0x12, 0}));
}

// What real programs hold, each listed and read back: the very bytes they started from.
TEST(RoundTrip, ProgramsComeBackByteForByte) {
    const Bytes one = bytes({0x31, 0x0E, 0, 0, 1, 0, 0});
    const struct {
        const char* label;
        Plain program;
    } cases[] = {
        {"a plain line", {line(10, bytes({0xF5, '"', 'h', 'i', '"'})), {}, -1}},
        {"REM full of machine code", {line(1, bytes({0xEA, 0x21, 0x00, 0x40, 0x0D, 0x0E, 0xC9, 0xF5, ' ', ' '})), {}, 0}},
        {"control codes with 0x0D and 0x0E parameters in a string",
         {line(20, bytes({0xF5, '"', 0x16, 0x0D, 0x0E, 0x10, 0x0D, 'x', '"'})), {}, -1}},
        {"token bytes in REM text and letters that spell a keyword",
         {line(30, bytes({0xEA, 'p', 'r', 'i', 'n', 't', ' ', 0xF5})), {}, -1}},
        {"a line number above 9999", {line(10000, bytes({0xF5}) + one) + line(65535, bytes({0xFE})), {}, 10000}},
        {"a stored length that does not match the text", {line(40, bytes({0xF5}) + one, 3) + line(50, {0xFB}), {}, -1}},
        {"LOAD \"\" CODE 0 hiding 32768",
         {line(60, bytes({0xEF, '"', '"', 0xAF, '0', 0x0E, 0, 0, 0x00, 0x80, 0})), {}, 60}},
        {"DEF FN placeholders",
         {line(70, bytes({0xCE, 'f', '(', 'x', 0x0E, 0, 0, 0, 0, 0, ')', '=', 'x'})), {}, -1}},
        {"digits with no hidden number, a stored blank, a variable a1",
         {line(80, bytes({0xEC, '1', '0', ':', 0xF5, ' ', 'a', '1'})), {}, -1}},
        {"the variables area and a backslash at the end of a string",
         {line(90, bytes({0xF5, '"', '\\', '"'})) + line(91, bytes({0xEA, 'a', '\\'})), bytes({0x61, 1, 0, 0, 0, 0, 0x80}),
          -1}},
        {"graphics, £ and ©, and 0x80", {line(5, bytes({0xF5, 0x80, 0x8F, 0x90, 0xA2, 0x60, 0x7F, 0x5E})), {}, -1}},
        {"a damaged last line", {line(1, {0xFB}) + bytes({0x00, 0x02, 0x30, 0x00, 0xF5}), {}, -1}},
        {"a TR-DOS command in REM, and one with a hidden number and a stored blank",
         {line(10, bytes({0xEA, ':', 0xEF, '"', 'm', 'c', '"', 0xAF, '3', '2', 0x0E, 0, 0, 32, 0, 0, ' '})), {}, -1}},
        {"letters that spell a keyword in a command line, and before a ':' blanks in REM text",
         {line(20, bytes({0xEA, ':', 'c', 'a', 't', 0xF5, 'g', 'o', 't', 'o'})) + line(30, bytes({0xEA, ' ', ' ', ':', 'x'})),
          {}, -1}},
        {"a variable that spells a keyword", {line(40, bytes({0xF1, 't', 'o', '=', '1', 0x0E, 0, 0, 1, 0, 0})), {}, -1}},
        {"letters BIN before numbers, behind a record: the text for people would not read",
         {line(1, bytes({'B', 'I', 'N', '1', '1', 0x0E, 0, 0, 11, 0, 0, ';', '1', 0x0E, 0, 0, 1, 0, 0, 'B', 'I', 'N',
                         '7', '0', 0x0E, 0, 0, 70, 0, 0, ';', 'P', 0x8C, 'g'})),
          {}, -1}},
        {"long records behind directives: a line whose length does not match, a damaged last line",
         {line(50, bytes({0xEA}) + Bytes(1500, 'x'), 2) + line(60, bytes({0xEA}) + Bytes(900, 'y'), 40), {}, -1}},
    };
    for (const auto& c : cases) {
        for (const bool utf8 : {false, true}) {
            const basic::Listing listing = basic::list(basic::Program(c.program), {utf8, utf8});
            // zmakebas takes lines of up to 2047 characters: no directive is longer.
            for (std::size_t at = 0, end = 0; at < listing.text.size(); at = end + 1) {
                end = listing.text.find('\n', at);
                if (listing.text[at] == '#') {
                    EXPECT_LT(end - at, 2047u) << c.label;
                }
            }
            const basic::Read back = basic::read(listing.text, {utf8});
            ASSERT_EQ(back.error, "") << c.label << "\n" << listing.text;
            EXPECT_EQ(back.program.lines, c.program.lines) << c.label << "\n" << listing.text;
            EXPECT_EQ(back.program.variables, c.program.variables) << c.label;
            EXPECT_EQ(back.program.autostart, c.program.autostart) << c.label;
        }
    }
}

TEST(Listing, ShowsTheTextAndWarnsOfDamage) {
    const basic::Listing plain = basic::list(Plain{line(10, bytes({0xF5, 'x', 0xA5, 'y', 0x3A, 0xEC, '1', '0', 0x0E, 0, 0, 10, 0, 0})), {}, -1});
    EXPECT_EQ(plain.text, "   10 PRINT x RND y: GO TO 10\n");
    EXPECT_TRUE(plain.warnings.empty());
    const basic::Listing hidden = basic::list(Plain{line(60, bytes({0xEF, '"', '"', 0xAF, '0', 0x0E, 0, 0, 0x00, 0x80, 0})), {}, -1});
    // The directives name the line they were written for: its number and a digest of its text.
    EXPECT_EQ(hidden.text, "#!basin for 60 D3FFBC12\n#!basin hidden 1 00 00 00 80 00\n   60 LOAD \"\"CODE 0\n");
    // Edited since, the line takes what its text says, with a warning; unedited, the directive.
    const std::string edited = "#!basin for 60 D3FFBC12\n#!basin hidden 1 00 00 00 80 00\n   60 LOAD \"\"CODE 40000\n";
    const basic::Read changed = basic::read(edited);
    EXPECT_EQ(changed.program.lines, line(60, bytes({0xEF, '"', '"', 0xAF, '4', '0', '0', '0', '0', 0x0E, 0, 0, 0x40, 0x9C, 0})));
    ASSERT_EQ(changed.warnings.size(), 1u);
    EXPECT_NE(changed.warnings[0].find("line 3: the #!basin lines above it were written for line 60"), std::string::npos);
    const basic::Read renumbered = basic::read("#!basin for 60 D3FFBC12\n#!basin line 00 46 02 00 FB 0D\n   70 LOAD \"\"CODE 0\n");
    EXPECT_EQ(renumbered.program.lines, line(70, bytes({0xEF, '"', '"', 0xAF, '0', 0x0E, 0, 0, 0, 0, 0})));
    EXPECT_EQ(renumbered.warnings.size(), 1u);
    EXPECT_TRUE(basic::read(hidden.text).warnings.empty());
    const basic::Listing damaged = basic::list(Plain{line(1, {0xFB}) + bytes({0x00, 0x02, 0x30, 0x00, 0xF5}), {}, -1});
    ASSERT_EQ(damaged.warnings.size(), 1u);
    EXPECT_EQ(damaged.warnings[0], "line 2: its length 48 runs past the program's end");
    EXPECT_EQ(basic::list(Plain{bytes({0x00}), {}, -1}).warnings.at(0), "1 bytes after the last line are no line");
}

// REM text that begins with ':' and a keyword is a TR-DOS command line: read and listed as
// statements are (keywords as tokens, no hidden numbers), as the Spectrum's editor stores it;
// other REM text stays literal.
TEST(Reader, TrdosCommandsInRem) {
    const struct {
        const char* text;
        Bytes stored;
        const char* listed;
    } cases[] = {
        {"10 RANDOMIZE USR 15619: REM : LOAD \"mc\" CODE",
         bytes({0xF9, 0xC0, '1', '5', '6', '1', '9', 0x0E, 0, 0, 0x03, 0x3D, 0, ':', 0xEA, ':', 0xEF, '"', 'm', 'c', '"',
                0xAF}),
         "   10 RANDOMIZE USR 15619: REM : LOAD \"mc\"CODE\n"},
        {"10 rem : load \"hello\" code 32768",
         bytes({0xEA, ':', 0xEF, '"', 'h', 'e', 'l', 'l', 'o', '"', 0xAF, '3', '2', '7', '6', '8'}),
         "   10 REM : LOAD \"hello\"CODE 32768\n"},
        {"10 REM   :RUN \"boot\"", bytes({0xEA, ':', 0xF7, '"', 'b', 'o', 'o', 't', '"'}), "   10 REM : RUN \"boot\"\n"},
        {"10 REM load this: print", bytes({0xEA, 'l', 'o', 'a', 'd', ' ', 't', 'h', 'i', 's', ':', ' ', 'p', 'r', 'i', 'n', 't'}),
         "   10 REM load this: print\n"},
        // A colon that no keyword follows begins a comment: its letters and blanks as typed.
        {"10 REM :: Main loop ::",
         bytes({0xEA, ':', ':', ' ', 'M', 'a', 'i', 'n', ' ', 'l', 'o', 'o', 'p', ' ', ':', ':'}),
         "   10 REM :: Main loop ::\n"},
        {"10 REM : Main menu", bytes({0xEA, ':', ' ', 'M', 'a', 'i', 'n', ' ', 'm', 'e', 'n', 'u'}),
         "   10 REM : Main menu\n"},
        // Stored letters that would read back as a command: listed as they read, their bytes
        // kept by the line record bound to the text.
        {"10 REM :\\{0x4C}OAD \"x\"", bytes({0xEA, ':', 'L', 'O', 'A', 'D', ' ', '"', 'x', '"'}),
         "#!basin for 10 C9A3FC89\n#!basin line 00 0A 0B 00 EA 3A 4C 4F 41 44 20 22 78 22 0D\n   10 REM :LOAD \"x\"\n"},
    };
    for (const auto& c : cases) {
        const basic::Read read = basic::read(c.text);
        ASSERT_EQ(read.error, "") << c.text;
        EXPECT_EQ(read.program.lines, line(10, c.stored)) << c.text;
        EXPECT_EQ(basic::list(read.program).text, c.listed) << c.text;
    }
}

// Lines whose exact text needs escapes that say nothing to a person (letters after REM's colon,
// a keyword stored inside a string or a REM, a blank at the start) are listed as LIST shows
// them, and their bytes come back through the line record bound to that text; once the text is
// edited, it is taken as it stands, with a warning.
TEST(Reader, LinesPeopleCanRead) {
    const struct {
        const char* exact;
        const char* shown;
    } cases[] = {
        {"10 REM \\{0x3A}LOAD \"fire\" CODE 24832", "   10 REM :LOAD \"fire\" CODE 24832"},
        {"10 PRINT \"\\{0xCF}\"", "   10 PRINT \"CAT \""},
        {"10 REM \\{0xF4}\\{0xB0}\"41302\"", "   10 REM POKE VAL \"41302\""},
        {"10 \\{0x20} PRINT 1", "   10  PRINT 1"},
    };
    for (const auto& c : cases) {
        const basic::Read stored = basic::read(c.exact);
        ASSERT_EQ(stored.error, "") << c.exact;
        const std::string listed = basic::list(stored.program).text;
        EXPECT_NE(listed.find(std::string(c.shown) + "\n"), std::string::npos) << listed;
        EXPECT_NE(listed.find("#!basin line "), std::string::npos) << listed;
        const basic::Read again = basic::read(listed);
        EXPECT_EQ(again.program.lines, stored.program.lines) << listed;
        EXPECT_TRUE(again.warnings.empty()) << listed;
        std::string edited = listed;
        edited.insert(edited.find(c.shown) + std::string(c.shown).size(), ": CLS");
        const basic::Read changed = basic::read(edited);
        EXPECT_NE(changed.program.lines, stored.program.lines) << edited;
        ASSERT_EQ(changed.warnings.size(), 1u) << edited;
        EXPECT_NE(changed.warnings[0].find("the line has changed: its text is taken as it stands"), std::string::npos);
    }
}

// DEF FN keeps 0x0E and five zeros after each parameter name, where FN finds its argument; the
// listing shows the line plain.
TEST(Reader, DefFnHasItsPlaceholders) {
    const basic::Read read = basic::read("10 DEF FN f(x,y$)=x+LEN y$\n20 DEF FN g()=1");
    ASSERT_EQ(read.error, "");
    const Bytes zeros = bytes({0x0E, 0, 0, 0, 0, 0});
    EXPECT_EQ(read.program.lines,
              line(10, bytes({0xCE, 'f', '(', 'x'}) + zeros + bytes({',', 'y', '$'}) + zeros +
                           bytes({')', '=', 'x', '+', 0xB1, 'y', '$'})) +
                  line(20, bytes({0xCE, 'g', '(', ')', '=', '1', 0x0E, 0, 0, 1, 0, 0})));
    EXPECT_EQ(basic::list(read.program).text, "   10 DEF FN f(x,y$)=x+LEN y$\n   20 DEF FN g()=1\n");
}

// Labels in place of line numbers, as zmakebas -l reads them.
TEST(Reader, LabelsMode) {
    basic::ReadOptions labels;
    labels.labels = true;
    const basic::Read read = basic::read("goto @foo\n# a comment\nprint \"\\@\"\n  @foo: print \"hi\": goto @foo\n", labels);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(basic::list(read.program).text, "   10 GO TO 14\n   12 PRINT \"@\"\n   14 PRINT \"hi\": GO TO 14\n");
    // A label alone on its line names the next line, and makes none of its own.
    const basic::Read alone = basic::read("@top:\n  print \"hi\"\n  goto @top\n@end:  \r\n  stop\n", labels);
    ASSERT_EQ(alone.error, "");
    EXPECT_EQ(basic::list(alone.program).text, "   10 PRINT \"hi\"\n   12 GO TO 10\n   14 STOP\n");
    labels.first_line = 100;
    labels.step = 5;
    std::string error;
    EXPECT_EQ(basic::label_line("cls\n@end: stop\n", "end", labels, error), 105);
    EXPECT_EQ(basic::read("goto @nowhere\n", labels).error, "line 1, column 6: no label @nowhere");
    EXPECT_EQ(basic::read("@a: cls\n@a: cls\n", labels).error, "line 2: label @a is defined twice");
    labels.first_line = 9998;
    labels.step = 2;
    EXPECT_NE(basic::read("cls\ncls\n", labels).error.find("line 2: line number 10000 out of range"),
              std::string::npos);
}

// The demo's loader, which the README shows: its line 30 is one that TR-DOS runs.
TEST(Reader, TheDemoLoaderRuns) {
    std::ifstream file(BETABRIDGE_EXAMPLES "/loader.bas", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const basic::Read read = basic::read(text);
    ASSERT_EQ(read.error, "");
    const Bytes& lines = read.program.lines;
    const Bytes command = bytes({':', 0xEA, ':', 0xEF, '"', 'h', 'e', 'l', 'l', 'o', '"', 0xAF, '3', '2', '7', '6', '8', 0x0D});
    EXPECT_NE(std::search(lines.begin(), lines.end(), command.begin(), command.end()), lines.end());
}

// The boundaries where a one-byte slip would go unseen by a round trip alone.
TEST(Listing, Boundaries) {
    // AT and TAB take two parameter bytes, INK and the others one: each shown as a byte.
    EXPECT_EQ(basic::list(Plain{line(10, bytes({0xF5, 0x16, 0x05, 0x41, 0x17, 0x02, 0x42, 0x10, 0x03, 0x43})), {}, -1}).text,
              "   10 PRINT \\{0x16}\\{0x05}\\{0x41}\\{0x17}\\{0x02}\\{0x42}\\{0x10}\\{0x03}C\n");
    // Line 9999 is a line of the text; 10000 no longer is.
    EXPECT_EQ(basic::list(Plain{line(9999, bytes({0xFB})), {}, -1}).text, " 9999 CLS\n");
    EXPECT_EQ(basic::list(Plain{line(10000, bytes({0xFB})), {}, -1}).text, "#!basin raw 27 10 02 00 FB 0D\n# 10000 CLS\n");
    EXPECT_EQ(basic::read("9999 CLS").error, "");
    // The autostart marker where the data end near a sector's end: 252 bytes leave it room in
    // one sector, 253 take a second.
    for (const std::size_t size : {251u, 252u, 253u, 256u}) {
        const Bytes data(size, 0x41);
        const Bytes sectors = basic::b_sectors(data, 10);
        EXPECT_EQ(sectors.size(), size + 4 <= 256 ? 256u : 512u) << size;
        EXPECT_EQ(Bytes(sectors.begin() + static_cast<long>(size), sectors.begin() + static_cast<long>(size + 4)),
                  bytes({0x80, 0xAA, 10, 0}))
            << size;
        EXPECT_EQ(basic::fields_of(size, size, sectors).autostart, 10) << size;
        EXPECT_EQ(basic::fields_of(size, size, Bytes(sectors.begin(), sectors.begin() + static_cast<long>(size + 3))).autostart,
                  -1)
            << size;
    }
}

TEST(Reader, RefusesWithTheLineAndColumn) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"10 PRINT \\z", "line 1, column 10: unknown escape \\z"},
        {"# a comment\n\n20 PRINT 1\n10000 PRINT 2", "line 4, column 1: line number 10000 out of range (0 to 9999)"},
        {"PRINT 1", "line 1, column 1: a line number expected"},
        {"10 PRINT 1e40", "line 1, column 10: number 1e40 too large"},
        {"10 PRINT \\{256}", "line 1, column 10: unknown escape \\{"},
        // BIN takes 0s and 1s, at most 16 of them, as the Spectrum does.
        {"10 PRINT BIN 2", "line 1, column 14: BIN takes only the digits 0 and 1"},
        {"10 PRINT BIN 1012", "line 1, column 17: BIN takes only the digits 0 and 1"},
        {"10 PRINT BIN 1.5", "line 1, column 15: BIN takes only the digits 0 and 1"},
        {"10 PRINT BIN 11111111111111111",
         "line 1, column 14: number BIN 11111111111111111 too large: BIN takes at most 16 digits"},
        {"#!basin frobnicate\n10 CLS", "line 1: unknown directive #!basin frobnicate"},
        {"10 REM " + std::string(65536, 'x'), "line 1: line too long: over 65535 bytes"},
        {[] {
             std::string t;
             for (int n = 0; n < 700; ++n) t += std::to_string(n) + " REM " + std::string(100, 'x') + "\n";
             return t;
         }(),
         "line 616: the program is over 65280 bytes"},
        {"10 CLS\n10 CLS", "line 2, column 1: line number 10 after line 10: lines go up (#!basin unordered keeps them "
                           "as they stand)"},
        {"20 CLS\n\n10 CLS", "line 3, column 1: line number 10 after line 20: lines go up (#!basin unordered keeps "
                              "them as they stand)"},
        {"10 PRINT \"a\rb\"", "line 1, column 12: a carriage return inside a line: lines end in LF or CR LF"},
        {"10 CLS\r20 CLS\r", "line 1, column 7: a carriage return inside a line: lines end in LF or CR LF"},
        {"10 PRINT \"\xC2\xA3\"", "line 1, column 11: byte 0xC2 is no character of the text: write it as \\{0xC2}, "
                                  "or read UTF-8 text with --utf8"},
    };
    for (const auto& c : cases) {
        const basic::Read r = basic::read(c.text);
        EXPECT_EQ(r.error, c.error) << c.text.substr(0, 40);
        EXPECT_TRUE(r.program.lines.empty());
    }
    // What is kept but likely a mistake is said by line and column.
    const struct {
        std::string text;
        Bytes stored;
        std::string warning;
    } kept[] = {
        {"10 PRINT BIN 1111111111111111", bytes({0xF5, 0xC4, '1', '1', '1', '1', '1',  '1', '1', '1',  '1',  '1',
                                                 '1',  '1',  '1', '1', '1', '1', 0x0E, 0,   0,   0xFF, 0xFF, 0}),
         ""},
        {"10 PRINT BIN", bytes({0xF5, 0xC4}), ""},
        {"10 PRINT \"abc", bytes({0xF5, '"', 'a', 'b', 'c'}),
         "line 1, column 10: a string that is not closed: its text runs to the end of the line"},
        {std::string("10 REM a\0b", 10), bytes({0xEA, 'a', 0, 'b'}),
         "line 1, column 9: a NUL byte in the text, kept as byte 0x00 (write it as \\{0x00} to mean it)"},
    };
    for (const auto& k : kept) {
        const basic::Read r = basic::read(k.text);
        EXPECT_EQ(r.error, "") << k.text;
        EXPECT_EQ(r.program.lines, line(10, k.stored)) << k.text;
        EXPECT_EQ(r.warnings, k.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.warning})
            << k.text;
    }
    // With --utf8 a character outside the Spectrum's set is refused too, never stored as UTF-8.
    EXPECT_EQ(basic::read("10 PRINT \"\xC3\xA9\"", {true}).error,
              "line 1, column 11: a character that is not in the ZX Spectrum set: write its byte as \\{0xNN}");
    // A byte-order mark is no text; lines out of order go with the directive; CR LF ends a line.
    EXPECT_EQ(basic::read("\xEF\xBB\xBF" "10 CLS\r\n").program.lines, line(10, bytes({0xFB})));
    EXPECT_EQ(basic::read("#!basin unordered\n20 CLS\n10 CLS\n").program.lines,
              line(20, bytes({0xFB})) + line(10, bytes({0xFB})));
    EXPECT_EQ(basic::list(Plain{line(20, bytes({0xFB})) + line(10, bytes({0xFB})), {}, -1}).text,
              "#!basin unordered\n   20 CLS\n   10 CLS\n");
}

TEST(Reader, ReadsWhatZmakebasReads) {
    const basic::Read r = basic::read("10 print \"a\";a 1;a1:goto 10\\\n:randomise usr 0\n# skipped\n\n  20   Cls -1\n");
    ASSERT_EQ(r.error, "");
    const Bytes expected =
        line(10, bytes({0xF5, '"', 'a', '"', ';', 'a', '1', 0x0E, 0, 0, 1, 0, 0, ';', 'a', '1', ':', 0xEC, '1', '0', 0x0E,
                        0, 0, 10, 0, 0, ':', 0xF9, 0xC0, '0', 0x0E, 0, 0, 0, 0, 0})) +
        line(20, bytes({0xFB, '-', '1', 0x0E, 0, 0, 1, 0, 0}));  // a minus is an operator
    EXPECT_EQ(r.program.lines, expected);
}

}  // namespace
