// basin: ZX Spectrum BASIC as text (zmakebas's syntax, and basout's '#!basin' lines) into a
// tokenised program: a Beta-disk B file ready for betadisk add, a tape image, or raw bytes.
#include <string>

#include "basic/basic.hpp"
#include "containers/tap.hpp"
#include "betafile/header.hpp"
#include "cli/cli.hpp"
#include "output/files.hpp"
#include "trdos/pc_names.hpp"
#include "cli/options.hpp"

#ifndef BETABRIDGE_VERSION
// A build that defines no version still compiles, and --version then has this word to show.
#define BETABRIDGE_VERSION "unknown"
#endif

namespace {

// The status for failures with files or with the text itself; mistakes on the command line go
// through usage_error instead.
constexpr int exit_problem = 1;
// 16 * 2^20 = 16777216 bytes, the limit handed to read_whole for the input.
constexpr std::size_t largest_input = 16u << 20;

constexpr std::string_view help_text =
    "Usage: basin INPUT [OUTPUT] [options]\n"
    "  INPUT              the BASIC text to read; - reads standard input\n"
    "  OUTPUT             the program to write; - or none writes standard output\n"
    "  --name NAME        its name on the disk or tape (the input's name without its\n"
    "                     extension; noname for standard input)\n"
    "  --autostart LINE   the line it starts at when loaded (in place of the text's own;\n"
    "                     @label with --labels)\n"
    "  --labels           lines without numbers, and @label for a line's number, as\n"
    "                     zmakebas -l reads them\n"
    "  --first-line N     with --labels: the first line's number (10)\n"
    "  --step N           with --labels: from one line's number to the next (2)\n"
    "  --tap              write a tape image\n"
    "  --raw              write the program's bytes alone, its variables after them\n"
    "  --utf8             read \xC2\xA3, \xC2\xA9 and the block graphics as Unicode characters\n"
    "  --force            replace an existing OUTPUT\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "Without --tap or --raw the output is a Beta-disk B file.\n"
    "Exit status: 0 written, 1 a text that is no program (the message names the line and\n"
    "column) or a file that cannot be read or written, 2 a usage error.\n"
    "See the manual page: man basin\n";

constexpr cli::Program program{"basin", help_text, BETABRIDGE_VERSION};

void say(const std::string& text) { cli::say(program, text); }
int usage_error(const std::string& text) { return cli::usage_error(program, text); }

// The name a program takes from its text's file name: without folders and extension, and
// the %XX of the PC form that extract gives a name back as bytes.
std::string name_of(const std::string& input) {
    // The folders are cut off before the %XX forms are decoded, so a slash that comes out of a
    // form stays in the name: "games/a%2Fb.bas" gives "a%2Fb" and then "a/b". Without a separator
    // find_last_of returns npos, and npos + 1 is 0, which keeps the whole input.
    if (input == "-") return "noname";
    std::string name = input.substr(input.find_last_of("/\\") + 1);
    // A dot at the very start is not taken for an extension's, so ".bas" keeps its name instead of
    // becoming empty.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    name = trdos::name_of_pc_stem(name);
    return name.empty() ? "noname" : name;
}

// The Beta-disk B file ready for betadisk add: its header, then its sectors (with what the
// text's '#!basin sectors' lines put after the program). Empty, and `error` set, when the
// program has grown over those bytes.
basic::Bytes b_file(const basic::Program& program, const std::string& name, std::string& error, std::string& warning) {
    const basic::Bytes data = basic::trdos_data(program);
    const basic::Sectors sectors = basic::b_file_sectors(program);
    if (!sectors.error.empty()) {
        error = sectors.error;
        return {};
    }
    betafile::BETAHEADER fields =
        basic::b_header(name, data.size(), basic::b_program_length(program), sectors.bytes.size());
    // A stored checksum that does not hold comes back as it was while the header is as it was
    // then; a header changed since (by an edit of the program) gets its right one, said.
    const std::uint16_t right = fields.A;
    // Negative values mean that none was kept. With checksum 100 kept for 200, a header whose
    // right checksum is still 200 gets 100; one whose right checksum is now 250 keeps 250, with
    // the warning. Without checksum_for, 100 is written whatever the header.
    if (program.checksum >= 0 && program.checksum_for >= 0 && program.checksum_for != right) {
        warning = "warning: the header has changed since its checksum " + std::to_string(program.checksum) +
                  " was kept (#!basin checksum): its right checksum " + std::to_string(right) +
                  " is written (#!basin checksum N without its for keeps N whatever the header)";
    } else if (program.checksum >= 0) {
        fields.A = static_cast<std::uint16_t>(program.checksum);
    }
    // The header is encoded only now, since the checksum chosen above is one of its fields.
    const auto header = betafile::encode(fields);
    basic::Bytes file(header.begin(), header.end());
    file.insert(file.end(), sectors.bytes.begin(), sectors.bytes.end());
    return file;
}

}  // namespace

// The command line is checked first, then the text is read and converted whole in memory, and the
// output is written last. A usage error or a bad text therefore returns before write_whole is
// called.
int main(int argc, char** argv) {
    const platform::Arguments args = cli::start(argc, argv);
    // The first list holds the options that stand alone, the second those that take a value, found
    // later in line.values.
    const cli::Parsed line =
        cli::parse(args, {"--tap", "--raw", "--utf8", "--labels", "--help", "--version", "--force"},
                   {"--name", "--autostart", "--first-line", "--step"});
    // This comes before the check of line.error, so a request answered here ends with 0 whatever
    // else is on the line.
    if (cli::answered(program, line)) return 0;
    if (!line.error.empty()) return usage_error(line.error);
    if (line.operands.empty()) return usage_error("no input");
    if (line.operands.size() > 2) return usage_error("too many arguments");
    if (line.has("--tap") && line.has("--raw")) return usage_error("--tap or --raw, not both");
    const std::string& input = line.operands[0];
    const std::string output = line.operands.size() > 1 ? line.operands[1] : "-";
    // A program is binary: written to a terminal it would only garble the screen.
    if (output == "-" && platform::is_terminal(platform::standard_output().value)) {
        say("standard output is a terminal: name an output file, or redirect it (a program is binary)");
        return exit_problem;
    }
    basic::ReadOptions options{line.has("--utf8")};
    options.labels = line.has("--labels");
    // Reads one numeric option. An absent option counts as good and leaves the default in place.
    // The length and the digits are tested before stoi, so it never meets text it would throw on:
    // "+5" and "12345" are refused, and so is "0" for --step, whose lowest is 1.
    const auto number = [&](const char* option, unsigned low, unsigned high, unsigned& into) {
        if (line.values.count(option) == 0) return true;
        const std::string& value = line.values.at(option);
        if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
            static_cast<unsigned>(std::stoi(value)) < low || static_cast<unsigned>(std::stoi(value)) > high) {
            return false;
        }
        into = static_cast<unsigned>(std::stoi(value));
        return true;
    };
    if ((line.values.count("--first-line") != 0 || line.values.count("--step") != 0) && !options.labels) {
        return usage_error("--first-line and --step go with --labels");
    }
    if (!number("--first-line", 0, 9999, options.first_line)) {
        return usage_error("--first-line takes a line number from 0 to 9999");
    }
    if (!number("--step", 1, 9999, options.step)) return usage_error("--step takes a number from 1 to 9999");
    // -2 stands for an option not given, a value that no line number can have; the text's own
    // autostart is then left alone.
    int autostart = -2;
    std::string autostart_label;
    if (line.values.count("--autostart") != 0) {
        const std::string& value = line.values.at("--autostart");
        if (options.labels && value.size() > 1 && value[0] == '@') {
            // A label can be turned into a line number only with the text at hand, so it is kept
            // until the text has been read. A lone "@" is too short for a label and falls through
            // to the usage error.
            autostart_label = value.substr(1);
        } else if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos) {
            return usage_error("--autostart takes a line number from 0 to 9999 (or @label with --labels)");
        } else {
            autostart = std::stoi(value);
        }
    }
    const output::Whole whole = output::read_whole(input, largest_input);
    if (!whole.error.empty()) {
        say(output::shown_name(input) + ": " + whole.error);
        return exit_problem;
    }
    // A view into whole.bytes, not a copy: whole must stay alive and unchanged while read and
    // label_line use it.
    const std::string_view text(reinterpret_cast<const char*>(whole.bytes.data()), whole.bytes.size());
    basic::Read read = basic::read(text, options);
    if (!read.error.empty()) {
        say(output::shown_name(input) + ": " + read.error);
        return exit_problem;
    }
    for (const std::string& warning : read.warnings) say(output::shown_name(input) + ": warning: " + warning);
    if (!autostart_label.empty()) {
        std::string error;
        // The label is looked up with the same text and options as the program was read with, so
        // that --first-line and --step apply to both. A negative result means that it was not
        // found.
        const long found = basic::label_line(text, autostart_label, options, error);
        if (found < 0) {
            say(output::shown_name(input) + ": --autostart: no label @" + output::shown_name(autostart_label));
            return exit_problem;
        }
        autostart = static_cast<int>(found);
    }
    if (autostart != -2) read.program.autostart = autostart;
    const std::string name = line.values.count("--name") != 0 ? line.values.at("--name") : name_of(input);
    // A name the file's header cannot hold whole is refused, not cut: 8 bytes on a disk, 10 on
    // a tape.
    const std::size_t room = line.has("--tap") ? 10 : 8;
    // Only a name given by --name is measured here. With --raw the test is left out, since the
    // bytes written then hold no name.
    if (line.values.count("--name") != 0 && !line.has("--raw") && (name.empty() || name.size() > room)) {
        return usage_error("--name has 1 to " + std::to_string(room) + " bytes, not " + std::to_string(name.size()));
    }
    basic::Bytes bytes;
    // --raw is the program's data alone, --tap wraps it as a tape image, and the default adds the
    // Beta-disk header and sectors. Only the last can fail here, when the program has grown over
    // the bytes kept after it.
    if (line.has("--raw")) {
        bytes = basic::trdos_data(read.program);
    } else if (line.has("--tap")) {
        bytes = tape::tap_of(read.program, name);
    } else {
        std::string error, warning;
        bytes = b_file(read.program, name, error, warning);
        if (!error.empty()) {
            say(output::shown_name(input) + ": " + error);
            return exit_problem;
        }
        if (!warning.empty()) say(output::shown_name(input) + ": " + warning);
    }
    // From here on the warnings name what the text asks for and the chosen form cannot hold. They
    // do not change the exit status.
    if (read.program.no_autostart >= 0 && !line.has("--tap")) {
        say(output::shown_name(input) + ": warning: only a tape keeps the autostart field " +
            std::to_string(read.program.no_autostart) + " of #!basin no-autostart: it is not written");
    }
    if (!read.program.after.empty() && line.has("--tap")) {
        say(output::shown_name(input) + ": warning: a tape has no sectors: the " +
            std::to_string(read.program.after.size()) +
            " bytes that #!basin sectors puts after the program are not written");
    } else if (!read.program.after.empty() && line.has("--raw")) {
        say(output::shown_name(input) + ": warning: the " + std::to_string(read.program.after.size()) +
            " bytes that #!basin sectors puts after the program are not written with --raw");
    }
    // An empty answer means that all was written.
    if (const std::string why = output::write_whole(output, bytes, {{whole.identity}, line.has("--force")});
        !why.empty()) {
        // When the reader of the output has gone away no message is given, but the status still
        // tells that the output is incomplete.
        if (why != output::reader_gone)
            say((output == "-" ? std::string("standard output") : output::shown_name(output)) + ": " + why);
        return exit_problem;
    }
    return 0;
}
