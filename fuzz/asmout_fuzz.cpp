// ASMOUT's conversion on any input: CR only in CR LF, no end byte written, nothing converted
// after the end, and independence from where the buffer refills fall.
#include "converters/gens.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;
using converters::Mode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    const Bytes out = convert(converters::gens_to_text, Mode::binary, Mode::binary, input);
    FUZZ_CHECK(out == convert(converters::gens_to_text, Mode::binary, Mode::binary, input, chunk_for(input)));
    FUZZ_CHECK(cr_only_in_line_ends(out));
    FUZZ_CHECK(!holds(out, 0xFF));
    if (input.size() <= 19) {
        FUZZ_CHECK(out.empty());
    } else {
        // Each record end takes three bytes and writes two; only the last may lack its number.
        FUZZ_CHECK(out.size() <= input.size() - 19 + 1);
        FUZZ_CHECK(out == convert(converters::gens_to_text, Mode::binary, Mode::binary, with_tail(input)));
    }
    return 0;
}
