// betadisk map: where a disk's files, free sectors and data that no file holds lie, one cell a
// sector by cylinder and side, as a grid of characters with a legend or as an SVG picture
// whose every sector says what it is when the pointer rests on it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "betadisk/common.hpp"

namespace betadisk {
namespace {

// A sector's place in the map is one number, track times 16 plus sector, both from 0. The code
// below goes back and forth by dividing by this, so track 3 sector 5 is 53.
constexpr std::size_t sectors_a_track = 16;
// Each entry of the catalogue, live or deleted, its own mark of two characters: the first 62
// entries their symbol twice (AA), a deleted one its symbol and '-' (A-); entries from the
// 63rd on their symbol and '+' (A+), deleted '=' (A=). Colours: a hue a golden angle on from
// the last entry's, so that no two entries near each other in the catalogue look alike.
constexpr std::string_view symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Background codes of terminal escape sequences. There are twelve, so entry 12 (from 0) has the
// colour of entry 0 again and the mark in the cell tells the two apart. 47, the code of the system
// area and odd tracks, is kept out of this list.
constexpr int terminal_colours[] = {44, 43, 42, 41, 45, 46, 104, 103, 102, 101, 105, 106};
// The kinds that belong to no entry have greys and a pale yellow of their own in the SVG; the
// entries' fills come from colour_of instead.
constexpr std::string_view catalogue_colour = "#9e9e9e";
constexpr std::string_view information_colour = "#616161";
constexpr std::string_view unfiled_colour = "#212121";
constexpr std::string_view odd_colour = "#fff3b0";
constexpr std::string_view missing_colour = "#f0f0f0";

std::string sectors(std::size_t n) { return std::to_string(n) + (n == 1 ? " sector" : " sectors"); }

// The entry counts from 0. Entry 0 gives AA, or A- when deleted; entry 61 gives 99; entry 62
// starts the symbols over as A+, or A= when deleted. The legend calls this too, so a cell and its
// line in the legend carry the same mark.
std::string mark_of(std::size_t entry, bool deleted) {
    const char symbol = symbols[entry % symbols.size()];
    const bool first = entry < symbols.size();
    return std::string{symbol, deleted ? (first ? '-' : '=') : (first ? symbol : '+')};
}

// The entry's colour: its hue 137.5 degrees on from the entry before, at a saturation and
// lightness that keep black text and the hatching readable.
std::string colour_of(std::size_t entry) {
    // The hue in sixths of the colour circle, from 0 to just under 6. Entry 0 is at 210 degrees,
    // so 3.5; entry 1 at about 347.5, so 5.79; entry 2 wraps past 360 to about 125, so 2.08.
    const double hue = std::fmod(210.0 + 137.50776 * static_cast<double>(entry), 360.0) / 60.0;
    // Saturation changes with every second entry and lightness with every third, so the pair
    // repeats only after six entries. That sets apart hues that come close to each other later in
    // the catalogue.
    const double saturation = entry % 2 == 0 ? 0.65 : 0.5, lightness = entry % 3 == 0 ? 0.5 : 0.6;
    // The usual conversion from hue, saturation and lightness to RGB. For entry 0, lightness 0.5
    // and saturation 0.65 give a chroma of 0.65.
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    // The second strongest component, which rises and falls within each pair of sixths. For entry
    // 0 the hue of 3.5 gives half the chroma, 0.325.
    const double x = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // The whole part of the hue picks which component is strongest and which second; the third
    // stays 0. The remainder above is under 360, so the default case is the last sixth, 5.
    switch (static_cast<int>(hue)) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    default:
        r = chroma, b = x;
        break;
    }
    // Added to each component to bring the colour to its lightness. Entry 0 has 0.5 - 0.325 =
    // 0.175, so its red, 0 before, becomes 45, written 2d, and its blue 210, written d2.
    const double m = lightness - chroma / 2;
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex = "#";
    for (const double v : {r, g, b}) {
        // The clamp keeps a rounding error at either end from giving a number that two hexadecimal
        // digits cannot hold, which would index outside the digits.
        const int byte = std::clamp(static_cast<int>(std::lround((v + m) * 255)), 0, 255);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The map's facts, worked out once for both forms.
struct Facts {
    // A reference, not a copy: the DiskMap must outlive the Facts made from it, as the two locals
    // in map() do.
    const DiskMap& map;
    std::string name;
    // One element a track, so that both drawings can ask about a track without searching the list
    // of odd ones.
    std::vector<int> odd_of_track;  // index into map.odd, or -1
    // Sectors counted by the constructor; those on odd tracks and those past the image's end are
    // in neither count.
    std::size_t free = 0, unfiled = 0;

    Facts(const DiskMap& m, std::string n) : map(m), name(std::move(n)) {
        // Sized by cylinders and sides, and indexed below by a sector's number divided by 16. So
        // map.places must not describe more tracks than cylinders times heads.
        odd_of_track.assign(std::size_t{map.cylinders} * map.heads, -1);
        for (std::size_t i = 0; i < map.odd.size(); ++i) {
            // An odd track outside the grid gets no cell, but it still has its line in the legend,
            // which goes through map.odd itself. If two entries named one track, the later would
            // stand.
            if (map.odd[i].track < odd_of_track.size()) odd_of_track[map.odd[i].track] = static_cast<int>(i);
        }
        for (std::size_t linear = 0; linear < map.places.size(); ++linear) {
            // Odd tracks are shown as a whole and missing sectors have no contents to count, so
            // neither may add to the totals in the heading and the legend.
            if (odd_of_track[linear / sectors_a_track] >= 0 || missing(linear)) continue;
            // The comparison adds 1 or 0.
            free += map.places[linear].kind == trdos::Place::free;
            unfiled += map.places[linear].kind == trdos::Place::unfiled;
        }
    }
    // A sector past the end of a TRD cut short.
    [[nodiscard]] bool missing(std::size_t linear) const { return linear >= map.image_sectors; }
    // A file's sector in the system track, where the catalogue or the disk information is too.
    [[nodiscard]] static bool in_system_track(std::size_t linear, const trdos::Place& p) {
        // A place has one kind, and a file's claim on a sector hides that the catalogue (sectors 0
        // to 7) or the disk information (sector 8) is there as well. The callers use this test to
        // show both.
        return linear < 9 && (p.kind == trdos::Place::file || p.kind == trdos::Place::deleted);
    }
    // Entries count from 0 here and in Place::entry; the text a user reads adds 1.
    [[nodiscard]] const Entry& entry(std::size_t i) const { return map.information.entries[i]; }
    [[nodiscard]] std::string file_name(std::size_t i) const { return shown(entry(i).display_name()); }
    [[nodiscard]] std::string heading() const { return name + ": " + facts(); }
    [[nodiscard]] std::string facts() const {
        // Two counts of free sectors stand side by side in this text and may differ: the one the
        // disk information states, and the one found here by looking for zeros that no entry
        // claims.
        const std::size_t entries = map.information.entries.size();
        std::string text = "label \"" + shown(map.information.label_text()) + "\", " + std::to_string(map.cylinders) +
                           " cylinders, " + std::to_string(map.heads) + (map.heads == 1 ? " side" : " sides") + ", " +
                           std::to_string(entries) + (entries == 1 ? " catalogue entry, " : " catalogue entries, ") +
                           std::to_string(map.information.free_sectors) + " sectors free as list counts them (" +
                           sectors(free) + " of zeros that no file holds, track 0's unused ones among them), " +
                           std::to_string(unfiled) + " of data that no file holds";
        // Said only of an image that is shorter than its disk; the drawings mark the sectors
        // concerned one by one.
        if (map.image_sectors < map.places.size()) {
            text += "; the image ends after " + sectors(map.image_sectors);
        }
        return text;
    }
    // "track 3 (cylinder 1 side 1) sector 5: game.C, bytes 1280 to 1535 of its data"
    [[nodiscard]] std::string track_name(std::size_t track) const {
        // Tracks alternate between the sides, so the side is the remainder by the number of heads.
        // On a disk with one side the track is the cylinder and the side is 0.
        return "track " + std::to_string(track) + " (cylinder " + std::to_string(track / map.heads) + " side " +
               std::to_string(track % map.heads) + ")";
    }
    [[nodiscard]] std::string title(std::size_t linear) const {
        return track_name(linear / sectors_a_track) + " sector " + std::to_string(linear % sectors_a_track) + ": " +
               what(linear, "");
    }
    // What the catalogue puts at a sector; `where` goes before it.
    [[nodiscard]] std::string what(std::size_t linear, const std::string& where) const {
        // Titles of ordinary cells come here through title(); sectors of odd tracks come straight
        // from as_svg, which translates their ID first.
        const trdos::Place& p = map.places[linear];
        // Tested before the kind, so that a sector past the image's end is not described by
        // whatever kind its place holds.
        if (missing(linear)) return where + "not in the image, which ends after " + sectors(map.image_sectors);
        switch (p.kind) {
        case trdos::Place::catalogue:
            // A catalogue sector of 256 bytes has 16 entries of 16 bytes: sector 0 has entries 1
            // to 16, sector 2 entries 33 to 48. This counts from the start of the disk, so it
            // holds for track 0 alone.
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
            // Both kinds that belong to an entry share the text after the switch.
            break;
        }
        // Empty for a sector outside the system area; otherwise it adds what else is at that
        // place. A file's sector at number 3 also gets entries 49 to 64.
        const std::string system = !in_system_track(linear, p) ? ""
                                   : linear < 8 ? " (where the catalogue's entries " + std::to_string(linear * 16 + 1) +
                                                      " to " + std::to_string(linear * 16 + 16) + " are too)"
                                                : " (where the disk information is too)";
        // The offset counts sectors from the entry's first, so offset 5 is bytes 1280 to 1535. The
        // range covers whole sectors, and in the last one it may run past the file's length; hence
        // the wording "of its sectors".
        return where + "entry " + std::to_string(p.entry + 1) + ", " + file_name(p.entry) +
               (p.kind == trdos::Place::deleted ? " (deleted)" : "") + ", bytes " + std::to_string(p.offset * 256) +
               " to " + std::to_string(p.offset * 256 + 255) + " of its sectors" + system;
    }
    // What an entry's sectors are, for the legend.
    [[nodiscard]] std::string extent(std::size_t i) const {
        // Taken from the catalogue entry as it stands, not from the cells, so an entry whose
        // sectors are hidden by another's still shows its own claim.
        const Entry& e = entry(i);
        return "track " + std::to_string(e.first_track) + " sector " + std::to_string(e.first_sector) + ", " +
               sectors(e.sectors) + (e.deleted() ? ", deleted" : "");
    }
};

std::string as_text(const Facts& f, bool colour) {
    const DiskMap& map = f.map;
    // Wraps a mark in black text on the given background, dimmed for a deleted file. A live mark
    // on 44 starts with the codes 30;44 and a deleted one with 2;30;44. The reset at the end keeps
    // the colour from running into the next cell.
    const auto painted = [&](const std::string& mark, int background, bool faint) {
        if (!colour || background == 0) return mark;
        return "\x1b[" + std::string(faint ? "2;" : "") + "30;" + std::to_string(background) + "m" + mark + "\x1b[0m";
    };
    std::string text = f.heading() + "\n";
    // A cell is two characters, a side 32, the sides two apart.
    std::string sides = "cyl   ", numbers = "      ";
    for (unsigned h = 0; h < map.heads; ++h) {
        // "side 0" has 6 characters, so 28 blanks bring a side to 34: 32 for its cells and 2 for
        // the gap. The line of numbers below has the same 34, and both must change along with the
        // cells' width.
        sides += "side " + std::to_string(h) + std::string(2 * sectors_a_track - 6 + 2, ' ');
        numbers += "0 1 2 3 4 5 6 7 8 9 A B C D E F   ";
    }
    while (sides.back() == ' ') sides.pop_back();
    while (numbers.back() == ' ') numbers.pop_back();
    text += sides + "\n" + numbers + "\n";
    // Set while the cells are drawn, so that the legend explains these two marks only when the
    // grid has them.
    bool system_shared = false, missing = false;
    for (unsigned c = 0; c < map.cylinders; ++c) {
        std::string row = std::to_string(c);
        // Right-aligns the cylinder in four columns, so 7 becomes three blanks and a 7. The min
        // keeps the subtraction from wrapping round to a huge count for a longer number. With the
        // two blanks after it, a row starts as wide as "cyl   ".
        row.insert(0, 4 - std::min<std::size_t>(4, row.size()), ' ');
        row += "  ";
        for (unsigned h = 0; h < map.heads; ++h) {
            const std::size_t track = std::size_t{c} * map.heads + h;
            for (std::size_t s = 0; s < sectors_a_track; ++s) {
                const std::size_t linear = track * sectors_a_track + s;
                // Looked at before the odd track, so an odd track's cells past the image's end
                // show as missing here. The SVG asks in the other order and draws an odd track as
                // a whole.
                if (f.missing(linear)) {
                    row += "--";
                    missing = true;
                    continue;
                }
                // An odd track's sectors need not match sixteen cells, so each cell gets the same
                // mark and the legend says what the track is.
                if (f.odd_of_track[track] >= 0) {
                    row += painted("~~", 47, false);
                    continue;
                }
                const trdos::Place& p = map.places[linear];
                switch (p.kind) {
                case trdos::Place::catalogue:
                    row += painted("##", 47, false);
                    break;
                case trdos::Place::information:
                    row += painted("**", 47, false);
                    break;
                case trdos::Place::free:
                    row += "..";
                    break;
                case trdos::Place::unfiled:
                    // Red text rather than a background, so this does not go through painted,
                    // which sets black text.
                    row += colour ? "\x1b[1;31m!!\x1b[0m" : "!!";
                    break;
                case trdos::Place::file:
                case trdos::Place::deleted: {
                    const bool deleted = p.kind == trdos::Place::deleted;
                    std::string mark = mark_of(p.entry, deleted);
                    // In the system track: what stands there besides the file, then the file.
                    if (Facts::in_system_track(linear, p)) {
                        // Only the symbol of the file's mark is left: entry 0 is #A in sectors 0
                        // to 7 and *A in sector 8. The sign for a deleted entry gives way to the
                        // system area's.
                        mark = std::string(1, linear < 8 ? '#' : '*') + mark[0];
                        system_shared = true;
                    }
                    row += painted(mark, terminal_colours[p.entry % std::size(terminal_colours)], deleted);
                    break;
                }
                }
            }
            // The gap between the sides; after the last side it is trimmed again, so that no row
            // ends in blanks.
            row += "  ";
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        text += row + "\n";
    }
    text += "\n  ##  the catalogue (track 0 sectors 0 to 7)\n  **  the disk information (track 0 sector 8)\n";
    // Goes through the catalogue rather than the cells, so an entry with no cell of its own in the
    // grid is listed as well.
    for (std::size_t i = 0; i < map.information.entries.size(); ++i) {
        text += "  " + mark_of(i, f.entry(i).deleted()) + "  " + f.file_name(i) + "  " + f.extent(i) + "\n";
    }
    // The A in this line is an example of a symbol, not the first entry of this disk.
    if (system_shared)
        text += "  #A  a file's sector in the system track: the catalogue (*A: the disk information) and file A\n";
    text += "  ..  " + sectors(f.free) + " of zeros that no file holds\n";
    text += "  !!  data that no file holds: " + sectors(f.unfiled) + ", not all zeros\n";
    // One line for each odd track, though they share the mark; the text of each tells which it is.
    for (const trdos::OddTrack& t : map.odd) text += "  ~~  odd " + t.what + "\n";
    if (missing) text += "  --  not in the image, which ends after " + sectors(map.image_sectors) + "\n";
    return text;
}

// Makes text fit between SVG tags. File names, labels and the image's name come from outside, and
// a bare & or < in one would make the whole picture unreadable as XML. The ampersand is replaced
// within the single pass, so the entities written here are not escaped again.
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
    // 16 cells of 12 pixels: 192.
    const unsigned side_width = cell * sectors_a_track;
    // Two sides end at 40 + 384 + 16 = 440 and one side at 232. The gap comes between sides only,
    // so the formula needs at least one head.
    const unsigned grid_right = left + map.heads * side_width + (map.heads - 1) * gap;
    // Six lines are not tied to an entry or an odd track: the frame, the catalogue, the disk
    // information, zeros, unfiled data and missing sectors. The last is counted even when it is
    // not drawn. A new fixed line in the legend must be added here too.
    const std::size_t legend_lines = 6 + map.information.entries.size() + map.odd.size();
    // A floor for the legend's fixed lines; the entries' and odd tracks' lines can raise it.
    std::size_t longest = 48;
    for (std::size_t i = 0; i < map.information.entries.size(); ++i) {
        // Measures the very text the legend writes: the mark and a blank (3), the name, two blanks
        // (2) and the extent. The 4 below is for "odd ". A change to those lines has to be made
        // here as well, or the width no longer fits them.
        longest = std::max(longest, 3 + f.file_name(i).size() + 2 + f.extent(i).size());
    }
    for (const trdos::OddTrack& t : map.odd) longest = std::max(longest, 4 + t.what.size());
    // The name and the facts are on separate lines, so the longer of the two decides.
    const unsigned heading_width =
        left + letter * static_cast<unsigned>(std::max(f.name.size(), f.facts().size())) + 16;
    // Two sides and a longest line of 48 letters need 440 + 24 + 12 + 6 + 336 + 16 = 834 pixels:
    // the grid, a margin, the swatch, its distance to the text, the text and the right margin.
    const unsigned width =
        std::max(heading_width, grid_right + 24 + cell + 6 + letter * static_cast<unsigned>(longest) + 16);
    // The grid and the legend start at the same height and the taller one counts. With 80
    // cylinders the grid takes 960 pixels, which is 60 lines of legend; a longer legend makes the
    // picture taller.
    const unsigned height =
        std::max<unsigned>(top + map.cylinders * cell + 16, top + static_cast<unsigned>(legend_lines) * line + 16);
    const auto n = [](auto v) { return std::to_string(v); };
    // The viewBox repeats the width and height, so one unit is one pixel at the picture's natural
    // size.
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      n(width) + "\" height=\"" + n(height) + "\" viewBox=\"0 0 " + n(width) + " " + n(height) +
                      "\" font-family=\"monospace\" font-size=\"11\">\n";
    svg += "<title>" + escaped(f.heading()) + "</title>\n";
    // White stripes laid over the cells of deleted files. The pattern is measured in the picture's
    // units rather than in each shape's own, so its stripes keep one scale wherever it is used.
    svg +=
        "<defs>\n"
        "<pattern id=\"hatch\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"4\" stroke=\"#ffffff\" "
        "stroke-width=\"2\"/></pattern>\n"
        "</defs>\n";
    // An SVG has no background of its own; without this the picture would take the colour of the
    // page behind it.
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + n(left) + "\" y=\"14\">" + escaped(f.name) + "</text>\n";
    svg += "<text x=\"" + n(left) + "\" y=\"28\">" + escaped(f.facts()) + "</text>\n";
    for (unsigned h = 0; h < map.heads; ++h) {
        const unsigned x = left + h * (side_width + gap);
        svg += "<text x=\"" + n(x) + "\" y=\"44\">side " + n(h) + "</text>\n";
        // Numbers over sectors 0, 4, 8 and 12, in decimal, where the text map numbers its columns
        // in hexadecimal.
        for (unsigned s = 0; s < sectors_a_track; s += 4) {
            svg += "<text x=\"" + n(x + s * cell + 2) + "\" y=\"" + n(top - 6) + "\">" + n(s) + "</text>\n";
        }
    }
    // A sector's left edge is left + side * (16 * cell + gap) + sector * cell, and its top is top
    // + cylinder * cell. The stroke set on the group is inherited by what is inside, which is why
    // texts and overlays in it say stroke none.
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
            // An odd track is drawn whole here and skips the sixteen cells below, including their
            // test for missing sectors.
            if (const int odd = f.odd_of_track[track]; odd >= 0) {
                // The track's own sectors side by side over its width, each with its size and
                // a title of its own: its ID field, its marks, and what the catalogue puts at
                // the TR-DOS sector of its number.
                const auto& sectors = map.odd_sectors[static_cast<std::size_t>(odd)];
                // odd_sectors runs parallel to map.odd, so one index serves both. Within this
                // block the name sectors is that list and hides the function that counts in words.
                const std::string what = escaped(map.odd[static_cast<std::size_t>(odd)].what);
                svg += "<g class=\"odd\"><title>odd " + what + "</title><rect x=\"" + n(x0) + "\" y=\"" + n(y) +
                       "\" width=\"" + n(side_width) + "\" height=\"" + n(cell) + "\" fill=\"" +
                       std::string(odd_colour) + "\"/>";
                const std::size_t count = std::max<std::size_t>(1, sectors.size());
                // For an odd track without sectors this loop does not run, and the coloured strip
                // with its title is what remains.
                for (std::size_t i = 0; i < sectors.size(); ++i) {
                    const disk::Sector& sector = sectors[i];
                    // Each edge is rounded down by itself, and a width is the distance between two
                    // edges, so the boxes leave no gaps and end exactly at the track's end. Five
                    // sectors over 192 pixels get 38, 38, 39, 38 and 39.
                    const unsigned sx = x0 + static_cast<unsigned>(i * side_width / count);
                    const unsigned sw = static_cast<unsigned>((i + 1) * side_width / count - i * side_width / count);
                    std::string title = f.track_name(track) + ", odd, its sector " + n(i + 1) + " of " +
                                        n(sectors.size()) + ": ID " + n(sector.id) + ", " + n(sector.size()) +
                                        " bytes" + (sector.deleted_mark ? ", a deleted-data mark" : "") +
                                        (sector.bad_crc ? ", its CRC failing" : "") +
                                        (sector.data_missing ? ", no data field" : "") + ": ";
                    // IDs count from 1 and the map's sectors from 0, so ID 1 is looked up as
                    // sector 0. The range test comes first because any other ID would lead to
                    // another track's place, or outside the map.
                    title += sector.id >= 1 && sector.id <= sectors_a_track
                                 ? "TR-DOS's sector " + n(sector.id - 1) + ", " +
                                       f.what(track * sectors_a_track + sector.id - 1u, "")
                                 : "no TR-DOS sector (those are IDs 1 to 16)";
                    svg += "<g><title>" + escaped(title) + "</title><rect x=\"" + n(sx) + "\" y=\"" + n(y) +
                           "\" width=\"" + n(sw) + "\" height=\"" + n(cell) + "\" fill=\"none\" stroke=\"#b08000\"/>";
                    // A size is written only where it has room: with eight sectors each box has 24
                    // pixels and gets its number, with nine none does.
                    if (sw >= 24) {
                        svg += "<text x=\"" + n(sx + 2) + "\" y=\"" + n(y + cell - 3) +
                               "\" font-size=\"9\" stroke=\"none\">" + n(sector.size()) + "</text>";
                    }
                    svg += "</g>";
                }
                svg += "</g>\n";
                continue;
            }
            for (std::size_t s = 0; s < sectors_a_track; ++s) {
                const std::size_t linear = track * sectors_a_track + s;
                const trdos::Place& p = map.places[linear];
                // The attributes of the cell's square, shared by its fill, its hatching and the
                // dashed outline of a missing sector, so that these cover each other exactly.
                const std::string box = "x=\"" + n(x0 + s * cell) + "\" y=\"" + n(y) + "\" width=\"" + n(cell) +
                                        "\" height=\"" + n(cell) + "\"";
                if (f.missing(linear)) {
                    svg += "<g class=\"missing\"><title>" + escaped(f.title(linear)) + "</title><rect " + box +
                           " fill=\"" + std::string(missing_colour) + "\" stroke-dasharray=\"2 2\"/></g>\n";
                    continue;
                }
                // White stays for a free sector; the other kinds replace it.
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
                    fill = colour_of(p.entry);
                    break;
                }
                svg += "<g><title>" + escaped(f.title(linear)) + "</title><rect " + box + " fill=\"" + fill + "\"/>";
                // Laid over the fill, since later shapes cover earlier ones: the entry's colour
                // shows between the stripes.
                if (p.kind == trdos::Place::deleted) svg += "<rect " + box + " fill=\"url(#hatch)\" stroke=\"none\"/>";
                // A file in the system track: the catalogue's (or the disk information's) colour
                // as a band at the top of its cell.
                if (Facts::in_system_track(linear, p)) {
                    svg += "<rect x=\"" + n(x0 + s * cell) + "\" y=\"" + n(y) + "\" width=\"" + n(cell) +
                           "\" height=\"3\" fill=\"" + std::string(linear < 8 ? catalogue_colour : information_colour) +
                           "\" stroke=\"none\"/>";
                }
                svg += "</g>\n";
            }
        }
    }
    // Ends the stroke that the cells inherit; what is drawn from here on sets its own.
    svg += "</g>\n";
    // The system track framed.
    svg += "<rect x=\"" + n(left - 1) + "\" y=\"" + n(top - 1) + "\" width=\"" + n(grid_right - left + 2) +
           "\" height=\"" + n(cell + 2) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    // The legend: a swatch and a line for each kind and each entry.
    const unsigned lx = grid_right + 24;
    // The top of the next legend line, shared with the lambda below, which moves it on.
    unsigned ly = top;
    // Draws one line and steps down, so the order of the calls is the order on the page. The text
    // is escaped here and must be passed plain. The data goes into the tag as it is, so it has to
    // be attributes built by this code, with a leading blank.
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
    // The line above is written by hand because its swatch is a black outline without a fill, so
    // the step down must be made by hand too.
    ly += line;
    legend(catalogue_colour, false, "the catalogue (track 0 sectors 0 to 7)", "");
    legend(information_colour, false, "the disk information (track 0 sector 8)", "");
    // The number in data-entry counts from 1, as the cells' titles do, and the colour comes from
    // the same index the cells use.
    for (std::size_t i = 0; i < map.information.entries.size(); ++i) {
        legend(colour_of(i), f.entry(i).deleted(),
               mark_of(i, f.entry(i).deleted()) + " " + f.file_name(i) + "  " + f.extent(i),
               " data-entry=\"" + n(i + 1) + "\"");
    }
    legend("#ffffff", false, sectors(f.free) + " of zeros that no file holds", "");
    legend(unfiled_colour, false, "data that no file holds: " + sectors(f.unfiled) + ", not all zeros", "");
    for (const trdos::OddTrack& t : map.odd) legend(odd_colour, false, "odd " + t.what, "");
    // The same condition under which the facts mention the image's end.
    if (map.image_sectors < map.places.size()) {
        legend(missing_colour, false, "not in the image, which ends after " + sectors(map.image_sectors), "");
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace

// Reads the image, turns away what is not a disk image, has disk_map lay out its sectors, and
// hands the facts to one of the two drawings. The whole result is a string before a byte is
// written, so a refusal leaves no partial output.
int map(const Words& w) {
    if (w.positional.size() != 1) return usage_error("map needs one disk image");
    const std::string& name = w.positional[0];
    // The image, or one in an archive (ARCHIVE:MEMBER); a file that nothing reads gets the
    // reasons list gives, each reading's own.
    const Input input = read_input(name);
    if (!input.ok) return exit_problem;
    // References into input, which therefore has to live until the end of the function.
    const Opened& image = input.opened;
    const Recognition& r = image.recognition();
    if (!containers::is_disk_image(r)) {
        return refuse(typed(name) + ": a map is of a disk image's sectors, and this is " + with_article(kind_name(r)));
    }
    const DiskMap map = disk_map(image);
    // disk_map reports that it cannot map an image by a text in refusal; the rest of the map is
    // used only when that is empty.
    if (!map.refusal.empty()) return refuse(typed(name) + ": " + map.refusal);
    const Facts facts(map, typed(name));
    // The extension counts in either case, so OUT named disk.SVG is enough. With no OUT, or with -
    // for standard output, only --svg asks for the picture.
    const bool svg = w.svg || ends_with(lower(w.output), ".svg");
    if (!w.has_output) {
        if (svg) return out(as_svg(facts)) ? 0 : exit_problem;
        // Colour for a terminal that shows it: none when NO_COLOR is set to anything (an empty
        // value counts as unset) or the terminal is a dumb one.
        const char* no_colour = std::getenv("NO_COLOR");
        const char* terminal = std::getenv("TERM");
        // A TERM that is not set does not rule colour out; only the value dumb does. Output into a
        // pipe or a file is not a terminal and stays plain.
        const bool colour = platform::is_terminal(platform::standard_output().value) &&
                            (no_colour == nullptr || *no_colour == '\0') &&
                            (terminal == nullptr || std::string_view(terminal) != "dumb");
        return out(as_text(facts, colour)) ? 0 : exit_problem;
    }
    // With -o the text is plain, even when OUT is - and standard output is a terminal.
    const std::string text = svg ? as_svg(facts) : as_text(facts, false);
    if (w.output == "-") return out(text) ? 0 : exit_problem;
    return write_output(w.output, Bytes(text.begin(), text.end()), w.force, {input.identity}) ? 0 : exit_problem;
}

}  // namespace betadisk
