// The console frame that the converters and BANKVIEW share: banner, argument check, opening
// the input and the output, running the conversion, closing, messages and exit status.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "converters/byte_io.hpp"

namespace converters {

// The fixed values that make one program out of the frame. Texts use '\n' for a line end; the
// console writes it as CR LF.
struct Profile {
    std::string_view banner;
    std::string_view usage;
    Mode input_mode;
    Mode output_mode;
    int usage_status;
    Framing input_framing = Framing::none;
};

// Standard output and standard error as text streams. Standard error is written at once;
// standard output is never held back, so the banner always comes before an error message.
class Console {
public:
    void out(std::string_view text);
    void err(std::string_view text);
};

// What a conversion gets besides its two files: the arguments after the two file names, and
// the console for a warning.
struct RunContext {
    std::span<const char* const> extra_arguments;
    Console& console;
};

// What a conversion reports besides its output: the line of the input text that holds a byte
// 0xFF which ended the conversion while more text followed it (1-based; 0 when the text was
// converted to its end).
struct ConversionResult {
    std::uint64_t cut_at_line = 0;
};

using Conversion = ConversionResult (*)(ByteReader& in, ByteWriter& out, RunContext& context);

inline constexpr int exit_failure = 1;

// Runs the program that `profile` describes over the command line; returns the exit status.
[[nodiscard]] int run_frame(const Profile& profile, Conversion convert, int argc,
                            const char* const* argv);

}  // namespace converters
