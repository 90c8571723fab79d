// HCOUT's conversion on any input: every CR stands in CR LF, no end byte or Ctrl-Z written,
// nothing converted after the end, and independence from where the buffer refills fall.
#include "converters/hisoft.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;
using converters::Mode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    const Bytes out = convert(converters::c_to_text, Mode::text, Mode::text, input);
    FUZZ_CHECK(out == convert(converters::c_to_text, Mode::text, Mode::text, input, chunk_for(input)));
    FUZZ_CHECK(cr_only_in_line_ends(out));
    FUZZ_CHECK(!holds(out, 0xFF) && !holds(out, 0x1A));

    // The characters the text-mode reader delivers before Ctrl-Z: the header takes 17 of them.
    std::size_t delivered = 0;
    for (const auto b : input) {
        if (b == 0x1A) break;
        delivered += b != 0x0D;
    }
    if (delivered <= 17) {
        FUZZ_CHECK(out.empty());
    } else {
        FUZZ_CHECK(out == convert(converters::c_to_text, Mode::text, Mode::text, with_tail(input)));
    }
    return 0;
}
