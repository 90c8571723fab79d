// scrin: a PNG picture as a ZX Spectrum screen (SCREEN$): its 6912 bytes, or a Beta-disk file
// of them that betadisk add puts on a disk.
#include <string>

#include "betafile/header.hpp"
#include "cli/cli.hpp"
#include "cli/options.hpp"
#include "output/files.hpp"
#include "png/png_codec.hpp"
#include "screen/screen.hpp"

#ifndef BETABRIDGE_VERSION
#define BETABRIDGE_VERSION "unknown"
#endif

namespace {

constexpr int exit_problem = 1;
constexpr std::size_t largest_input = 64u << 20;
constexpr unsigned default_tolerance = 16;
constexpr unsigned largest_tolerance = 19;  // below half the step from 0xD7 to 0xFF
constexpr std::size_t breaches_named = 5;

constexpr std::string_view help_text =
    "Usage: scrin INPUT [OUTPUT] [options]\n"
    "  INPUT            the PNG to read; - reads standard input\n"
    "  OUTPUT           the screen to write; - or none writes standard output\n"
    "  --name NAME      write a Beta-disk file of that name (CODE 16384,6912) for betadisk\n"
    "                   add; without it the screen's 6912 bytes alone\n"
    "  --tolerance N    how far (0 to 19, in each of red, green, blue) a pixel may be from its\n"
    "                   colour of the palette (16)\n"
    "  --nearest        give a cell that breaks the rule its two nearest colours of one\n"
    "                   brightness, and say how many pixels changed\n"
    "  --fit            scale a picture of another size to 256 x 192\n"
    "  --crop           take the 256 x 192 at the middle of a larger picture\n"
    "  --force          replace an existing OUTPUT\n"
    "  -h, --help       show this help\n"
    "  --version        show the version\n"
    "Each 8 x 8 cell must show at most two colours of one brightness.\n"
    "Exit status: 0 written, 1 a picture that is no screen (the message names the cells) or a\n"
    "file that cannot be read or written, 2 a usage error.\n"
    "See the manual page: man scrin\n";

constexpr cli::Program program{"scrin", help_text, BETABRIDGE_VERSION};

void say(const std::string& text) { cli::say(program, text); }
int usage_error(const std::string& text) { return cli::usage_error(program, text); }

std::string cells(std::size_t n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

// "cell 3,0 (pixels 24,0 to 31,7): 3 colours"
std::string shown(const screen::Breach& b) {
    const auto at = [](unsigned x, unsigned y) { return std::to_string(x) + "," + std::to_string(y); };
    return "cell " + at(b.column, b.row) + " (pixels " + at(b.column * 8, b.row * 8) + " to " +
           at(b.column * 8 + 7, b.row * 8 + 7) + "): " + b.why;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::Arguments args = cli::start(argc, argv);
    const cli::Parsed line =
        cli::parse(args, {"--nearest", "--fit", "--crop", "--help", "--version", "--force"}, {"--name", "--tolerance"});
    if (cli::answered(program, line)) return 0;
    if (!line.error.empty()) return usage_error(line.error);
    if (line.operands.empty()) return usage_error("no input");
    if (line.operands.size() > 2) return usage_error("too many arguments");
    if (line.has("--fit") && line.has("--crop")) return usage_error("--fit or --crop, not both");
    unsigned tolerance = default_tolerance;
    if (line.values.count("--tolerance") != 0) {
        const std::string& value = line.values.at("--tolerance");
        if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(value) > largest_tolerance) {
            return usage_error("--tolerance takes a number from 0 to 19");
        }
        tolerance = static_cast<unsigned>(std::stoul(value));
    }
    const bool beta_file = line.values.count("--name") != 0;
    const std::string name = beta_file ? line.values.at("--name") : "";
    if (beta_file && (name.empty() || name.size() > 8)) {
        return usage_error("--name has 1 to 8 bytes, not " + std::to_string(name.size()));
    }
    const std::string& input = line.operands[0];
    const std::string output = line.operands.size() > 1 ? line.operands[1] : "-";
    // A screen is binary: written to a terminal it would only garble it.
    if (output == "-" && platform::is_terminal(platform::standard_output().value)) {
        say("standard output is a terminal: name an output file, or redirect it (a screen is binary)");
        return exit_problem;
    }
    const output::Whole whole = output::read_whole_starting(input, largest_input, png_codec::signature, "not a PNG");
    if (!whole.error.empty()) {
        say(output::shown(input) + ": " + whole.error);
        return exit_problem;
    }
    png_codec::Decoded png = png_codec::read(whole.bytes);
    if (!png.error.empty()) {
        say(output::shown(input) + ": " + png.error);
        return exit_problem;
    }
    screen::Picture picture = std::move(png.picture);
    const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);
    if (picture.width != screen::width || picture.height != screen::height) {
        if (line.has("--fit")) {
            picture = screen::fitted(picture);
        } else if (line.has("--crop") && picture.width >= screen::width && picture.height >= screen::height) {
            picture = screen::cropped(picture);
        } else if (line.has("--crop")) {
            say(output::shown(input) + ": " + size + " pixels, smaller than the 256 x 192 that --crop cuts");
            return exit_problem;
        } else {
            say(output::shown(input) + ": " + size +
                " pixels, not a screen's 256 x 192 (--fit scales it, --crop cuts its middle)");
            return exit_problem;
        }
    }
    const screen::Read read = screen::read(picture, tolerance, line.has("--nearest"));
    if (!read.breaches.empty()) {
        std::string text = output::shown(input) + ": " + cells(read.breaches.size()) +
                           " break the rule of at most two colours of one brightness (--nearest gives them "
                           "their nearest):";
        for (std::size_t i = 0; i < read.breaches.size() && i < breaches_named; ++i)
            text += "\n  " + shown(read.breaches[i]);
        if (read.breaches.size() > breaches_named) text += "\n  ...";
        say(text);
        return exit_problem;
    }
    if (read.changed_cells > 0) {
        say(output::shown(input) + ": --nearest changed " + std::to_string(read.changed) + " pixels in " +
            cells(read.changed_cells));
    }
    // What the picture leaves to the fixed form, so that nobody takes it for what a screen held.
    say(output::shown(input) + ": " + cells(read.one_colour) +
        " of one colour (its ink not in the picture: black on a light paper, white on a dark one), " +
        std::to_string(read.two_colour) + " of two (ink: the lower colour number); FLASH off");
    screen::Bytes bytes = read.scr;
    if (beta_file) bytes = betafile::wrap(betafile::build_header(name, 'C', 16384, screen::size), read.scr.data());
    if (const std::string why = output::write_whole(output, bytes, {{whole.identity}, line.has("--force")});
        !why.empty()) {
        say((output == "-" ? std::string("standard output") : output::shown(output)) + ": " + why);
        return exit_problem;
    }
    return 0;
}
