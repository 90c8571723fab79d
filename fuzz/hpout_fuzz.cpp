// HPOUT's conversion on any input: CR only in CR LF, no end byte written, nothing converted
// after the end, and independence from where the buffer refills fall.
#include "converters/hisoft.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;
using converters::Mode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    const Bytes out = convert(converters::pascal_to_text, Mode::binary, Mode::binary, input);
    FUZZ_CHECK(out == convert(converters::pascal_to_text, Mode::binary, Mode::binary, input, chunk_for(input)));
    FUZZ_CHECK(cr_only_in_line_ends(out));
    FUZZ_CHECK(!holds(out, 0xFF));
    if (input.size() <= 20) {
        FUZZ_CHECK(out.empty());
    } else {
        // Each line end takes four bytes and writes two; only the last may lack its prefix.
        FUZZ_CHECK(out.size() <= input.size() - 20 + 1);
        FUZZ_CHECK(out == convert(converters::pascal_to_text, Mode::binary, Mode::binary, with_tail(input)));
    }
    return 0;
}
