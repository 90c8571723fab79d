// scrout: a ZX Spectrum screen (SCREEN$) as a PNG picture, from the screen's 6912 bytes, a
// Beta-disk file, a file on a disk image, an SCL or a tape.
#include <string>

#include "cli/cli.hpp"
#include "cli/options.hpp"
#include "containers/container.hpp"
#include "inputs/inputs.hpp"
#include "output/files.hpp"
#include "png/png_codec.hpp"
#include "screen/screen.hpp"

#ifndef BETABRIDGE_VERSION
// Stands in when the build defines no version, and must be a string because program takes it as
// its version text.
#define BETABRIDGE_VERSION "unknown"
#endif

namespace {

constexpr int exit_problem = 1;
// 17 MiB, or 17825792 bytes, applied to the whole container and not to the one file taken from it.
constexpr std::size_t largest_input = 17u << 20;
constexpr unsigned largest_scale = 16;

constexpr std::string_view help_text =
    "Usage: scrout INPUT [FILE] [OUTPUT] [options]\n"
    "  INPUT             a screen's 6912 bytes, a Beta-disk file of one, a disk image (TRD,\n"
    "                    FDI, UDI, TD0, HFE), an SCL or a tape (.tap, .tzx): then FILE, NAME.T\n"
    "                    or its number as betadisk list shows it; a snapshot (.sna, .z80,\n"
    "                    .szx): the screen it shows; - reads standard input\n"
    "  OUTPUT            the PNG to write; - or none writes standard output\n"
    "  --flash           FLASH in both phases: OUTPUT the first, OUTPUT-flash.png the second\n"
    "  --scale N         each pixel as N x N pixels (1 to 16)\n"
    "  --border COLOUR   a border of that colour around the screen (0-7, or black, blue,\n"
    "                    red, magenta, green, cyan, yellow, white)\n"
    "  --force           replace an existing OUTPUT\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "Exit status: 0 written, 1 a file that holds no screen or cannot be read or written, 2 a\n"
    "usage error.\n"
    "See the manual page: man scrout\n";

constexpr cli::Program program{"scrout", help_text, BETABRIDGE_VERSION};

void say(const std::string& text) { cli::say(program, text); }
int usage_error(const std::string& text) { return cli::usage_error(program, text); }

// Either scr holds a screen and error is empty, or error says why not and scr is empty. Callers
// test error first.
struct Found {
    screen::Bytes scr;
    std::string error;
};

// A file's screen: its length field must say 6912.
Found from_entry(const trdos::Entry& e, const trdos::Bytes& sectors) {
    if (e.length != screen::size) {
        return {{},
                "not a screen: " + trdos::shown(e.display_name()) + " is " + std::to_string(e.length) +
                    " bytes long, not 6912"};
    }
    // Guards the copy below, which would otherwise run past the end of the data. Bytes beyond the
    // first 6912 are dropped.
    if (sectors.size() < screen::size) return {{}, "its sectors end before its 6912 bytes"};
    return {screen::Bytes(sectors.begin(), sectors.begin() + static_cast<long>(screen::size)), {}};
}

// `output_missing`: one word after the input, taken for the file on it.
Found screen_of(const containers::Opened& opened, const std::string& input, const std::string& file,
                bool output_missing) {
    // Exactly a screen's bytes, and no file named on it: the screen itself (a TRD of 27
    // sectors would be as long, but holds no disk anyone made).
    const screen::Bytes& bytes = opened.bytes();
    if (bytes.size() == screen::size && file.empty()) return {bytes, {}};
    const containers::Recognition& r = opened.recognition();
    if (containers::is_single_file(r)) {
        const betafile::BETAHEADER header = containers::read_header(bytes);
        return from_entry(containers::entry_of(header),
                          trdos::Bytes(bytes.begin() + static_cast<long>(betafile::header_size), bytes.end()));
    }
    if (containers::is_snapshot(r)) {
        // The screen shown when the snapshot was taken.
        const snapshot::Read read = containers::snapshot_of(opened);
        if (!read.error.empty()) return {{}, read.error};
        const snapshot::Bytes shown = snapshot::screen(read.snapshot);
        if (shown.empty()) {
            return {
                {},
                "its screen's bank " + std::to_string(snapshot::screen_bank(read.snapshot)) + " is not in the file"};
        }
        return {shown, {}};
    }
    if (containers::holds_named_files(r)) {
        if (!r.no_file_system.empty()) return {{}, r.no_file_system};
        if (file.empty()) {
            return {{},
                    containers::with_article(containers::kind_name(r)) + ": name the file on it (scrout INPUT NAME.C)"};
        }
        const containers::Named named = containers::named_file(opened, file);
        if (!named.error.empty()) {
            // One word after an image: a file on it that is not there may be the output, the
            // file's name forgotten.
            if (output_missing && named.error.rfind("no file ", 0) == 0) {
                return {{}, named.error + "; the file on it is named before the output (scrout INPUT NAME.C OUTPUT)"};
            }
            return {{}, named.error};
        }
        if (!named.warning.empty()) say(output::shown_name(input) + ": " + named.warning);
        return from_entry(named.entry, named.sectors);
    }
    return {{}, "no screen: " + std::to_string(bytes.size()) + " bytes, not 6912, and " + r.why};
}

// OUTPUT with "-flash" before its extension: the name of the second phase.
std::string second_phase(const std::string& output) {
    // Both kinds of slash count, so that a dot in a directory name is not taken for the start of
    // an extension.
    const std::size_t slash = output.find_last_of("/\\");
    const std::size_t dot = output.rfind('.');
    // Without an extension the whole ending is added: a.b/pic gives a.b/pic-flash.png. A dot that
    // begins the file name is no extension either. With no slash, npos + 1 wraps to 0, so the last
    // test also catches .png at the very start. Otherwise out/pic.png becomes out/pic-flash.png.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) {
        return output + "-flash.png";
    }
    return output.substr(0, dot) + "-flash" + output.substr(dot);
}

std::string where(const std::string& output) {
    return output == "-" ? std::string("standard output") : output::shown_name(output);
}

}  // namespace

int main(int argc, char** argv) {
    const platform::Arguments args = cli::start(argc, argv);
    const cli::Parsed line = cli::parse(args, {"--flash", "--help", "--version", "--force"}, {"--scale", "--border"});
    if (cli::answered(program, line)) return 0;
    if (!line.error.empty()) return usage_error(line.error);
    if (line.operands.empty()) return usage_error("no input");
    screen::Look look;
    if (line.values.count("--scale") != 0) {
        const std::string& value = line.values.at("--scale");
        if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(value) < 1 || std::stoul(value) > largest_scale) {
            return usage_error("--scale takes a number from 1 to 16");
        }
        look.scale = static_cast<unsigned>(std::stoul(value));
    }
    if (line.values.count("--border") != 0) {
        look.border = screen::colour_number(line.values.at("--border"));
        if (look.border < 0) return usage_error("--border takes a colour: 0-7 or its name (black ... white)");
    }
    const std::string& input = line.operands[0];
    // The input, or a file on an image named IMAGE:FILE.
    const inputs::Read read = inputs::read(input, {program.name, largest_input});
    if (!read.ok) return exit_problem;
    const containers::Opened& opened = read.opened;
    // A container takes the name of a file on it before the output; a screen's own 6912
    // bytes take none, unless three operands say otherwise.
    const bool container = containers::holds_named_files(opened.recognition());
    const bool named = container && (opened.bytes().size() != screen::size || line.operands.size() == 3);
    const std::string file = named && line.operands.size() > 1 ? line.operands[1] : "";
    const std::size_t output_at = named ? 2 : 1;
    if (line.operands.size() == 3 && containers::is_snapshot(opened.recognition())) {
        say(output::shown_name(input) + ": a snapshot holds one screen, the one shown: no file name goes after it");
        return exit_problem;
    }
    if (line.operands.size() == 3 && !container && opened.bytes().size() != screen::size) {
        // A name on it was given: the input was meant as an image or a tape, and it is none.
        say(output::shown_name(input) +
            ": a file name after the input is taken from a disk image or a tape, and this is "
            "none: " +
            opened.recognition().why);
        return exit_problem;
    }
    if (line.operands.size() > output_at + 1) return usage_error("too many arguments");
    const std::string output = line.operands.size() > output_at ? line.operands[output_at] : "-";
    if (line.has("--flash") && output == "-") return usage_error("--flash writes two files: name the OUTPUT");
    // A PNG is binary: written to a terminal it would only garble the screen.
    if (output == "-" && platform::is_terminal(platform::standard_output().value)) {
        say("standard output is a terminal: name an output file, or redirect it (a PNG is binary)");
        return exit_problem;
    }
    const Found found = screen_of(opened, input, file, line.operands.size() == 2);
    if (!found.error.empty()) {
        say(output::shown_name(input) + ": " + found.error);
        return exit_problem;
    }
    std::vector<std::string> outputs{output};
    // Whether the second phase's name was free: a second phase this run wrote there is taken
    // back when the first then fails, so that the run leaves both phases or neither.
    bool second_was_free = false;
    if (line.has("--flash")) {
        outputs.push_back(second_phase(output));
        // The second phase's name is made from the first's: made from a device's or a link's
        // (/dev/stdout, say) it would be a new file among the devices, or beside the link
        // rather than beside the file.
        using enum platform::FileKind;  // what stands at a name: missing, regular, special...
        for (const std::string& name : outputs) {
            const auto standing = platform::look_at(name.c_str());
            if (standing.ok() && standing.value.facts.kind == special) {
                return usage_error("--flash writes two files: " + output::shown_name(name) +
                                   " is a device or a FIFO, not a file");
            }
            if (standing.ok() && standing.value.facts.link) {
                return usage_error("--flash writes two files: " + output::shown_name(name) +
                                   " is a symbolic link; name the file itself");
            }
            if (!line.has("--force") && standing.ok() && standing.value.facts.kind == regular) {
                say(output::shown_name(name) + ": exists already; --force replaces it");
                return exit_problem;
            }
            if (&name == &outputs[1]) second_was_free = standing.ok() && standing.value.facts.kind == missing;
        }
    }
    // Both phases are made before either is written, so that a phase that cannot be made
    // leaves no file of the other.
    std::vector<png_codec::Written> pictures;
    for (std::size_t phase = 0; phase < outputs.size(); ++phase) {
        look.flashed = phase == 1;
        pictures.push_back(png_codec::write(screen::render(found.scr, look)));
        if (!pictures.back().error.empty()) {
            say(where(outputs[phase]) + ": cannot make the PNG: " + pictures.back().error);
            return exit_problem;
        }
    }
    // The second phase first: when the first then fails, the one written is named.
    for (std::size_t left = outputs.size(); left > 0; --left) {
        const std::size_t phase = left - 1;
        if (const std::string why =
                output::write_whole(outputs[phase], pictures[phase].bytes, {{read.identity}, line.has("--force")});
            !why.empty()) {
            if (why != output::reader_gone) say(where(outputs[phase]) + ": " + why);
            if (phase == 0 && outputs.size() == 2) {
                if (!second_was_free || platform::remove_file(outputs[1].c_str()) != 0)
                    say(where(outputs[1]) +
                        ": the second phase is written, the first is not (remove it, or run again)");
            }
            return exit_problem;
        }
    }
    return 0;
}
