// The four source conversions over byte vectors, each in the modes its program opens its files
// in, and each fed in chunks of several sizes to cross the reader's refills.
#include <gtest/gtest.h>

#include "convert/gens.hpp"
#include "convert/hisoft.hpp"
#include "asmin/profile.hpp"
#include "asmout/profile.hpp"
#include "hcout/profile.hpp"
#include "hpout/profile.hpp"
#include "tests/memory/memory_io.hpp"
#include "tests/support/beta_file.hpp"
#include "tests/support/process.hpp"

#include <string>

namespace {

using namespace converters;
using Bytes = std::vector<std::uint8_t>;

// The literal's own size is used, so NUL bytes inside it are kept and the closing NUL is left out.
// The tables split a literal between \x00 and a letter such as A because a hex escape takes in
// every hex digit that follows.
Bytes operator""_b(const char* text, std::size_t size) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(text),
                 reinterpret_cast<const std::uint8_t*>(text) + size);
}

using testing_support::operator+;
using testing_support::beta_header;
using testing_support::broken;

// A conversion as its program runs it: with the modes and the framing of its profile.
struct Reader {
    const Profile& profile;
    ConversionOnPath convert;
};

const Reader asmin_reader{asmin_profile, asmin};
const Reader asmout_reader{asmout_profile, asmout};
const Reader hpout_reader{hpout_profile, hpout};
const Reader hcout_reader{hcout_profile, hcout};

// The paths of block kernels this processor runs: every table holds on each of them.
std::vector<kernels::Path> paths_here() {
    std::vector<kernels::Path> paths;
    for (const kernels::Path path : kernels::every_path) {
        if (kernels::runs_here(path)) paths.push_back(path);
    }
    return paths;
}

// A 17-byte header full of bytes that would mean something in the data (CR, LF, Ctrl-Z, 0xFF)
// and with no valid checksum, to show the readers skip it unexamined and read on to the end.
const Bytes binary_header = "\r\xff\r\xff" "ABCDEFG\r\n\x1a\xff\0\x01"_b;
// A valid header whose length field is larger than any input here, so it bounds nothing.
const Bytes text_header = beta_header("noname", 'C', 0x8000, 0xFFFF, 0);

// Runs the conversion with the reader's profile on one kernel path. Tests that leave the path out
// run the plain one only.
Bytes convert(const Reader& r, const Bytes& input, std::size_t chunk, kernels::Path path = kernels::Path::plain) {
    return convert_in_memory(r.profile, on_path(r.convert, path), input, chunk);
}

struct Case {
    const char* label;
    Bytes input;
    Bytes expected;
};

void check(const Reader& r, std::initializer_list<Case> cases) {
    // The tables built on binary_header count on both facts: the data starts at offset 17, and a
    // valid checksum would let the header's length field cut it short. A failed assertion leaves
    // only this function, not the calling test.
    ASSERT_EQ(binary_header.size(), 17u);
    ASSERT_FALSE(testing_support::has_valid_checksum(binary_header));
    for (const auto& c : cases) {
        for (const kernels::Path path : paths_here()) {
            // Chunks of 1 and 5 bytes break up the two- and three-byte prefixes of records, so a
            // conversion must keep its state between reads.
            for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, io_buffer_size}) {
                EXPECT_EQ(convert(r, c.input, chunk, path), c.expected)
                    << c.label << ", chunks of " << chunk << ", " << kernels::path_name(path);
            }
        }
    }
}

// Each line becomes a 16-bit number, low byte first, then the text and a CR. A run of blanks
// shrinks to one TAB until a semicolon or double quote, after which the rest of the line keeps its
// blanks. Each LF opens a new record, so two lines ending in LF give three records, the last one
// empty.
TEST(Asmin, TextToGensRecords) {
    check(asmin_reader, {
        {"two lines, CR LF ends", "LD A,B\r\n  RET\r\n"_b,
         "\x01\x00LD\tA,B\r\x02\x00\tRET\r\x03\x00\r"_b},
        {"LF ends as well", "LD A,B\n  RET\n"_b, "\x01\x00LD\tA,B\r\x02\x00\tRET\r\x03\x00\r"_b},
        {"empty text", ""_b, "\x01\x00\r"_b},
        {"label, mnemonic, operand, comment", "LOOP LD A,B   ; a  b"_b,
         "\x01\x00LOOP\tLD\tA,B\t; a  b\r"_b},
        {"semicolon right after a word", "NOP;x  y"_b, "\x01\x00NOP;x  y\r"_b},
        {"DEFM with a quoted string", "DEFM  \"a  b\""_b, "\x01\x00" "DEFM\t\"a  b\"\r"_b},
        {"a second quote keeps blanks", "\"a\" b  c"_b, "\x01\x00\"a\" b  c\r"_b},
        {"the next line compresses again", "; c  d\n  X"_b, "\x01\x00; c  d\r\x02\x00\tX\r"_b},
        {"a line of blanks", "   \n"_b, "\x01\x00\t\r\x02\x00\r"_b},
        {"blanks at the very end", "AB  "_b, "\x01\x00" "AB\t\r"_b},
        {"blanks before the line end", "AB  \nC"_b, "\x01\x00" "AB\t\r\x02\x00" "C\r"_b},
        {"TAB then blanks gives two TABs", "\t  X"_b, "\x01\x00\t\tX\r"_b},
        {"CR-only line ends run together", "A\rB\rC\r"_b, "\x01\x00" "ABC\r"_b},
        {"Ctrl-Z ends the text", "A\nB\x1a" "C\nD"_b, "\x01\x00" "A\r\x02\x00" "B\r"_b},
        {"0xFF ends the text", "AB\xff" "C\n"_b, "\x01\x00" "AB\r"_b},
        {"0xFF right after blanks", "A  \xff" "B"_b, "\x01\x00" "A\t\r"_b},
        {"other bytes unchanged", "\x00\x01\x7f\x80\xfe"_b, "\x01\x00\x00\x01\x7f\x80\xfe\r"_b},
    });
}

// Line numbers are 16 bits and may hold CR or 0xFF; after 65535 comes 0.
TEST(Asmin, LineNumbersWrap) {
    // 65537 LFs give 65538 records, as what follows the last LF counts as a line. All are empty
    // and so 3 bytes long: the number and a CR.
    const Bytes input(65537, '\n');
    const Bytes out = convert(asmin_reader, input, io_buffer_size);
    ASSERT_EQ(out.size(), 3u * 65538u);
    const auto record = [&](std::size_t line_index) {
        return Bytes(out.begin() + static_cast<long>(3 * line_index),
                     out.begin() + static_cast<long>(3 * line_index + 3));
    };
    EXPECT_EQ(record(0), "\x01\x00\r"_b);
    EXPECT_EQ(record(12), "\x0d\x00\r"_b);      // line 13
    EXPECT_EQ(record(254), "\xff\x00\r"_b);     // line 255
    EXPECT_EQ(record(255), "\x00\x01\r"_b);     // line 256
    EXPECT_EQ(record(65534), "\xff\xff\r"_b);   // line 65535
    EXPECT_EQ(record(65535), "\x00\x00\r"_b);   // then 0
    EXPECT_EQ(record(65537), "\x02\x00\r"_b);
}

// The reader skips the 17 header bytes and two number bytes before each text, and turns the CR
// that ends a text into CR LF. Neither 0x0D nor 0xFF means anything inside a number, but 0xFF in a
// text ends the output. In the sector fill case the first two zeros pass for a number and the
// other two for text.
TEST(Asmout, GensToText) {
    check(asmout_reader, {
        {"two records", binary_header + "\x01\x00LD\tA,B\r\x02\x00\r"_b, "LD\tA,B\r\n\r\n"_b},
        {"19 bytes or fewer", binary_header + "\x01\x00"_b, ""_b},
        {"shorter than the header", "\x01\x02\x03"_b, ""_b},
        {"line numbers 13 and 255", binary_header + "\x01\x00" "A\r\x0d\x00" "B\r\xff\x00" "C\r"_b,
         "A\r\nB\r\nC\r\n"_b},
        {"ends after a record's CR", binary_header + "\x01\x00" "A\r"_b, "A\r\n"_b},
        {"ends inside a text", binary_header + "\x01\x00" "A\rxyBC"_b, "A\r\nBC"_b},
        {"0xFF inside a text", binary_header + "\x01\x00" "A\xff" "B\r"_b, "A"_b},
        {"Ctrl-Z and LF are text", binary_header + "\x01\x00" "A\x1a\nB\r"_b, "A\x1a\nB\r\n"_b},
        {"sector fill after the last record", binary_header + "\x01\x00" "A\r\x00\x00\x00\x00"_b,
         "A\r\n\x00\x00"_b},
    });
}

// Each line has a prefix of three bytes that is dropped, CRs included, but 0xFF in it can end the
// input. In the first prefix only the third byte, at offset 19, has that effect; in later ones
// each of the three does. Of the five zero fill bytes, three go as a prefix and two come out as
// text.
TEST(Hpout, PascalToText) {
    check(hpout_reader, {
        {"two lines", binary_header + "\x01\x00\x00" "AB\r\x02\x00\x00" "C\r"_b, "AB\r\nC\r\n"_b},
        {"20 bytes or fewer", binary_header + "\x01\x00\x00"_b, ""_b},
        {"0xFF at offset 19", binary_header + "\x01\x00\xff" "AB\r"_b, ""_b},
        {"0xFF at offsets 17 and 18", binary_header + "\xff\xff\x00" "AB\r"_b, "AB\r\n"_b},
        {"0xFF first in a later prefix", binary_header + "ppp" "A\r\xff" "ppB\r"_b, "A\r\n"_b},
        {"0xFF second in a later prefix", binary_header + "ppp" "A\rp\xff" "pB\r"_b, "A\r\n"_b},
        {"0xFF third in a later prefix", binary_header + "ppp" "A\rpp\xff" "B\r"_b, "A\r\n"_b},
        {"0xFF inside a text", binary_header + "ppp" "AB\xff" "C\r"_b, "AB"_b},
        {"ends right after a line end", binary_header + "ppp" "A\r"_b, "A\r\n"_b},
        {"ends inside a prefix", binary_header + "ppp" "A\rpp"_b, "A\r\n"_b},
        {"ends inside a text", binary_header + "ppp" "AB"_b, "AB"_b},
        {"an empty line", binary_header + "ppp" "\rppp" "B\r"_b, "\r\nB\r\n"_b},
        {"CR inside a prefix ends no line", binary_header + "\r\r\r" "A\r\r\r\r" "B\r"_b,
         "A\r\nB\r\n"_b},
        {"LF, Ctrl-Z and NUL are text", binary_header + "ppp" "\n\x1a\x00\r"_b, "\n\x1a\x00\r\n"_b},
        {"zero fill to the end", binary_header + "ppp" "A\r\x00\x00\x00\x00\x00"_b,
         "A\r\n\x00\x00"_b},
    });
}

// After the header CRs are dropped and each LF gets a CR, so CR LF comes out unchanged. Ctrl-Z and
// 0xFF both end the text, while NUL is copied.
TEST(Hcout, CToText) {
    check(hcout_reader, {
        {"LF becomes CR LF", text_header + "int x;\nmain()\n"_b, "int x;\r\nmain()\r\n"_b},
        {"CR LF stays CR LF", text_header + "a\r\nb"_b, "a\r\nb"_b},
        {"bare CRs vanish", text_header + "a\rb\r"_b, "ab"_b},
        {"17 bytes or fewer", text_header, ""_b},
        {"shorter than the header", "noname  C\r\x1a"_b, ""_b},
        {"Ctrl-Z in the text", text_header + "AB\x1a" "CD"_b, "AB"_b},
        {"0xFF in the text", text_header + "AB\xff" "CD"_b, "AB"_b},
        {"fill bytes are copied", text_header + "A\x00\x00\x00"_b, "A\x00\x00\x00"_b},
        {"other bytes unchanged", text_header + "\x00\t\x7f\x80\xfe"_b, "\x00\t\x7f\x80\xfe"_b},
    });
}

// The header is 17 bytes whatever they hold: a CR or a Ctrl-Z in any of its fields neither
// moves the start of the text nor ends it, with or without a valid checksum.
TEST(Hcout, HeaderBytesAreNotText) {
    std::string text;
    for (int i = 0; text.size() < 6500; ++i) text += "int v" + std::to_string(i) + ";\n";
    // Exactly 6500 bytes, the length that all the headers below but one give; a valid header would
    // cut a longer text there.
    text.resize(6500);
    std::string converted;
    for (const char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Bytes data(text.begin(), text.end());
    const Bytes expected(converted.begin(), converted.end());

    // A header whose checksum has `value` as its low or high byte, by choice of two name bytes.
    const auto with_checksum_byte = [&](std::uint8_t value, int at) {
        // Two name bytes give 65536 tries for a header whose byte at offset 15 or 16, the low or
        // high half of the checksum, has the wanted value.
        for (unsigned c = 0; c < 256 * 256; ++c) {
            const std::string name = {'c', static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
            const Bytes h = beta_header(name, 'C', 0, 6500);
            if (h[static_cast<std::size_t>(at)] == value) return h;
        }
        ADD_FAILURE() << "no name gives the checksum byte";
        return Bytes{};
    };
    // 6500 bytes fill 25 sectors of 256 and part of another, hence the count 26, which is 0x1A.
    // The length 0x1A0D is 6669, past the text, so the end of the file comes first.
    const struct {
        const char* label;
        Bytes header;
    } cases[] = {
        {"6500 bytes: sector count 26 (Ctrl-Z)", beta_header("prog", 'C', 0, 6500)},
        {"sector count 13 (CR)", beta_header("prog", 'C', 0, 6500, 0x0D)},
        {"start address CR and Ctrl-Z", beta_header("prog", 'C', 0x1A0D, 6500)},
        {"start address Ctrl-Z and CR", beta_header("prog", 'C', 0x0D1A, 6500)},
        {"length CR and Ctrl-Z, past the text", beta_header("prog", 'C', 0, 0x1A0D)},
        {"name and type CR and Ctrl-Z", beta_header("\r\x1a\r\x1a", '\x1a', 0, 6500)},
        {"checksum low byte Ctrl-Z", with_checksum_byte(0x1A, 15)},
        {"checksum high byte CR", with_checksum_byte(0x0D, 16)},
        {"broken checksum, Ctrl-Z and CR", broken(beta_header("\x1a\r", '\r', 0x1A1A, 6500))},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.header.size(), 17u) << c.label;
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, io_buffer_size}) {
            EXPECT_EQ(convert(hcout_reader, c.header + data, chunk), expected) << c.label << ", chunks of " << chunk;
        }
    }
}

// A valid header's length ends the input 17 + SIZE bytes into the file: the stale text of the
// last sector's filler is not converted. With the checksum broken, everything is converted.
TEST(HeaderLength, BoundsTheDataOfEveryReader) {
    // Record 1 takes four bytes (number, A, CR) and the empty record 2 three. A length of 7 stops
    // right behind them, while 3 stops after the A, whose line then gets no CR LF.
    const Bytes records = "\x01\x00" "A\r\x02\x00\r"_b;  // 7 bytes
    const Bytes gens_fill = "B\rxyC"_b;
    check(asmout_reader, {
        {"valid: up to the length", beta_header("g", 'C', 0, 7) + records + gens_fill, "A\r\n\r\n"_b},
        // "B\r" is taken as the line number after the last record.
        {"broken: to the end", broken(beta_header("g", 'C', 0, 7)) + records + gens_fill, "A\r\n\r\nxyC"_b},
        {"length beyond the file", beta_header("g", 'C', 0, 100) + records + gens_fill, "A\r\n\r\nxyC"_b},
        {"length 0", beta_header("g", 'C', 0, 0) + records + gens_fill, ""_b},
        {"ends inside a text", beta_header("g", 'C', 0, 3) + records, "A"_b},
    });
    // Three prefix bytes, AB and a CR. A length of 8 leaves two bytes of the next prefix, so no
    // further text comes out.
    const Bytes lines = "\x01\x00\x00" "AB\r"_b;  // 6 bytes
    const Bytes pascal_fill = "\x00\x00\x00" "CD\r"_b;
    check(hpout_reader, {
        {"valid: up to the length", beta_header("p", 'P', 0, 6) + lines + pascal_fill, "AB\r\n"_b},
        {"broken: to the end", broken(beta_header("p", 'P', 0, 6)) + lines + pascal_fill, "AB\r\nCD\r\n"_b},
        {"length beyond the file", beta_header("p", 'P', 0, 999) + lines + pascal_fill, "AB\r\nCD\r\n"_b},
        {"length 0", beta_header("p", 'P', 0, 0) + lines + pascal_fill, ""_b},
        {"ends inside a prefix", beta_header("p", 'P', 0, 8) + lines + pascal_fill, "AB\r\n"_b},
    });
    // The length counts bytes of the file before any filtering: 4 covers a, CR, LF and b. With 6,
    // the LF after the semicolon is the seventh byte and already outside.
    check(hcout_reader, {
        {"valid: up to the length", beta_header("c", 'C', 0, 6) + "int x;\njunk"_b, "int x;"_b},
        {"broken: to the end", broken(beta_header("c", 'C', 0, 6)) + "int x;\njunk"_b, "int x;\r\njunk"_b},
        {"length beyond the file", beta_header("c", 'C', 0, 300) + "int x;\njunk"_b, "int x;\r\njunk"_b},
        {"length 0", beta_header("c", 'C', 0, 0) + "int x;\njunk"_b, ""_b},
        {"the length counts CRs", beta_header("c", 'C', 0, 4) + "a\r\nbzz"_b, "a\r\nb"_b},
        {"Ctrl-Z still ends the text", beta_header("c", 'C', 0, 6) + "ab\x1a" "cdef"_b, "ab"_b},
        {"the end beyond the first buffer", beta_header("c", 'C', 0, 65535) + Bytes(70000, 'a'), Bytes(65535, 'a')},
    });
}

// ASMIN stops at a byte 0xFF; when text follows it, it names the line that holds it.
TEST(Asmin, ReportsATextCutShortByFF) {
    const struct {
        const char* label;
        Bytes input;
        std::uint64_t line;
    } cases[] = {
        {"text after it", "AB\xff" "C"_b, 1},
        {"in the third line", "A\nB\r\nC\xff\n"_b, 3},
        {"after blanks", "A\n  \xff" "x"_b, 2},
        {"another 0xFF after it", "A\xff\xff"_b, 1},
        {"the last byte", "A\nB\xff"_b, 0},
        {"only CRs after it", "A\xff\r\r"_b, 0},
        {"Ctrl-Z after it", "A\xff\x1a" "more"_b, 0},
        {"no 0xFF", "A\nB\n"_b, 0},
    };
    for (const auto& c : cases) {
        for (const kernels::Path path : paths_here()) {
            for (std::size_t chunk : {std::size_t{1}, io_buffer_size}) {
                const InMemory run = run_in_memory(on_path(asmin, path), Mode::text, Mode::binary, c.input, chunk);
                EXPECT_EQ(run.result.cut_at_line, c.line)
                    << c.label << ", chunks of " << chunk << ", " << kernels::path_name(path);
            }
        }
    }
    // The line is counted in full, where the record numbers wrap after 65535.
    Bytes long_text(70000, '\n');
    long_text = long_text + "\xff" "x"_b;
    const InMemory run = run_in_memory(text_to_gens, Mode::text, Mode::binary, long_text);
    EXPECT_EQ(run.result.cut_at_line, 70001u);
    EXPECT_EQ(run.output.size(), 3u * 70001u);
}

TEST(LargeInputs, RunsCrossBufferBoundaries) {
    std::string c_text;
    std::string c_expected;
    Bytes gens = binary_header + "\x01\x00"_b;
    std::string gens_expected;
    for (int i = 0; c_text.size() < 3 * io_buffer_size; ++i) {
        // The tail of 0 to 96 x's varies the line length, so line ends fall at shifting places
        // relative to the buffer boundaries.
        const std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        c_text += line + "\r\n";
        c_expected += line + "\r\n";
        // Each step closes a record and writes the next number, always 0D 00, so a reader that
        // lost its place at a refill would take the number for a line end. The last number has no
        // text behind it and gives no output.
        gens = gens + Bytes(line.begin(), line.end()) + "\r\x0d\x00"_b;
        gens_expected += line + "\r\n";
    }
    for (std::size_t chunk : {std::size_t{4093}, io_buffer_size}) {
        // The length in text_header is 65535 and would bound a longer text, so the checksum is
        // broken to have everything converted.
        const Bytes c_input = broken(text_header) + Bytes(c_text.begin(), c_text.end());
        EXPECT_EQ(convert(hcout_reader, c_input, chunk), Bytes(c_expected.begin(), c_expected.end()));
        EXPECT_EQ(convert(asmout_reader, gens, chunk), Bytes(gens_expected.begin(), gens_expected.end()));
    }
}

}  // namespace
