// BANKVIEW's catalogue reader and listing writer over byte vectors.
#include <gtest/gtest.h>

#include "bankview/options.hpp"
#include "tests/memory/memory_io.hpp"
#include "tests/support/process.hpp"

#include <string>

namespace {

using namespace converters;
using Bytes = std::vector<std::uint8_t>;

using testing_support::raw;
using testing_support::operator+;

Bytes repeat(const Bytes& b, std::size_t times) {
    Bytes all;
    for (std::size_t i = 0; i < times; ++i) all = all + b;
    return all;
}

const Bytes head4 = raw(
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
    "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3" "DISK\xB3\r\n"
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n");
const Bytes head5 = raw(
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
    "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3" "DISK\xB3TYPE\xB3\r\n"
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n");

// The record ABCDEFGHIJ12x345T: GAME ABCDEFGHIJ, DISK 12, +LEVELS 3, YEAR 45, TYPE T.
const Bytes record = raw("ABCDEFGHIJ12x345T");
const Bytes row4 = raw("\xB3 ABCDEFGHIJ \xB3 45 \xB3   3   \xB3 12 \xB3\r\n");
const Bytes row5 = raw("\xB3 ABCDEFGHIJ \xB3 45 \xB3   3   \xB3 12 \xB3  T \xB3\r\n");
// A record read wholly past the end of the catalogue.
const Bytes row4_ff = raw("\xB3 \xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF \xB3 \xFF\xFF \xB3   \xFF   \xB3 \xFF\xFF \xB3\r\n");

// The 22 dropped bytes, full of digits and CRs to show that they are not looked at.
const Bytes prefix = raw("9999999999\r\r\r\r\r99999\xFF\xFF");

// A count record of 17 bytes: the text, then blanks.
Bytes count(const std::string& digits) {
    Bytes field(digits.begin(), digits.end());
    field.resize(17, ' ');
    return field;
}

ConversionResult list_with_type(ByteReader& in, ByteWriter& out) { return banklist::list_catalogue(in, out, {true}); }
ConversionResult list_without_type(ByteReader& in, ByteWriter& out) { return banklist::list_catalogue(in, out, {false}); }

Bytes list(const Bytes& catalogue, bool show_type) {
    return convert_in_memory(banklist::bankview_program.profile, show_type ? list_with_type : list_without_type,
                             catalogue, 7);
}

TEST(Catalogue, HeadAndRowBytes) {
    ASSERT_EQ(prefix.size(), 22u);
    ASSERT_EQ(head4.size(), 102u);
    ASSERT_EQ(head5.size(), 117u);
    ASSERT_EQ(row4.size(), 34u);
    ASSERT_EQ(row5.size(), 39u);
    EXPECT_EQ(list(prefix + count("1") + record, false), head4 + row4);
    EXPECT_EQ(list(prefix + count("1") + record, true), head5 + row5);
}

struct CountCase {
    const char* label;
    Bytes count_field;
    int rows;
};

TEST(Catalogue, CountDecidesTheRows) {
    const CountCase cases[] = {
        {"12", count("12"), 12},
        {"0x31 0x3A counts 20", count("1:"), 20},
        {"40000 wraps negative", count("40000"), 0},
        {"65537 wraps to 1", count("65537"), 1},
        {"leading blank", count(" 12"), 0},
        {"leading CR", raw("\r12") + count(""), 0},
        {"leading NUL", raw("\x00" "12") + count(""), 0},
        {"leading 0x80", raw("\x80" "12") + count(""), 0},
        {"leading 0xFF", raw("\xFF" "12") + count(""), 0},
        {"ends at a slash", count("3/"), 3},
        // Seventeen digits: nothing is dropped, the first record follows the terminator.
        {"17 digits", raw("00000000000000002 "), 2},
    };
    for (const auto& c : cases) {
        // Without its own 17-byte shape, a count field is followed by the records at once.
        const Bytes catalogue = prefix + c.count_field + repeat(record, 25);
        EXPECT_EQ(list(catalogue, false), head4 + repeat(row4, static_cast<std::size_t>(c.rows)))
            << c.label;
    }
}

TEST(Catalogue, ReadsPastTheEndAsFF) {
    EXPECT_EQ(list(prefix + count("3") + record + record, false), head4 + row4 + row4 + row4_ff);
    EXPECT_EQ(list({}, false), head4);
    EXPECT_EQ(list({}, true), head5);
    EXPECT_EQ(list(prefix + raw("12"), false), head4 + repeat(row4_ff, 12));
    // Ends inside the count field: the digits before the end make the count.
    EXPECT_EQ(list(prefix + raw("2"), false), head4 + row4_ff + row4_ff);
}

TEST(Catalogue, FieldBytesGoThroughUnchanged) {
    const Bytes controls = raw("\r\n\x00\x1a\t\x01\x02\x03\x04\x05\r\n\x07\n\x00\r\xFE");
    const Bytes row = raw("\xB3 \r\n\x00\x1a\t\x01\x02\x03\x04\x05 \xB3 \x00\r \xB3   \n   \xB3 \r\n \xB3  \xFE \xB3\r\n");
    EXPECT_EQ(list(prefix + count("1") + controls, true), head5 + row);
}

TEST(Catalogue, TypeOption) {
    for (const char* accepted : {"/t", "/T", "/type", "/TX"}) {
        EXPECT_TRUE(banklist::is_type_option(accepted)) << accepted;
    }
    for (const char* refused : {"/x", "-t", "t", "/", "", "//t", "\\t"}) {
        EXPECT_FALSE(banklist::is_type_option(refused)) << refused;
    }
    // The third argument turns the column on, and only a refused one is warned about.
    const char* const none[] = {""};
    EXPECT_FALSE(banklist::read_listing_options(std::span(none, 0)).options.show_type);
    const char* const accepted[] = {"/type", "/x"};
    const auto type = banklist::read_listing_options(accepted);
    EXPECT_TRUE(type.options.show_type);
    EXPECT_TRUE(type.warning.text.empty());
    const char* const refused[] = {"-t", "/t"};
    const auto warned = banklist::read_listing_options(refused);
    EXPECT_TRUE(warned.options.show_type);
    EXPECT_EQ(std::string(warned.warning.text) + std::string(warned.warning.argument), "Invalid parameter -t");
}

}  // namespace
