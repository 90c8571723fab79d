// Converting PC assembler text to GENS line records and back.
#include "convert/gens.hpp"

#include <algorithm>
#include <cstdint>

#include "convert/hisoft.hpp"

namespace converters {
namespace {

constexpr int end_of_input = -1;
constexpr int end_byte = 0xFF;
constexpr int blank = 0x20;
constexpr int line_feed = 0x0A;

bool ends_compression(int c) { return c == '"' || c == ';'; }

void put_line_number(ByteWriter& out, std::uint16_t line) {
    out.put(line & 0xFF);
    out.put(line >> 8);
}

}  // namespace

ConversionResult text_to_gens(ByteReader& in, ByteWriter& out) {
    // The line number wraps from 65535 to 0, as the record field has 16 bits; the line of the
    // text is counted apart, in full, for the report of a text cut short.
    std::uint16_t line = 1;
    std::uint64_t text_line = 1;
    put_line_number(out, line);
    bool compress = true;
    int c = in.get();
    while (c != end_of_input && c != end_byte) {
        if (ends_compression(c)) compress = false;
        if (c == blank && compress) {
            // The whole run of blanks becomes one TAB; the byte that ends it goes on below.
            do c = in.get();
            while (c == blank);
            out.put(gens_blank_run);
            if (c == end_of_input || c == end_byte) break;
            if (ends_compression(c)) compress = false;
        }
        if (c == line_feed) {
            out.put(gens_record_end);
            put_line_number(out, ++line);
            ++text_line;
            compress = true;
        } else {
            out.put(c);
        }
        c = in.get();
    }
    out.put(gens_record_end);
    // A 0xFF is a letter in some code pages: text after it would be lost without a word.
    const bool cut = c == end_byte && in.get() != end_of_input;
    return {cut ? text_line : 0};
}

ConversionResult gens_to_text(ByteReader& in, ByteWriter& out) {
    // The Beta file header and the first record's line number, unexamined.
    in.skip(betafile::header_size + 2);
    for (;;) {
        // Up to the end of the record, or of the input.
        copy_until(in, out, gens_record_end, 0xFF);
        if (in.get8() == end_of_input) return {};
        in.skip(2);  // the next record's line number, whatever its bytes
        out.put(0x0D);
        out.put(0x0A);
    }
}

ConversionResult text_to_gens_in_blocks(ByteReader& in, ByteWriter& out, const kernels::GensKernels& kernels) {
    if (kernels.filtered == nullptr || kernels.as_read == nullptr) return text_to_gens(in, out);
    kernels::GensState state;
    put_line_number(out, state.line);
    for (;;) {
        // Text as the reader read it, CRs and all, goes to the kernel that drops them itself.
        const ByteReader::Input input = in.next_input(true);
        if (input.bytes.empty()) break;
        const kernels::TextToGens kernel = input.as_read ? kernels.as_read : kernels.filtered;
        const auto room = out.room(4096);
        const kernels::Outcome done =
            kernel(input.bytes.data(), std::min(input.bytes.size(), room.size() / 3), room.data(), state);
        out.commit(done.written_end);
        in.consume(input, done.consumed);
        if (done.at_end_byte) {
            (void)in.get();  // the 0xFF
            out.put(gens_record_end);
            return {in.get() != end_of_input ? state.text_line : 0};
        }
    }
    out.put(gens_record_end);
    return {};
}

ConversionResult gens_to_text_in_blocks(ByteReader& in, ByteWriter& out, kernels::RecordsToText kernel) {
    if (kernel == nullptr) return gens_to_text(in, out);
    in.skip(betafile::header_size + 2);
    return records_in_blocks(in, out, kernel, 2, false);
}

}  // namespace converters
