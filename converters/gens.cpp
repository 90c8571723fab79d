// Converting PC assembler text to GENS line records and back.
#include "converters/gens.hpp"

#include <cstdint>

namespace converters {
namespace {

constexpr int end_of_input = -1;
constexpr int blank = 0x20;
constexpr int line_feed = 0x0A;

constexpr auto compressing_stops = stop_table(blank, line_feed, '"', ';', 0xFF);
constexpr auto plain_stops = stop_table(line_feed, 0xFF);
constexpr auto record_stops = stop_table(gens_record_end, 0xFF);

// A double quote or a semicolon starts a string or a comment, whose blanks are kept.
bool ends_compression(int c) { return c == '"' || c == ';'; }

void put_line_number(ByteWriter& out, std::uint16_t line) {
    out.put(line & 0xFF);
    out.put(line >> 8);
}

}  // namespace

void text_to_gens(ByteReader& in, ByteWriter& out) {
    // The line number wraps from 65535 to 0, as the record field has 16 bits.
    std::uint16_t line = 1;
    put_line_number(out, line);
    bool compress = true;
    for (;;) {
        // Bytes that are none of these are copied as they are, so they move in runs.
        copy_until(in, out, compress ? compressing_stops : plain_stops);
        int c = in.get8();
        if (c == end_of_input) break;
        if (ends_compression(c)) compress = false;
        if (c == blank && compress) {
            do {
                c = in.get8();
            } while (c == blank);
            out.put(gens_blank_run);
            if (c == end_of_input) break;
            if (ends_compression(c)) compress = false;
        }
        if (c == line_feed) {
            out.put(gens_record_end);
            ++line;
            put_line_number(out, line);
            compress = true;
        } else {
            out.put(c);
        }
    }
    out.put(gens_record_end);
}

void gens_to_text(ByteReader& in, ByteWriter& out) {
    // The Beta file header and the first record's line number, unexamined.
    in.skip(17 + 2);
    for (;;) {
        copy_until(in, out, record_stops);
        const int c = in.get8();
        if (c == end_of_input) break;
        if (c == gens_record_end) {
            in.skip(2);  // the next record's line number, whatever its bytes
            out.put(0x0D);
            out.put(0x0A);
        } else {
            out.put(c);
        }
    }
}

}  // namespace converters
