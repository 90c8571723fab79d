// DISKWRAP's start-address grammar: accepted forms with the 16 bits they leave, refused forms.
#include <gtest/gtest.h>

#include "betafile/start_address.hpp"

namespace {

using betafile::convert_start_address;

TEST(StartAddress, AcceptedFormsAndTheirLowSixteenBits) {
    // Values above 16 bits are accepted and keep only their low half: 70000 - 65536 = 4464, and
    // -2147483647 is 0x80000001, which leaves 0x0001. Leading zeros do not count towards the size
    // limit.
    const std::pair<const char*, unsigned> cases[] = {
        {"0", 0x0000},          {"32768", 0x8000},       {"$8000", 0x8000},
        {"$c000", 0xC000},      {"$C000", 0xC000},       {"+5", 5},
        {"-1", 0xFFFF},         {"-$10", 0xFFF0},        {"+$10", 0x0010},
        {"65535", 0xFFFF},      {"$FFFF", 0xFFFF},       {"65536", 0},
        {"70000", 4464},        {"2147483647", 0xFFFF},  {"-2147483647", 0x0001},
        {"$FFFFFFFF", 0xFFFF},  {"$00000000012", 0x0012}, {"$80000000", 0x0000},
        {"-$80000000", 0x0000}, {"0000000000000000000123", 123},
    };
    for (const auto& [text, low16] : cases) {
        const auto converted = convert_start_address(text);
        EXPECT_EQ(converted.RC, 0) << text;
        // The unsigned cast gives negatives their two's complement bits before masking: -16
        // becomes 0xFFFFFFF0, then 0xFFF0.
        EXPECT_EQ(static_cast<std::uint32_t>(converted.value) & 0xFFFF, low16) << text;
    }
}

TEST(StartAddress, SignedThirtyTwoBitValues) {
    // Hex digits may fill all 32 bits, so the top bit turns the value negative.
    EXPECT_EQ(convert_start_address("$FFFFFFFF").value, -1);
    EXPECT_EQ(convert_start_address("-16").value, -16);
    EXPECT_EQ(convert_start_address("2147483647").value, 2147483647);
}

TEST(StartAddress, RefusedForms) {
    // The decimal limit holds for the digits without their sign, so -2147483648 is refused
    // although it fits 32 bits, while -$80000000 is accepted above.
    const char* cases[] = {"",     "12x",        "$",           "+",           "-",
                           "+-5",  "$-5",        "-+5",         "$$1",         "2147483648",
                           "-2147483648", "99999999999", "$100000000", "$1FFFFFFFF", " 5",
                           "5 ",   "0x10",       "$G",          "1e3",         "$12 "};
    for (const char* text : cases) {
        // Any nonzero RC passes; the quotes make blanks and the empty string visible in a failure.
        EXPECT_NE(convert_start_address(text).RC, 0) << '"' << text << '"';
    }
}

}  // namespace
