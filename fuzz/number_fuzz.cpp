// The 5-byte form of every number literal the input makes (up to 12 significant digits, a
// point anywhere, leading zeros, an exponent), held against an exact statement of it written
// here with 128-bit integers (a whole number up to 65535 as a small integer, any other as the
// nearest 32-bit mantissa, ties to even, and its exponent), and against the same value written
// with more digits than the short path takes.
#include <array>
#include <cstdio>
#include <string>

#include "basic/basic.hpp"
#include "fuzz/support.hpp"

namespace {

using u128 = unsigned __int128;

int bit_length(u128 v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// value = m * 10^e (m < 10^12, -12 <= e <= 18): its form, or false past the Spectrum's range.
bool exact_form(std::uint64_t m, int e, std::array<std::uint8_t, 5>& form) {
    form = {0, 0, 0, 0, 0};
    if (m == 0) return true;
    u128 numerator = m, denominator = 1;
    for (int i = 0; i < e; ++i) numerator *= 10;
    for (int i = 0; i < -e; ++i) denominator *= 10;
    // A whole number, whatever its digits say (59.140E2 is 5914).
    if (numerator % denominator == 0 && numerator / denominator <= 65535) {
        const u128 whole = numerator / denominator;
        form[2] = static_cast<std::uint8_t>(whole & 0xFF);
        form[3] = static_cast<std::uint8_t>(whole >> 8);
        return true;
    }
    // numerator / denominator = q / 2^s with q of 34 bits or more: then round to 32 bits.
    int s = 0;
    u128 q = 0, r = 0;
    for (s = 0;; ++s) {
        const u128 scaled = numerator << s;
        q = scaled / denominator;
        r = scaled % denominator;
        if (bit_length(q) >= 34) break;
    }
    const int excess = bit_length(q) - 32;
    u128 mantissa = q >> excess;
    const u128 rest = q & ((static_cast<u128>(1) << excess) - 1);
    const u128 half = static_cast<u128>(1) << (excess - 1);
    const bool above_half = rest > half || (rest == half && r != 0);
    if (above_half || (rest == half && r == 0 && (mantissa & 1) != 0)) ++mantissa;
    int exponent = bit_length(q) - s;  // value = 0.mantissa x 2^exponent
    if (mantissa >> 32 != 0) {
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent + 128 > 255) return false;
    if (exponent + 128 < 1) return true;  // too small: zero, as the Spectrum keeps it
    form[0] = static_cast<std::uint8_t>(exponent + 128);
    for (int i = 0; i < 4; ++i) form[1 + i] = static_cast<std::uint8_t>(mantissa >> (24 - 8 * i));
    form[1] &= 0x7F;  // the sign bit of a positive number
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint64_t m = 0;
    for (std::size_t i = 0; i + 3 < size && i < 8; ++i) m = m * 256 + data[i + 3];
    m %= 1000000000000ull;
    const int zeros = data[0] % 4;           // leading zeros written before the digits
    const int point = data[1] % 14;          // digits after the point (0: none)
    const int exponent = data[2] % 31 - 12;  // written after an E
    std::string digits = std::to_string(m);
    while (static_cast<int>(digits.size()) <= point) digits.insert(0, "0");
    std::string literal = std::string(static_cast<std::size_t>(zeros), '0') + digits;
    if (point > 0) literal.insert(literal.size() - static_cast<std::size_t>(point), ".");
    const int e = exponent - point;
    if (e < -12 || e > 18) return 0;
    if (exponent != 0) literal += "E" + std::to_string(exponent);
    std::array<std::uint8_t, 5> expected{}, got{};
    const bool fits = exact_form(m, e, expected);
    const bool read = basic::number_form(literal, false, got);
    if (!fits) {
        FUZZ_CHECK(!read);
        return 0;
    }
    FUZZ_CHECK(read);
    if (got != expected) std::fprintf(stderr, "%s\n", literal.c_str());
    FUZZ_CHECK(got == expected);
    // The same value with 25 more zeros after its digits is read through the big integers that
    // define the form, not the 128-bit path that serves short literals: the same bytes.
    std::string longer = std::string(static_cast<std::size_t>(zeros), '0') + digits;
    if (point > 0) longer.insert(longer.size() - static_cast<std::size_t>(point), ".");
    longer += (point > 0 ? "" : ".") + std::string(25, '0');
    if (exponent != 0) longer += "E" + std::to_string(exponent);
    std::array<std::uint8_t, 5> big{};
    FUZZ_CHECK(basic::number_form(longer, false, big));
    if (big != got) std::fprintf(stderr, "%s %s\n", literal.c_str(), longer.c_str());
    FUZZ_CHECK(big == got);
    return 0;
}
