// DISKWRAP's start-address conversion and header building on any text and any fields: the
// grammar accepts exactly what it should with the right value, and every header verifies.
#include <cstring>
#include <string>
#include <string_view>

#include "betafile/header.hpp"
#include "betafile/start_address.hpp"
#include "fuzz/support.hpp"

namespace {

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The grammar read off by hand: [+|-] then digits, or $ and hex digits, with the 32-bit limits.
// Returns whether the text is a number, and its low 16 bits.
bool reference(std::string_view text, std::uint16_t& low16) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    i += hex;
    const std::string_view digits = text.substr(i);
    if (digits.empty()) return false;
    unsigned long long value = 0;
    for (const char c : digits) {
        if (hex ? !is_hex(c) : !is_decimal(c)) return false;
        const unsigned d =
            is_decimal(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        value = value * (hex ? 16 : 10) + d;
        if (value > (hex ? 0xFFFFFFFFull : 2147483647ull)) return false;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
    low16 = static_cast<std::uint16_t>(bits & 0xFFFF);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::uint16_t expected = 0;
    const bool accepted = reference(text, expected);
    const auto converted = betafile::convert_start_address(text);
    FUZZ_CHECK((converted.RC == 0) == accepted);
    if (accepted) FUZZ_CHECK((static_cast<std::uint32_t>(converted.value) & 0xFFFF) == expected);

    // A header from the same bytes: a name of up to 8, a type, a start address, a length.
    if (size >= 5) {
        const std::size_t name_length = data[0] % 12;
        const std::string_view name = text.substr(5, std::min(name_length, size - 5));
        const std::uint16_t length = static_cast<std::uint16_t>((data[3] | data[4] << 8) % 65281);
        const auto header = betafile::build_header(name, data[1], static_cast<std::uint16_t>(data[2] * 257), length);
        const auto bytes = header.CONT();
        unsigned sum = 0;
        for (const auto b : bytes) sum += b;
        FUZZ_CHECK(header.A == (257 * sum + 105) % 65536);
        const auto a = header.A_bytes();
        FUZZ_CHECK(a[0] == (header.A & 0xFF) && a[1] == header.A >> 8);
        FUZZ_CHECK(bytes[13] == 0);
        FUZZ_CHECK(bytes[14] * 256u >= length && (bytes[14] == 0 || (bytes[14] - 1) * 256u < length));
        FUZZ_CHECK((bytes[11] | bytes[12] << 8) == length);
        for (std::size_t k = 0; k < 8; ++k) {
            FUZZ_CHECK(bytes[k] == (k < name.size() && k < 8 ? static_cast<std::uint8_t>(name[k]) : 0x20));
        }
    }
    return 0;
}
