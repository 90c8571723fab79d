// What the parts of the BASIC text share, inside the library: the tokeniser's look at a
// keyword, the '#!basin' lines' reader, labels mode. No header outside lib/basic includes it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/basic.hpp"

namespace basic::parts {

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string format(const char* pattern, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The characters of a block graphic's two columns: none, the bottom, the top, or both.
inline constexpr char column_marks[] = {' ', '.', '\'', ':'};

// The Unicode characters that --utf8 writes and reads: £, ©, and the block graphics from 0x81.
[[nodiscard]] char32_t unicode_of(std::uint8_t byte);

// The keyword at text[at], when one stands there as a word: its token and its length in the
// text (0 when none).
[[nodiscard]] std::size_t keyword_at(std::string_view text, std::size_t at, bool after_letter, std::uint8_t& token);

// Whether REM text whose ':' ends before `at` is a TR-DOS command line: a keyword comes first
// after the colon (and its blanks).
[[nodiscard]] bool command_follows(std::string_view text, std::size_t at);

// Bytes written as hexadecimal pairs, blanks between them allowed.
[[nodiscard]] bool hex_bytes(std::string_view text, Bytes& out);
// FNV-1a over a line's text: what a '#!basin for' line checks the line below it by.
[[nodiscard]] std::uint32_t digest_of(std::string_view text);
[[nodiscard]] bool whole_number(std::string_view text, long limit, long& value);
[[nodiscard]] std::string_view trimmed(std::string_view text);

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
[[nodiscard]] std::string directive(std::string_view rest, Program& program, Pending& pending);

// A text in labels mode as the same text with line numbers: each program line (a line that is
// not blank and not a '#' line, with the lines a backslash continues it into) gets its number
// in front, its "@name:" taken off, and every "@name" in it replaced by the number of that
// line. The lines stay where they are, so that messages name the same line.
struct Numbered {
    std::string text;
    std::vector<std::pair<std::string, long>> labels;
    std::string error;
};
[[nodiscard]] Numbered numbered(std::string_view text, const ReadOptions& options);

}  // namespace basic::parts
