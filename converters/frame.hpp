// The console frame that the converters and BANKVIEW share: banner, argument check, opening
// the input and the output, running the conversion, closing, messages and exit status.
#pragma once

#include <span>
#include <string_view>

#include "converters/byte_io.hpp"
#include "converters/charset.hpp"
#include "converters/conversion.hpp"
#include "platform/platform.hpp"

namespace converters {

// Which side of a conversion --utf8 and --cp866 (after the two file names) put into UTF-8:
// the text read, the text written, or neither (the program reads options of its own).
enum class TextOptions { none, reading, writing };

// The fixed values that make one program out of the frame. Texts use '\n' for a line end; the
// console writes it as CR LF.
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
// from the arguments after the two file names.
template <class Options>
struct ProfileWithOptions {
    Profile profile;
    ParsedOptions<Options> (*read_options)(std::span<const char* const> extra_arguments);
};

inline constexpr int exit_failure = 1;

namespace frame_detail {

// The conversion as the frame runs it: a function over the two files and what it is bound to
// besides them (a plain function pointer, or one with its options).
struct Step {
    const void* bound;
    ConversionResult (*run)(const void* bound, ByteReader& in, ByteWriter& out);
};

// What the options after the two file names ask of the frame.
struct Extras {
    Warning warning;
    Charset input_charset = Charset::bytes;
    Charset output_charset = Charset::bytes;
};

int run(const Profile& profile, const Step& step, const Extras& extras, const platform::Arguments& args);

}  // namespace frame_detail

// Runs the program that `profile` describes over the command line; returns the exit status.
[[nodiscard]] int run_frame(const Profile& profile, Conversion convert, int argc, const char* const* argv);

template <class Options>
[[nodiscard]] int run_frame(const ProfileWithOptions<Options>& program,
                            ConversionResult (*convert)(ByteReader&, ByteWriter&, const Options&), int argc,
                            const char* const* argv) {
    const platform::Arguments args = platform::command_line(argc, argv);
    const auto extra = args.count > 3
                           ? std::span<const char* const>(args.values + 3, static_cast<std::size_t>(args.count - 3))
                           : std::span<const char* const>();
    const ParsedOptions<Options> parsed = program.read_options(extra);
    struct Bound {
        ConversionResult (*convert)(ByteReader&, ByteWriter&, const Options&);
        const Options& options;
    };
    const Bound bound{convert, parsed.options};
    const frame_detail::Step step{&bound, [](const void* b, ByteReader& in, ByteWriter& out) {
                                      const auto& with = *static_cast<const Bound*>(b);
                                      return with.convert(in, out, with.options);
                                  }};
    return frame_detail::run(program.profile, step, {parsed.warning, Charset::bytes, parsed.output_charset}, args);
}

}  // namespace converters
