// The catalogue reader and the listing writer. The catalogue is never tested for its end: past
// it every byte reads as 0xFF, and the count alone decides how many rows are written.
#include "bank/catalogue.hpp"

#include <cstring>
#include <string_view>

namespace banklist {
namespace {

constexpr std::uint8_t vertical = 0xB3;
constexpr std::uint8_t horizontal = 0xC4;
constexpr std::uint8_t blank = 0x20;
constexpr std::size_t count_field_size = 16;

// The widths of GAME, YEAR, +LEVELS, DISK and TYPE, and their titles in the head.
constexpr std::size_t column_widths[] = {12, 4, 7, 4, 4};
constexpr std::string_view column_titles[] = {"    GAME    ", "YEAR", "+LEVELS", "DISK", "TYPE"};

std::uint8_t byte_read(ByteReader& in) { return static_cast<std::uint8_t>(in.get()); }

void put_line_end(ByteWriter& out) {
    out.put(0x0D);
    out.put(0x0A);
}

// A border line of the head: left corner, runs of horizontal lines joined by `join`, right
// corner.
void put_border(ByteWriter& out, std::size_t columns, std::uint8_t left, std::uint8_t join, std::uint8_t right) {
    out.put(left);
    for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) out.put(join);
        for (std::size_t i = 0; i < column_widths[c]; ++i) out.put(horizontal);
    }
    out.put(right);
    put_line_end(out);
}

// One cell of a row: the record bytes at `offsets`, after `lead` blanks and before `trail`,
// then a bar; returns the position after it.
template <std::size_t N>
std::uint8_t* put_cell(std::uint8_t* row, const GameRecord& game, int lead, const std::size_t (&offsets)[N],
                       int trail) {
    for (int i = 0; i < lead; ++i) *row++ = blank;
    for (const std::size_t offset : offsets) *row++ = game.bytes[offset];
    for (int i = 0; i < trail; ++i) *row++ = blank;
    *row++ = vertical;
    return row;
}

}  // namespace

CountRecord read_count_record(ByteReader& in) {
    CountRecord record;
    std::size_t digits = 0;
    for (;;) {
        const auto byte = static_cast<std::int8_t>(byte_read(in));
        if (byte <= 0x2F) break;  // also every byte of 0x80 and more; the byte is consumed
        // The count has 16 bits and wraps; 40000 reads as a negative count.
        record.count = static_cast<std::int16_t>(record.count * 10 + (byte - 48));
        ++digits;
    }
    for (std::size_t i = digits; i < count_field_size; ++i) (void)byte_read(in);
    return record;
}

GameRecord read_game_record(ByteReader& in) {
    GameRecord game;
    // Mostly the whole record is in the buffer; across a refill and past the end, byte by byte.
    const auto run = in.buffered();
    if (run.size() >= game.bytes.size()) {
        std::memcpy(game.bytes.data(), run.data(), game.bytes.size());
        in.advance(game.bytes.size());
        return game;
    }
    for (auto& byte : game.bytes) byte = byte_read(in);
    return game;
}

void write_head(ByteWriter& out, bool show_type) {
    const std::size_t columns = show_type ? 5 : 4;
    put_border(out, columns, 0xDA, 0xC2, 0xBF);
    out.put(vertical);
    for (std::size_t c = 0; c < columns; ++c) {
        for (const char ch : column_titles[c]) out.put(static_cast<std::uint8_t>(ch));
        out.put(vertical);
    }
    put_line_end(out);
    put_border(out, columns, 0xC3, 0xC5, 0xB4);
}

void write_row(ByteWriter& out, const GameRecord& game, bool show_type) {
    // The row is put together first and written in one go: a catalogue has up to 32767 rows.
    std::array<std::uint8_t, 39> row;
    std::uint8_t* end = row.data();
    *end++ = vertical;
    end = put_cell(end, game, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1);  // GAME
    end = put_cell(end, game, 1, {14, 15}, 1);                        // YEAR
    end = put_cell(end, game, 3, {13}, 3);                            // +LEVELS
    end = put_cell(end, game, 1, {10, 11}, 1);                        // DISK
    if (show_type) end = put_cell(end, game, 2, {16}, 1);             // TYPE
    *end++ = 0x0D;
    *end++ = 0x0A;
    out.put_bytes(row.data(), static_cast<std::size_t>(end - row.data()));
}

converters::ConversionResult list_catalogue(ByteReader& in, ByteWriter& out, const ListingOptions& options) {
    in.skip(dropped_prefix);
    const CountRecord count = read_count_record(in);
    write_head(out, options.show_type);
    for (std::int16_t rows = 0; rows < count.count; ++rows) {
        write_row(out, read_game_record(in), options.show_type);
    }
    return {};
}

}  // namespace banklist
