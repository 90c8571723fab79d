// Any bytes as a BASIC program, listed and read back: exactly the bytes they were, the
// autostart line and the variables too, with and without --utf8; a listing never fails.
#include <cstring>

#include "basic/basic.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > basic::largest_program) return 0;
    basic::Program program;
    // The first byte splits the input into lines and variables; the second sets the autostart.
    const std::size_t split = size == 0 ? 0 : (data[0] * size) / 256;
    program.lines.assign(data, data + split);
    program.variables.assign(data + split, data + size);
    program.autostart = size > 1 && data[1] < 0x80 ? data[1] * 77 : -1;
    for (const bool utf8 : {false, true}) {
        const basic::Listing listing = basic::list(program, {utf8, utf8});
        const basic::Read back = basic::read(listing.text, {utf8});
        FUZZ_CHECK(back.error.empty());
        FUZZ_CHECK(back.program.lines == program.lines);
        FUZZ_CHECK(back.program.variables == program.variables);
        FUZZ_CHECK(back.program.autostart == program.autostart);
    }
    return 0;
}
