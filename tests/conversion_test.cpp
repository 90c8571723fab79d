// The four source conversions over byte vectors, each in the modes its program opens its files
// in, and each fed in chunks of several sizes to cross the reader's refills.
#include <gtest/gtest.h>

#include "converters/gens.hpp"
#include "converters/hisoft.hpp"
#include "tests/support/process.hpp"

#include <string>

namespace {

using namespace converters;
using Bytes = std::vector<std::uint8_t>;
using Convert = void (*)(ByteReader&, ByteWriter&);

Bytes operator""_b(const char* text, std::size_t size) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(text),
                 reinterpret_cast<const std::uint8_t*>(text) + size);
}

using testing_support::operator+;

// A 17-byte Beta file header full of bytes that would mean something in the data (CR, 0xFF),
// to show the readers skip it unexamined.
const Bytes binary_header = "\r\xff\r\xff" "ABCDEFG\r\n\x1a\xff\0\x01"_b;
// The same for the text-mode reader of HCOUT: no CR and no Ctrl-Z.
const Bytes text_header = "noname  C\x00\x80\x2c\x01\x00\x02\x19\xb4"_b;

Bytes convert(Convert f, Mode in_mode, Mode out_mode, const Bytes& input, std::size_t chunk) {
    Bytes output;
    MemorySource source(input, chunk);
    MemorySink sink(output);
    ByteReader in(source, in_mode);
    ByteWriter out(sink, out_mode);
    f(in, out);
    EXPECT_TRUE(out.flush());
    return output;
}

struct Case {
    const char* label;
    Bytes input;
    Bytes expected;
};

void check(Convert f, Mode in_mode, Mode out_mode, std::initializer_list<Case> cases) {
    ASSERT_EQ(binary_header.size(), 17u);
    ASSERT_EQ(text_header.size(), 17u);
    for (const auto& c : cases) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, io_buffer_size}) {
            EXPECT_EQ(convert(f, in_mode, out_mode, c.input, chunk), c.expected)
                << c.label << ", chunks of " << chunk;
        }
    }
}

TEST(Asmin, TextToGensRecords) {
    check(text_to_gens, Mode::text, Mode::binary, {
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
    const Bytes input(65537, '\n');
    const Bytes out = convert(text_to_gens, Mode::text, Mode::binary, input, io_buffer_size);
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

TEST(Asmout, GensToText) {
    check(gens_to_text, Mode::binary, Mode::binary, {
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

TEST(Hpout, PascalToText) {
    check(pascal_to_text, Mode::binary, Mode::binary, {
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

TEST(Hcout, CToText) {
    // A 17-byte header whose first byte is a CR: the reader drops it and the skip counts on.
    const Bytes header_tail(text_header.begin() + 1, text_header.end());
    check(c_to_text, Mode::text, Mode::text, {
        {"LF becomes CR LF", text_header + "int x;\nmain()\n"_b, "int x;\r\nmain()\r\n"_b},
        {"CR LF stays CR LF", text_header + "a\r\nb"_b, "a\r\nb"_b},
        {"bare CRs vanish", text_header + "a\rb\r"_b, "ab"_b},
        {"17 characters or fewer", text_header, ""_b},
        {"a CR in the header moves the skip on", "\r"_b + header_tail + "XYZ"_b, "YZ"_b},
        {"Ctrl-Z in the header", "ab\x1a"_b + text_header + "XYZ"_b, ""_b},
        {"Ctrl-Z in the text", text_header + "AB\x1a" "CD"_b, "AB"_b},
        {"0xFF in the text", text_header + "AB\xff" "CD"_b, "AB"_b},
        {"fill bytes are copied", text_header + "A\x00\x00\x00"_b, "A\x00\x00\x00"_b},
        {"other bytes unchanged", text_header + "\x00\t\x7f\x80\xfe"_b, "\x00\t\x7f\x80\xfe"_b},
    });
}

}  // namespace

namespace {

// Texts of several buffers, so that runs are cut at every refill and every drain.
TEST(LargeInputs, RunsCrossBufferBoundaries) {
    std::string c_text;
    std::string c_expected;
    Bytes gens = binary_header + "\x01\x00"_b;
    std::string gens_expected;
    for (int i = 0; c_text.size() < 3 * io_buffer_size; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        c_text += line + "\r\n";
        c_expected += line + "\r\n";
        gens = gens + Bytes(line.begin(), line.end()) + "\r\x0d\x00"_b;
        gens_expected += line + "\r\n";
    }
    for (std::size_t chunk : {std::size_t{4093}, io_buffer_size}) {
        const Bytes c_input = text_header + Bytes(c_text.begin(), c_text.end());
        EXPECT_EQ(convert(c_to_text, Mode::text, Mode::text, c_input, chunk),
                  Bytes(c_expected.begin(), c_expected.end()));
        EXPECT_EQ(convert(gens_to_text, Mode::binary, Mode::binary, gens, chunk),
                  Bytes(gens_expected.begin(), gens_expected.end()));
    }
}

}  // namespace
