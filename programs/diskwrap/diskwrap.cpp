// DISKWRAP's main sequence. Every refusal comes before the destination is created, so a
// refused run touches no file; every file and console operation is tested, and a failure ends
// the run at once with the DOS error number as exit status.
#include "diskwrap/diskwrap.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "diskwrap/block_file.hpp"
#include "betafile/header.hpp"
#include "betafile/start_address.hpp"
#include "cli/cli.hpp"
#include "cli/options.hpp"
#include "platform/platform.hpp"

namespace diskwrap {
using namespace betafile;

namespace {

constexpr std::string_view banner = " PC to BETA file transformer, (c) 2026 the betabridge developers\n\n";
constexpr std::string_view usage = " Usage: DISKWRAP  sourcefile  destfile  [betafilename] [ext] [startadr]\n";
constexpr std::string_view error_destfile = " error destfile\n";
constexpr std::string_view error_ext = " error ext\n";
constexpr std::string_view error_startadr = " error startadr\n";
constexpr std::string_view error_too_long = " error sourcefile longer than 65280 bytes\n";
constexpr std::string_view error_same_file = " error destfile is the sourcefile\n";
constexpr std::string_view error_terminal = " error destfile is a terminal: name a file, or redirect it\n";
// --help and --version, whose lines end as the platform's text files do.
constexpr std::string_view help =
    "Usage: diskwrap sourcefile destfile [betafilename] [ext] [startadr]\n"
    "  sourcefile    the PC file to wrap, up to 65280 bytes; - reads standard input\n"
    "  destfile      the Beta-disk file to write; - writes standard output\n"
    "  betafilename  the name in the header, its first 8 characters (noname)\n"
    "  ext           the type letter, one character (C)\n"
    "  startadr      the start address, decimal or $ and hexadecimal (0)\n"
    "  --            ends the options: what follows is a name, whatever it begins with\n"
    "  -h, --help    show this help\n"
    "  --version     show the version\n"
    "Exit status: 0 wrapped (or the usage shown); 1 refused, the message says why; 2 a usage\n"
    "error, and also run-time error 002, a source that does not exist (the console says\n"
    "which); 3, 4, 5, 101, 150 to 162 the run-time error of that number; 255 interrupted.\n"
    "See the manual page: man diskwrap\n";
constexpr std::string_view version = "diskwrap (betabridge) " BETABRIDGE_VERSION "\n";

constexpr int exit_refused = 1;
constexpr int exit_usage = 2;

// Where the console text goes: standard output, or standard error when standard output
// carries the Beta-disk file.
using Console = int (*)(const void* buffer, std::size_t size);

struct Run {
    BlockFile FROMF{BlockFile::Role::source};
    BlockFile TOF{BlockFile::Role::destination};
    BETAHEADER OUT;
    // The whole source, read before the destination is created: reading is the one way to
    // learn the length of a pipe or a device. One byte more than a header can describe tells
    // a source that is too long.
    std::array<std::uint8_t, max_data_length + 1> source_bytes{};
    // The bytes the read delivered: the source's length.
    std::uint16_t NUMREAD = 0;
};

// The run-time error report, "Runtime error NNN at PLACE NAME", then the number as exit
// status. The report itself may fail to reach a broken console; the status tells all the same.
int report(Console console, const Failure& failure) {
    const int number = failure.number;
    const char digits[3] = {static_cast<char>('0' + number / 100 % 10), static_cast<char>('0' + number / 10 % 10),
                            static_cast<char>('0' + number % 10)};
    const std::string_view name = failure.name;
    // The name goes out whole, however long, in a write of its own.
    for (const std::string_view piece :
         {std::string_view("Runtime error "), std::string_view(digits, 3), std::string_view(" at "),
          std::string_view(place_text(failure.place)), name.empty() ? std::string_view() : std::string_view(" "), name,
          std::string_view("\r\n")}) {
        (void)console(piece.data(), piece.size());
    }
    return number;
}

// Writes one console text, its lines ended by `line_end`.
Failure say(Console console, std::string_view text, std::string_view line_end = "\r\n") {
    const int error = cli::write_text(console, text, line_end);
    if (error == 0) return {};
    return {platform::dos_error_number(error, platform::Operation::console, ""), Place::write_console, ""};
}

// A refusal: its message, then the exit status for a refused run.
int refuse(Console console, std::string_view message) {
    if (const Failure failed = say(console, message)) return report(console, failed);
    return exit_refused;
}

// The header, then every sector whole, whatever the source had left for it.
Failure write_sectors(Run& run) {
    return wrap(run.OUT, run.source_bytes.data(), [&run](const std::uint8_t* bytes, std::size_t count) {
        return run.TOF.write(bytes, static_cast<std::uint16_t>(count));
    });
}

// The main sequence from the opened source on; 0, a refusal's status, or the failure's number.
int wrap(Run& run, Console console, int argc, const char* const* argv) {
    const char* dest = argv[2];
    const std::string_view FN = argc > 3 ? std::string_view(argv[3]).substr(0, 8) : "noname";
    std::uint8_t CH = 'C';
    if (argc > 4) {
        const std::string_view STR = argv[4];
        if (STR.size() != 1) return refuse(console, error_ext);
        CH = static_cast<std::uint8_t>(STR[0]);
    }
    std::uint16_t STADR = 0;
    if (argc > 5) {
        const StartAddress converted = convert_start_address(argv[5]);
        if (converted.RC != 0) return refuse(console, error_startadr);
        STADR = converted.low16();
    }

    if (const Failure failed =
            run.FROMF.read(run.source_bytes.data(), static_cast<std::uint16_t>(run.source_bytes.size()), run.NUMREAD)) {
        return report(console, failed);
    }
    if (run.NUMREAD > max_data_length) return refuse(console, error_too_long);
    // Emptying the destination would empty the source when the two are one file, whatever
    // name or link leads to it: the open destination is held against the source before it is
    // emptied, and one that cannot be examined is left as it was.
    platform::FileIdentity source_identity;
    if (const Failure failed = run.FROMF.identity(source_identity)) return report(console, failed);
    if (const Failure failed = run.TOF.create(dest)) return report(console, failed);
    platform::FileIdentity dest_identity;
    if (const Failure failed = run.TOF.identity(dest_identity)) {
        run.TOF.discard();
        return report(console, failed);
    }
    if (platform::same_file(dest_identity, source_identity)) {
        run.TOF.discard();
        return refuse(console, error_same_file);
    }
    if (const Failure failed = run.TOF.empty()) {
        run.TOF.discard();
        return report(console, failed);
    }
    run.OUT = build_header(FN, CH, STADR, run.NUMREAD);
    if (const Failure failed = write_sectors(run)) return report(console, failed);
    if (const Failure failed = run.FROMF.close()) return report(console, failed);
    if (const Failure failed = run.TOF.close()) return report(console, failed);
    return 0;
}

}  // namespace

int run(int argc_as_given, const char* const* argv_as_given) {
    const platform::Arguments args = cli::start(argc_as_given, argv_as_given);
    platform::end_on_interrupt(255);
    const cli::Parsed line = cli::parse(args, {"--help", "--version"}, {});
    // The program's name and the operands, as the positional arguments stand.
    std::vector<const char*> operands{args.values[0]};
    for (const std::string& operand : line.operands) operands.push_back(operand.c_str());
    const int argc = static_cast<int>(operands.size());
    const char* const* argv = operands.data();
    const Console console = argc >= 3 && is_standard(argv[2]) ? platform::write_stderr : platform::write_stdout;
    // --version is its line alone, so that `--version | head -1` gives the version.
    if (line.has("--version") && !line.has("--help")) {
        if (const Failure failed = say(console, version, cli::native_line_end)) return report(console, failed);
        return 0;
    }
    if (const Failure failed = say(console, banner)) return report(console, failed);
    if (line.has("--help")) {
        if (const Failure failed = say(console, help, cli::native_line_end)) return report(console, failed);
        return 0;
    }
    if (!line.error.empty()) {
        (void)cli::write_text(platform::write_stderr, "diskwrap: " + line.error + "\n", "\r\n");
        (void)cli::write_text(platform::write_stderr, usage, "\r\n");
        return exit_usage;
    }
    if (argc < 2) {
        if (const Failure failed = say(console, usage)) return report(console, failed);
        return 0;
    }
    if (argc < 3) return refuse(console, error_destfile);
    if (is_standard(argv[2]) && platform::is_terminal(platform::standard_output().value)) {
        return refuse(console, error_terminal);
    }

    Run run;
    if (const Failure failed = run.FROMF.open_existing(argv[1])) return report(console, failed);
    return wrap(run, console, argc, argv);
}

}  // namespace diskwrap
