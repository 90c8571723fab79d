// DISKWRAP's main sequence. Every refusal comes before the destination is created, so a
// refused run touches no file; every file and console operation is tested, and a failure ends
// the run at once with the DOS error number as exit status.
#include "betapack/diskwrap.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "betapack/block_file.hpp"
#include "betapack/header.hpp"
#include "betapack/start_address.hpp"
#include "platform/platform.hpp"

namespace betapack {
namespace {

constexpr std::string_view banner =
    " PC to BETA file transformer, (c) 2026 the betabridge developers\r\n\r\n";
constexpr std::string_view usage =
    " Usage: DISKWRAP  sourcefile  destfile  [betafilename] [ext] [startadr]\r\n";
constexpr std::string_view error_destfile = " error destfile\r\n";
constexpr std::string_view error_ext = " error ext\r\n";
constexpr std::string_view error_startadr = " error startadr\r\n";
constexpr std::string_view error_too_long = " error sourcefile longer than 65280 bytes\r\n";
constexpr std::string_view error_same_file = " error destfile is the sourcefile\r\n";

constexpr int exit_refused = 1;

struct Run {
    BlockFile FROMF;
    BlockFile TOF;
    BETAHEADER OUT;
    // The whole source, read before the destination is created: reading is the one way to
    // learn the length of a pipe or a device. One byte more than a header can describe tells
    // a source that is too long.
    std::array<std::uint8_t, max_data_length + 1> source_bytes{};
    // Zeroed once and never cleared again: the filler of the last sector is what the buffer
    // still holds from the sector before it (zeros for a single sector).
    std::array<std::uint8_t, sector_size> BUF{};
    std::uint16_t NUMREAD = 0;
    std::uint16_t NUMWRITTEN = 0;
};

// The run-time error report, "Runtime error NNN at PLACE", then the number as exit status.
// The report itself may fail to reach a broken console; the status tells all the same.
int io_stop(int number, std::string_view operation, const char* name) {
    const char digits[3] = {static_cast<char>('0' + number / 100 % 10),
                            static_cast<char>('0' + number / 10 % 10),
                            static_cast<char>('0' + number % 10)};
    // The name goes out whole, however long, in a write of its own.
    for (const std::string_view piece : {std::string_view("Runtime error "), std::string_view(digits, 3),
                                         std::string_view(" at "), operation, std::string_view(name),
                                         std::string_view("\r\n")}) {
        (void)platform::write_stdout(piece.data(), piece.size());
    }
    return number;
}

// Writes one console text; 0 or the DOS error number of the failed write.
int say(std::string_view text) {
    const int error = platform::write_stdout(text.data(), text.size());
    return error == 0 ? 0 : platform::dos_error_number(error, platform::Operation::console, "");
}

// A refusal: its message, then the exit status for a refused run.
int refuse(std::string_view message) {
    if (const int number = say(message)) return io_stop(number, "write console", "");
    return exit_refused;
}

int copy_sectors(Run& run, const char* dest) {
    const auto info = run.OUT.CONT();
    const auto A = run.OUT.A_bytes();
    run.NUMREAD = static_cast<std::uint16_t>(info.size());
    if (const int n = run.TOF.write(info.data(), run.NUMREAD, run.NUMWRITTEN)) {
        return io_stop(n, "write destfile ", dest);
    }
    run.NUMREAD = static_cast<std::uint16_t>(A.size());
    if (const int n = run.TOF.write(A.data(), run.NUMREAD, run.NUMWRITTEN)) {
        return io_stop(n, "write destfile ", dest);
    }
    const std::size_t length = run.OUT.INFO.SIZE;
    for (std::size_t I = 0; I < run.OUT.INFO.SECT; ++I) {
        const std::size_t start = I * sector_size;
        std::memcpy(run.BUF.data(), run.source_bytes.data() + start, std::min(sector_size, length - start));
        // Every sector goes out whole, whatever the source had left for it.
        run.NUMREAD = sector_size;
        if (const int n = run.TOF.write(run.BUF.data(), run.NUMREAD, run.NUMWRITTEN)) {
            return io_stop(n, "write destfile ", dest);
        }
    }
    return 0;
}

}  // namespace

int diskwrap(int argc, const char* const* argv) {
    platform::start_up();
    platform::end_on_interrupt(255);
    platform::report_oversize_writes();
    if (const int n = say(banner)) return io_stop(n, "write console", "");
    if (argc < 2) {
        if (const int n = say(usage)) return io_stop(n, "write console", "");
        return 0;
    }
    if (argc < 3) return refuse(error_destfile);
    const char* source = argv[1];
    const char* dest = argv[2];

    Run run;
    if (const int n = run.FROMF.open_existing(source)) {
        return io_stop(n, "open sourcefile ", source);
    }

    const std::string_view FN = argc > 3 ? std::string_view(argv[3]).substr(0, 8) : "noname";
    std::uint8_t CH = 'C';
    if (argc > 4) {
        const std::string_view STR = argv[4];
        if (STR.size() != 1) return refuse(error_ext);
        CH = static_cast<std::uint8_t>(STR[0]);
    }
    std::uint16_t STADR = 0;
    if (argc > 5) {
        const StartAddress converted = convert_start_address(argv[5]);
        if (converted.RC != 0) return refuse(error_startadr);
        STADR = static_cast<std::uint16_t>(static_cast<std::uint32_t>(converted.value));
    }

    if (const int n = run.FROMF.read(run.source_bytes.data(), static_cast<std::uint16_t>(run.source_bytes.size()),
                                     run.NUMREAD)) {
        return io_stop(n, "read sourcefile ", source);
    }
    const std::uint16_t length = run.NUMREAD;
    if (length > max_data_length) return refuse(error_too_long);
    // Creating the destination would empty the source; a name that cannot be examined might
    // be the source, so it is not created either.
    platform::FileIdentity source_identity;
    if (const int n = run.FROMF.identity(source_identity)) return io_stop(n, "open sourcefile ", source);
    bool same = false;
    if (const int n = run.TOF.names(dest, source_identity, same)) return io_stop(n, "create destfile ", dest);
    if (same) return refuse(error_same_file);

    if (const int n = run.TOF.create(dest)) return io_stop(n, "create destfile ", dest);
    run.OUT = build_header(FN, CH, STADR, length);
    if (const int status = copy_sectors(run, dest)) return status;

    if (const int n = run.FROMF.close()) return io_stop(n, "close sourcefile ", source);
    if (const int n = run.TOF.close()) return io_stop(n, "close destfile ", dest);
    return 0;
}

}  // namespace betapack
