// HCOUT's conversion on any input: every CR stands in CR LF, no end byte or Ctrl-Z written,
// nothing converted after the end or the header's length, a header that is never text, and
// independence from where the buffer refills fall.
#include "converters/hisoft.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;
using converters::Mode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using converters::Framing;
    constexpr std::size_t whole = converters::io_buffer_size;
    const Bytes input(data, data + size);
    const auto hcout = [](const Bytes& bytes, std::size_t chunk) {
        return convert(converters::c_to_text, Mode::text, Mode::text, bytes, chunk, Framing::beta_file);
    };
    const Bytes out = hcout(input, whole);
    FUZZ_CHECK(out == hcout(input, chunk_for(input)));
    FUZZ_CHECK(cr_only_in_line_ends(out));
    FUZZ_CHECK(!holds(out, 0xFF) && !holds(out, 0x1A));

    // The header is 17 bytes, whatever they hold; text mode applies to the bytes after it.
    if (size <= 17) {
        FUZZ_CHECK(out.empty());
    } else {
        const Bytes unbounded = with_checksum(input, false);
        FUZZ_CHECK(hcout(unbounded, whole) == hcout(with_tail(unbounded), whole));
        // Any other header gives the same text.
        Bytes other = unbounded;
        for (std::size_t i = 0; i < 15; ++i) other[i] = static_cast<std::uint8_t>(other[i] ^ 0x1A);
        other = with_checksum(other, false);
        FUZZ_CHECK(hcout(unbounded, whole) == hcout(other, whole));
    }
    check_header_bound(converters::c_to_text, Mode::text, Mode::text, input);
    return 0;
}
