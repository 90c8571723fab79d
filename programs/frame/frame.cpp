// The console frame over the platform layer. The order of its steps decides which files a
// failed run touches: nothing before the input is open, and the output is never opened when
// it is the input itself.
#include "frame/frame.hpp"

#include <optional>
#include <set>
#include <string>

#include "cli/cli.hpp"
#include "cli/options.hpp"
#include "platform/platform.hpp"

namespace converters {
namespace {

// The six programs' console texts end their lines in CR LF, as they always have; --help and
// --version use the platform's own line end, as the other tools of the platform do.
constexpr std::string_view crlf = "\r\n";

// Standard output and standard error as text streams. Standard error is written at once;
// standard output is never held back, so the banner always comes before an error message.
// When standard output carries the converted bytes, everything for the console goes to
// standard error. Console failures are not the conversion's: they change neither the files
// nor the status.
class Console {
public:
    explicit Console(bool data_on_stdout) : data_on_stdout_(data_on_stdout) {}
    void out(std::string_view text, std::string_view line_end = crlf) {
        (void)cli::write_text(data_on_stdout_ ? platform::write_stderr : platform::write_stdout, text, line_end);
    }
    void err(std::string_view text) { (void)cli::write_text(platform::write_stderr, text, crlf); }

private:
    bool data_on_stdout_;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(platform::File file) : file_(file) {}
    Chunk fill(std::uint8_t* buffer, std::size_t capacity) override {
        const auto got = platform::read(file_, buffer, capacity);
        return {got.value, !got.ok()};
    }

private:
    platform::File file_;
};

class FileSink final : public ByteSink {
public:
    explicit FileSink(platform::File file) : file_(file) {}
    bool store(const std::uint8_t* bytes, std::size_t count) override {
        return platform::write(file_, bytes, count).ok();
    }

private:
    platform::File file_;
};

// One line on standard error: "Error in opening file NAME", and so on.
void report(Console& console, std::string_view what, const char* name) {
    console.err("Error in ");
    console.err(what);
    console.err(" file ");
    console.err(name);
    console.err("\n");
}

int open_failure(Console& console, const char* name) {
    report(console, "opening", name);
    return exit_failure;
}

// The decimal digits of `value`.
std::string_view decimal(std::uint64_t value, char (&digits)[20]) {
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return {digits + first, sizeof digits - first};
}

// "Character U+00E9 in line 3, column 7 of file NAME is not in the ZX Spectrum set", or for
// bytes that are no UTF-8 "No UTF-8 in line 3, column 7 of file NAME".
void report_text_fault(Console& console, const Utf8Source::Fault& fault, Charset charset, const char* name) {
    char digits[20];
    if (fault.malformed) {
        console.err("No UTF-8");
    } else {
        static constexpr char hex[] = "0123456789ABCDEF";
        char code[8] = {'U', '+'};
        std::size_t length = 2;
        const int shown = fault.character > 0xFFFF ? 6 : 4;
        for (int shift = 4 * (shown - 1); shift >= 0; shift -= 4) code[length++] = hex[fault.character >> shift & 0xF];
        console.err("Character ");
        console.err({code, length});
    }
    console.err(" in line ");
    console.err(decimal(fault.line, digits));
    console.err(", column ");
    console.err(decimal(fault.column, digits));
    console.err(" of file ");
    console.err(name);
    if (!fault.malformed) {
        console.err(" is not in ");
        console.err(charset_name(charset));
    }
    console.err("\n");
}

// The path of block kernels: the one BETABRIDGE_KERNELS names (or the widest below it that
// runs here), else the widest there is. A value that names none is said, and not taken.
kernels::Path chosen_path(Console& console) {
    kernels::Path path = kernels::Path::avx512;
    const char* asked = platform::setting("BETABRIDGE_KERNELS");
    if (asked != nullptr && *asked != '\0' && !kernels::path_named(asked, path)) {
        console.err("BETABRIDGE_KERNELS=");
        console.err(asked);
        console.err(" is none of plain, portable, avx2, avx512: the widest path is used\n");
    }
    return kernels::runnable(path);
}

// The input and the output, open; or the status of a run that failed to open them. Emptying
// the input itself would lose it before it is read, and standard output on the input file
// would write into what is still to be read. When either side cannot be examined, the output
// is not emptied or written at all rather than risk that (and one this run made is removed).
struct Files {
    platform::File input{};
    platform::File output{};
    int failed = 0;
};

Files open_files(Console& console, const char* input_name, const char* output_name, bool data_on_stdout) {
    const auto is_standard = [](const char* name) { return std::string_view(name) == "-"; };
    const auto input = is_standard(input_name) ? platform::standard_input() : platform::open_read(input_name);
    if (!input.ok()) return {{}, {}, open_failure(console, input_name)};
    const auto input_identity = platform::identity(input.value);
    if (!input_identity.ok()) return {{}, {}, open_failure(console, input_name)};
    platform::Result<platform::File> output;
    if (data_on_stdout) {
        output = platform::standard_output();
        const auto output_identity = platform::identity(output.value);
        if (!output_identity.ok() || platform::same_file(output_identity.value, input_identity.value)) {
            return {{}, {}, open_failure(console, output_name)};
        }
    } else {
        // Opened without emptying it, and held against the input by the open file's identity
        // (whatever name or link led to it) before it is emptied or written.
        bool created = false;
        output = platform::open_output(output_name, created);
        if (!output.ok()) return {{}, {}, open_failure(console, output_name)};
        const auto output_identity = platform::identity(output.value);
        if (!output_identity.ok() || platform::same_file(output_identity.value, input_identity.value) ||
            platform::empty_file(output.value) != 0) {
            (void)platform::close(output.value);
            if (created) (void)platform::remove_file(output_name);
            return {{}, {}, open_failure(console, output_name)};
        }
    }
    if (!output.ok()) return {{}, {}, open_failure(console, output_name)};
    return {input.value, output.value, 0};
}

// The messages of a finished conversion, on standard error; whether any of them is a failure.
struct Outcome {
    ConversionResult result;
    bool read_failed = false;
    bool write_failed = false;
    Utf8Source::Fault text_fault;  // line 0: none
    std::uint64_t replaced = 0;    // bytes written as U+FFFD
};

bool report_outcome(Console& console, const Outcome& done, const frame_detail::Extras& extras, const char* input_name,
                    const char* output_name) {
    char digits[20];
    if (done.result.cut_at_line != 0) {
        console.err("Byte 0xFF ends the text in line ");
        console.err(decimal(done.result.cut_at_line, digits));
        console.err(" of file ");
        console.err(input_name);
        console.err("\n");
    }
    const bool text_fault = done.text_fault.line != 0;
    if (text_fault) report_text_fault(console, done.text_fault, extras.input_charset, input_name);
    if (done.read_failed) report(console, "reading", input_name);
    if (done.write_failed) report(console, "writing", output_name);
    if (done.replaced != 0) {
        console.err(decimal(done.replaced, digits));
        console.err(" bytes with no character in ");
        console.err(charset_name(extras.output_charset));
        console.err(" are written as U+FFFD in file ");
        console.err(output_name);
        console.err("\n");
    }
    return done.result.cut_at_line != 0 || text_fault || done.read_failed || done.write_failed;
}

// The conversion from the open input to the open output, both closed after it.
Outcome convert_files(const Profile& profile, const frame_detail::Step& step, const frame_detail::Extras& extras,
                      const Files& files, kernels::Path path) {
    FileSource file_source(files.input);
    FileSink file_sink(files.output);
    ByteSource* source = &file_source;
    ByteSink* sink = &file_sink;
    std::optional<Utf8Source> text_source;
    std::optional<Utf8Sink> text_sink;
    if (extras.input_charset != Charset::bytes) source = &text_source.emplace(file_source, extras.input_charset);
    if (extras.output_charset != Charset::bytes) sink = &text_sink.emplace(file_sink, extras.output_charset);
    ByteReader in(*source, profile.input_mode, profile.input_framing);
    ByteWriter out(*sink, profile.output_mode);
    Outcome done;
    done.result = step.run(step.bound, in, out, path);
    done.write_failed = !out.flush();
    done.write_failed = platform::close(files.output) != 0 || done.write_failed;
    (void)platform::close(files.input);
    done.read_failed = in.read_failed();
    if (text_source) done.text_fault = text_source->fault();
    if (text_sink) done.replaced = text_sink->replaced();
    return done;
}

}  // namespace

namespace frame_detail {

int run(const Profile& profile, const Step& step, int argc_as_given, const char* const* argv_as_given) {
    const platform::Arguments args = cli::start(argc_as_given, argv_as_given);
    std::set<std::string> known{"--help", "--version"};
    for (const std::string_view option : profile.options) {
        if (!option.empty()) known.emplace(option);
    }
    const cli::Parsed line = cli::parse(args, known, {});
    const bool data_on_stdout = line.operands.size() >= 2 && line.operands[1] == "-";
    Console console(data_on_stdout);
    // --version is its line alone, so that `--version | head -1` gives the version.
    if (line.has("--version") && !line.has("--help")) {
        console.out(profile.name, cli::native_line_end);
        console.out(" (betabridge) " BETABRIDGE_VERSION "\n", cli::native_line_end);
        return 0;
    }
    console.out(profile.banner);
    if (line.has("--help")) {
        console.out(profile.help, cli::native_line_end);
        return 0;
    }
    if (!line.error.empty()) {
        console.err(profile.name);
        console.err(": ");
        console.err(line.error);
        console.err("\n");
        console.err(profile.usage);
        return exit_usage;
    }
    if (line.operands.size() < 2) {
        console.out(profile.usage);
        return profile.usage_status;
    }
    const char* input_name = line.operands[0].c_str();
    const char* output_name = line.operands[1].c_str();
    if (data_on_stdout && profile.binary_output && platform::is_terminal(platform::standard_output().value)) {
        console.err(profile.name);
        console.err(": standard output is a terminal: name an output file, or redirect it (the output is binary)\n");
        return exit_failure;
    }
    const Files files = open_files(console, input_name, output_name, data_on_stdout);
    if (files.failed != 0) return files.failed;

    // The arguments after the two file names, and the options given, in that order.
    std::vector<const char*> extra;
    for (std::size_t i = 2; i < line.operands.size(); ++i) extra.push_back(line.operands[i].c_str());
    for (const std::string& option : line.flags) extra.push_back(option.c_str());
    const Extras extras = step.read_extras(step.bound, profile, extra);
    if (!extras.warning.text.empty()) {
        console.err(extras.warning.text);
        console.err(extras.warning.argument);
    }
    const Outcome done = convert_files(profile, step, extras, files, chosen_path(console));
    return report_outcome(console, done, extras, input_name, output_name) ? exit_failure : 0;
}

}  // namespace frame_detail

int run_frame(const Profile& profile, ConversionOnPath convert, int argc, const char* const* argv) {
    const frame_detail::Step step{&convert,
                                  [](void* bound, ByteReader& in, ByteWriter& out, kernels::Path path) {
                                      return (*static_cast<ConversionOnPath*>(bound))(in, out, path);
                                  },
                                  [](void*, const Profile& profile, std::span<const char* const> extra) {
                                      // --utf8 and --cp866 (the last one counts); any other argument after the two file
                                      // names is ignored, as it always was.
                                      frame_detail::Extras extras;
                                      Charset asked = Charset::bytes;
                                      for (const std::string_view argument : extra) {
                                          if (argument == "--utf8") asked = Charset::zx_spectrum;
                                          if (argument == "--cp866") asked = Charset::cp866;
                                      }
                                      if (profile.text_options == TextOptions::reading) extras.input_charset = asked;
                                      if (profile.text_options == TextOptions::writing) extras.output_charset = asked;
                                      return extras;
                                  }};
    return frame_detail::run(profile, step, argc, argv);
}

}  // namespace converters
