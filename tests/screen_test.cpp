// The screen's rules over bytes and pixels: where each pixel's bit and attribute lie, the
// colours, the picture of a screen, and a picture read back as a screen with its fixed form.
#include <gtest/gtest.h>

#include "screen/screen.hpp"

namespace {

using screen::Bytes;
using screen::Picture;
using screen::Rgb;

TEST(Screen, PixelAndAttributeAddresses) {
    struct Case {
        unsigned x, y;
        std::size_t pixel, attribute;
    };
    // The thirds, the pixel row within a cell and the cell row, as the display file lays them.
    const Case cases[] = {
        {0, 0, 0, 6144},      {8, 0, 1, 6145},        {7, 0, 0, 6144},        {0, 1, 256, 6144},
        {0, 7, 1792, 6144},   {0, 8, 32, 6176},       {0, 63, 2016, 6368},    {0, 64, 2048, 6400},
        {0, 128, 4096, 6656}, {255, 191, 6143, 6911}, {100, 100, 3212, 6540},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen::pixel_address(c.x, c.y), c.pixel) << c.x << "," << c.y;
        EXPECT_EQ(screen::attribute_address(c.x, c.y), c.attribute) << c.x << "," << c.y;
    }
}

TEST(Screen, PaletteAndColourNames) {
    const auto& p = screen::palette();
    const Rgb expected[16] = {{0, 0, 0},    {0, 0, 0xD7},    {0xD7, 0, 0},    {0xD7, 0, 0xD7},
                              {0, 0xD7, 0}, {0, 0xD7, 0xD7}, {0xD7, 0xD7, 0}, {0xD7, 0xD7, 0xD7},
                              {0, 0, 0},    {0, 0, 0xFF},    {0xFF, 0, 0},    {0xFF, 0, 0xFF},
                              {0, 0xFF, 0}, {0, 0xFF, 0xFF}, {0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF}};
    for (unsigned c = 0; c < 16; ++c) EXPECT_EQ(p[c], expected[c]) << c;
    EXPECT_EQ(screen::colour_number("magenta"), 3);
    EXPECT_EQ(screen::colour_number("7"), 7);
    EXPECT_EQ(screen::colour_number("8"), -1);
    EXPECT_EQ(screen::colour_number("Red"), 2);
    EXPECT_EQ(screen::colour_number("BLUE"), 1);
    EXPECT_EQ(screen::colour_number("rd"), -1);
    // Another palette: its normal level in place of 0xD7, bright as bright.
    const screen::Palette other = screen::palette_at(0xC0);
    EXPECT_EQ(other[5], (Rgb{0, 0xC0, 0xC0}));
    EXPECT_EQ(other[13], (Rgb{0, 0xFF, 0xFF}));
    EXPECT_EQ(screen::palette_at(0xD7), p);
    EXPECT_EQ(screen::colour_name(6), "yellow");
}

// A screen whose cell (0,0) has attribute `a` and pixel rows `line`.
Bytes screen_with(std::uint8_t a, std::uint8_t line) {
    Bytes scr(screen::size);
    scr[6144] = a;
    for (unsigned y = 0; y < 8; ++y) scr[y * 256] = line;
    return scr;
}

TEST(Screen, RenderTakesInkPaperBrightAndFlash) {
    // FLASH, BRIGHT, paper 2 (red), ink 5 (cyan); the left half of the cell ink.
    const Bytes scr = screen_with(0xC0 | 2 << 3 | 5, 0xF0);
    const Picture first = screen::render(scr, {});
    ASSERT_EQ(first.width, 256u);
    ASSERT_EQ(first.height, 192u);
    EXPECT_EQ(first.at(0, 0), (Rgb{0, 0xFF, 0xFF}));
    EXPECT_EQ(first.at(4, 7), (Rgb{0xFF, 0, 0}));
    // Cell (1,0) is attribute 0: black on black.
    EXPECT_EQ(first.at(8, 0), (Rgb{0, 0, 0}));
    const Picture second = screen::render(scr, {true});
    EXPECT_EQ(second.at(0, 0), (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(second.at(4, 7), (Rgb{0, 0xFF, 0xFF}));
    EXPECT_TRUE(screen::flashes(scr));
    EXPECT_FALSE(screen::flashes(screen_with(0x47, 0)));
    // Scaled with a border: 320 x 240 times 2, the screen's first pixel at (64, 48).
    const Picture big = screen::render(scr, {false, 2, 1});
    ASSERT_EQ(big.width, 640u);
    ASSERT_EQ(big.height, 480u);
    EXPECT_EQ(big.at(0, 0), (Rgb{0, 0, 0xD7}));
    EXPECT_EQ(big.at(63, 47), (Rgb{0, 0, 0xD7}));
    EXPECT_EQ(big.at(64, 48), (Rgb{0, 0xFF, 0xFF}));
    EXPECT_EQ(big.at(65, 49), (Rgb{0, 0xFF, 0xFF}));
    EXPECT_EQ(big.at(72, 48), (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(big.at(639, 479), (Rgb{0, 0, 0xD7}));
}

// A 256 x 192 picture of one colour with the cell (0,0) painted by `paint(x, y)`.
template <class Paint>
Picture picture_with(const Rgb& ground, Paint paint) {
    Picture p{256, 192, Bytes(256 * 192 * 3)};
    for (unsigned y = 0; y < 192; ++y) {
        for (unsigned x = 0; x < 256; ++x) {
            const Rgb c = x < 8 && y < 8 ? paint(x, y) : ground;
            const std::size_t i = (y * 256 + x) * 3;
            p.rgb[i] = c.r;
            p.rgb[i + 1] = c.g;
            p.rgb[i + 2] = c.b;
        }
    }
    return p;
}

TEST(Screen, ReadGivesTheFixedFormAndNamesBreaches) {
    const auto& pal = screen::palette();
    struct Case {
        const char* name;
        Rgb left, right;  // the cell's left and right halves
        unsigned tolerance;
        std::uint8_t attribute;  // of cell (0,0); 0 when it breaks the rule
        std::uint8_t line;
        const char* why;
    };
    const Case cases[] = {
        {"two colours, the lower the ink", pal[2], pal[5], 16, 5 << 3 | 2, 0xF0, ""},
        {"the same the other way round", pal[5], pal[2], 16, 5 << 3 | 2, 0x0F, ""},
        {"one light colour: black ink", pal[6], pal[6], 16, 6 << 3 | 0, 0x00, ""},
        {"one dark colour: white ink", pal[1], pal[1], 16, 1 << 3 | 7, 0x00, ""},
        {"one bright colour", pal[12], pal[12], 16, 0x40 | 4 << 3 | 0, 0x00, ""},
        {"black with a bright colour is bright", pal[0], pal[9], 16, 0x40 | 1 << 3 | 0, 0xF0, ""},
        {"black alone is not bright", pal[0], pal[0], 16, 0 << 3 | 7, 0x00, ""},
        {"within the tolerance", {0x10, 0x10, 0xC7}, {0xC7, 0xC7, 0xE7}, 16, 7 << 3 | 1, 0xF0, ""},
        {"a step beyond it", {0x11, 0, 0xD7}, pal[7], 16, 0, 0, "pixel (0,0) is #1100D7, no colour of the palette"},
        {"a normal and a bright colour", pal[1], pal[10], 16, 0, 0, "a normal and a bright colour"},
        {"between normal and bright",
         {0, 0, 0xEB},
         pal[0],
         19,
         0,
         0,
         "pixel (0,0) is #0000EB, no colour of the palette"},
    };
    for (const Case& c : cases) {
        const Picture p = picture_with(pal[7], [&](unsigned x, unsigned) { return x < 4 ? c.left : c.right; });
        const screen::Read r = screen::read(p, c.tolerance, false);
        if (*c.why != 0) {
            ASSERT_EQ(r.breaches.size(), 1u) << c.name;
            EXPECT_EQ(r.breaches[0].column, 0u) << c.name;
            EXPECT_EQ(r.breaches[0].why, c.why) << c.name;
            EXPECT_TRUE(r.scr.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(r.scr.size(), screen::size) << c.name;
        EXPECT_EQ(r.scr[6144], c.attribute) << c.name;
        for (unsigned y = 0; y < 8; ++y) EXPECT_EQ(r.scr[y * 256], c.line) << c.name << " row " << y;
        // The rest: white cells, paper white and ink black, no pixels.
        EXPECT_EQ(r.scr[6145], 7 << 3) << c.name;
        EXPECT_EQ(r.one_colour + r.two_colour, 768u) << c.name;
    }
    // Three colours; and a breach found in the last cell, by its place.
    Picture three = picture_with(pal[7], [&](unsigned x, unsigned) {
        return x < 3 ? pal[1] : x < 6 ? pal[2] : pal[3];
    });
    const std::size_t last = (191 * 256 + 255) * 3;
    three.rgb[last] = 0x80;
    const screen::Read r = screen::read(three, 16, false);
    ASSERT_EQ(r.breaches.size(), 2u);
    EXPECT_EQ(r.breaches[0].why, "3 colours");
    EXPECT_EQ(r.breaches[1].column, 31u);
    EXPECT_EQ(r.breaches[1].row, 23u);
    EXPECT_EQ(r.breaches[1].why, "pixel (255,191) is #80D7D7, no colour of the palette");
}

TEST(Screen, NearestKeepsTheMostPixelsAndCountsTheRest) {
    const auto& pal = screen::palette();
    // 40 pixels blue, 20 red, 4 bright green: blue and red stay, the 4 become the nearer.
    const Picture p = picture_with(pal[7], [&](unsigned x, unsigned y) {
        const unsigned i = y * 8 + x;
        return i < 40 ? pal[1] : i < 60 ? pal[2] : pal[12];
    });
    EXPECT_EQ(screen::read(p, 16, false).breaches.size(), 1u);
    const screen::Read r = screen::read(p, 16, true);
    ASSERT_EQ(r.scr.size(), screen::size);
    EXPECT_EQ(r.changed, 4u);
    EXPECT_EQ(r.changed_cells, 1u);
    EXPECT_EQ(r.scr[6144], 2 << 3 | 1);
    // Rows 0-4 blue (ink), row 5 and half of row 7 red, the last half row what green became.
    EXPECT_EQ(r.scr[0], 0xFF);
    EXPECT_EQ(r.scr[5 * 256], 0x00);
    // Bright green (0,FF,0) is as far from blue as from red: the first of the two, blue.
    EXPECT_EQ(r.scr[7 * 256], 0x0F);

    // A pixel near no colour but nearest to one the cell keeps is not counted: only pixels
    // whose colour changes are.
    const Picture off = picture_with(pal[7], [&](unsigned x, unsigned) { return x < 4 ? Rgb{0, 0, 0xB0} : pal[2]; });
    const screen::Read snapped = screen::read(off, 16, true);
    ASSERT_EQ(snapped.scr.size(), screen::size);
    EXPECT_EQ(snapped.changed, 0u);
    EXPECT_EQ(snapped.scr[6144], 2 << 3 | 1);
}

// A screen with every colour in both brightnesses, and cells of one colour.
Bytes colourful_screen() {
    Bytes scr(screen::size);
    for (std::size_t i = 0; i < 6144; ++i) scr[i] = static_cast<std::uint8_t>(i * 37 >> 2);
    for (std::size_t i = 6144; i < screen::size; ++i) scr[i] = static_cast<std::uint8_t>((i * 11) & 0x7F);
    return scr;
}

// A picture drawn in another palette (ImageMagick's normal 0xC0) is read in that palette, to
// the same bytes; one in scrout's palette stays in it.
TEST(Screen, AnotherPaletteIsFoundAndReadInIt) {
    const Bytes scr = colourful_screen();
    const Picture ours = screen::render(scr, {});
    Picture theirs = ours;
    for (std::uint8_t& v : theirs.rgb) v = v == 0xD7 ? 0xC0 : v;
    EXPECT_EQ(screen::level_of(ours, 16), 0xD7);
    EXPECT_EQ(screen::level_of(theirs, 16), 0xC0);
    const screen::Read expected = screen::read(ours, 16, false);
    ASSERT_EQ(expected.scr.size(), screen::size);
    EXPECT_EQ(screen::read(theirs, 16, false, screen::palette_at(0xC0)).scr, expected.scr);
    EXPECT_FALSE(screen::read(theirs, 16, false).breaches.empty());
    // A level a few values off (an emulator's rounding) is within the tolerance of it.
    Picture near = ours;
    for (std::uint8_t& v : near.rgb) v = v == 0xD7 ? 0xCD : v;
    EXPECT_EQ(screen::level_of(near, 16), 0xD7);
}

// A picture as scrout draws one, scaled or with a border, gives its screen back; a block or a
// border that is not of one colour does not.
TEST(Screen, ScaleAndBorderAreFound) {
    const Bytes scr = colourful_screen();
    const Picture plain = screen::render(scr, {});
    for (const screen::Look& look : {screen::Look{false, 1, 1}, screen::Look{false, 2, -1}, screen::Look{false, 3, 6},
                                     screen::Look{false, 1, -1}}) {
        const screen::Unframed u = screen::unframed(screen::render(scr, look));
        ASSERT_TRUE(u.found) << look.scale << " " << look.border;
        EXPECT_EQ(u.scale, look.scale);
        EXPECT_EQ(u.border, look.border >= 0);
        EXPECT_EQ(u.screen.rgb, plain.rgb) << look.scale << " " << look.border;
        if (look.border >= 0) {
            EXPECT_EQ(u.border_colour, screen::palette()[static_cast<unsigned>(look.border)]);
        }
    }
    Picture blurred = screen::render(scr, {false, 2, -1});
    blurred.rgb[(1 * blurred.width + 1) * 3] ^= 1;  // one pixel of a 2 x 2 block
    EXPECT_FALSE(screen::unframed(blurred).found);
    Picture spotted = screen::render(scr, {false, 1, 2});
    spotted.rgb[(5 * spotted.width + 5) * 3] ^= 0x40;  // one pixel of the border
    EXPECT_FALSE(screen::unframed(spotted).found);
    EXPECT_FALSE(screen::unframed(Picture{300, 200, Bytes(300 * 200 * 3)}).found);
}

TEST(Screen, EveryAttributeComesBackWherePicturesDecideIt) {
    // Each of the 256 attributes in a cell of half ink, with another pattern on each row.
    Bytes scr(screen::size);
    for (unsigned cell = 0; cell < 768; ++cell) {
        scr[6144 + cell] = static_cast<std::uint8_t>(cell);
        for (unsigned y = 0; y < 8; ++y) {
            scr[screen::pixel_address(cell % 32 * 8, cell / 32 * 8 + y)] =
                static_cast<std::uint8_t>(0x3C ^ (cell * 7 + y));
        }
    }
    const Picture first = screen::render(scr, {});
    const screen::Read back = screen::read(first, 0, false);
    ASSERT_EQ(back.scr.size(), screen::size);
    // The picture again is the same picture.
    EXPECT_EQ(screen::render(back.scr, {}).rgb, first.rgb);
    // The bytes are the same where the picture decides them: FLASH off, ink the lower colour,
    // ink and paper apart, a cell not all of black.
    for (unsigned cell = 0; cell < 768; ++cell) {
        const std::uint8_t a = scr[6144 + cell];
        const unsigned ink = a & 7, paper = a >> 3 & 7;
        if ((a & 0x80) != 0 || ink >= paper) continue;
        EXPECT_EQ(back.scr[6144 + cell], a) << cell;
        for (unsigned y = 0; y < 8; ++y) {
            const std::size_t at = screen::pixel_address(cell % 32 * 8, cell / 32 * 8 + y);
            EXPECT_EQ(back.scr[at], scr[at]) << cell;
        }
    }
}

TEST(Screen, FitAndCropGiveTheScreenBack) {
    Bytes scr(screen::size);
    for (std::size_t i = 0; i < screen::size; ++i) scr[i] = static_cast<std::uint8_t>(i * 131 >> 3);
    for (std::size_t i = 6144; i < screen::size; ++i) scr[i] &= 0x7F;
    const Picture plain = screen::render(scr, {});
    EXPECT_EQ(screen::fitted(screen::render(scr, {false, 3})).rgb, plain.rgb);
    EXPECT_EQ(screen::cropped(screen::render(scr, {false, 1, 4})).rgb, plain.rgb);
    // A picture of half the size is drawn twice as large, each pixel as four.
    Picture small{128, 96, Bytes(128 * 96 * 3)};
    for (std::size_t i = 0; i < small.rgb.size(); ++i) small.rgb[i] = static_cast<std::uint8_t>(i * 7);
    const Picture big = screen::fitted(small);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {1u, 1u}, {255u, 191u}, {100u, 51u}}) {
        EXPECT_EQ(big.at(x, y), small.at(x / 2, y / 2)) << x << "," << y;
    }
}

}  // namespace
