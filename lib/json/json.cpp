// Writing JSON text.
#include "json/json.hpp"

#include <cstdio>

namespace json {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there begins none.
std::size_t sequence_at(std::string_view b, std::size_t at) {
    // Through unsigned char, since a plain char may be signed and a byte from 0x80 up would then
    // compare as negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; they fall
    // to the last branch, as do the continuation bytes 0x80 to 0xBF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // Must come before the reads below: a sequence cut off by the end of the text counts as
    // malformed, as when 0xE2 is the last byte (at + 3 > size).
    if (at + length > b.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

void indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequence_at(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = sequence_at(bytes, at);
        char escape[8];
        if (length == 0) {
            // A stray byte: shown, in the string, as the text \xNN.
            std::snprintf(escape, sizeof escape, "\\\\x%02X", c);
            out += escape;
            ++at;
            continue;
        }
        // The characters escaped from here on are all ASCII, so length is 1 for them and the step
        // at the end of the loop fits every case.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else {
            out.append(bytes.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Unsigned, so that the shift gives an index from 0 to 15: 0x9F gives digits 9 and 15,
        // "9f".
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Value Value::array_of(const std::vector<std::string>& texts) {
    Value a = array();
    for (const std::string& t : texts) a.push(t);
    return a;
}

Value& Value::push(Value element) {
    // The empty name is never written for an array. The kind is not checked here, and write()
    // passes over the members of anything but an array or object.
    members_.emplace_back(std::string(), std::move(element));
    return *this;
}

Value& Value::set(std::string_view name, Value value) {
    members_.emplace_back(std::string(name), std::move(value));
    return *this;
}

std::string Value::dump() const {
    std::string out;
    write(out, 0);
    return out;
}

// Appends at the current position without indenting first: the caller has already placed the line,
// so a nested bracket stands right after its field's name. Each level calls itself with depth + 1.
void Value::write(std::string& out, int depth) const {
    switch (kind_) {
    case Kind::null:
        out += "null";
        return;
    case Kind::boolean:
        out += number_ != 0 ? "true" : "false";
        return;
    case Kind::integer:
        out += std::to_string(number_);
        return;
    case Kind::string:
        out += quoted(text_);
        return;
    case Kind::array:
    case Kind::object:
        break;
    }
    const bool object = kind_ == Kind::object;
    out += object ? '{' : '[';
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i != 0) out += ',';
        indent(out, depth + 1);
        if (object) out += quoted(members_[i].first) + ": ";
        members_[i].second.write(out, depth + 1);
    }
    // The closing bracket gets its own line only after members, so an empty array stays "[]",
    // while one holding 1 at depth 0 gives "[", "  1" and "]" on three lines.
    if (!members_.empty()) indent(out, depth);
    out += object ? '}' : ']';
}

}  // namespace json
