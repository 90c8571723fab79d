// What every program does first and how it writes to the console: the start-up, the split of
// the command line into options and operands, and console texts with a chosen line end.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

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

// A command line with the options taken out. Every argument that begins with "--" is an option:
// one of `known`, or else `unknown` names the first such. A lone "--" ends the options, and
// what follows it is operands whatever it begins with; a file named "--x" is also "./--x".
struct CommandLine {
    std::vector<std::string_view> options;  // in the order given
    std::vector<const char*> operands;      // in the order given
    const char* unknown = nullptr;

    [[nodiscard]] bool has(std::string_view option) const;
};
[[nodiscard]] CommandLine split(const platform::Arguments& args, std::span<const std::string_view> known);

}  // namespace cli
