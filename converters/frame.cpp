// The console frame over the platform layer. The order of its steps decides which files a
// failed run touches: nothing before the input is open, and the output is never opened when
// it is the input itself.
#include "converters/frame.hpp"

#include <optional>

#include "converters/kernels/dispatch.hpp"
#include "platform/platform.hpp"

namespace converters {
namespace {

// Writes `text` with every '\n' as CR LF, through `write` (standard output or error). A full
// chunk goes out before a byte that begins a character, so that a UTF-8 name is not cut
// inside a character (which a console that takes characters could not show).
// Console failures are not the conversion's: they change neither the files nor the status.
void write_console(int (*write)(const void*, std::size_t), std::string_view text) {
    char chunk[512];
    std::size_t used = 0;
    for (const char c : text) {
        const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (used + 2 > sizeof chunk || (used + 8 > sizeof chunk && starts_character)) {
            (void)write(chunk, used);
            used = 0;
        }
        if (c == '\n') chunk[used++] = '\r';
        chunk[used++] = c;
    }
    if (used > 0) (void)write(chunk, used);
}

// Standard output and standard error as text streams. Standard error is written at once;
// standard output is never held back, so the banner always comes before an error message.
// When standard output carries the converted bytes, everything for the console goes to
// standard error.
class Console {
public:
    explicit Console(bool data_on_stdout) : data_on_stdout_(data_on_stdout) {}
    void out(std::string_view text) {
        write_console(data_on_stdout_ ? platform::write_stderr : platform::write_stdout, text);
    }
    void err(std::string_view text) { write_console(platform::write_stderr, text); }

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

}  // namespace

namespace frame_detail {

int run(const Profile& profile, const Step& step, const Extras& extras, const platform::Arguments& args) {
    const int argc = args.count;
    const char* const* argv = args.values;
    platform::start_up();
    platform::report_oversize_writes();
    const auto is = [](const char* argument, std::string_view word) { return argument == word; };
    const bool data_on_stdout = argc >= 3 && is(argv[2], "-");
    Console console(data_on_stdout);
    console.out(profile.banner);
    if (argc == 2 && is(argv[1], "--help")) {
        console.out(profile.help);
        return 0;
    }
    if (argc == 2 && is(argv[1], "--version")) {
        console.out(profile.name);
        console.out(" (betabridge) " BETABRIDGE_VERSION "\n");
        return 0;
    }
    if (argc < 3) {
        console.out(profile.usage);
        return profile.usage_status;
    }
    const char* input_name = argv[1];
    const char* output_name = argv[2];

    const auto input = is(input_name, "-") ? platform::standard_input() : platform::open_read(input_name);
    if (!input.ok()) return open_failure(console, input_name);
    // Opening the input itself for writing would empty it before it is read, and standard
    // output on the input file would write into what is still to be read. When either side
    // cannot be examined, the output is not used at all rather than risk that.
    const auto input_identity = platform::identity(input.value);
    if (!input_identity.ok()) return open_failure(console, input_name);
    platform::Result<platform::File> output;
    if (data_on_stdout) {
        output = platform::standard_output();
        const auto output_identity = platform::identity(output.value);
        if (!output_identity.ok() || platform::same_file(output_identity.value, input_identity.value)) {
            return open_failure(console, output_name);
        }
    } else {
        const auto same = platform::names_file(output_name, input_identity.value);
        if (!same.ok() || same.value) return open_failure(console, output_name);
        output = platform::create_write(output_name);
    }
    if (!output.ok()) return open_failure(console, output_name);

    if (!extras.warning.text.empty()) {
        console.err(extras.warning.text);
        console.err(extras.warning.argument);
    }
    FileSource file_source(input.value);
    FileSink file_sink(output.value);
    ByteSource* source = &file_source;
    ByteSink* sink = &file_sink;
    std::optional<Utf8Source> text_source;
    std::optional<Utf8Sink> text_sink;
    if (extras.input_charset != Charset::bytes) source = &text_source.emplace(file_source, extras.input_charset);
    if (extras.output_charset != Charset::bytes) sink = &text_sink.emplace(file_sink, extras.output_charset);
    ByteReader in(*source, profile.input_mode, profile.input_framing);
    ByteWriter out(*sink, profile.output_mode);
    const ConversionResult result = step.run(step.bound, in, out);

    bool write_failed = !out.flush();
    write_failed = platform::close(output.value) != 0 || write_failed;
    (void)platform::close(input.value);

    char digits[20];
    if (result.cut_at_line != 0) {
        console.err("Byte 0xFF ends the text in line ");
        console.err(decimal(result.cut_at_line, digits));
        console.err(" of file ");
        console.err(input_name);
        console.err("\n");
    }
    const bool text_fault = text_source && text_source->fault().line != 0;
    if (text_fault) report_text_fault(console, text_source->fault(), extras.input_charset, input_name);
    if (in.read_failed()) report(console, "reading", input_name);
    if (write_failed) report(console, "writing", output_name);
    if (text_sink && text_sink->replaced() != 0) {
        console.err(decimal(text_sink->replaced(), digits));
        console.err(" bytes with no character in ");
        console.err(charset_name(extras.output_charset));
        console.err(" are written as U+FFFD in file ");
        console.err(output_name);
        console.err("\n");
    }
    return result.cut_at_line != 0 || text_fault || in.read_failed() || write_failed ? exit_failure : 0;
}

}  // namespace frame_detail

int run_frame(const Profile& profile, Conversion plain, int argc, const char* const* argv) {
    const Conversion convert = fastest(plain);
    const frame_detail::Step step{&convert, [](const void* bound, ByteReader& in, ByteWriter& out) {
                                      return (*static_cast<const Conversion*>(bound))(in, out);
                                  }};
    const platform::Arguments args = platform::command_line(argc, argv);
    // --utf8 and --cp866 anywhere after the two file names (the last one counts); any other
    // argument there is ignored, as it always was.
    frame_detail::Extras extras;
    Charset asked = Charset::bytes;
    for (int i = 3; i < args.count; ++i) {
        const std::string_view argument = args.values[i];
        if (argument == "--utf8") asked = Charset::zx_spectrum;
        if (argument == "--cp866") asked = Charset::cp866;
    }
    if (profile.text_options == TextOptions::reading) extras.input_charset = asked;
    if (profile.text_options == TextOptions::writing) extras.output_charset = asked;
    return frame_detail::run(profile, step, extras, args);
}

}  // namespace converters
