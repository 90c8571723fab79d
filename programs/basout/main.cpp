// basout: a ZX Spectrum BASIC program as text that zmakebas and basin read back, from a
// Beta-disk B file, a file on a TRD or SCL image, a tape image or the raw bytes.
#include <cstdio>
#include <string>

#include "basic/basic.hpp"
#include "cli/cli.hpp"
#include "inputs/inputs.hpp"
#include "output/files.hpp"
#include "cli/options.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "containers/container.hpp"

#ifndef BETABRIDGE_VERSION
// Used only when the build does not define the version itself.
#define BETABRIDGE_VERSION "unknown"
#endif

namespace {

constexpr int exit_problem = 1;
// 17 MiB; the whole input is held in memory, so the read is bounded.
constexpr std::size_t largest_input = 17u << 20;

constexpr std::string_view help_text =
    "Usage: basout INPUT [FILE] [OUTPUT] [options]\n"
    "  INPUT               a Beta-disk B file, a disk image (TRD, FDI, UDI, TD0, HFE) or an\n"
    "                      SCL (then FILE: NAME.B on it), a tape image (.tap, .tzx), a\n"
    "                      snapshot (.sna, .z80, .szx: the program in its memory), or the\n"
    "                      program's bytes with --raw; - reads standard input\n"
    "  OUTPUT              the text to write; - or none writes standard output\n"
    "  --name NAME         the program of that name on a tape\n"
    "  --raw               INPUT is the program's bytes, its variables after them\n"
    "  --program-length N  with --raw: where the variables start (all of it is program)\n"
    "  --utf8              write \xC2\xA3, \xC2\xA9 and the block graphics as Unicode characters\n"
    "  --crlf              end the lines in CR LF\n"
    "  --force             replace an existing OUTPUT\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "Exit status: 0 listed, 1 a file that holds no program or cannot be read or written, 2 a\n"
    "usage error.\n"
    "See the manual page: man basout\n";

constexpr cli::Program program{"basout", help_text, BETABRIDGE_VERSION};

void say(const std::string& text) { cli::say(program, text); }
int usage_error(const std::string& text) { return cli::usage_error(program, text); }

bool whole_number(const std::string& text, unsigned long limit, unsigned long& value) {
    // Six digits at most keep std::stoul from throwing on overflow; signs and blanks are refused
    // too.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoul(text);
    // The value is stored even when it is over the limit: 65536 against 65535 gives false but
    // leaves 65536 behind, so callers must test the result first.
    return value <= limit;
}

struct Found {
    basic::Program program;
    std::string error;
    std::vector<std::string> warnings = {};  // fields of the file that the listing cannot carry
};

// A BASIC file of a catalogue entry: its data (program and variables) is `start` bytes, its
// program `length`, and after the data the autostart marker.
Found from_entry(const trdos::Entry& e, const trdos::Bytes& sectors) {
    if (e.type != 'B')
        return {{}, "not a BASIC file: its type is " + trdos::shown(std::string(1, static_cast<char>(e.type)))};
    const std::size_t data_length = std::min<std::size_t>(e.start, sectors.size());
    const basic::Bytes data(sectors.begin(), sectors.begin() + static_cast<long>(data_length));
    // The sectors after the data: the autostart marker, and a loader's code where it keeps it.
    const basic::Bytes after(
        sectors.begin() + static_cast<long>(data_length),
        sectors.begin() + static_cast<long>(std::min(sectors.size(), betafile::sector_size * e.sectors)));
    Found found{basic::from_trdos(data, e.length, after), {}};
    if (e.start > sectors.size()) {
        found.warnings.push_back("its start field says " + std::to_string(e.start) +
                                 " bytes of program and variables, past the " + std::to_string(sectors.size()) +
                                 " its sectors hold: the listing has those, and basin writes their count");
    }
    return found;
}

// `opened`: the input opened, unless --raw says what its bytes are.
Found program_of(const cli::Parsed& line, const basic::Bytes& bytes, const containers::Opened& opened,
                 const std::string& input, std::string& file) {
    if (line.has("--raw")) {
        unsigned long length = bytes.size();
        if (line.values.count("--program-length") != 0 &&
            !whole_number(line.values.at("--program-length"), 65535, length)) {
            return {{}, "--program-length takes a number up to 65535"};
        }
        return {basic::from_trdos(bytes, length, {}), {}};
    }
    if (tape::named(input) || tape::is_tap(bytes) || tape::is_tzx(bytes)) {
        const std::string name = line.values.count("--name") != 0 ? line.values.at("--name") : "";
        const tape::FromTape tape = tape::program_from_tap(bytes, name);
        return {tape.program, tape.error};
    }
    const containers::Recognition& r = opened.recognition();
    if (containers::is_snapshot(r)) {
        // The program the system variables mark, and its variables.
        const snapshot::Read read = containers::snapshot_of(opened);
        if (!read.error.empty()) return {{}, read.error};
        const snapshot::Program p = snapshot::basic_program(read.snapshot);
        if (!p.problem.empty()) return {{}, "no sound BASIC program in its memory: " + p.problem};
        return {basic::from_trdos(p.data, p.program_length, {}), {}};
    }
    if (containers::is_single_file(r)) {
        const betafile::BETAHEADER header = containers::read_header(bytes);
        const trdos::Entry e = containers::entry_of(header);
        const basic::Bytes sectors(bytes.begin() + static_cast<long>(betafile::header_size), bytes.end());
        Found found = from_entry(e, sectors);
        if (header.INFO.NULL_ != 0) {
            char value[8];
            std::snprintf(value, sizeof value, "0x%02X", header.INFO.NULL_);
            found.warnings.push_back(std::string("its header's byte 13 is ") + value +
                                     ", where TR-DOS keeps 0: basin writes 0 there");
        }
        // A checksum that does not hold (as on many boot loaders) comes back as it was.
        if (!betafile::checksum_holds(header)) {
            found.program.checksum = header.A;
            found.program.checksum_for = betafile::checksum(header.CONT());
        }
        return found;
    }
    if (containers::has_catalogue(r)) {
        const bool output_missing = line.operands.size() == 2;
        if (file.empty()) return {{}, "a disk image: name the file on it (basout IMAGE NAME.B)"};
        const containers::Named named = containers::named_file(opened, file);
        if (!named.error.empty()) {
            // One word after an image: a file on it that is not there may be the output, the
            // file's name forgotten.
            if (output_missing && named.error.rfind("no file ", 0) == 0) {
                return {{}, named.error + "; the file on it is named before the output (basout IMAGE NAME.B OUTPUT)"};
            }
            return {{}, named.error};
        }
        if (!named.warning.empty()) say(output::shown_name(input) + ": " + named.warning);
        return from_entry(named.entry, named.sectors);
    }
    return {{}, "no BASIC program: " + r.why + " (raw bytes go with --raw)"};
}

}  // namespace

int main(int argc, char** argv) {
    const platform::Arguments args = cli::start(argc, argv);
    const cli::Parsed line = cli::parse(args, {"--raw", "--utf8", "--crlf", "--help", "--version", "--force"},
                                        {"--name", "--program-length"});
    if (cli::answered(program, line)) return 0;
    if (!line.error.empty()) return usage_error(line.error);
    if (line.operands.empty()) return usage_error("no input");
    const std::string& input = line.operands[0];
    // The input as its bytes (--raw says what they are), or opened as what it is, a file on an
    // image named IMAGE:FILE too.
    const bool raw = line.has("--raw");
    output::Whole whole;
    inputs::Read read;
    if (raw) {
        whole = output::read_whole(input, largest_input);
        read.identity = whole.identity;
        read.ok = whole.error.empty();
        if (!read.ok) say(output::shown_name(input) + ": " + whole.error);
    } else {
        read = inputs::read(input, {program.name, largest_input});
    }
    if (!read.ok) return exit_problem;
    const containers::Opened& opened = read.opened;
    const basic::Bytes& bytes = raw ? whole.bytes : opened.bytes();
    // An image takes the name of a file on it before the output.
    const bool image = !raw && containers::has_catalogue(opened.recognition());
    std::string file = image && line.operands.size() > 1 ? line.operands[1] : "";
    const std::size_t output_at = image ? 2 : 1;
    if (line.operands.size() > output_at + 1) return usage_error("too many arguments");
    const std::string output = line.operands.size() > output_at ? line.operands[output_at] : "-";
    const Found found = program_of(line, bytes, opened, input, file);
    if (!found.error.empty()) {
        say(output::shown_name(input) + ": " + found.error);
        return exit_problem;
    }
    for (const std::string& warning : found.warnings) say(output::shown_name(input) + ": warning: " + warning);
    const basic::Listing listing = basic::list(found.program, {line.has("--utf8"), line.has("--crlf")});
    for (const std::string& warning : listing.warnings) say(output::shown_name(input) + ": warning: " + warning);
    const basic::Bytes text(listing.text.begin(), listing.text.end());
    if (const std::string why = output::write_whole(output, text, {{read.identity}, line.has("--force")});
        !why.empty()) {
        if (why != output::reader_gone)
            say((output == "-" ? std::string("standard output") : output::shown_name(output)) + ": " + why);
        return exit_problem;
    }
    return 0;
}
