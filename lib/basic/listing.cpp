// The listing: a program as text that reads back to the same bytes, each line checked by
// reading it back, with what the text cannot carry in '#!basin' lines.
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

}  // namespace basic
