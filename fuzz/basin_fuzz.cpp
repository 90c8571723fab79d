// Any text through the BASIC reader: refused with a message that names the line, or a program
// that lists back to a text the reader turns into the very same program.
#include <string_view>

#include "basic/basic.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool utf8 : {false, true}) {
        const basic::Read first = basic::read(text, {utf8});
        if (!first.error.empty()) {
            FUZZ_CHECK(first.error.rfind("line ", 0) == 0);
            FUZZ_CHECK(first.program.lines.empty());
            continue;
        }
        const basic::Listing listing = basic::list(first.program, {utf8, false});
        const basic::Read again = basic::read(listing.text, {utf8});
        FUZZ_CHECK(again.error.empty());
        FUZZ_CHECK(again.program.lines == first.program.lines);
        FUZZ_CHECK(again.program.variables == first.program.variables);
        FUZZ_CHECK(again.program.autostart == first.program.autostart);
    }
    return 0;
}
