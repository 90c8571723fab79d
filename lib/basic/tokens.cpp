// A line of BASIC text as its stored bytes: keywords as tokens, numbers with their hidden
// forms, escapes, block graphics, strings and REM as they stand.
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

}  // namespace parts

// Whether REM text whose ':' ends before `at` is a TR-DOS command line: a keyword comes first
// after the colon (and its blanks). Any other text after a colon (":: Main loop ::", a
// comment) is text as typed, its blanks and letters kept.
bool parts::command_follows(std::string_view text, std::size_t at) {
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

}  // namespace basic
