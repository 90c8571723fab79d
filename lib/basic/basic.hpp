// ZX Spectrum BASIC programs: the keyword tokens, the 5-byte form of numbers, the listing of a
// stored program as text that the text reader turns back into the very same bytes, and that
// text reader. The text is the syntax of zmakebas: keywords as words, escapes after a
// backslash for the graphics and for every byte without another form, '#' lines ignored.
// Whatever the listing cannot show as such text it carries in '#!basin' lines, which zmakebas
// takes for comments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "betafile/header.hpp"

namespace basic {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t rem_token = 0xEA;
inline constexpr std::uint8_t number_marker = 0x0E;
inline constexpr std::uint8_t line_end = 0x0D;
// The largest program the tools write: what a Beta-disk file can hold.
inline constexpr std::size_t largest_program = 65280;

// The keyword of a token byte (0xA3 SPECTRUM to 0xFF COPY); empty for any other byte.
[[nodiscard]] std::string_view keyword(std::uint8_t token);

// The 5-byte form of a number literal as the Spectrum stores it behind its digits: a whole
// number from 0 to 65535 as a small integer (00 00 low high 00), any other as floating point
// (exponent + 128, then the mantissa with its top bit as the sign), rounded to the nearest
// (ties to even). `binary`: the digits after BIN (0 and 1, or 0x and hexadecimal digits).
// False when the literal is no number or too large for the Spectrum (from 2^127 on).
[[nodiscard]] bool number_form(std::string_view literal, bool binary, std::array<std::uint8_t, 5>& form);

// A program as stored: its lines, its variables (empty: none) and the line it starts at; as a
// TR-DOS B file also what its file holds besides (a loader's code in its sectors after the
// program, a program-length field that is not the program's length), so that the file comes
// back whole.
struct Program {
    Bytes lines;
    Bytes variables;
    int autostart = -1;  // -1: it does not start itself
    // A tape header's autostart field that says "none" by a value other than 32768 (such as
    // 0x8030), kept for a tape made again; -1: 32768 or no tape.
    long no_autostart = -1;
    // The file's bytes from `after_at` on (counted from the start of its data) to the end of
    // its sectors, where they are not the zeros that fill the last sector: empty otherwise.
    Bytes after;
    std::size_t after_at = 0;
    long program_length = -1;  // the B file's program-length field where it is not the lines' length
    long checksum = -1;        // a Beta-disk file's header checksum where it does not hold (boot loaders)
    // The checksum that the header's bytes gave when `checksum` was read with it: a header that
    // gives another now was changed since, and its checksum is made anew. -1: kept on purpose.
    long checksum_for = -1;
};

struct ListOptions {
    bool utf8 = false;  // £, © and the block graphics as Unicode characters, not escapes
    bool crlf = false;  // lines end in CR LF, not LF
};

// The program as text, and what the listing found damaged (line by line), if anything.
struct Listing {
    std::string text;
    std::vector<std::string> warnings;
};
[[nodiscard]] Listing list(const Program& program, const ListOptions& options = {});

struct ReadOptions {
    bool utf8 = false;  // £, © and the block graphics may stand as Unicode characters
    // Labels in place of line numbers, as zmakebas -l reads them: lines without numbers, which
    // get `first_line`, then each `step` more; "@name:" at a line's start names it, and "@name"
    // (followed by a blank, a colon or the line's end) stands for its number anywhere.
    bool labels = false;
    unsigned first_line = 10;
    unsigned step = 2;
};

// The line number a label of a text in labels mode names, or -1 when the text names none;
// `error` when the text cannot be numbered.
[[nodiscard]] long label_line(std::string_view text, std::string_view label, const ReadOptions& options,
                              std::string& error);

// The program that a text describes; `error` ("line 3, column 7: ...") when the text is none,
// and then nothing else is set.
struct Read {
    Program program;
    std::string error;
    std::vector<std::string> warnings;  // directives let go because their line has changed
};
[[nodiscard]] Read read(std::string_view text, const ReadOptions& options = {});

// The bytes of one line's text (after its number and length, with its final 0x0D) as the text
// reader stores `text`; `error` when it cannot.
struct LineBytes {
    Bytes bytes;
    std::vector<std::size_t> numbers;  // where the hidden numbers' markers (0x0E) stand
    std::string error;
    std::size_t column = 0;  // of the error, 1-based
    std::string warning;     // what is kept but is likely a mistake (a string never closed)
    std::size_t warning_column = 0;
};
[[nodiscard]] LineBytes tokenise_line(std::string_view text, const ReadOptions& options = {});

// The fields of a BASIC file on a TR-DOS disk: the data (program and variables), the length
// of the program alone, and behind the data 0x80 0xAA and the autostart line, when it has one.
[[nodiscard]] Bytes trdos_data(const Program& program);
// A BASIC file's sectors: the data, then 0x80 0xAA and the autostart line when it has one,
// then zeros to the end of the last sector.
[[nodiscard]] Bytes b_sectors(const Bytes& data, int autostart);
// The sectors of a program's B file: as b_sectors, with the bytes of `after` at their place;
// `error` when the program has grown over them.
struct Sectors {
    Bytes bytes;
    std::string error;
};
[[nodiscard]] Sectors b_file_sectors(const Program& program);
// The program-length field of a program's B file.
[[nodiscard]] std::size_t b_program_length(const Program& program);
// Its header: the name (8 bytes at most), type B, the data length where a code file has its
// start address, the program length as the length, and the sector count of `sectors`.
[[nodiscard]] betafile::BETAHEADER b_header(std::string_view name, std::size_t data_length, std::size_t program_length,
                                            std::size_t sectors);
// What a B file's fields say: the program's and the variables' lengths (from the data length
// in the start field and the program length in the length field), and the autostart line of
// the 0x80 0xAA marker after the data in its sectors (-1: none).
struct Fields {
    std::size_t program = 0;
    std::size_t variables = 0;
    int autostart = -1;
};
[[nodiscard]] Fields fields_of(std::size_t data_length, std::size_t program_length, const Bytes& sectors);
// The program in a file's data, given the program-length field and the bytes of the file's
// sectors after the data (the autostart marker, and what else they hold).
[[nodiscard]] Program from_trdos(const Bytes& data, std::size_t program_length, const Bytes& after);

}  // namespace basic
