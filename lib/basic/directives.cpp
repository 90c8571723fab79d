// The '#!basin' lines: what the text cannot carry of a program (its autostart, a line's
// stored bytes, hidden numbers, the variables, the B file's fields), read back.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "basic/basic.hpp"
#include "basic/text_parts.hpp"
#include "charset/charset.hpp"

namespace basic {

using namespace parts;

namespace parts {

// Bytes are appended to `out` as they are parsed, so a failure part way leaves the earlier ones
// there; the callers below pass a local vector and drop it on false. Empty text is valid and adds
// nothing.
bool hex_bytes(std::string_view text, Bytes& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // Blanks may stand between pairs but not inside one: "0A 1B" gives two bytes, while "0 A"
        // and a lone last digit fail. The length test has to come first, as it guards the read of
        // text[i + 1].
        if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return true;
}

// FNV-1a over a line's text: what a '#!basin for' line checks the line below it by.
std::uint32_t digest_of(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    // The cast makes a byte of 0x80 or more hash alike whether char is signed or not; the product
    // wraps modulo 2^32.
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

bool whole_number(std::string_view text, long limit, long& value) {
    // Six digits at most keep the value to 999999, so even a 32-bit long can't overflow before the
    // limit is tested. Leading zeros count: "0000010" is refused. `value` may already have changed
    // when the result is false.
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (const char c : text) {
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One '#!basin' line; an error text when it is none of them.
std::string directive(std::string_view rest, Program& program, Pending& pending) {
    // Without a space the whole of `rest` is the name and the value is empty, which the number
    // directives refuse but the plain byte directives accept as no bytes.
    const std::size_t space = rest.find(' ');
    const std::string_view name = rest.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : trimmed(rest.substr(space));
    long number = 0;
    if (name == "autostart") {
        if (!whole_number(value, 65535, number)) return "autostart takes a line number";
        program.autostart = static_cast<int>(number);
        return {};
    }
    if (name == "no-autostart") {
        if (!whole_number(value, 65535, number) || number < 32768)
            return "no-autostart takes a number from 32768 to 65535";
        program.no_autostart = number;
        return {};
    }
    if (name == "checksum") {
        // "N", kept whatever the header, or "N for M", kept while the header's bytes give M.
        const std::size_t for_at = value.find(" for ");
        // Stays -1 without a " for " part, which marks the checksum as kept whatever the header.
        long given = -1;
        // The 5 is the length of " for ": in "1234 for 5678" it is found at 4, and the second
        // number starts at 9. Both numbers are parsed before either field is set, so an error
        // leaves the program as it was.
        if (for_at != std::string_view::npos && !whole_number(trimmed(value.substr(for_at + 5)), 65535, given))
            return "checksum takes a number from 0 to 65535, and after for another";
        if (!whole_number(trimmed(value.substr(0, for_at)), 65535, number))
            return "checksum takes a number from 0 to 65535";
        program.checksum = number;
        program.checksum_for = given;
        return {};
    }
    if (name == "program-length") {
        if (!whole_number(value, 65535, number)) return "program-length takes a number from 0 to 65535";
        program.program_length = number;
        return {};
    }
    if (name == "sectors") {
        // The byte of the file's data they begin at, then the bytes; each line goes on where
        // the one before it ended.
        const std::size_t blank = value.find(' ');
        Bytes bytes;
        if (blank == std::string_view::npos || !whole_number(value.substr(0, blank), 65535, number) ||
            !hex_bytes(value.substr(blank + 1), bytes)) {
            return "sectors takes the byte they begin at and the bytes in hexadecimal";
        }
        // The lines must join without gap or overlap: after 16 bytes at 300 the next must say 316.
        // An accepted line has at least one byte, since the value is trimmed, so an empty `after`
        // means that this is the first.
        if (!program.after.empty() && static_cast<std::size_t>(number) != program.after_at + program.after.size()) {
            return format("sectors at byte %ld, where the ones before it end at %zu", number,
                          program.after_at + program.after.size());
        }
        if (program.after.empty()) program.after_at = static_cast<std::size_t>(number);
        program.after.insert(program.after.end(), bytes.begin(), bytes.end());
        return {};
    }
    if (name == "variables" || name == "raw" || name == "line") {
        Bytes bytes;
        if (!hex_bytes(value, bytes)) return std::string(name) + " takes bytes in hexadecimal";
        // Repeated lines append, so their order in the text is the order of the bytes.
        if (name == "variables") program.variables.insert(program.variables.end(), bytes.begin(), bytes.end());
        if (name == "raw") program.lines.insert(program.lines.end(), bytes.begin(), bytes.end());
        if (name == "line") {
            // A long record comes in lines of its own, which follow one another.
            pending.has_record = true;
            pending.record.insert(pending.record.end(), bytes.begin(), bytes.end());
        }
        return {};
    }
    if (name == "for") {
        const std::size_t blank = value.find(' ');
        char* end = nullptr;
        const std::string digest(blank == std::string_view::npos ? "" : value.substr(blank + 1));
        const unsigned long parsed = std::strtoul(digest.c_str(), &end, 16);
        // The length test also catches an empty digest, for which strtoul stops at once on the
        // terminator. Eight digits fit 32 bits, so the cast below loses nothing.
        if (blank == std::string_view::npos || !whole_number(value.substr(0, blank), 9999, number) ||
            digest.size() != 8 || *end != '\0') {
            return "for takes the line number and the 8 hexadecimal digits of its text's digest";
        }
        pending.written_for = true;
        pending.for_number = number;
        pending.for_digest = static_cast<std::uint32_t>(parsed);
        return {};
    }
    if (name == "hidden") {
        const std::size_t blank = value.find(' ');
        Bytes bytes;
        // Places count from 1, so 0 is refused; exactly 5 bytes are required because the copy
        // below fills a fixed array of that size.
        if (blank == std::string_view::npos || !whole_number(value.substr(0, blank), 65535, number) || number < 1 ||
            !hex_bytes(value.substr(blank + 1), bytes) || bytes.size() != 5) {
            return "hidden takes a number's place in the line (1, 2, ...) and its 5 bytes in hexadecimal";
        }
        std::array<std::uint8_t, 5> form{};
        std::copy(bytes.begin(), bytes.end(), form.begin());
        pending.hidden.emplace_back(static_cast<std::size_t>(number), form);
        return {};
    }
    return "unknown directive #!basin " + std::string(name);
}

}  // namespace parts

}  // namespace basic
