// betadisk map: where a disk's files, free sectors and data that no file holds lie, one cell a
// sector by cylinder and side, as a grid of characters with a legend or as an SVG picture
// whose every sector says what it is when the pointer rests on it.
#include <cstdlib>

#include "betadisk/common.hpp"

namespace betadisk {
namespace {

constexpr std::size_t sectors_a_track = 16;
// Each entry of the catalogue, live or deleted, its own symbol and colour; '+' for all from
// the 63rd on, and the colours go round.
constexpr std::string_view symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view file_colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                             "#e377c2", "#bcbd22", "#17becf", "#aec7e8", "#ffbb78", "#98df8a"};
constexpr int terminal_colours[] = {44, 43, 42, 41, 45, 46, 104, 103, 102, 101, 105, 106};
constexpr std::string_view catalogue_colour = "#9e9e9e";
constexpr std::string_view information_colour = "#616161";
constexpr std::string_view unfiled_colour = "#212121";
constexpr std::string_view odd_colour = "#fff3b0";

std::string sectors(std::size_t n) { return std::to_string(n) + (n == 1 ? " sector" : " sectors"); }

char symbol_of(std::size_t entry) { return entry < symbols.size() ? symbols[entry] : '+'; }

// The map's facts, worked out once for both forms.
struct Facts {
    const DiskMap& map;
    std::string name;
    std::vector<int> odd_of_track;  // index into map.odd, or -1
    std::size_t free = 0, unfiled = 0;

    Facts(const DiskMap& m, std::string n) : map(m), name(std::move(n)) {
        odd_of_track.assign(std::size_t{map.cylinders} * map.heads, -1);
        for (std::size_t i = 0; i < map.odd.size(); ++i) {
            if (map.odd[i].track < odd_of_track.size()) odd_of_track[map.odd[i].track] = static_cast<int>(i);
        }
        for (std::size_t linear = 0; linear < map.places.size(); ++linear) {
            if (odd_of_track[linear / sectors_a_track] >= 0) continue;
            free += map.places[linear].kind == trdos::Place::free;
            unfiled += map.places[linear].kind == trdos::Place::unfiled;
        }
    }
    [[nodiscard]] const Entry& entry(std::size_t i) const { return map.information.entries[i]; }
    [[nodiscard]] std::string file_name(std::size_t i) const { return shown(entry(i).display_name()); }
    [[nodiscard]] std::string heading() const { return name + ": " + facts(); }
    [[nodiscard]] std::string facts() const {
        return "label \"" + shown(map.information.label_text()) + "\", " + std::to_string(map.cylinders) +
               " cylinders, " + std::to_string(map.heads) + (map.heads == 1 ? " side" : " sides") + ", " +
               std::to_string(map.information.entries.size()) + " catalogue entries, " + std::to_string(free) +
               " sectors free, " + std::to_string(unfiled) + " of data that no file holds";
    }
    // "track 3 (cylinder 1 side 1) sector 5: game.C, bytes 1280 to 1535 of its data"
    [[nodiscard]] std::string title(std::size_t linear) const {
        const std::size_t track = linear / sectors_a_track;
        const std::string where = "track " + std::to_string(track) + " (cylinder " + std::to_string(track / map.heads) +
                                  " side " + std::to_string(track % map.heads) + ") sector " +
                                  std::to_string(linear % sectors_a_track) + ": ";
        const trdos::Place& p = map.places[linear];
        switch (p.kind) {
        case trdos::Place::catalogue:
            return where + "the catalogue, entries " + std::to_string(linear * 16 + 1) + " to " +
                   std::to_string(linear * 16 + 16);
        case trdos::Place::information:
            return where + "the disk information";
        case trdos::Place::free:
            return where + "free (all zeros)";
        case trdos::Place::unfiled:
            return where + "data that no file holds (not all zeros)";
        case trdos::Place::file:
        case trdos::Place::deleted:
            break;
        }
        return where + file_name(p.entry) + (p.kind == trdos::Place::deleted ? " (deleted)" : "") + ", bytes " +
               std::to_string(p.offset * 256) + " to " + std::to_string(p.offset * 256 + 255) + " of its sectors";
    }
    // What an entry's sectors are, for the legend.
    [[nodiscard]] std::string extent(std::size_t i) const {
        const Entry& e = entry(i);
        return "track " + std::to_string(e.first_track) + " sector " + std::to_string(e.first_sector) + ", " +
               sectors(e.sectors) + (e.deleted() ? ", deleted" : "");
    }
};

std::string as_text(const Facts& f, bool colour) {
    const DiskMap& map = f.map;
    const auto painted = [&](char c, int background, bool faint) {
        if (!colour || background == 0) return std::string(1, c);
        return "\x1b[" + std::string(faint ? "2;" : "") + "30;" + std::to_string(background) + "m" + c + "\x1b[0m";
    };
    std::string text = f.heading() + "\n";
    std::string sides = "cyl   ", numbers = "      ";
    for (unsigned h = 0; h < map.heads; ++h) {
        sides += "side " + std::to_string(h) + std::string(sectors_a_track - 6 + 2, ' ');
        numbers += "0123456789ABCDEF  ";
    }
    while (sides.back() == ' ') sides.pop_back();
    while (numbers.back() == ' ') numbers.pop_back();
    text += sides + "\n" + numbers + "\n";
    for (unsigned c = 0; c < map.cylinders; ++c) {
        std::string row = std::to_string(c);
        row.insert(0, 4 - std::min<std::size_t>(4, row.size()), ' ');
        row += "  ";
        for (unsigned h = 0; h < map.heads; ++h) {
            const std::size_t track = std::size_t{c} * map.heads + h;
            for (std::size_t s = 0; s < sectors_a_track; ++s) {
                const std::size_t linear = track * sectors_a_track + s;
                if (f.odd_of_track[track] >= 0) {
                    row += painted('~', 47, false);
                    continue;
                }
                const trdos::Place& p = map.places[linear];
                switch (p.kind) {
                case trdos::Place::catalogue:
                    row += painted('#', 47, false);
                    break;
                case trdos::Place::information:
                    row += painted('*', 47, false);
                    break;
                case trdos::Place::free:
                    row += '.';
                    break;
                case trdos::Place::unfiled:
                    row += colour ? "\x1b[1;31m!\x1b[0m" : "!";
                    break;
                case trdos::Place::file:
                case trdos::Place::deleted:
                    row += painted(symbol_of(p.entry), terminal_colours[p.entry % std::size(terminal_colours)],
                                   p.kind == trdos::Place::deleted);
                    break;
                }
            }
            row += "  ";
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        text += row + "\n";
    }
    text += "\n  #  the catalogue (track 0 sectors 0 to 7)\n  *  the disk information (track 0 sector 8)\n";
    for (std::size_t i = 0; i < map.information.entries.size(); ++i) {
        text += "  " + std::string(1, symbol_of(i)) + "  " + f.file_name(i) + "  " + f.extent(i) + "\n";
    }
    text += "  .  free: " + sectors(f.free) + " of zeros\n";
    text += "  !  data that no file holds: " + sectors(f.unfiled) + ", not all zeros\n";
    for (const trdos::OddTrack& t : map.odd) text += "  ~  odd " + t.what + "\n";
    return text;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The SVG: the grid at (left, top), a cell of `cell` pixels, the sides `gap` apart; the legend
// to its right. The grid's group carries its geometry, so that a test can find a sector.
std::string as_svg(const Facts& f) {
    const DiskMap& map = f.map;
    // 11-pixel monospace letters are under 7 pixels wide: the picture is wide enough for its
    // longest text, so that none is cut.
    constexpr unsigned cell = 12, left = 40, top = 64, gap = 16, line = 16, letter = 7;
    const unsigned side_width = cell * sectors_a_track;
    const unsigned grid_right = left + map.heads * side_width + (map.heads - 1) * gap;
    const std::size_t legend_lines = 5 + map.information.entries.size() + map.odd.size();
    std::size_t longest = 48;
    for (std::size_t i = 0; i < map.information.entries.size(); ++i) {
        longest = std::max(longest, 2 + f.file_name(i).size() + 2 + f.extent(i).size());
    }
    for (const trdos::OddTrack& t : map.odd) longest = std::max(longest, 4 + t.what.size());
    const unsigned heading_width =
        left + letter * static_cast<unsigned>(std::max(f.name.size(), f.facts().size())) + 16;
    const unsigned width =
        std::max(heading_width, grid_right + 24 + cell + 6 + letter * static_cast<unsigned>(longest) + 16);
    const unsigned height =
        std::max<unsigned>(top + map.cylinders * cell + 16, top + static_cast<unsigned>(legend_lines) * line + 16);
    const auto n = [](auto v) { return std::to_string(v); };
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      n(width) + "\" height=\"" + n(height) + "\" viewBox=\"0 0 " + n(width) + " " + n(height) +
                      "\" font-family=\"monospace\" font-size=\"11\">\n";
    svg += "<title>" + escaped(f.heading()) + "</title>\n";
    svg +=
        "<defs>\n"
        "<pattern id=\"hatch\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"4\" stroke=\"#ffffff\" "
        "stroke-width=\"2\"/></pattern>\n"
        "</defs>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + n(left) + "\" y=\"14\">" + escaped(f.name) + "</text>\n";
    svg += "<text x=\"" + n(left) + "\" y=\"28\">" + escaped(f.facts()) + "</text>\n";
    for (unsigned h = 0; h < map.heads; ++h) {
        const unsigned x = left + h * (side_width + gap);
        svg += "<text x=\"" + n(x) + "\" y=\"44\">side " + n(h) + "</text>\n";
        for (unsigned s = 0; s < sectors_a_track; s += 4) {
            svg += "<text x=\"" + n(x + s * cell + 2) + "\" y=\"" + n(top - 6) + "\">" + n(s) + "</text>\n";
        }
    }
    svg += "<g id=\"sectors\" data-left=\"" + n(left) + "\" data-top=\"" + n(top) + "\" data-cell=\"" + n(cell) +
           "\" data-gap=\"" + n(gap) + "\" data-heads=\"" + n(map.heads) +
           "\" stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
    for (unsigned c = 0; c < map.cylinders; ++c) {
        if (c % 10 == 0) {
            svg += "<text x=\"4\" y=\"" + n(top + c * cell + cell - 2) + "\" stroke=\"none\">" + n(c) + "</text>\n";
        }
        for (unsigned h = 0; h < map.heads; ++h) {
            const std::size_t track = std::size_t{c} * map.heads + h;
            const unsigned x0 = left + h * (side_width + gap), y = top + c * cell;
            if (const int odd = f.odd_of_track[track]; odd >= 0) {
                // The track's own sectors side by side over its width, each with its size.
                const auto& sectors = map.odd_sectors[static_cast<std::size_t>(odd)];
                const std::string what = escaped(map.odd[static_cast<std::size_t>(odd)].what);
                svg += "<g class=\"odd\"><title>odd " + what + "</title><rect x=\"" + n(x0) + "\" y=\"" + n(y) +
                       "\" width=\"" + n(side_width) + "\" height=\"" + n(cell) + "\" fill=\"" +
                       std::string(odd_colour) + "\"/>";
                const std::size_t count = std::max<std::size_t>(1, sectors.size());
                for (std::size_t i = 0; i < sectors.size(); ++i) {
                    const unsigned sx = x0 + static_cast<unsigned>(i * side_width / count);
                    const unsigned sw = static_cast<unsigned>((i + 1) * side_width / count - i * side_width / count);
                    svg += "<rect x=\"" + n(sx) + "\" y=\"" + n(y) + "\" width=\"" + n(sw) + "\" height=\"" + n(cell) +
                           "\" fill=\"none\" stroke=\"#b08000\"/>";
                    if (sw >= 24) {
                        svg += "<text x=\"" + n(sx + 2) + "\" y=\"" + n(y + cell - 3) +
                               "\" font-size=\"9\" stroke=\"none\">" + n(sectors[i].size()) + "</text>";
                    }
                }
                svg += "</g>\n";
                continue;
            }
            for (std::size_t s = 0; s < sectors_a_track; ++s) {
                const std::size_t linear = track * sectors_a_track + s;
                const trdos::Place& p = map.places[linear];
                std::string fill = "#ffffff";
                switch (p.kind) {
                case trdos::Place::catalogue:
                    fill = catalogue_colour;
                    break;
                case trdos::Place::information:
                    fill = information_colour;
                    break;
                case trdos::Place::unfiled:
                    fill = unfiled_colour;
                    break;
                case trdos::Place::free:
                    break;
                case trdos::Place::file:
                case trdos::Place::deleted:
                    fill = file_colours[p.entry % std::size(file_colours)];
                    break;
                }
                const std::string box = "x=\"" + n(x0 + s * cell) + "\" y=\"" + n(y) + "\" width=\"" + n(cell) +
                                        "\" height=\"" + n(cell) + "\"";
                svg += "<g><title>" + escaped(f.title(linear)) + "</title><rect " + box + " fill=\"" + fill + "\"/>";
                if (p.kind == trdos::Place::deleted) svg += "<rect " + box + " fill=\"url(#hatch)\" stroke=\"none\"/>";
                svg += "</g>\n";
            }
        }
    }
    svg += "</g>\n";
    // The system track framed.
    svg += "<rect x=\"" + n(left - 1) + "\" y=\"" + n(top - 1) + "\" width=\"" + n(grid_right - left + 2) +
           "\" height=\"" + n(cell + 2) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    // The legend: a swatch and a line for each kind and each entry.
    const unsigned lx = grid_right + 24;
    unsigned ly = top;
    const auto legend = [&](std::string_view fill, bool hatched, const std::string& text, const std::string& data) {
        svg += "<g class=\"legend\"" + data + "><rect class=\"swatch\" x=\"" + n(lx) + "\" y=\"" + n(ly) +
               "\" width=\"" + n(cell) + "\" height=\"" + n(cell) + "\" fill=\"" + std::string(fill) +
               "\" stroke=\"#808080\"/>";
        if (hatched) {
            svg += "<rect x=\"" + n(lx) + "\" y=\"" + n(ly) + "\" width=\"" + n(cell) + "\" height=\"" + n(cell) +
                   "\" fill=\"url(#hatch)\"/>";
        }
        svg += "<text x=\"" + n(lx + cell + 6) + "\" y=\"" + n(ly + cell - 2) + "\">" + escaped(text) + "</text></g>\n";
        ly += line;
    };
    svg += "<rect x=\"" + n(lx) + "\" y=\"" + n(ly) + "\" width=\"" + n(cell) + "\" height=\"" + n(cell) +
           "\" fill=\"none\" stroke=\"#000000\"/><text x=\"" + n(lx + cell + 6) + "\" y=\"" + n(ly + cell - 2) +
           "\">framed: the system track, track 0</text>\n";
    ly += line;
    legend(catalogue_colour, false, "the catalogue (track 0 sectors 0 to 7)", "");
    legend(information_colour, false, "the disk information (track 0 sector 8)", "");
    for (std::size_t i = 0; i < map.information.entries.size(); ++i) {
        legend(file_colours[i % std::size(file_colours)], f.entry(i).deleted(),
               std::string(1, symbol_of(i)) + " " + f.file_name(i) + "  " + f.extent(i),
               " data-entry=\"" + n(i + 1) + "\"");
    }
    legend("#ffffff", false, "free: " + sectors(f.free) + " of zeros", "");
    legend(unfiled_colour, false, "data that no file holds: " + sectors(f.unfiled) + ", not all zeros", "");
    for (const trdos::OddTrack& t : map.odd) legend(odd_colour, false, "odd " + t.what, "");
    svg += "</svg>\n";
    return svg;
}

}  // namespace

int map(const Words& w) {
    if (w.positional.size() != 1) return usage_error("map needs one disk image");
    const std::string& name = w.positional[0];
    Loaded loaded = load(name);
    if (!loaded.ok) return exit_problem;
    const disk::Held held = containers::hold(std::move(loaded.bytes));
    const Bytes& bytes = *held;
    const Recognition r = recognise(bytes, name);
    // A file that nothing reads gets the reasons list gives, each reading's own.
    if (r.kind == Kind::unknown) return refuse(typed(name) + ": " + r.why);
    if (r.kind != Kind::disk) {
        return refuse(typed(name) + ": a map is of a disk image's sectors, and this is " + with_article(kind_name(r)));
    }
    const DiskMap map = disk_map(bytes);
    if (!map.refusal.empty()) return refuse(typed(name) + ": " + map.refusal);
    const Facts facts(map, typed(name));
    const bool svg = w.svg || ends_with(lower(w.output), ".svg");
    if (!w.has_output) {
        if (svg) return out(as_svg(facts)) ? 0 : exit_problem;
        // Colour for a terminal that shows it: none when NO_COLOR is set to anything (an empty
        // value counts as unset) or the terminal is a dumb one.
        const char* no_colour = std::getenv("NO_COLOR");
        const char* terminal = std::getenv("TERM");
        const bool colour = platform::is_terminal(platform::standard_output().value) &&
                            (no_colour == nullptr || *no_colour == '\0') &&
                            (terminal == nullptr || std::string_view(terminal) != "dumb");
        return out(as_text(facts, colour)) ? 0 : exit_problem;
    }
    const std::string text = svg ? as_svg(facts) : as_text(facts, false);
    if (w.output == "-") return out(text) ? 0 : exit_problem;
    return write_output(w.output, Bytes(text.begin(), text.end()), w.force, {loaded.identity}) ? 0 : exit_problem;
}

}  // namespace betadisk
