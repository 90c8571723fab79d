// The console frame over the platform layer. The order of its steps decides which files a
// failed run touches: nothing before the input is open, and the output is never opened when
// it is the input itself.
#include "converters/frame.hpp"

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
class Console {
public:
    void out(std::string_view text) { write_console(platform::write_stdout, text); }
    void err(std::string_view text) { write_console(platform::write_stderr, text); }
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

}  // namespace

namespace frame_detail {

int run(const Profile& profile, const Step& step, const Warning& warning, const platform::Arguments& args) {
    const int argc = args.count;
    const char* const* argv = args.values;
    platform::start_up();
    platform::report_oversize_writes();
    Console console;
    console.out(profile.banner);
    if (argc < 3) {
        console.out(profile.usage);
        return profile.usage_status;
    }
    const char* input_name = argv[1];
    const char* output_name = argv[2];

    const auto input = platform::open_read(input_name);
    if (!input.ok()) return open_failure(console, input_name);
    // Opening the input itself for writing would empty it before it is read. When either side
    // cannot be examined, the output is not opened at all rather than risk that.
    const auto input_identity = platform::identity(input.value);
    if (!input_identity.ok()) return open_failure(console, input_name);
    const auto same = platform::names_file(output_name, input_identity.value);
    if (!same.ok() || same.value) return open_failure(console, output_name);
    const auto output = platform::create_write(output_name);
    if (!output.ok()) return open_failure(console, output_name);

    if (!warning.text.empty()) {
        console.err(warning.text);
        console.err(warning.argument);
    }
    FileSource source(input.value);
    FileSink sink(output.value);
    ByteReader in(source, profile.input_mode, profile.input_framing);
    ByteWriter out(sink, profile.output_mode);
    const ConversionResult result = step.run(step.bound, in, out);

    bool write_failed = !out.flush();
    write_failed = platform::close(output.value) != 0 || write_failed;
    (void)platform::close(input.value);

    if (result.cut_at_line != 0) {
        char digits[20];
        console.err("Byte 0xFF ends the text in line ");
        console.err(decimal(result.cut_at_line, digits));
        console.err(" of file ");
        console.err(input_name);
        console.err("\n");
    }
    if (in.read_failed()) report(console, "reading", input_name);
    if (write_failed) report(console, "writing", output_name);
    return result.cut_at_line != 0 || in.read_failed() || write_failed ? exit_failure : 0;
}

}  // namespace frame_detail

int run_frame(const Profile& profile, Conversion plain, int argc, const char* const* argv) {
    const Conversion convert = fastest(plain);
    const frame_detail::Step step{&convert, [](const void* bound, ByteReader& in, ByteWriter& out) {
                                      return (*static_cast<const Conversion*>(bound))(in, out);
                                  }};
    return frame_detail::run(profile, step, {}, platform::command_line(argc, argv));
}

}  // namespace converters
