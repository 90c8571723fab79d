// ASMIN's conversion on any input: record structure, numbering, blank compression, nothing
// converted after the end, and independence from where the buffer refills fall.
#include "converters/gens.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;
using converters::Mode;

namespace {

void asmin(converters::ByteReader& in, converters::ByteWriter& out) { (void)converters::text_to_gens(in, out); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    const Bytes out = convert(asmin, Mode::text, Mode::binary, input);
    FUZZ_CHECK(out == convert(asmin, Mode::text, Mode::binary, input, chunk_for(input)));
    FUZZ_CHECK(out == convert(asmin, Mode::text, Mode::binary, with_tail(input)));

    // The text as the reader delivers it: CRs dropped, up to Ctrl-Z or 0xFF.
    std::size_t line_feeds = 0;
    std::size_t end = 0;
    for (; end < input.size(); ++end) {
        const auto b = input[end];
        if (b == 0x1A || b == 0xFF) break;
        line_feeds += b == 0x0A;
    }
    // A 0xFF with more text behind it (anything but CRs up to Ctrl-Z or the end) is reported
    // with its line.
    bool more = false;
    if (end < input.size() && input[end] == 0xFF) {
        for (std::size_t i = end + 1; i < input.size() && input[i] != 0x1A && !more; ++i) more = input[i] != 0x0D;
    }
    {
        converters::MemorySource source(input, chunk_for(input));
        Bytes ignored;
        converters::MemorySink sink(ignored);
        converters::ByteReader in(source, Mode::text);
        converters::ByteWriter writer(sink, Mode::binary);
        FUZZ_CHECK(converters::text_to_gens(in, writer) == (more ? line_feeds + 1 : 0));
    }

    // Records numbered from 1, each text free of CR and LF, and free of blanks before the first
    // quote or semicolon; one record per line feed and one more.
    std::size_t pos = 0;
    std::uint16_t expected_line = 1;
    std::size_t records = 0;
    while (pos < out.size()) {
        FUZZ_CHECK(pos + 3 <= out.size());
        FUZZ_CHECK(out[pos] == (expected_line & 0xFF) && out[pos + 1] == (expected_line >> 8));
        pos += 2;
        bool compressing = true;
        for (; out[pos] != 0x0D; ++pos) {
            FUZZ_CHECK(pos + 1 < out.size());
            FUZZ_CHECK(out[pos] != 0x0A && out[pos] != 0xFF && out[pos] != 0x1A);
            if (out[pos] == '"' || out[pos] == ';') compressing = false;
            FUZZ_CHECK(!(compressing && out[pos] == 0x20));
        }
        ++pos;
        ++records;
        ++expected_line;
    }
    FUZZ_CHECK(records == line_feeds + 1);
    return 0;
}
