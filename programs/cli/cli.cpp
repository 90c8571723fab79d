// The start-up and the console writer that the programs share.
#include "cli/cli.hpp"

namespace cli {

int write_text(Writer write, std::string_view text, std::string_view line_end) {
    char chunk[512];
    std::size_t used = 0;
    int error = 0;
    const auto send = [&] {
        const int failed = write(chunk, used);
        // A failed chunk does not stop the later ones; only the first error is kept for the
        // caller.
        if (error == 0) error = failed;
        used = 0;
    };
    for (const char c : text) {
        const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // From 505 held bytes on, a byte that begins a character sends the chunk first, so a
        // four-byte character begun at 504 ends at 508, uncut. The first test keeps room for a
        // whole line end whatever the bytes are.
        if (used + line_end.size() + 1 > sizeof chunk || (used + 8 > sizeof chunk && starts_character)) send();
        if (c == '\n') {
            for (const char e : line_end) chunk[used++] = e;
        } else {
            chunk[used++] = c;
        }
    }
    if (used > 0) send();
    return error;
}

platform::Arguments start(int argc, const char* const* argv) {
    const platform::Arguments args = platform::command_line(argc, argv);
    platform::start_up();
    platform::report_oversize_writes();
    return args;
}

}  // namespace cli
