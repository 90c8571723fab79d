// Reading a program-bank catalogue and writing its games as a table drawn with the box
// characters of code page 437.
#pragma once

#include <array>
#include <cstdint>

#include "betafile/header.hpp"
#include "convert/conversion.hpp"
#include "stream/byte_io.hpp"

namespace banklist {

using converters::ByteReader;
using converters::ByteWriter;

// The Beta file header and the five catalogue bytes behind it, dropped unexamined.
inline constexpr std::size_t dropped_prefix = betafile::header_size + 5;

// The number of games: a run of digit bytes folded into a signed 16-bit count, which may wrap.
struct CountRecord {
    std::int16_t count = 0;
};

// One game as stored: GAME 0-9, DISK 10-11, an unused byte 12, +LEVELS 13, YEAR 14-15, TYPE 16.
struct GameRecord {
    std::array<std::uint8_t, 17> bytes{};
};

// Reads the count record: digit bytes (0x30 to 0x7F, each worth byte - 48), the byte that
// ends them, and then bytes dropped until digits and dropped bytes number 16.
[[nodiscard]] CountRecord read_count_record(ByteReader& in);

// Reads 17 bytes; a read past the end of the catalogue yields 0xFF.
[[nodiscard]] GameRecord read_game_record(ByteReader& in);

void write_head(ByteWriter& out, bool show_type);
void write_row(ByteWriter& out, const GameRecord& game, bool show_type);

// The listing's one option: the TYPE column.
struct ListingOptions {
    bool show_type = false;
};

// The listing of a whole catalogue: the head, then one row per game that the count gives.
converters::ConversionResult list_catalogue(ByteReader& in, ByteWriter& out, const ListingOptions& options);

}  // namespace banklist
