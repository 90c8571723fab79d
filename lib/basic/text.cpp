// The text of a program and back: the text reader (what zmakebas reads, and the '#!basin'
// lines) and the listing, which checks each line it writes by reading it back.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "basic/basic.hpp"
#include "charset/charset.hpp"

namespace basic {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string format(const char* pattern, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The characters of a block graphic's two columns: none, the bottom, the top, or both.
constexpr char column_marks[] = {' ', '.', '\'', ':'};

// The block graphic (0x80 to 0x8F) of the drawing `left right`, or -1.
int block_of(char left, char right) {
    const auto mark = [](char c) {
        for (int i = 0; i < 4; ++i) {
            if (column_marks[i] == c) return i;
        }
        return -1;
    };
    const int l = mark(left);
    const int r = mark(right);
    if (l < 0 || r < 0) return -1;
    // bit 0 top right, bit 1 top left, bit 2 bottom right, bit 3 bottom left
    const int bits = ((r & 2) ? 1 : 0) | ((l & 2) ? 2 : 0) | ((r & 1) ? 4 : 0) | ((l & 1) ? 8 : 0);
    return 0x80 + bits;
}

// The Unicode characters that --utf8 writes and reads: £, ©, and the block graphics from 0x81.
char32_t unicode_of(std::uint8_t byte) {
    if (byte == 0x60 || byte == 0x7F || (byte >= 0x81 && byte <= 0x8F)) {
        return converters::character_of(converters::Charset::zx_spectrum, byte);
    }
    return 0;
}

// The byte of a Unicode character that --utf8 reads at text[at], and its length; 0 when none.
std::size_t unicode_byte(std::string_view text, std::size_t at, std::uint8_t& byte) {
    for (unsigned b = 0x60; b <= 0x8F; ++b) {
        const char32_t c = unicode_of(static_cast<std::uint8_t>(b));
        if (c == 0) continue;
        std::string encoded;
        converters::append_utf8(encoded, c);
        if (text.substr(at, encoded.size()) == encoded) {
            byte = static_cast<std::uint8_t>(b);
            return encoded.size();
        }
    }
    return 0;
}

// --- The reader --------------------------------------------------------------------------

// The keyword at text[at], when one stands there as a word: its token and its length in the
// text. A keyword of two words matches with one blank between them or none; RANDOMISE is
// RANDOMIZE. Before it no letter may stand (`after_letter`), and after one that ends in a
// letter or '$', no letter.
// The tokens whose keyword (or RANDOMISE) begins with each character, upper case: a keyword is
// looked for only where its first character stands.
struct FirstCharacters {
    std::array<std::vector<std::uint8_t>, 256> tokens;
    FirstCharacters() {
        for (unsigned t = 0xA3; t <= 0xFF; ++t) {
            tokens[static_cast<unsigned char>(keyword(static_cast<std::uint8_t>(t)).front())].push_back(
                static_cast<std::uint8_t>(t));
        }
    }
};

std::size_t keyword_at(std::string_view text, std::size_t at, bool after_letter, std::uint8_t& token) {
    if (after_letter && is_letter(text[at])) return 0;
    static const FirstCharacters first;
    std::size_t best = 0;
    for (const std::uint8_t t : first.tokens[static_cast<unsigned char>(upper(text[at]))]) {
        std::string_view word = keyword(t);
        for (const bool alias : {false, true}) {
            if (alias && t != 0xF9) break;
            if (alias) word = "RANDOMISE";
            std::size_t i = at;
            std::size_t k = 0;
            for (; k < word.size() && i < text.size(); ++k) {
                if (word[k] == ' ') {
                    if (text[i] == ' ') ++i;
                    continue;
                }
                if (upper(text[i]) != word[k]) break;
                ++i;
            }
            if (k != word.size()) continue;
            const char last = word.back();
            if ((is_letter(last) || last == '$') && i < text.size() && is_letter(text[i])) continue;
            if (i - at > best) {
                best = i - at;
                token = static_cast<std::uint8_t>(t);
            }
        }
    }
    return best;
}

// The length of the number literal at text[at] (digits, a point, digits, an exponent with
// digits), 0 when none starts there.
std::size_t literal_at(std::string_view text, std::size_t at) {
    std::size_t i = at;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            i = j;
        }
    }
    return i - at;
}

// The binary literal after BIN at text[at]: 0 and 1, or 0x and hexadecimal digits.
std::size_t binary_at(std::string_view text, std::size_t at) {
    std::size_t i = at;
    if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
        i += 2;
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i > at + 2 ? i - at : 0;
    }
    while (i < text.size() && (text[i] == '0' || text[i] == '1')) ++i;
    return i - at;
}

// The escape at text[at] ('\'): its byte into `out`; the characters it takes, 0 when unknown.
std::size_t escape_at(std::string_view text, std::size_t at, std::uint8_t& out) {
    if (at + 1 >= text.size()) return 0;
    const char c = text[at + 1];
    if ((c >= 'a' && c <= 'u') || (c >= 'A' && c <= 'U')) {
        out = static_cast<std::uint8_t>(0x90 + (c | 0x20) - 'a');
        return 2;
    }
    if (c == '*') return out = 0x7F, 2;
    if (c == '@') return out = '@', 2;
    if (c == '\\') return out = '\\', 2;
    if (c == '{') {
        const std::size_t close = text.find('}', at + 2);
        if (close == std::string_view::npos) return 0;
        const std::string number(text.substr(at + 2, close - at - 2));
        if (number.empty()) return 0;
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 0);
        if (*end != '\0' || value < 0 || value > 255) return 0;
        out = static_cast<std::uint8_t>(value);
        return close - at + 1;
    }
    if (at + 2 < text.size()) {
        const int block = block_of(text[at + 1], text[at + 2]);
        if (block >= 0) return out = static_cast<std::uint8_t>(block), 3;
    }
    return 0;
}

}  // namespace

// Whether REM text whose ':' ends before `at` is a TR-DOS command line: a keyword comes first
// after the colon (and its blanks). Any other text after a colon (":: Main loop ::", a
// comment) is text as typed, its blanks and letters kept.
bool command_follows(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::uint8_t token = 0;
    return at < text.size() && keyword_at(text, at, false, token) != 0;
}

LineBytes tokenise_line(std::string_view text, const ReadOptions& options) {
    LineBytes line;
    Bytes& out = line.bytes;
    enum class Mode { normal, string, rem } mode = Mode::normal;
    bool word = false;       // the last character read was a letter, or a digit after one
    bool after_bin = false;  // BIN came last: a binary literal may follow
    // REM text that begins with ':' is a TR-DOS command line: its keywords are tokens, as the
    // Spectrum's editor stores them there, but no number gets its hidden form.
    bool command = false;
    // DEF FN's parameters: after each name the Spectrum keeps 0x0E and five bytes for the
    // argument's value, which FN needs to find it (zeros, as the editor stores them).
    enum class DefFn { none, name, parameters } def_fn = DefFn::none;
    std::size_t at = 0;
    std::size_t string_at = 0;  // where the last string began
    const auto fail = [&](std::size_t column, std::string why) {
        line.error = std::move(why);
        line.column = column + 1;
        line.bytes.clear();
        return line;
    };
    while (at < text.size()) {
        const char c = text[at];
        std::uint8_t byte = 0;
        if (c == '\\') {
            const std::size_t taken = escape_at(text, at, byte);
            if (taken == 0) {
                const std::size_t shown = std::min<std::size_t>(text.size() - at, 2);
                return fail(at, "unknown escape " + std::string(text.substr(at, shown)));
            }
            out.push_back(byte);
            at += taken;
            word = false;
            after_bin = false;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (!options.utf8) {
                return fail(at, format("byte 0x%02X is no character of the text: write it as \\{0x%02X}, or read "
                                       "UTF-8 text with --utf8",
                                       static_cast<unsigned char>(c), static_cast<unsigned char>(c)));
            }
            if (const std::size_t taken = unicode_byte(text, at, byte); taken != 0) {
                out.push_back(byte);
                at += taken;
                word = false;
                continue;
            }
            return fail(at, "a character that is not in the ZX Spectrum set: write its byte as \\{0xNN}");
        }
        if (c == '\0' && line.warning.empty()) {
            line.warning = "a NUL byte in the text, kept as byte 0x00 (write it as \\{0x00} to mean it)";
            line.warning_column = at + 1;
        }
        if (mode != Mode::normal) {
            if (mode == Mode::string && c == '"') mode = Mode::normal;
            out.push_back(static_cast<std::uint8_t>(c));
            ++at;
            continue;
        }
        if (c == ' ' || c == '\t') {
            word = false;
            ++at;
            continue;
        }
        if (c == '"') {
            mode = Mode::string;
            string_at = at;
            out.push_back('"');
            ++at;
            word = false;
            after_bin = false;
            continue;
        }
        if (def_fn == DefFn::name && c == '(') def_fn = DefFn::parameters;
        if (def_fn == DefFn::parameters && (c == ',' || c == ')') && !out.empty() &&
            (is_letter(static_cast<char>(out.back())) || out.back() == '$')) {
            line.numbers.push_back(out.size());
            out.push_back(number_marker);
            out.insert(out.end(), 5, 0);
        }
        if (def_fn == DefFn::parameters && c == ')') def_fn = DefFn::none;
        // A number literal: its digits as written, then the marker and its 5-byte form.
        const std::size_t binary = after_bin && !command ? binary_at(text, at) : 0;
        if (after_bin && !command && (is_digit(c) || c == '.') && text.substr(at, 2) != "0x" &&
            text.substr(at, 2) != "0X") {
            // The Spectrum takes only 0s and 1s after BIN, and at most 16 of them.
            if (at + binary < text.size() && (is_digit(text[at + binary]) || text[at + binary] == '.'))
                return fail(at + binary, "BIN takes only the digits 0 and 1");
            if (binary > 16)
                return fail(at, "number BIN " + std::string(text.substr(at, binary)) +
                                    " too large: BIN takes at most 16 digits");
        }
        after_bin = false;
        const std::size_t decimal =
            binary == 0 && !word && !command && (is_digit(c) || c == '.') ? literal_at(text, at) : 0;
        if (const std::size_t length = binary != 0 ? binary : decimal; length != 0) {
            std::array<std::uint8_t, 5> form{};
            if (!number_form(text.substr(at, length), binary != 0, form)) {
                return fail(at, "number " + std::string(text.substr(at, length)) + " too large");
            }
            out.insert(out.end(), text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at + length));
            line.numbers.push_back(out.size());
            out.push_back(number_marker);
            out.insert(out.end(), form.begin(), form.end());
            at += length;
            continue;
        }
        std::uint8_t token = 0;
        if (const std::size_t length = keyword_at(text, at, word, token); length != 0) {
            out.push_back(token);
            at += length;
            word = false;
            after_bin = token == 0xC4;
            if (token == 0xCE && !command) def_fn = DefFn::name;
            if (token == rem_token) {
                if (at < text.size() && text[at] == ' ') ++at;  // the blank that parts REM from its text
                std::size_t colon = at;
                while (colon < text.size() && (text[colon] == ' ' || text[colon] == '\t')) ++colon;
                command = colon < text.size() && text[colon] == ':' && command_follows(text, colon + 1);
                if (command) {
                    at = colon;
                } else {
                    mode = Mode::rem;
                }
            }
            continue;
        }
        word = is_letter(c) || (word && is_digit(c));
        out.push_back(static_cast<std::uint8_t>(c));
        ++at;
    }
    if (mode == Mode::string && line.warning.empty()) {
        // The Spectrum's editor would not take the line; a stored program may hold one all the same.
        line.warning = "a string that is not closed: its text runs to the end of the line";
        line.warning_column = string_at + 1;
    }
    out.push_back(line_end);
    return line;
}

namespace {

bool hex_bytes(std::string_view text, Bytes& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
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
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

bool whole_number(std::string_view text, long limit, long& value) {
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

// What '#!basin' lines ask of the next line of the program.
struct Pending {
    bool has_record = false;
    Bytes record;  // the line as stored, in place of what its text gives
    std::vector<std::pair<std::size_t, std::array<std::uint8_t, 5>>> hidden;
    // '#!basin for LINE DIGEST': the line the directives were written for, and a digest of
    // its text then; a line that no longer is that one takes what its text says.
    bool written_for = false;
    long for_number = 0;
    std::uint32_t for_digest = 0;
};

// One '#!basin' line; an error text when it is none of them.
std::string directive(std::string_view rest, Program& program, Pending& pending) {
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
        long given = -1;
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

}  // namespace

namespace {

bool label_character(char c) { return c > ' ' && c < 0x7F && c != ':'; }

// A text in labels mode as the same text with line numbers: each program line (a line that is
// not blank and not a '#' line, with the lines a backslash continues it into) gets its number
// in front, its "@name:" taken off, and every "@name" in it replaced by the number of that
// line. The lines stay where they are, so that messages name the same line.
struct Numbered {
    std::string text;
    std::vector<std::pair<std::string, long>> labels;
    std::string error;
};

Numbered numbered(std::string_view text, const ReadOptions& options) {
    Numbered result;
    // The program lines: where each begins and ends (continuations included), and its number.
    struct Line {
        std::size_t begin, end;
        long number;
    };
    std::vector<Line> lines;
    long number = options.first_line;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t begin = at;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        std::string_view physical = text.substr(at, end - at);
        at = end + 1;
        const std::string_view stripped = trimmed(physical);
        if (stripped.empty() || stripped.front() == '#') continue;
        if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
        while (!physical.empty() && physical.back() == '\\' && at < text.size()) {
            end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            physical = text.substr(at, end - at);
            if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
            at = end + 1;
            ++line;
        }
        if (number > 9999) {
            result.error = format(
                "line %zu: line number %ld out of range (0 to 9999): a smaller --first-line or --step", line, number);
            return result;
        }
        const std::string_view start = trimmed(text.substr(begin, std::min(end, text.size()) - begin));
        if (start.front() == '@') {
            std::size_t k = 1;
            while (k < start.size() && label_character(start[k])) ++k;
            if (k < start.size() && start[k] == ':' && k > 1) {
                const std::string name(start.substr(1, k - 1));
                for (const auto& [known, _] : result.labels) {
                    if (known == name) {
                        result.error = format("line %zu: label @%s is defined twice", line, name.c_str());
                        return result;
                    }
                }
                result.labels.emplace_back(name, number);
                // A label alone on its line names the line after it, as zmakebas reads it: it
                // takes no number and makes no line.
                std::string_view rest = start.substr(k + 1);
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r'))
                    rest.remove_prefix(1);
                if (rest.empty()) {
                    lines.push_back({begin, std::min(end, text.size()), -1});
                    continue;
                }
            }
        }
        lines.push_back({begin, std::min(end, text.size()), number});
        number += static_cast<long>(options.step);
    }
    // The text again, numbered, with the labels' numbers in place of the references.
    std::size_t copied = 0;
    for (const Line& l : lines) {
        result.text.append(text.substr(copied, l.begin - copied));
        if (l.number < 0) {  // a label alone: its text goes, its line end stays
            copied = l.end;
            continue;
        }
        std::string body(text.substr(l.begin, l.end - l.begin));
        std::size_t lead = 0;
        while (lead < body.size() && (body[lead] == ' ' || body[lead] == '\t')) ++lead;
        if (lead < body.size() && body[lead] == '@') {
            std::size_t k = lead + 1;
            while (k < body.size() && label_character(body[k])) ++k;
            if (k < body.size() && body[k] == ':') body.erase(lead, k + 1 - lead);
        }
        std::string out = std::to_string(l.number) + " ";
        bool quoted = false;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '"') quoted = !quoted;
            // REM text is taken as it stands, labels and all, as zmakebas takes it.
            std::uint8_t token = 0;
            if (!quoted && (i == 0 || !is_letter(body[i - 1])) && keyword_at(body, i, false, token) != 0 &&
                token == rem_token) {
                out.append(body, i, std::string::npos);
                break;
            }
            if (body[i] != '@' || (i > 0 && body[i - 1] == '\\')) {  // \@ is the escape of an @
                out += body[i];
                continue;
            }
            std::size_t k = i + 1;
            while (k < body.size() && label_character(body[k])) ++k;
            const bool ends = k == body.size() || body[k] == ' ' || body[k] == ':' || body[k] == '\r' ||
                              body[k] == '\n' || body[k] == '\t' || body[k] == '\\';
            const std::string name = body.substr(i + 1, k - i - 1);
            long found = -1;
            for (const auto& [known, value] : result.labels) {
                if (known == name) found = value;
            }
            if (!ends || name.empty()) {
                out += body[i];
                continue;
            }
            if (found < 0) {
                // Which text line holds it: the lines before this one's start, and its own.
                const std::size_t text_line =
                    static_cast<std::size_t>(
                        std::count(text.begin(), text.begin() + static_cast<long>(l.begin), '\n')) +
                    1 + static_cast<std::size_t>(std::count(body.begin(), body.begin() + static_cast<long>(i), '\n'));
                result.error = format("line %zu, column %zu: no label @%s", text_line, i + 1, name.c_str());
                return result;
            }
            out += std::to_string(found);
            i = k - 1;
        }
        result.text += out;
        copied = l.end;
    }
    result.text.append(text.substr(copied));
    return result;
}

}  // namespace

long label_line(std::string_view text, std::string_view label, const ReadOptions& options, std::string& error) {
    const Numbered n = numbered(text, options);
    error = n.error;
    for (const auto& [known, value] : n.labels) {
        if (known == label) return value;
    }
    return -1;
}

Read read(std::string_view text, const ReadOptions& options) {
    if (options.labels) {
        const Numbered n = numbered(text, options);
        if (!n.error.empty()) {
            Read failed;
            failed.error = n.error;
            return failed;
        }
        ReadOptions plain = options;
        plain.labels = false;
        return read(n.text, plain);
    }
    Read result;
    Program& program = result.program;
    Pending pending;
    std::size_t line_number = 0;  // of the text, 1-based
    const auto fail = [&](std::size_t line, std::size_t column, const std::string& why) {
        result.program = {};
        result.error =
            column != 0 ? format("line %zu, column %zu: ", line, column) + why : format("line %zu: ", line) + why;
        return result;
    };
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;  // a UTF-8 byte-order mark
    long last_number = -1;
    bool unordered = false;  // '#!basin unordered': the program's lines are out of order as stored
    while (at < text.size()) {
        // One line of the program, with the lines a backslash at the end continues it into.
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        ++line_number;
        const std::size_t first_line = line_number;
        std::string_view physical = text.substr(at, end - at);
        if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
        at = end + 1;
        // A CR that ends no line would be stored as a byte of it.
        if (const std::size_t cr = physical.find('\r'); cr != std::string_view::npos) {
            return fail(first_line, cr + 1, "a carriage return inside a line: lines end in LF or CR LF");
        }
        const std::string_view stripped = trimmed(physical);
        if (stripped.empty()) continue;
        if (physical.front() == '#') {
            if (trimmed(physical) == "#!basin unordered") {
                unordered = true;
            } else if (physical.substr(0, 8) == "#!basin ") {
                if (std::string why = directive(trimmed(physical.substr(8)), program, pending); !why.empty()) {
                    return fail(first_line, 0, why);
                }
            }
            continue;
        }
        std::string joined(physical);
        while (!joined.empty() && joined.back() == '\\' && at <= text.size()) {
            joined.pop_back();
            std::size_t next_end = text.find('\n', at);
            if (next_end == std::string_view::npos) next_end = text.size();
            if (at >= text.size()) break;
            std::string_view next = text.substr(at, next_end - at);
            if (!next.empty() && next.back() == '\r') next.remove_suffix(1);
            joined += next;
            at = next_end + 1;
            ++line_number;
        }
        std::size_t i = 0;
        while (i < joined.size() && (joined[i] == ' ' || joined[i] == '\t')) ++i;
        const std::size_t digits_start = i;
        long number = 0;
        while (i < joined.size() && is_digit(joined[i])) number = std::min(number * 10 + (joined[i++] - '0'), 100000L);
        if (i == digits_start) return fail(first_line, i + 1, "a line number expected");
        if (number > 9999)
            return fail(first_line, digits_start + 1, format("line number %ld out of range (0 to 9999)", number));
        const long stored_number = pending.has_record && pending.record.size() >= 2
                                       ? static_cast<long>(pending.record[0] << 8 | pending.record[1])
                                       : number;
        if (stored_number <= last_number && !unordered) {
            return fail(first_line, digits_start + 1,
                        format("line number %ld after line %ld: lines go up (#!basin unordered keeps them as they "
                               "stand)",
                               stored_number, last_number));
        }
        last_number = stored_number;
        while (i < joined.size() && (joined[i] == ' ' || joined[i] == '\t')) ++i;
        if (pending.written_for &&
            (pending.for_number != number || pending.for_digest != digest_of(std::string_view(joined).substr(i)))) {
            // The line was changed after basout wrote the directives for it: what it says holds.
            result.warnings.push_back(
                format("line %zu: the #!basin lines above it were written for line %ld as it was then, and the line "
                       "has changed: its text is taken as it stands",
                       first_line, pending.for_number));
            pending = {};
        }
        LineBytes line = tokenise_line(std::string_view(joined).substr(i), options);
        if (!line.error.empty()) return fail(first_line, i + line.column, line.error);
        if (!line.warning.empty())
            result.warnings.push_back(format("line %zu, column %zu: ", first_line, i + line.warning_column) +
                                      line.warning);
        for (const auto& [place, form] : pending.hidden) {
            if (place > line.numbers.size()) {
                return fail(first_line, 0,
                            format("#!basin hidden %zu: the line has %zu numbers", place, line.numbers.size()));
            }
            std::copy(form.begin(), form.end(), line.bytes.begin() + static_cast<long>(line.numbers[place - 1] + 1));
        }
        if (line.bytes.size() > 65535) return fail(first_line, 0, "line too long: over 65535 bytes");
        if (pending.has_record) {
            program.lines.insert(program.lines.end(), pending.record.begin(), pending.record.end());
        } else {
            program.lines.push_back(static_cast<std::uint8_t>(number >> 8));
            program.lines.push_back(static_cast<std::uint8_t>(number & 0xFF));
            program.lines.push_back(static_cast<std::uint8_t>(line.bytes.size() & 0xFF));
            program.lines.push_back(static_cast<std::uint8_t>(line.bytes.size() >> 8));
            program.lines.insert(program.lines.end(), line.bytes.begin(), line.bytes.end());
        }
        pending = {};
        if (program.lines.size() + program.variables.size() > largest_program) {
            return fail(first_line, 0, format("the program is over %zu bytes", largest_program));
        }
    }
    if (pending.has_record || !pending.hidden.empty())
        return fail(line_number, 0, "#!basin line or hidden with no line after it");
    if (program.lines.size() + program.variables.size() > largest_program) {
        return fail(line_number, 0, format("the program is over %zu bytes", largest_program));
    }
    return result;
}

namespace {

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += format(i == 0 ? "%02X" : " %02X", bytes[i]);
    return text;
}

std::string escaped(std::uint8_t byte) { return format("\\{0x%02X}", byte); }

// A byte that has the same form in a string, after REM and elsewhere: a character, a graphic
// or an escape. Tokens and control codes are handled before.
void put_character(std::string& out, std::uint8_t b, const ListOptions& options) {
    if (options.utf8 && unicode_of(b) != 0) {
        converters::append_utf8(out, unicode_of(b));
    } else if (b == '\\') {
        out += "\\\\";
    } else if (b == 0x7F) {
        out += "\\*";
    } else if (b >= 0x20 && b < 0x7F) {
        out += static_cast<char>(b);
    } else if (b >= 0x80 && b <= 0x8F) {
        out += '\\';
        out += column_marks[((b & 2) ? 2 : 0) | ((b & 8) ? 1 : 0)];
        out += column_marks[((b & 1) ? 2 : 0) | ((b & 4) ? 1 : 0)];
    } else if (b >= 0x90 && b <= 0xA4) {
        out += '\\';
        out += static_cast<char>('a' + (b - 0x90));
    } else {
        out += escaped(b);
    }
}

bool literal_char(std::uint8_t b) {
    return is_digit(static_cast<char>(b)) || b == '.' || b == 'e' || b == 'E' || b == '+' || b == '-';
}

// The text of a line's stored bytes (without the final 0x0D), spaced as LIST spaces it, with a
// blank more wherever a keyword or a number would otherwise run into a word. `readable`: as
// LIST (and listbasic) shows it, for people, where the exact text would need escapes that say
// nothing to them: a keyword stored inside a string or REM as its word, letters after REM's
// colon and blanks as they are; the bytes then come back through a directive bound to it.
std::string line_text(const std::uint8_t* bytes, std::size_t count, const ListOptions& options, bool readable = false) {
    std::string out;
    enum class Mode { normal, string, rem } mode = Mode::normal;
    bool word = false;            // what was written last reads as a letter, or a digit after one
    bool glued = false;           // a keyword that ends in a letter came last, with no blank after it
    bool channel = false;         // OPEN # or CLOSE # came last: zmakebas takes `#` then a letter as text
    std::size_t rem_text = 0;     // where the text after REM begins in `out`
    bool command = false;         // in REM text that begins with ':' and a keyword, a TR-DOS command line
    std::size_t guarded = count;  // in REM text, the letter that is written as an escape
    const std::string_view stored(reinterpret_cast<const char*>(bytes), count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        const bool after_channel = std::exchange(channel, false);
        if (mode != Mode::normal) {
            if (b == '"' && mode == Mode::string) mode = Mode::normal;
            if (i == guarded && !readable) {
                out += escaped(b);  // the first letter of a keyword the reader would take as a command
                continue;
            }
            if (readable && b >= 0xA5) {
                out += keyword(b);
                if (is_letter(keyword(b).back()) || keyword(b).back() == '$') out += ' ';
                continue;
            }
            if (b >= 0xA5 || (b < 0x20) || b == '"') {
                if (b == '"') {
                    out += '"';
                } else {
                    out += escaped(b);
                }
            } else {
                put_character(out, b, options);
            }
            continue;
        }
        if (b == number_marker && count - i > 5 && !command) {
            i += 5;  // the hidden number: the reader makes it again from the digits
            word = false;
            continue;
        }
        if (b >= 0x10 && b <= 0x17) {
            // A control code and its parameters (two for AT and TAB, one for the others).
            const std::size_t parameters = b >= 0x16 ? 2 : 1;
            out += escaped(b);
            for (std::size_t k = 0; k < parameters && i + 1 < count; ++k) out += escaped(bytes[++i]);
            word = glued = false;
            continue;
        }
        if (b >= 0xA3) {
            const bool lead = b == 0xA3 || b == 0xA4 || b == 0xC5 || b == 0xC6 || b >= 0xCA;
            const bool trail =
                !(b == 0xA5 || b == 0xA6 || b == 0xA7 || (b >= 0xC7 && b <= 0xC9) || b == 0xD3 || b == 0xD4);
            const std::string_view word_text = keyword(b);
            const bool alphabetic = is_letter(word_text.front());
            if (!out.empty() && out.back() != ' ' && (lead || (alphabetic && (word || glued)))) out += ' ';
            out += word_text;
            if (trail) out += ' ';
            glued = !trail && (is_letter(word_text.back()) || word_text.back() == '$');
            channel = b == 0xD3 || b == 0xD4;
            word = false;
            if (b == rem_token) {
                if (out.back() != ' ') out += ' ';
                // Text that begins with ':' and a keyword lists as statements do, as TR-DOS
                // reads it; any other text as it stands.
                std::size_t after_colon = i + 2;
                while (after_colon < count && bytes[after_colon] == ' ') ++after_colon;
                command = i + 1 < count && bytes[i + 1] == ':' && after_colon < count && bytes[after_colon] >= 0xA5;
                if (!command) {
                    mode = Mode::rem;
                    rem_text = out.size();
                    // Blanks before a ':' would make the reader take the text for a command line.
                    std::size_t j = i + 1;
                    while (j < count && bytes[j] == ' ') ++j;
                    if (j > i + 1 && j < count && bytes[j] == ':' && !readable) {
                        for (; i + 1 < j; ++i) out += escaped(' ');
                    }
                    // Letters after the colon that the reader would take for a command's keyword:
                    // the first of them as an escape, the rest as they stand.
                    if (j < count && bytes[j] == ':' && command_follows(stored, j + 1)) {
                        guarded = j + 1;
                        while (guarded < count && bytes[guarded] == ' ') ++guarded;
                    }
                }
            }
            continue;
        }
        if (b == '"') {
            out += '"';
            mode = Mode::string;
            word = glued = false;
            continue;
        }
        if (b == ' ') {
            out += readable ? std::string(" ")
                            : escaped(b);  // a blank stored here: the reader drops the blanks of the text
            word = glued = false;
            continue;
        }
        const char c = static_cast<char>(b);
        if (is_letter(c) || is_digit(c) || c == '.') {
            // A number whose marker follows must not run into a word before it.
            bool starts_number = false;
            if (!is_letter(c) && (i == 0 || !literal_char(bytes[i - 1]) || bytes[i - 1] == number_marker)) {
                std::size_t j = i;
                while (j < count && literal_char(bytes[j])) ++j;
                starts_number = j < count && bytes[j] == number_marker;
            }
            if (glued || (after_channel && is_letter(c)) || (word && starts_number)) out += ' ';
            std::uint8_t token = 0;
            if (!readable && is_letter(c) && !word && keyword_at(stored, i, false, token) != 0) {
                // Letters that would read back as a keyword: the first as an escape, and so on
                // while the rest still would.
                out += escaped(b);
                word = glued = false;
                continue;
            }
            out += c;
            word = is_letter(c) || (word && !starts_number && is_digit(c));
            glued = false;
            continue;
        }
        put_character(out, b, options);
        word = glued = false;
    }
    if (mode == Mode::normal) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
    } else {
        // Blanks at the end of a text would be lost to an editor that trims lines.
        std::size_t blanks = 0;
        while (out.size() > rem_text + blanks && out[out.size() - 1 - blanks] == ' ') ++blanks;
        if (mode == Mode::rem && blanks == out.size() - rem_text) {
            out.resize(rem_text);
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += ' ';
            for (std::size_t k = 0; k < blanks; ++k) out += escaped(' ');
            if (blanks == 0) out.pop_back();
        } else {
            out.resize(out.size() - blanks);
            for (std::size_t k = 0; k < blanks; ++k) out += escaped(' ');
        }
    }
    // A backslash at the end of a line would continue it into the next one.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\\\\") == 0) {
        out.resize(out.size() - 2);
        out += escaped('\\');
    }
    return out;
}

}  // namespace

Listing list(const Program& program, const ListOptions& options) {
    Listing listing;
    std::string& out = listing.text;
    const std::string_view end = options.crlf ? "\r\n" : "\n";
    const auto put = [&](const std::string& text) {
        out += text;
        out += end;
    };
    // Bytes in hexadecimal behind a directive, 256 a line: zmakebas takes lines of up to 2047
    // characters, and the reader joins them again.
    const auto put_bytes = [&](const char* directive, const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t at = 0; at < count || at == 0; at += 256) {
            put(std::string(directive) + hex(bytes + at, std::min<std::size_t>(256, count - at)));
            if (count == 0) break;
        }
    };
    // A comment that shows a line: cut where zmakebas would refuse it.
    const auto put_comment = [&](const std::string& text) {
        put(text.size() <= 2000 ? text : text.substr(0, 2000) + " ...");
    };
    if (program.autostart >= 0) put(format("#!basin autostart %d", program.autostart));
    if (program.no_autostart >= 0) put(format("#!basin no-autostart %ld", program.no_autostart));
    if (program.program_length >= 0) put(format("#!basin program-length %ld", program.program_length));
    if (program.checksum >= 0 && program.checksum_for >= 0) {
        put(format("#!basin checksum %ld for %ld", program.checksum, program.checksum_for));
    } else if (program.checksum >= 0) {
        put(format("#!basin checksum %ld", program.checksum));
    }
    const Bytes& b = program.lines;
    {
        // Lines out of order, as protected programs keep them: said, so that the reader keeps them.
        long last = -1;
        bool ordered = true;
        for (std::size_t at = 0; at + 4 <= b.size();) {
            const long number = b[at] << 8 | b[at + 1];
            const std::size_t length = b[at + 2] | b[at + 3] << 8;
            if (number <= 9999) {
                ordered = ordered && number > last;
                last = number;
            }
            at += 4 + length;
        }
        if (!ordered) put("#!basin unordered");
    }
    std::size_t at = 0;
    while (at < b.size()) {
        if (b.size() - at < 4) {
            listing.warnings.push_back(format("%zu bytes after the last line are no line", b.size() - at));
            put_bytes("#!basin raw ", b.data() + at, b.size() - at);
            break;
        }
        const unsigned number = b[at] << 8 | b[at + 1];
        const std::size_t length = b[at + 2] | b[at + 3] << 8;
        const std::size_t text_start = at + 4;
        if (length > b.size() - text_start || length == 0 || b[text_start + length - 1] != line_end) {
            // A damaged line: the rest as it stands, and a listing of what it seems to hold.
            const bool past = length > b.size() - text_start;
            listing.warnings.push_back(
                past ? format("line %u: its length %zu runs past the program's end", number, length)
                     : format("line %u does not end in 0x0D", number));
            const std::size_t shown = past ? b.size() - text_start : length;
            const std::size_t taken = past ? b.size() - at : 4 + length;
            put_bytes("#!basin raw ", b.data() + at, taken);
            put_comment(format("# %5u ", number) + line_text(b.data() + text_start, shown, options));
            at += taken;
            continue;
        }
        const std::size_t record = 4 + length;
        const std::string text = line_text(b.data() + text_start, length - 1, options);
        const std::string listed = format("%5u ", number) + text;
        const LineBytes back = tokenise_line(text, {options.utf8});
        const Bytes stored(b.begin() + static_cast<long>(text_start),
                           b.begin() + static_cast<long>(text_start + length));
        if (number > 9999) {
            // No listing can carry it: zmakebas takes line numbers up to 9999.
            put_bytes("#!basin raw ", b.data() + at, record);
            put_comment("# " + listed);
        } else if (back.error.empty() && back.bytes == stored) {
            // Where the exact text needs escapes that a person cannot read, the line is listed
            // as LIST shows it, and its bytes come back through the line record bound to it.
            const bool escapes = text.find("\\{0x") != std::string::npos;
            const std::string plain = escapes ? line_text(b.data() + text_start, length - 1, options, true) : text;
            if (plain != text && plain.find("\\{0x") == std::string::npos) {
                // The digest of the text as the reader takes it: after the blanks that follow the number.
                const std::size_t lead = std::min(plain.find_first_not_of(" \t"), plain.size());
                put(format("#!basin for %u %08X", number,
                           static_cast<unsigned>(digest_of(std::string_view(plain).substr(lead)))));
                put_bytes("#!basin line ", b.data() + at, record);
                put(format("%5u ", number) + plain);
            } else {
                put(listed);
            }
        } else if (back.error.empty() && back.bytes.size() == stored.size()) {
            // The same but for hidden numbers other than their digits: said one by one.
            std::vector<std::string> hidden;
            bool only_numbers = true;
            std::size_t place = 0;
            for (std::size_t i = 0; i < stored.size() && only_numbers; ++i) {
                if (place < back.numbers.size() && i == back.numbers[place]) {
                    if (stored[i] != number_marker) only_numbers = false;
                    if (!std::equal(stored.begin() + static_cast<long>(i + 1),
                                    stored.begin() + static_cast<long>(i + 6),
                                    back.bytes.begin() + static_cast<long>(i + 1))) {
                        hidden.push_back(format("#!basin hidden %zu ", place + 1) + hex(stored.data() + i + 1, 5));
                    }
                    i += 5;
                    ++place;
                } else if (stored[i] != back.bytes[i]) {
                    only_numbers = false;
                }
            }
            put(format("#!basin for %u %08X", number, static_cast<unsigned>(digest_of(text))));
            if (only_numbers) {
                for (const std::string& line : hidden) put(line);
            } else {
                put_bytes("#!basin line ", b.data() + at, record);
            }
            put(listed);
        } else if (back.error.empty()) {
            put(format("#!basin for %u %08X", number, static_cast<unsigned>(digest_of(text))));
            put_bytes("#!basin line ", b.data() + at, record);
            put(listed);
        } else {
            put_bytes("#!basin raw ", b.data() + at, record);
            put_comment("# " + listed);
        }
        at += record;
    }
    for (std::size_t v = 0; v < program.variables.size(); v += 32) {
        put("#!basin variables " +
            hex(program.variables.data() + v, std::min<std::size_t>(32, program.variables.size() - v)));
    }
    // The file's bytes after the program, 32 a line, so that the lines stay short.
    for (std::size_t a = 0; a < program.after.size(); a += 32) {
        put(format("#!basin sectors %zu ", program.after_at + a) +
            hex(program.after.data() + a, std::min<std::size_t>(32, program.after.size() - a)));
    }
    return listing;
}

Bytes trdos_data(const Program& program) {
    Bytes data = program.lines;
    data.insert(data.end(), program.variables.begin(), program.variables.end());
    return data;
}

Bytes b_sectors(const Bytes& data, int autostart) {
    Bytes sectors = data;
    if (autostart >= 0) {
        sectors.push_back(0x80);
        sectors.push_back(0xAA);
        sectors.push_back(static_cast<std::uint8_t>(autostart & 0xFF));
        sectors.push_back(static_cast<std::uint8_t>(autostart >> 8));
    }
    sectors.resize(betafile::sector_size * betafile::sector_count(sectors.size()), 0);
    return sectors;
}

betafile::BETAHEADER b_header(std::string_view name, std::size_t data_length, std::size_t program_length,
                              std::size_t sectors) {
    betafile::BETAHEADER header;
    header.INFO.FNAME = betafile::fill_name(name.substr(0, 8));
    header.INFO.EXT = 'B';
    header.INFO.STADR = static_cast<std::uint16_t>(data_length);
    header.INFO.SIZE = static_cast<std::uint16_t>(program_length);
    header.INFO.SECT = static_cast<std::uint8_t>(betafile::sector_count(sectors));
    header.A = betafile::checksum(header.CONT());
    return header;
}

Fields fields_of(std::size_t data_length, std::size_t program_length, const Bytes& sectors) {
    Fields fields;
    fields.program = std::min(program_length, data_length);
    fields.variables = data_length - fields.program;
    if (sectors.size() >= data_length + 4 && sectors[data_length] == 0x80 && sectors[data_length + 1] == 0xAA) {
        fields.autostart = sectors[data_length + 2] | sectors[data_length + 3] << 8;
    }
    return fields;
}

Program from_trdos(const Bytes& data, std::size_t program_length, const Bytes& after) {
    Program program;
    const std::size_t lines = std::min(program_length, data.size());
    program.lines.assign(data.begin(), data.begin() + static_cast<long>(lines));
    program.variables.assign(data.begin() + static_cast<long>(lines), data.end());
    if (program_length != lines) program.program_length = static_cast<long>(program_length);
    std::size_t marker = 0;
    if (after.size() >= 4 && after[0] == 0x80 && after[1] == 0xAA) {
        program.autostart = after[2] | after[3] << 8;
        marker = 4;
    }
    // What the sectors hold after the data and the marker, unless it is the zero fill that a
    // new file has there.
    const std::size_t filled = betafile::sector_size * betafile::sector_count(data.size() + marker) - data.size();
    const bool zero_fill =
        after.size() <= filled && std::all_of(after.begin() + static_cast<long>(std::min(marker, after.size())),
                                              after.end(), [](std::uint8_t b) { return b == 0; });
    if (!zero_fill && after.size() > marker) {
        program.after_at = data.size() + marker;
        program.after.assign(after.begin() + static_cast<long>(marker), after.end());
    }
    return program;
}

Sectors b_file_sectors(const Program& program) {
    Sectors result;
    Bytes& sectors = result.bytes;
    sectors = trdos_data(program);
    if (program.autostart >= 0) {
        sectors.push_back(0x80);
        sectors.push_back(0xAA);
        sectors.push_back(static_cast<std::uint8_t>(program.autostart & 0xFF));
        sectors.push_back(static_cast<std::uint8_t>(program.autostart >> 8));
    }
    if (!program.after.empty()) {
        // The rest of the sector that the program ended in is its filler, not code: the program
        // may grow over it (and what it leaves of the filler stays). The whole sectors after
        // that hold what a loader keeps there, and stay where they are.
        const std::size_t end = sectors.size();
        const std::size_t fixed_at = betafile::sector_size * betafile::sector_count(program.after_at);
        const std::size_t after_end = program.after_at + program.after.size();
        if (end > fixed_at && after_end > fixed_at) {
            result.error = format(
                               "the program and its variables (%zu bytes) have grown into sectors %zu to %zu of "
                               "the file, ",
                               end, fixed_at / betafile::sector_size + 1, (after_end - 1) / betafile::sector_size + 1) +
                           "which hold the bytes #!basin sectors keeps after the program (a loader's code, say): "
                           "shorten the program, or move that code and delete those #!basin sectors lines";
            return result;
        }
        sectors.resize(std::max(end, after_end), 0);
        for (std::size_t k = 0; k < program.after.size(); ++k) {
            if (program.after_at + k >= end) sectors[program.after_at + k] = program.after[k];
        }
    }
    sectors.resize(betafile::sector_size * betafile::sector_count(sectors.size()), 0);
    return result;
}

std::size_t b_program_length(const Program& program) {
    return program.program_length >= 0 ? static_cast<std::size_t>(program.program_length) : program.lines.size();
}

}  // namespace basic
