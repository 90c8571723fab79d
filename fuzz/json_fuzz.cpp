// The JSON writer on any bytes: every string it writes is a valid JSON string literal, which a
// plain decoder written here from the JSON grammar reads back to the bytes given, each stray
// byte (one that begins no well-formed UTF-8 sequence) as the text \xNN.
#include <cstdio>
#include <string>

#include "fuzz/support.hpp"
#include "json/json.hpp"

namespace {

// The UTF-8 well-formedness table of Unicode 15 (table 3-7), byte by byte.
std::size_t well_formed_at(const std::string& s, std::size_t at) {
    const auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0x100u; };
    const unsigned c = b(at);
    const auto in = [](unsigned v, unsigned low, unsigned high) { return v >= low && v <= high; };
    if (c <= 0x7F) return 1;
    if (in(c, 0xC2, 0xDF)) return in(b(at + 1), 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(b(at + 1), 0xA0, 0xBF) && in(b(at + 2), 0x80, 0xBF) ? 3 : 0;
    if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) return in(b(at + 1), 0x80, 0xBF) && in(b(at + 2), 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(b(at + 1), 0x80, 0x9F) && in(b(at + 2), 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(b(at + 1), 0x90, 0xBF) && in(b(at + 2), 0x80, 0xBF) && in(b(at + 3), 0x80, 0xBF) ? 4 : 0;
    if (in(c, 0xF1, 0xF3))
        return in(b(at + 1), 0x80, 0xBF) && in(b(at + 2), 0x80, 0xBF) && in(b(at + 3), 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(b(at + 1), 0x80, 0x8F) && in(b(at + 2), 0x80, 0xBF) && in(b(at + 3), 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// The bytes as the writer promises to carry them.
std::string carried(const std::string& s) {
    std::string out;
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = well_formed_at(s, at);
        if (n == 0) {
            char text[8];
            std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(s[at]));
            out += text;
            ++at;
        } else {
            out.append(s, at, n);
            at += n;
        }
    }
    return out;
}

// A JSON string literal decoded, or false when it is none: quotes around characters, no raw
// control character, escapes of the grammar only, \u escapes of the basic plane here.
bool decode(const std::string& literal, std::string& out) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        const auto c = static_cast<unsigned char>(literal[i]);
        if (c < 0x20 || c == '"') return false;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        ++i;
        if (i + 1 >= literal.size()) return false;  // a backslash before the closing quote
        const char e = literal[i];
        if (e == '"' || e == '\\' || e == '/') {
            out += e;
        } else if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'u') {
            if (i + 5 >= literal.size()) return false;
            const unsigned v = static_cast<unsigned>(std::stoul(literal.substr(i + 1, 4), nullptr, 16));
            if (v >= 0x80) return false;  // the writer escapes control bytes alone
            out += static_cast<char>(v);
            i += 4;
        } else {
            return false;
        }
    }
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t n = well_formed_at(out, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string decoded;
    FUZZ_CHECK(decode(json::quoted(bytes), decoded));
    FUZZ_CHECK(decoded == carried(bytes));
    bool well_formed = true;
    for (std::size_t at = 0; at < bytes.size() && well_formed;) {
        const std::size_t n = well_formed_at(bytes, at);
        well_formed = n != 0;
        at += n;
    }
    FUZZ_CHECK(json::is_utf8(bytes) == well_formed);
    FUZZ_CHECK(json::hex(bytes).size() == 2 * bytes.size());
    return 0;
}
