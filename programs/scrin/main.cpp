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
// Stands in when the build defines no version, so the program still compiles; the value goes into
// `program` below.
#define BETABRIDGE_VERSION "unknown"
#endif

namespace {

constexpr int exit_problem = 1;
// 64 MiB (64 x 1048576 = 67108864 bytes), handed to the reader as the bound on the input.
constexpr std::size_t largest_input = 64u << 20;
constexpr unsigned default_tolerance = 16;
// 0xD7 is 215 and 0xFF is 255, 40 apart. At 19 the values near 215 end at 234 and those near 255
// begin at 236, so no value is near both; at 20 they would meet at 235. The help text and the
// usage error spell this number out too.
constexpr unsigned largest_tolerance = 19;  // below half the step from 0xD7 to 0xFF
constexpr std::size_t breaches_named = 5;

constexpr std::string_view help_text =
    "Usage: scrin INPUT [OUTPUT] [options]\n"
    "  INPUT               the PNG to read; - reads standard input\n"
    "  OUTPUT              the screen to write; - or none writes standard output\n"
    "  --name NAME         write a Beta-disk file of that name (CODE 16384,6912) for betadisk\n"
    "                      add; without it the screen's 6912 bytes alone\n"
    "  --tolerance N       how far (0 to 19, in each of red, green, blue) a pixel may be from\n"
    "                      its colour of the palette (16)\n"
    "  --nearest           give a cell that breaks the rule its two nearest colours of one\n"
    "                      brightness, and say how many pixels changed\n"
    "  --fit               scale a picture of another size to 256 x 192\n"
    "  --crop              take the 256 x 192 at the middle of a larger picture\n"
    "  --background COLOUR put transparent pixels on this colour (0-7 or its name); without\n"
    "                      it a picture with transparent pixels is refused\n"
    "  --quiet             say nothing of what the picture left to the fixed form\n"
    "  --force             replace an existing OUTPUT\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "Each 8 x 8 cell must show at most two colours of one brightness. A picture that scrout drew\n"
    "at a scale or with a border is read back as it is; one in another Spectrum palette too.\n"
    "Exit status: 0 written, 1 a picture that is no screen (the message names the cells) or a\n"
    "file that cannot be read or written, 2 a usage error.\n"
    "See the manual page: man scrin\n";

constexpr cli::Program program{"scrin", help_text, BETABRIDGE_VERSION};

void say(const std::string& text) { cli::say(program, text); }
int usage_error(const std::string& text) { return cli::usage_error(program, text); }

std::string cells(std::size_t n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }
std::string pixels(std::size_t n) { return std::to_string(n) + (n == 1 ? " pixel" : " pixels"); }

// Shows the low byte alone, always as two digits: the shift binds tighter than the mask, so 0xD7
// gives 13 and 7, "0xD7".
std::string hex(unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[v >> 4 & 15] + digits[v & 15];
}

// The name of the palette colour a pixel is nearest to ("blue", "bright blue").
std::string colour_named(const screen::Rgb& p, const screen::Palette& colours) {
    // Starting from the largest unsigned value lets colour 0 win its first comparison. The
    // greatest possible distance between 8-bit colours, 3 x 255 x 255 = 195075, is far below it.
    unsigned best = 0, best_distance = ~0u;
    for (unsigned c = 0; c < 16; ++c) {
        // The difference is taken as int, since it may be negative; its square is not, so the cast
        // to unsigned keeps the value.
        const auto d = [](int x, int y) { return static_cast<unsigned>((x - y) * (x - y)); };
        const unsigned distance = d(p.r, colours[c].r) + d(p.g, colours[c].g) + d(p.b, colours[c].b);
        // Strictly less: on a tie the lower number stays, so a colour that is the same at both
        // brightnesses gets its normal number.
        if (distance < best_distance) {
            best = c;
            best_distance = distance;
        }
    }
    // Numbers 8 to 15 are the bright half and the low three bits pick the name. 8 gets no
    // "bright", because bright black is named as black: 9 gives "bright blue", 8 gives "black".
    return std::string(best >= 9 ? "bright " : "") + std::string(screen::colour_name(best & 7));
}

// "cell 3,0 (pixels 24,0 to 31,7): 3 colours"
std::string shown(const screen::Breach& b) {
    const auto at = [](unsigned x, unsigned y) { return std::to_string(x) + "," + std::to_string(y); };
    return "cell " + at(b.column, b.row) + " (pixels " + at(b.column * 8, b.row * 8) + " to " +
           at(b.column * 8 + 7, b.row * 8 + 7) + "): " + b.why;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::Arguments args = cli::start(argc, argv);
    // The first list holds the options that stand alone, the second those that take a value. An
    // option added here needs its line in the help text as well.
    const cli::Parsed line =
        cli::parse(args, {"--nearest", "--fit", "--crop", "--quiet", "--help", "--version", "--force"},
                   {"--name", "--tolerance", "--background"});
    // Help and version are answered before the operands are checked, so they need no INPUT.
    if (cli::answered(program, line)) return 0;
    if (!line.error.empty()) return usage_error(line.error);
    if (line.operands.empty()) return usage_error("no input");
    if (line.operands.size() > 2) return usage_error("too many arguments");
    if (line.has("--fit") && line.has("--crop")) return usage_error("--fit or --crop, not both");
    unsigned tolerance = default_tolerance;
    if (line.values.count("--tolerance") != 0) {
        const std::string& value = line.values.at("--tolerance");
        // The order of these tests matters: std::stoul throws on text without digits and on
        // numbers too large, so it runs only on one or two digits. "07" passes as 7, "20" fails on
        // its value, "-1" on its sign and "016" on its length.
        if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(value) > largest_tolerance) {
            return usage_error("--tolerance takes a number from 0 to 19");
        }
        tolerance = static_cast<unsigned>(std::stoul(value));
    }
    const bool has_background = line.values.count("--background") != 0;
    screen::Rgb background;
    if (has_background) {
        // A negative number means the text names no colour, so it must be refused before it is
        // used as an index.
        const int colour = screen::colour_number(line.values.at("--background"));
        if (colour < 0) return usage_error("--background takes a colour: 0-7 or its name (black ... white)");
        // Colours 0 to 7 are the normal half of the palette, so a background is never a bright
        // colour.
        background = screen::palette()[static_cast<unsigned>(colour)];
    }
    // Kept apart from the name itself, so that an empty --name is refused instead of being taken
    // for no --name at all.
    const bool beta_file = line.values.count("--name") != 0;
    const std::string name = beta_file ? line.values.at("--name") : "";
    if (beta_file && (name.empty() || name.size() > 8)) {
        return usage_error("--name has 1 to 8 bytes, not " + std::to_string(name.size()));
    }
    const bool quiet = line.has("--quiet");
    const std::string& input = line.operands[0];
    const std::string output = line.operands.size() > 1 ? line.operands[1] : "-";
    // A screen is binary: written to a terminal it would only garble it.
    if (output == "-" && platform::is_terminal(platform::standard_output().value)) {
        // This comes before the input is read, so a picture piped in is not consumed for nothing.
        say("standard output is a terminal: name an output file, or redirect it (a screen is binary)");
        return exit_problem;
    }
    // A file that does not begin with the PNG signature is refused here with "not a PNG". The
    // identity that comes back with the bytes is passed on to write_whole.
    const output::Whole whole = output::read_whole_starting(input, largest_input, png_codec::signature, "not a PNG");
    if (!whole.error.empty()) {
        say(output::shown_name(input) + ": " + whole.error);
        return exit_problem;
    }
    // Without --background this passes a colour nobody chose; that does no harm, because a picture
    // with any transparent pixel is then refused below.
    png_codec::Decoded png = png_codec::read(whole.bytes, background);
    if (!png.error.empty()) {
        say(output::shown_name(input) + ": " + png.error);
        return exit_problem;
    }
    // A screen has no transparency: what would stand behind it is the user's to say.
    if (png.transparent > 0 && !has_background) {
        say(output::shown_name(input) + ": " + pixels(png.transparent) +
            " transparent or partly so, which a screen cannot be (--background COLOUR puts them on that colour)");
        return exit_problem;
    }
    screen::Picture picture = std::move(png.picture);
    std::vector<std::string> notes;  // what the reading found, said after the screen is written
    // Taken before the picture is replaced below, because the messages must name the size that was
    // read.
    const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);
    if (picture.width != screen::width || picture.height != screen::height) {
        // A picture as scrout draws one, scaled or with its border, comes back exactly.
        screen::Unframed u = screen::unframed(picture);
        // Tried before --fit and --crop, so a screen drawn at twice its size, 512 x 384, is read
        // back exactly even when --fit was given, and not resampled.
        if (u.found) {
            notes.push_back(
                size + " pixels read as scrout draws a screen" +
                (u.scale > 1 ? " at --scale " + std::to_string(u.scale) : std::string()) +
                (u.border ? " with a border of " + colour_named(u.border_colour, screen::palette()) : std::string()));
            picture = std::move(u.screen);
        } else if (line.has("--fit")) {
            // Scaling can mix neighbouring colours, so a fitted picture may still fail the cell
            // rule below.
            picture = screen::fitted(picture);
            notes.push_back(size + " pixels scaled to 256 x 192");
        } else if (line.has("--crop") && picture.width >= screen::width && picture.height >= screen::height) {
            // Both sides must be large enough: 300 x 100 pixels falls through to the refusal in
            // the next branch.
            picture = screen::cropped(picture);
            notes.push_back("the 256 x 192 at the middle of " + size + " pixels taken, the rest cut off");
        } else if (line.has("--crop")) {
            say(output::shown_name(input) + ": " + size + " pixels, smaller than the 256 x 192 that --crop cuts");
            return exit_problem;
        } else {
            say(output::shown_name(input) + ": " + size +
                " pixels, not a screen's 256 x 192 nor scrout's picture of one at a whole scale (--fit scales it, "
                "--crop cuts its middle)");
            return exit_problem;
        }
    }
    // A picture drawn in another Spectrum palette is read in that palette.
    const std::uint8_t level = screen::level_of(picture, tolerance);
    // The level is measured on the picture as it now stands, at 256 x 192, and the same palette
    // then serves the reading of every cell.
    const screen::Palette colours = screen::palette_at(level);
    if (level != screen::normal_level) {
        notes.push_back("drawn in a palette whose normal colours are " + hex(level) + " (scrout's are " +
                        hex(screen::normal_level) + "): read in that palette");
    }
    // A breach left in the result ends the run before anything is written, so no partial screen
    // reaches the output.
    const screen::Read read = screen::read(picture, tolerance, line.has("--nearest"), colours);
    if (!read.breaches.empty()) {
        std::string text = output::shown_name(input) + ": " + cells(read.breaches.size()) +
                           (read.breaches.size() == 1 ? " breaks" : " break") +
                           " the rule of at most two colours of one brightness (--nearest gives them "
                           "their nearest):";
        // Names five cells at most. Seven breaches give five lines and "..."; exactly five give no
        // "...", as none is left out.
        for (std::size_t i = 0; i < read.breaches.size() && i < breaches_named; ++i)
            text += "\n  " + shown(read.breaches[i]);
        if (read.breaches.size() > breaches_named) text += "\n  ...";
        say(text);
        return exit_problem;
    }
    screen::Bytes bytes = read.scr;
    // The header says CODE, start 16384 (the address of the screen in a Spectrum's memory) and
    // length 6912. scrout refuses a file whose length field says anything else.
    if (beta_file) bytes = betafile::wrap(betafile::build_header(name, 'C', 16384, screen::size), read.scr.data());
    // An empty answer means the output was written. The existing-file rule is left to write_whole,
    // which is told whether --force was given.
    if (const std::string why = output::write_whole(output, bytes, {{whole.identity}, line.has("--force")});
        !why.empty()) {
        // When whoever read the output has gone there is nothing useful to say, but the exit
        // status still tells that the screen was not delivered.
        if (why != output::reader_gone)
            say((output == "-" ? std::string("standard output") : output::shown_name(output)) + ": " + why);
        return exit_problem;
    }
    // A change to the picture is always said; what the reading found and what the picture left
    // to the fixed form are said unless --quiet.
    if (read.changed_cells > 0) {
        // Stands before the --quiet return on purpose: pixels that differ from the input must not
        // pass unsaid.
        say(output::shown_name(input) + ": --nearest changed " + pixels(read.changed) + " in " +
            cells(read.changed_cells));
    }
    if (quiet) return 0;
    // The notes wait until here, so that a run that fails reports only its failure.
    for (const std::string& note : notes) say(output::shown_name(input) + ": " + note);
    // Cells whose ink the picture does not show took the fixed form, which nobody should take
    // for what a screen held.
    if (read.one_colour > 0) {
        say(output::shown_name(input) + ": " + cells(read.one_colour) +
            " of one colour took the fixed form (the ink is not in the picture: black on a light paper, white on a "
            "dark one), and in " +
            cells(read.two_colour) + " of two the ink is the lower colour number; FLASH is off");
    }
    return 0;
}
