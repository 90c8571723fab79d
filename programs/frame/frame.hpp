// The console frame that the converters and BANKVIEW share: banner, argument check, opening
// the input and the output, running the conversion, closing, messages and exit status.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "charset/charset.hpp"
#include "convert/conversion.hpp"
#include "platform/platform.hpp"
#include "stream/byte_io.hpp"

namespace converters {

// Which side of a conversion --utf8 and --cp866 (after the two file names) put into UTF-8:
// the text read, the text written, or neither (the program reads options of its own).
enum class TextOptions { none, reading, writing };

// The fixed values that make one program out of the frame. Texts use '\n' for a line end; the
// console writes it as CR LF, and in --help and --version as the platform's own line end.
struct Profile {
    std::string_view name;  // as in `NAME --version`
    std::string_view banner;
    std::string_view usage;
    std::string_view help;  // --help: a line for each argument and option, and the manual page
    Mode input_mode;
    Mode output_mode;
    int usage_status;
    Framing input_framing = Framing::none;
    TextOptions text_options = TextOptions::none;
    // The options besides --help and --version; any other argument that begins with "--" is a
    // usage error. Empty where there are fewer.
    std::array<std::string_view, 2> options = {"--utf8", "--cp866"};
    // Whether the output is bytes that a terminal must not be sent (ASMIN's line records).
    bool binary_output = false;
};

// A warning about the arguments after the two file names: its text and the argument, written
// on standard error as they stand, with no line end. Empty when there is nothing to say.
struct Warning {
    std::string_view text;
    std::string_view argument;
};

template <class Options>
struct ParsedOptions {
    Options options;
    Warning warning;
    Charset output_charset = Charset::bytes;  // the output's bytes written as UTF-8 in this set
};

// A program whose conversion has options: its profile, and the hook that reads the options
// from the arguments after the two file names (and the profile's options given, after them).
template <class Options>
struct ProfileWithOptions {
    Profile profile;
    ParsedOptions<Options> (*read_options)(std::span<const char* const> extra_arguments);
};

inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

namespace frame_detail {

// What the arguments after the two file names ask of the frame.
struct Extras {
    Warning warning;
    Charset input_charset = Charset::bytes;
    Charset output_charset = Charset::bytes;
};

// The conversion as the frame runs it: a function over the two files and the path of block
// kernels, bound to what it needs besides them (its options), and the hook that reads those
// from the arguments after the two file names.
struct Step {
    void* bound;
    ConversionResult (*run)(void* bound, ByteReader& in, ByteWriter& out, kernels::Path path);
    Extras (*read_extras)(void* bound, const Profile& profile, std::span<const char* const> extra);
};

int run(const Profile& profile, const Step& step, int argc, const char* const* argv);

}  // namespace frame_detail

// Runs the program that `profile` describes over the command line; returns the exit status.
[[nodiscard]] int run_frame(const Profile& profile, ConversionOnPath convert, int argc, const char* const* argv);

template <class Options>
[[nodiscard]] int run_frame(const ProfileWithOptions<Options>& program,
                            ConversionResult (*convert)(ByteReader&, ByteWriter&, const Options&), int argc,
                            const char* const* argv) {
    struct Bound {
        const ProfileWithOptions<Options>& program;
        ConversionResult (*convert)(ByteReader&, ByteWriter&, const Options&);
        ParsedOptions<Options> parsed;
    };
    Bound bound{program, convert, {}};
    const frame_detail::Step step{
        &bound,
        [](void* b, ByteReader& in, ByteWriter& out, kernels::Path) {
            const auto& with = *static_cast<const Bound*>(b);
            return with.convert(in, out, with.parsed.options);
        },
        [](void* b, const Profile&, std::span<const char* const> extra) {
            auto& with = *static_cast<Bound*>(b);
            with.parsed = with.program.read_options(extra);
            return frame_detail::Extras{with.parsed.warning, Charset::bytes, with.parsed.output_charset};
        }};
    return frame_detail::run(program.profile, step, argc, argv);
}

}  // namespace converters
