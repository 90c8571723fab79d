// What every program does first and how it writes to the console: the start-up, and console
// texts with a chosen line end.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"

namespace cli {

// The line end of this platform's text files: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view native_line_end = "\r\n";
#else
inline constexpr std::string_view native_line_end = "\n";
#endif

// A console writer: platform::write_stdout or platform::write_stderr; 0 or an error number.
using Writer = int (*)(const void* bytes, std::size_t count);

// Writes `text` with every '\n' as `line_end`. A full chunk goes out before a byte that begins a
// character, so that a UTF-8 name is not cut inside a character (which a console that takes
// characters could not show). Returns the error of the first write that failed, or 0.
int write_text(Writer write, std::string_view text, std::string_view line_end);

// The start of every program: the command line in UTF-8, and the standard descriptors and the
// file-size limit made safe (see platform::start_up and platform::report_oversize_writes).
[[nodiscard]] platform::Arguments start(int argc, const char* const* argv);

}  // namespace cli
