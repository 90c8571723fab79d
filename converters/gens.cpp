// Converting PC assembler text to GENS line records and back.
#include "converters/gens.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace converters {
namespace {

constexpr int end_of_input = -1;
constexpr int blank = 0x20;
constexpr int line_feed = 0x0A;

// The bytes that need a decision, while blanks are compressed and after that on the line.
template <class... Bytes>
constexpr std::array<bool, 256> stop_table(Bytes... stops) {
    std::array<bool, 256> table{};
    ((table[static_cast<std::uint8_t>(stops)] = true), ...);
    return table;
}
constexpr auto compressing_stops = stop_table(blank, line_feed, '"', ';', 0xFF);
constexpr auto plain_stops = stop_table(line_feed, 0xFF);

void put_line_number(ByteWriter& out, std::uint16_t line) {
    out.put(line & 0xFF);
    out.put(line >> 8);
}

}  // namespace

// Works on the reader's and writer's buffers directly: most bytes are copied as they are, and
// only blanks, quotes, semicolons, LF and 0xFF need a decision.
std::uint64_t text_to_gens(ByteReader& in, ByteWriter& out) {
    // The line number wraps from 65535 to 0, as the record field has 16 bits; the line of the
    // text is counted apart, in full, for the report of a text cut short.
    std::uint16_t line = 1;
    std::uint64_t text_line = 1;
    put_line_number(out, line);
    bool compress = true;
    bool in_blanks = false;  // inside a run of blanks, which becomes one TAB where it ends
    bool ended = false;      // a 0xFF was read
    while (!ended) {
        const auto run = in.buffered();
        if (run.empty()) break;
        // One input byte writes four bytes at most: a pending TAB, CR and a line number.
        const std::size_t count = std::min(run.size(), io_buffer_size / 4);
        std::uint8_t* o = out.reserve(4 * count);
        const bool* stops = compress ? compressing_stops.data() : plain_stops.data();
        std::size_t i = 0;
        // A run of blanks may go on from the buffer before.
        if (in_blanks) {
            while (i < count && run[i] == blank) ++i;
            if (i < count) {
                *o++ = gens_blank_run;
                in_blanks = false;
            }
        }
        for (; i < count; ++i) {
            const std::uint8_t c = run[i];
            if (!stops[c]) {
                *o++ = c;
                continue;
            }
            if (c == 0xFF) {
                ended = true;
                ++i;
                break;
            }
            if (c == blank) {  // a stop only while compressing: the run becomes one TAB
                std::size_t after = i + 1;
                while (after < count && run[after] == blank) ++after;
                if (after == count) {  // the run may go on in the next buffer
                    in_blanks = true;
                    i = after;
                    break;
                }
                *o++ = gens_blank_run;
                i = after - 1;  // the byte that ended the run comes next
                continue;
            }
            if (c == line_feed) {
                *o++ = gens_record_end;
                ++line;
                ++text_line;
                *o++ = static_cast<std::uint8_t>(line & 0xFF);
                *o++ = static_cast<std::uint8_t>(line >> 8);
                compress = true;
                stops = compressing_stops.data();
                continue;
            }
            // A double quote or a semicolon: its blanks and those after it on the line stay.
            compress = false;
            stops = plain_stops.data();
            *o++ = c;
        }
        out.commit(o);
        in.advance(i);
    }
    // Blanks up to the end of the input still give their TAB.
    if (in_blanks) out.put(gens_blank_run);
    out.put(gens_record_end);
    // A 0xFF is a letter in some code pages: text after it would be lost without a word.
    return ended && in.get() != end_of_input ? text_line : 0;
}

void gens_to_text(ByteReader& in, ByteWriter& out) {
    // The Beta file header and the first record's line number, unexamined.
    in.skip(17 + 2);
    for (;;) {
        copy_until(in, out, gens_record_end, 0xFF);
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
