// The 5-byte form of a number literal, computed exactly: the literal's value as a fraction of
// two big integers, its 32-bit mantissa found by long division, and the last bit rounded to the
// nearest, ties to even.
#include <algorithm>

#include "basic/basic.hpp"

namespace basic {
namespace {

// An unsigned integer of any size, 32 bits a limb, least significant first.
struct Big {
    std::vector<std::uint32_t> limbs;

    explicit Big(std::uint64_t value = 0) {
        while (value != 0) {
            limbs.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }
    [[nodiscard]] bool zero() const { return limbs.empty(); }
    [[nodiscard]] std::size_t bits() const {
        if (limbs.empty()) return 0;
        return 32 * (limbs.size() - 1) + (32 - static_cast<std::size_t>(__builtin_clz(limbs.back())));
    }
    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    [[nodiscard]] Big shifted(std::size_t by) const {
        Big result;
        if (zero()) return result;
        const std::size_t words = by / 32;
        const unsigned bits = static_cast<unsigned>(by % 32);
        result.limbs.assign(words, 0);
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : limbs) {
            result.limbs.push_back(bits == 0 ? limb : (limb << bits) | carry);
            carry = bits == 0 ? 0 : limb >> (32 - bits);
        }
        if (carry != 0) result.limbs.push_back(carry);
        return result;
    }
    [[nodiscard]] int compare(const Big& other) const {
        if (limbs.size() != other.limbs.size()) return limbs.size() < other.limbs.size() ? -1 : 1;
        for (std::size_t i = limbs.size(); i-- > 0;) {
            if (limbs[i] != other.limbs[i]) return limbs[i] < other.limbs[i] ? -1 : 1;
        }
        return 0;
    }
    void subtract(const Big& other) {  // other <= *this
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs.size(); ++i) {
            std::int64_t value = std::int64_t{limbs[i]} - borrow - (i < other.limbs.size() ? other.limbs[i] : 0);
            borrow = value < 0 ? 1 : 0;
            if (value < 0) value += std::int64_t{1} << 32;
            limbs[i] = static_cast<std::uint32_t>(value);
        }
        trim();
    }
};

// floor(a / b) when it is below 2^33, and whether the rest is 0, half of b, or more.
struct Quotient {
    std::uint64_t value = 0;
    int rest = 0;  // the rest against b / 2: -1 below, 0 equal, 1 above; -2 when there is none
};
Quotient divide(Big a, const Big& b) {
    Quotient q;
    for (int bit = 33; bit >= 0; --bit) {
        const Big part = b.shifted(static_cast<std::size_t>(bit));
        if (part.compare(a) <= 0) {
            a.subtract(part);
            q.value |= std::uint64_t{1} << bit;
        }
    }
    if (a.zero()) {
        q.rest = -2;
    } else {
        q.rest = a.shifted(1).compare(b);
    }
    return q;
}

void small_integer(std::uint32_t value, std::array<std::uint8_t, 5>& form) {
    form = {0x00, 0x00, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8), 0x00};
}

// The form of a quotient q of 32 bits (2^31 <= q < 2^32, the value being q / 2^k) and what
// was left of the division: rounded to the nearest, ties to even; false when too large.
bool rounded(const Quotient& q, long k, std::array<std::uint8_t, 5>& form) {
    std::uint64_t mantissa = q.value;
    if (q.rest == 1 || (q.rest == 0 && (mantissa & 1) != 0)) ++mantissa;
    if (mantissa == (std::uint64_t{1} << 32)) {
        mantissa >>= 1;
        --k;
    }
    // value = mantissa / 2^32 * 2^(32 - k), and the exponent byte is 128 + 32 - k.
    const long exponent = 128 + 32 - k;
    if (exponent > 255) return false;
    if (exponent < 1) {
        form = {0, 0, 0, 0, 0};  // below the smallest number: zero, as the Spectrum has it
        return true;
    }
    form = {static_cast<std::uint8_t>(exponent), static_cast<std::uint8_t>((mantissa >> 24) & 0x7F),
            static_cast<std::uint8_t>(mantissa >> 16), static_cast<std::uint8_t>(mantissa >> 8),
            static_cast<std::uint8_t>(mantissa)};
    return true;
}

// numerator / denominator (not 0) as floating point; false when too large.
bool floating(const Big& numerator, const Big& denominator, std::array<std::uint8_t, 5>& form) {
    // The binary exponent k for which 2^31 <= numerator * 2^k / denominator < 2^32.
    long k = 32 - (static_cast<long>(numerator.bits()) - static_cast<long>(denominator.bits()));
    Quotient q;
    for (;;) {
        q = k >= 0 ? divide(numerator.shifted(static_cast<std::size_t>(k)), denominator)
                   : divide(numerator, denominator.shifted(static_cast<std::size_t>(-k)));
        if (q.value >= (std::uint64_t{1} << 32)) {
            --k;
        } else if (q.value < (std::uint64_t{1} << 31)) {
            ++k;
        } else {
            break;
        }
    }
    return rounded(q, k, form);
}

// The same for a fraction whose terms fit 128 bits (the numerator below 2^121, the
// denominator at most 10^18): the literals of real programs, computed without big integers.
// The big-integer path above defines the form; this one gives the same bytes faster.
__extension__ typedef unsigned __int128 u128;

int bits_of(u128 v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

bool floating_small(u128 numerator, u128 denominator, std::array<std::uint8_t, 5>& form) {
    long k = 32 - (bits_of(numerator) - bits_of(denominator));
    u128 q = 0, rest = 0, divisor = denominator;
    for (;;) {
        if (k >= 0) {
            divisor = denominator;
            const u128 scaled = numerator << k;
            q = scaled / divisor;
            rest = scaled % divisor;
        } else {
            divisor = denominator << -k;
            q = numerator / divisor;
            rest = numerator % divisor;
        }
        if (q >= (u128{1} << 32)) {
            --k;
        } else if (q < (u128{1} << 31)) {
            ++k;
        } else {
            break;
        }
    }
    Quotient quotient;
    quotient.value = static_cast<std::uint64_t>(q);
    const u128 twice = rest << 1;
    quotient.rest = rest == 0 ? -2 : twice < divisor ? -1 : twice == divisor ? 0 : 1;
    return rounded(quotient, k, form);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool number_form(std::string_view literal, bool binary, std::array<std::uint8_t, 5>& form) {
    Big value;
    if (binary) {
        const bool hex = literal.size() > 2 && literal[0] == '0' && (literal[1] == 'x' || literal[1] == 'X');
        std::string_view digits = hex ? literal.substr(2) : literal;
        if (digits.empty() || digits.size() > 64) return false;
        for (const char c : digits) {
            int digit = -1;
            if (!hex && (c == '0' || c == '1')) digit = c - '0';
            if (hex && is_digit(c)) digit = c - '0';
            if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) return false;
            value.multiply_add(hex ? 16 : 2, static_cast<std::uint32_t>(digit));
        }
        if (value.zero()) {
            small_integer(0, form);
            return true;
        }
        if (value.bits() <= 16) {
            small_integer(value.limbs[0], form);
            return true;
        }
        return floating(value, Big(1), form);
    }
    // digits [. digits] [e [+|-] digits], at least one digit before the exponent
    long exponent = 0;
    std::size_t i = 0;
    std::size_t digits = 0;
    std::size_t significant = 0;  // the digits from the first that is not 0: leading zeros say nothing
    for (; i < literal.size() && is_digit(literal[i]); ++i, ++digits) {
        value.multiply_add(10, static_cast<std::uint32_t>(literal[i] - '0'));
        if (significant != 0 || literal[i] != '0') ++significant;
    }
    if (i < literal.size() && literal[i] == '.') {
        for (++i; i < literal.size() && is_digit(literal[i]); ++i, ++digits) {
            value.multiply_add(10, static_cast<std::uint32_t>(literal[i] - '0'));
            if (significant != 0 || literal[i] != '0') ++significant;
            --exponent;
        }
    }
    if (digits == 0 || digits > 1000) return false;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) negative = literal[i++] == '-';
        long written = 0;
        std::size_t exponent_digits = 0;
        for (; i < literal.size() && is_digit(literal[i]); ++i, ++exponent_digits) {
            written = std::min(written * 10 + (literal[i] - '0'), 100000L);
        }
        if (exponent_digits == 0) return false;
        exponent += negative ? -written : written;
    }
    if (i != literal.size()) return false;
    value.trim();
    if (value.zero()) {
        small_integer(0, form);
        return true;
    }
    // Beyond these the value is out of the Spectrum's range whatever its digits.
    if (exponent + static_cast<long>(significant) > 40) return false;
    if (exponent + static_cast<long>(significant) < -45) {
        form = {0, 0, 0, 0, 0};
        return true;
    }
    if (value.bits() <= 60 && exponent >= -18 && exponent <= 18) {
        u128 numerator = value.limbs.size() > 1 ? (u128{value.limbs[1]} << 32) | value.limbs[0] : u128{value.limbs[0]};
        u128 denominator = 1;
        for (long e = 0; e < exponent; ++e) numerator *= 10;
        for (long e = 0; e > exponent; --e) denominator *= 10;
        if (numerator % denominator == 0 && numerator / denominator <= 65535) {
            small_integer(static_cast<std::uint32_t>(numerator / denominator), form);
            return true;
        }
        return floating_small(numerator, denominator, form);
    }
    Big numerator = value;
    Big denominator(1);
    for (long e = 0; e < exponent; ++e) numerator.multiply_add(10, 0);
    for (long e = 0; e > exponent; --e) denominator.multiply_add(10, 0);
    // A whole number from 0 to 65535 is a small integer.
    if (exponent < 0) {
        Quotient whole = divide(numerator, denominator);
        if (whole.rest == -2 && whole.value <= 65535 && numerator.bits() <= denominator.bits() + 17) {
            small_integer(static_cast<std::uint32_t>(whole.value), form);
            return true;
        }
    } else if (numerator.bits() <= 16) {
        small_integer(numerator.limbs[0], form);
        return true;
    }
    return floating(numerator, denominator, form);
}

}  // namespace basic
