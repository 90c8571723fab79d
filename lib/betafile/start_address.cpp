// Converting DISKWRAP's start-address parameter into a signed 32-bit value.
#include "betafile/start_address.hpp"

namespace betafile {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

StartAddress convert_start_address(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const bool hex = pos < text.size() && text[pos] == '$';
    if (hex) ++pos;

    const std::size_t first_digit = pos;
    // The magnitude is kept unsigned: decimal may reach 2147483647, hex may fill all 32 bits.
    std::uint32_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int fail_at = static_cast<int>(pos) + 1;
        if (hex) {
            const int digit = hex_digit(text[pos]);
            // The top four bits must be clear before the shift, or a digit would be lost. Leading
            // zeros cost nothing, so $0FFFFFFFF passes, while $100000000 stops at position 10.
            if (digit < 0 || (magnitude >> 28) != 0) return {fail_at, 0};
            magnitude = (magnitude << 4) | static_cast<std::uint32_t>(digit);
        } else {
            const char c = text[pos];
            if (c < '0' || c > '9') return {fail_at, 0};
            const auto digit = static_cast<std::uint32_t>(c - '0');
            // Tested before multiplying, so the product cannot wrap: after 214748364 a 7 still
            // fits, an 8 does not. The sign plays no part, so -2147483648 is refused too.
            if (magnitude > (2147483647u - digit) / 10u) return {fail_at, 0};
            magnitude = magnitude * 10u + digit;
        }
    }
    // A sign or $ alone is no number: empty text gives 1, "-$" gives 3.
    if (pos == first_digit) return {static_cast<int>(pos) + 1, 0};

    // Unsigned negation wraps modulo 2^32: -1 becomes 0xFFFFFFFF, which low16 stores as 65535.
    const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    return {0, static_cast<std::int32_t>(bits)};
}

}  // namespace betafile
