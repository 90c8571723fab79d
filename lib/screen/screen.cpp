// The screen as a picture and the picture as a screen, each a plain loop over the pixels.
#include "screen/screen.hpp"

#include <algorithm>
#include <limits>

namespace screen {
namespace {

// The index is the colour number, whose bits are the ones palette_at reads: 1 for blue, 2 for red,
// 4 for green. Yellow is 2 + 4 = 6, and stands at index 6. colour_name and colour_number both rely
// on this order.
constexpr std::array<std::string_view, 8> names{"black", "blue", "red", "magenta", "green", "cyan", "yellow", "white"};

struct Attribute {
    unsigned ink = 0;
    unsigned paper = 0;
    bool bright = false;
    bool flash = false;
};
// Splits an attribute byte: ink in bits 0-2, paper in bits 3-5, bright in bit 6, flash in bit 7.
// So 0x46 is bright, with ink 6 on paper 0. encoded packs its byte in the same layout, so the two
// must change together.
Attribute attribute(std::uint8_t a) { return {a & 7u, (a >> 3) & 7u, (a & 0x40) != 0, (a & 0x80) != 0}; }

// The largest of the three channel differences, so a limit on it holds for each channel by itself:
// (0,0,200) and (10,0,215) are 15 apart.
unsigned channel_distance(const Rgb& a, const Rgb& b) {
    const auto d = [](std::uint8_t x, std::uint8_t y) { return x > y ? unsigned{x} - y : unsigned{y} - x; };
    return std::max({d(a.r, b.r), d(a.g, b.g), d(a.b, b.b)});
}
// The sum is at most 3 * 255 * 255 = 195075, which an int holds with ease.
unsigned squared_distance(const Rgb& a, const Rgb& b) {
    const auto d = [](std::uint8_t x, std::uint8_t y) { return (int{x} - y) * (int{x} - y); };
    return static_cast<unsigned>(d(a.r, b.r) + d(a.g, b.g) + d(a.b, b.b));
}

// The palette entry (0-15) a pixel is within `tolerance` of, black counted as 0; -1 for none.
// The tolerance is below half the step between a normal and a bright level, so at most one
// entry is that near.
int matched(const Rgb& p, unsigned tolerance, const Palette& colours) {
    for (unsigned c = 0; c < 16; ++c) {
        // Entry 8 has the same values as entry 0. Passing it over gives black the one number 0,
        // which read depends on when it lets black go with either brightness.
        if (c == 8) continue;  // bright black is black
        if (channel_distance(p, colours[c]) <= tolerance) return static_cast<int>(c);
    }
    return -1;
}

// The palette entry nearest to a pixel (black as 0).
int nearest_entry(const Rgb& p, const Palette& colours) {
    int best = 0;
    for (unsigned c = 1; c < 16; ++c) {
        if (c == 8) continue;
        // Strictly less, so that of two entries equally near the lower number stays.
        if (squared_distance(p, colours[c]) < squared_distance(p, colours[static_cast<unsigned>(best)]))
            best = static_cast<int>(c);
    }
    return best;
}

// The form is #RRGGBB, two digits a channel with the high one first: (255,10,0) gives #FF0A00.
std::string hex(const Rgb& p) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (const std::uint8_t v : {p.r, p.g, p.b}) {
        text += digits[v >> 4];
        text += digits[v & 15];
    }
    return text;
}

// The attribute and the eight pixel bytes of a cell whose pixels have these colours (0-7),
// in the fixed form where the picture leaves a choice.
struct Cell {
    std::uint8_t attribute = 0;
    std::array<std::uint8_t, 8> lines{};
    bool one_colour = false;
};
// Expects colours of 0-7 and at most two different ones; a third lying between them would be drawn
// as paper. The lower number becomes ink and the higher paper, so equal cells give equal bytes.
// Colours 1 and 6 with bright set give 0x40 | 6 << 3 | 1 = 0x71.
Cell encoded(const std::array<unsigned, 64>& colours, bool bright) {
    // low starts above every colour and high at the least, so the first pixel sets low whatever it
    // is.
    unsigned low = 8, high = 0;
    for (const unsigned c : colours) {
        low = std::min(low, c);
        high = std::max(high, c);
    }
    Cell cell;
    unsigned ink = low, paper = high;
    // A cell of one colour is all paper, with no pixel bit set. Its ink, which nothing shows, is
    // black on papers 4-7 and white on 0-3: a normal cell of colour 2 becomes 2 << 3 | 7 = 0x17.
    if (low == high) {
        cell.one_colour = true;
        paper = low;
        ink = paper >= 4 ? 0 : 7;
    }
    for (unsigned y = 0; y < 8; ++y) {
        std::uint8_t line = 0;
        for (unsigned x = 0; x < 8; ++x) {
            // The leftmost pixel is the highest bit, as render reads it. The shift binds tighter
            // than the |, so 0x80 >> x is worked out first.
            if (!cell.one_colour && colours[y * 8 + x] == ink) line = static_cast<std::uint8_t>(line | 0x80 >> x);
        }
        cell.lines[y] = line;
    }
    cell.attribute = static_cast<std::uint8_t>((bright ? 0x40 : 0) | paper << 3 | ink);
    return cell;
}

// The new bytes are all zero, which is black.
Picture black_screen() { return {width, height, Bytes(std::size_t{width} * height * 3)}; }

}  // namespace

// Entries 0-7 use the given level and 8-15 use 0xFF, with each channel switched by its own bit of
// the number. At level 200, entry 6 is (200,200,0) and entry 14 is (255,255,0).
Palette palette_at(std::uint8_t normal) {
    Palette made{};
    for (unsigned c = 0; c < 16; ++c) {
        const std::uint8_t on = c >= 8 ? 0xFF : normal;
        made[c] = {(c & 2) != 0 ? on : std::uint8_t{0}, (c & 4) != 0 ? on : std::uint8_t{0},
                   (c & 1) != 0 ? on : std::uint8_t{0}};
    }
    return made;
}

const std::array<Rgb, 16>& palette() {
    static const Palette colours = palette_at(normal_level);
    return colours;
}

// Guesses the level a picture's normal colours were drawn at, in two steps: a count of channel
// values picks one rival to normal_level, then both palettes are tried on every pixel. The rival
// must match strictly more pixels; a tie keeps normal_level.
std::uint8_t level_of(const Picture& picture, unsigned tolerance) {
    // The most common channel value that could be a normal level is the one candidate.
    std::array<std::size_t, 256> seen{};
    for (const std::uint8_t v : picture.rgb) ++seen[v];
    // The range leaves out 0 and 255, which occur in the palette of any level and would often win
    // the count without telling anything.
    constexpr unsigned lowest = 0x80, highest = 0xE8;
    unsigned candidate = normal_level;
    for (unsigned v = lowest; v <= highest; ++v) {
        if (seen[v] > seen[candidate]) candidate = v;
    }
    if (candidate == normal_level) return normal_level;
    const Palette ours = palette(), theirs = palette_at(static_cast<std::uint8_t>(candidate));
    std::size_t ours_matched = 0, theirs_matched = 0;
    // The condition i + 2 < size keeps all three channels of a pixel inside the buffer.
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        const Rgb p{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
        ours_matched += matched(p, tolerance, ours) >= 0;
        theirs_matched += matched(p, tolerance, theirs) >= 0;
    }
    return theirs_matched > ours_matched ? static_cast<std::uint8_t>(candidate) : normal_level;
}

// Undoes what render does to size and border: tries the picture as a bare screen first, then as
// one with a border, and takes the first that holds exactly. There is no tolerance here, so one
// stray pixel rules a form out.
Unframed unframed(const Picture& picture) {
    Unframed u;
    for (const bool border : {false, true}) {
        const unsigned across = width + (border ? 2 * border_across : 0);
        const unsigned down = height + (border ? 2 * border_down : 0);
        // The width must be a whole multiple, and the height the same multiple. If a bordered
        // screen is 320 x 240, a 640 x 480 picture passes at scale 2. The test for zero width
        // matters because a 0 x 0 picture would otherwise pass with scale 0, and the x % scale
        // below would divide by zero.
        if (picture.width == 0 || picture.width % across != 0 || picture.height != picture.width / across * down)
            continue;
        const unsigned scale = picture.width / across;
        // Every scale x scale block is of one colour, and the border is of one colour.
        const Rgb corner = picture.at(0, 0);
        bool holds = true;
        for (unsigned y = 0; y < picture.height && holds; ++y) {
            for (unsigned x = 0; x < picture.width && holds; ++x) {
                const Rgb p = picture.at(x, y);
                // Each pixel is compared with the top left one of its block, which is enough to
                // show the block is of one colour.
                holds = p == picture.at(x - x % scale, y - y % scale);
                const unsigned bx = x / scale, by = y / scale;
                const bool outside = border && (bx < border_across || bx >= border_across + width || by < border_down ||
                                                by >= border_down + height);
                if (outside) holds = holds && p == corner;
            }
        }
        if (!holds) continue;
        u.found = true;
        u.scale = scale;
        u.border = border;
        // Without a border this is just the screen's own top left pixel, so it has a meaning only
        // together with u.border.
        u.border_colour = corner;
        u.screen = black_screen();
        const unsigned left = border ? border_across : 0, top = border ? border_down : 0;
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // One pixel stands for its whole block, since the check above found them equal.
                const Rgb p = picture.at((left + x) * scale, (top + y) * scale);
                const std::size_t i = (std::size_t{y} * width + x) * 3;
                u.screen.rgb[i] = p.r;
                u.screen.rgb[i + 1] = p.g;
                u.screen.rgb[i + 2] = p.b;
            }
        }
        return u;
    }
    return u;
}

// Takes the number without brightness; 8 and above give an empty view.
std::string_view colour_name(unsigned colour) { return colour < 8 ? names[colour] : std::string_view{}; }

int colour_number(std::string_view text) {
    // A name in any case: Blue, BLUE and blue are one colour.
    std::string folded(text);
    for (char& ch : folded) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    for (unsigned c = 0; c < 8; ++c) {
        // A single digit 0-7 is taken as well as a name. The length test refuses longer numbers
        // such as "07".
        if (folded == names[c] || (text.size() == 1 && text[0] == static_cast<char>('0' + c)))
            return static_cast<int>(c);
    }
    return -1;
}

// Draws screen bytes at look.scale, with 0 counted as 1, and with a border when look.border is not
// negative. scr must hold the pixel and attribute bytes in full and look.border must be below 16,
// as both are used as indexes without a check.
Picture render(const Bytes& scr, const Look& look) {
    const unsigned scale = std::max(1u, look.scale);
    const unsigned across = look.border >= 0 ? border_across : 0;
    const unsigned down = look.border >= 0 ? border_down : 0;
    Picture picture;
    picture.width = (width + 2 * across) * scale;
    picture.height = (height + 2 * down) * scale;
    picture.rgb.resize(std::size_t{picture.width} * picture.height * 3);
    const auto& colours = palette();
    // Takes x and y in unscaled pixels, border included, and fills the scale x scale block they
    // stand for.
    const auto put = [&](unsigned x, unsigned y, const Rgb& c) {
        for (unsigned dy = 0; dy < scale; ++dy) {
            std::size_t i = ((std::size_t{y} * scale + dy) * picture.width + std::size_t{x} * scale) * 3;
            for (unsigned dx = 0; dx < scale; ++dx, i += 3) {
                picture.rgb[i] = c.r;
                picture.rgb[i + 1] = c.g;
                picture.rgb[i + 2] = c.b;
            }
        }
    };
    for (unsigned y = 0; y < height + 2 * down; ++y) {
        for (unsigned x = 0; x < width + 2 * across; ++x) {
            const bool inside = x >= across && x < across + width && y >= down && y < down + height;
            // The border is dealt with before sx and sy are formed: they are unsigned, and would
            // wrap round for a pixel left of or above the screen.
            if (!inside) {
                put(x, y, colours[static_cast<unsigned>(look.border)]);
                continue;
            }
            const unsigned sx = x - across, sy = y - down;
            const Attribute a = attribute(scr[attribute_address(sx, sy)]);
            bool ink = (scr[pixel_address(sx, sy)] & (0x80 >> (sx & 7))) != 0;
            // Flash shows as ink and paper changing places, so look.flashed draws the other of its
            // two phases.
            if (look.flashed && a.flash) ink = !ink;
            // Bright lifts ink and paper alike by 8: attribute 0x71 draws with entries 9 and 14.
            put(x, y, colours[(ink ? a.ink : a.paper) + (a.bright ? 8 : 0)]);
        }
    }
    return picture;
}

bool flashes(const Bytes& scr) {
    // Only the attribute bytes count, since bit 7 of a pixel byte is merely a pixel. A buffer that
    // ends early is searched as far as it goes.
    for (std::size_t i = pixel_bytes; i < size && i < scr.size(); ++i) {
        if ((scr[i] & 0x80) != 0) return true;
    }
    return false;
}

// Turns a picture into screen bytes cell by cell: match the pixels to the palette, test the cell
// against the two-colour rule, then encode it. A cell that breaks the rule is repaired when
// nearest is set and reported as a breach otherwise. The picture must cover all columns * 8 by
// rows * 8 pixels; unframed, fitted and cropped produce that size.
Read read(const Picture& picture, unsigned tolerance, bool nearest, const Palette& colours) {
    Read result;
    Bytes scr(size);
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned column = 0; column < columns; ++column) {
            std::array<Rgb, 64> pixels{};
            std::array<int, 64> found{};
            std::array<int, 64> nearest_found{};
            for (unsigned i = 0; i < 64; ++i) {
                pixels[i] = picture.at(column * 8 + i % 8, row * 8 + i / 8);
                found[i] = matched(pixels[i], tolerance, colours);
                // A pixel near no colour counts as the one it is nearest to, for --nearest.
                nearest_found[i] = found[i] >= 0 ? found[i] : nearest_entry(pixels[i], colours);
            }
            // What breaks the rule: a pixel of no colour, more than two colours, two brightnesses.
            std::string why;
            std::array<bool, 16> used{};
            // Stops at the first pixel without a colour, so that is the one named. used is then
            // incomplete, which is why the tests below ask first whether why is empty.
            for (unsigned i = 0; i < 64 && why.empty(); ++i) {
                if (found[i] < 0) {
                    why = "pixel (" + std::to_string(column * 8 + i % 8) + "," + std::to_string(row * 8 + i / 8) +
                          ") is " + hex(pixels[i]) + ", no colour of the palette";
                } else {
                    used[static_cast<unsigned>(found[i])] = true;
                }
            }
            unsigned count = 0;
            bool normal = false, bright = false;
            for (unsigned c = 0; c < 16; ++c) {
                if (!used[c]) continue;
                ++count;
                // Black, entry 0, sets neither flag and so goes with both: 0 with 10 is accepted,
                // 1 with 10 is not.
                if (c >= 1 && c <= 7) normal = true;
                if (c >= 9) bright = true;
            }
            if (why.empty() && count > 2) why = std::to_string(count) + " colours";
            if (why.empty() && normal && bright) why = "a normal and a bright colour";
            std::array<unsigned, 64> cell_colours{};
            if (why.empty()) {
                for (unsigned i = 0; i < 64; ++i) cell_colours[i] = static_cast<unsigned>(found[i]) & 7;
            } else if (nearest) {
                // The pair of one brightness that leaves the most pixels as they are, then the
                // nearest in all, then the first.
                std::size_t best_changed = std::numeric_limits<std::size_t>::max();
                std::uint64_t best_distance = std::numeric_limits<std::uint64_t>::max();
                unsigned best_i = 0, best_j = 0;
                bright = false;
                // Tries 36 pairs at each of the two levels. j starts at i, so a pair may be one
                // colour twice.
                for (unsigned level = 0; level < 2; ++level) {
                    for (unsigned i = 0; i < 8; ++i) {
                        for (unsigned j = i; j < 8; ++j) {
                            const unsigned ci = i + 8 * level, cj = j + 8 * level;
                            std::size_t changed = 0;
                            std::uint64_t distance = 0;
                            for (unsigned p = 0; p < 64; ++p) {
                                const int f = nearest_found[p];
                                // A pixel is kept if its colour is in the pair and its level fits,
                                // black fitting both. Entry 10 is colour 2 (10 & 7) at level 1 (10
                                // / 8), so only bright pairs with a 2 keep it.
                                const bool kept =
                                    f >= 0 &&
                                    ((static_cast<unsigned>(f) & 7) == i || (static_cast<unsigned>(f) & 7) == j) &&
                                    (f == 0 || static_cast<unsigned>(f) / 8 == level);
                                if (!kept) ++changed;
                                distance += std::min(squared_distance(pixels[p], colours[ci]),
                                                     squared_distance(pixels[p], colours[cj]));
                            }
                            // Strict comparisons keep the earlier pair on a full tie, so normal
                            // comes before bright and lower numbers before higher.
                            if (changed < best_changed || (changed == best_changed && distance < best_distance)) {
                                best_changed = changed;
                                best_distance = distance;
                                best_i = ci;
                                best_j = cj;
                            }
                        }
                    }
                }
                for (unsigned p = 0; p < 64; ++p) {
                    const bool to_i =
                        squared_distance(pixels[p], colours[best_i]) <= squared_distance(pixels[p], colours[best_j]);
                    cell_colours[p] = (to_i ? best_i : best_j) & 7;
                }
                // Both colours of the pair are of one level, so the first tells for both.
                bright = best_i >= 8;
                result.changed += best_changed;
                ++result.changed_cells;
            } else {
                // The cell's bytes stay zero, but the breach keeps scr from being handed out at
                // the end.
                result.breaches.push_back({column, row, why});
                continue;
            }
            bool any_colour = false;
            for (const unsigned c : cell_colours) any_colour = any_colour || c != 0;
            // A cell that came out all black loses its bright bit, which would change nothing to
            // be seen; a bright pair with black in it can lead here. Its attribute is then always
            // 0x07.
            const Cell cell = encoded(cell_colours, bright && any_colour);
            (cell.one_colour ? result.one_colour : result.two_colour) += 1;
            scr[pixel_bytes + std::size_t{row} * columns + column] = cell.attribute;
            // The address is asked for each line anew, so nothing here assumes how a cell's lines
            // lie in memory.
            for (unsigned y = 0; y < 8; ++y) scr[pixel_address(column * 8, row * 8 + y)] = cell.lines[y];
        }
    }
    // The bytes are handed over only if no cell was in breach, so a caller never gets part of a
    // screen.
    if (result.breaches.empty()) result.scr = std::move(scr);
    return result;
}

// Scales to the screen's size by averaging the source pixels that each screen pixel covers. Width
// and height are scaled separately, so the proportions may change.
Picture fitted(const Picture& picture) {
    Picture out = black_screen();
    if (picture.width == 0 || picture.height == 0) return out;
    for (unsigned y = 0; y < height; ++y) {
        const unsigned y0 = static_cast<unsigned>(std::uint64_t{y} * picture.height / height);
        // The range holds at least one row, so a smaller picture has its rows repeated and n below
        // is never 0. With twice the screen's height, y = 3 covers rows 6 and 7. The last range
        // ends at picture.height, never past it.
        const unsigned y1 = std::max(y0 + 1, static_cast<unsigned>(std::uint64_t{y + 1} * picture.height / height));
        for (unsigned x = 0; x < width; ++x) {
            const unsigned x0 = static_cast<unsigned>(std::uint64_t{x} * picture.width / width);
            const unsigned x1 = std::max(x0 + 1, static_cast<unsigned>(std::uint64_t{x + 1} * picture.width / width));
            std::uint64_t r = 0, g = 0, b = 0;
            for (unsigned sy = y0; sy < y1; ++sy) {
                for (unsigned sx = x0; sx < x1; ++sx) {
                    const Rgb p = picture.at(sx, sy);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            }
            const std::uint64_t n = std::uint64_t{y1 - y0} * (x1 - x0);
            const std::size_t i = (std::size_t{y} * width + x) * 3;
            // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
            out.rgb[i] = static_cast<std::uint8_t>((r + n / 2) / n);
            out.rgb[i + 1] = static_cast<std::uint8_t>((g + n / 2) / n);
            out.rgb[i + 2] = static_cast<std::uint8_t>((b + n / 2) / n);
        }
    }
    return out;
}

// Cuts the middle out without scaling. A picture too small in either direction gives a black
// screen.
Picture cropped(const Picture& picture) {
    Picture out = black_screen();
    if (picture.width < width || picture.height < height) return out;
    // An odd remainder goes to the right and the bottom: with 5 columns to spare, 2 are cut at the
    // left and 3 at the right.
    const unsigned left = (picture.width - width) / 2, top = (picture.height - height) / 2;
    for (unsigned y = 0; y < height; ++y) {
        const auto from = picture.rgb.begin() + static_cast<long>((std::size_t{top + y} * picture.width + left) * 3);
        std::copy(from, from + width * 3, out.rgb.begin() + static_cast<long>(std::size_t{y} * width * 3));
    }
    return out;
}

}  // namespace screen
