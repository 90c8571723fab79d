// The HiSoft Pascal and HiSoft C source extractors.
#include "convert/hisoft.hpp"

#include <algorithm>

namespace converters {
namespace {

constexpr int end_of_input = -1;
constexpr int line_end = 0x0D;
constexpr int prefix_size = 3;

}  // namespace

ConversionResult pascal_to_text(ByteReader& in, ByteWriter& out) {
    // The header and the first two prefix bytes go unexamined; the third may end the text.
    in.skip(betafile::header_size + prefix_size - 1);
    if (in.get8() == end_of_input) return {};
    for (;;) {
        // Up to the end of the line, or of the input.
        copy_until(in, out, line_end, 0xFF);
        if (in.get8() == end_of_input) return {};
        out.put(0x0D);
        out.put(0x0A);
        // Every byte of the next line's prefix is tested: a 0xFF there ends the text.
        for (int i = 0; i < prefix_size; ++i) {
            if (in.get8() == end_of_input) return {};
        }
    }
}

ConversionResult c_to_text(ByteReader& in, ByteWriter& out) {
    in.skip(betafile::header_size);
    // Everything up to the first 0xFF, which ends the text like the end of the input.
    copy_until(in, out, std::uint8_t{0xFF});
    return {};
}

ConversionResult pascal_to_text_in_blocks(ByteReader& in, ByteWriter& out, kernels::RecordsToText kernel) {
    if (kernel == nullptr) return pascal_to_text(in, out);
    in.skip(betafile::header_size + prefix_size - 1);
    if (in.get8() == end_of_input) return {};
    return records_in_blocks(in, out, kernel, prefix_size, true);
}

ConversionResult c_to_text_in_blocks(ByteReader& in, ByteWriter& out, kernels::TextToText kernel) {
    if (kernel == nullptr || in.mode() != Mode::text || out.mode() != Mode::text) return c_to_text(in, out);
    in.skip(betafile::header_size);
    for (;;) {
        const ByteReader::Input input = in.next_input(true);
        // Bytes as read, as a rule; bytes the reader has filtered already (it hands out a
        // header alone, so none after the skip above) have no CR and suit the kernel too.
        if (input.bytes.empty()) return {};
        const auto room = out.file_room(4096);
        const kernels::Outcome done =
            kernel(input.bytes.data(), std::min(input.bytes.size(), room.size() / 2), room.data());
        out.commit_file(done.written_end);
        in.consume(input, done.consumed);
        if (done.at_end_byte) return {};
    }
}

ConversionResult records_in_blocks(ByteReader& in, ByteWriter& out, kernels::RecordsToText kernel, unsigned field,
                                   bool field_may_end) {
    kernels::RecordState state;
    for (;;) {
        const auto input = in.buffered();
        if (input.empty()) return {};
        // A block writes one byte more than it reads at most.
        const auto room = out.room(4096);
        const kernels::Outcome done =
            kernel(input.data(), std::min(input.size(), room.size() / 2), room.data(), state, field, field_may_end);
        out.commit(done.written_end);
        in.advance(done.consumed);
        if (done.at_end_byte) return {};
    }
}

}  // namespace converters
