// scrout and scrin end to end: the pixels of a made screen's PNG, worked out here by hand; the
// containers a screen comes from; the round trips; every refusal leaving no file; and
// ImageMagick's reading of the same screens, where it is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/beta_file.hpp"
#include "tests/support/png_file.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

Outcome scrout(const TempDir& dir, const std::vector<std::string>& args) { return run(SCROUT_EXE, args, dir.path()); }
Outcome scrin(const TempDir& dir, const std::vector<std::string>& args) { return run(SCRIN_EXE, args, dir.path()); }
Outcome betadisk(const TempDir& dir, const std::vector<std::string>& args) {
    return run(BETADISK_EXE, args, dir.path());
}

// A peer's run, straight from the shell (never under the programs' wrapper): its status.
int peer(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The display file's byte of pixel (x, y) and the colour of a number 0-15, as the hardware has
// them: thirds, then pixel rows, then cell rows; channels 0xD7, or 0xFF when bright.
std::size_t address(unsigned x, unsigned y) { return (y / 64) * 2048 + (y % 8) * 256 + (y / 8 % 8) * 32 + x / 8; }
std::uint32_t colour(unsigned c, unsigned level_on = 0xD7, unsigned bright_on = 0xFF) {
    const unsigned on = c >= 8 ? bright_on : level_on;
    return ((c & 2) != 0 ? on << 16 : 0) | ((c & 4) != 0 ? on << 8 : 0) | ((c & 1) != 0 ? on : 0);
}

// Every attribute: cell n has attribute n mod 256, and rows of changing patterns.
Bytes made_screen() {
    Bytes scr(6912);
    for (unsigned cell = 0; cell < 768; ++cell) {
        scr[6144 + cell] = static_cast<std::uint8_t>(cell);
        for (unsigned y = 0; y < 8; ++y) {
            scr[address(cell % 32 * 8, cell / 32 * 8 + y)] = static_cast<std::uint8_t>(0xA5 ^ (cell * 5 + y * 3));
        }
    }
    return scr;
}

bool ink_at(const Bytes& scr, unsigned x, unsigned y) { return (scr[address(x, y)] & (0x80 >> (x % 8))) != 0; }

std::uint32_t expected_pixel(const Bytes& scr, unsigned x, unsigned y, bool second_phase) {
    const unsigned a = scr[6144 + y / 8 * 32 + x / 8];
    bool ink = ink_at(scr, x, y);
    if (second_phase && (a & 0x80) != 0) ink = !ink;
    return colour((ink ? a & 7 : a >> 3 & 7) + ((a & 0x40) != 0 ? 8 : 0));
}

TEST(Scrout, DrawsEveryAttributeInBothPhases) {
    TempDir dir;
    const Bytes scr = made_screen();
    write_file(dir / "made.scr", scr);
    const Outcome out = scrout(dir, {"made.scr", "made.png", "--flash"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err, "");
    for (const bool second : {false, true}) {
        const Png png = png_of(read_file(dir / (second ? "made-flash.png" : "made.png")));
        ASSERT_EQ(png.width, 256u);
        ASSERT_EQ(png.height, 192u);
        std::size_t wrong = 0;
        for (unsigned y = 0; y < 192; ++y) {
            for (unsigned x = 0; x < 256; ++x) wrong += png.at(x, y) != expected_pixel(scr, x, y, second);
        }
        EXPECT_EQ(wrong, 0u) << (second ? "second phase" : "first phase");
    }
    // Twice the size with a border of blue: the screen's first pixel at (64, 48).
    ASSERT_EQ(scrout(dir, {"made.scr", "big.png", "--scale", "2", "--border", "blue"}).status, 0);
    const Png big = png_of(read_file(dir / "big.png"));
    ASSERT_EQ(big.width, 640u);
    ASSERT_EQ(big.height, 480u);
    EXPECT_EQ(big.at(0, 0), 0x0000D7u);
    EXPECT_EQ(big.at(639, 479), 0x0000D7u);
    EXPECT_EQ(big.at(64, 48), expected_pixel(scr, 0, 0, false));
    EXPECT_EQ(big.at(575, 431), expected_pixel(scr, 255, 191, false));
    // Standard input to standard output gives the same picture.
    RunOptions piped;
    piped.stdin_from_pipe = true;
    piped.stdin_bytes = scr;
    const Outcome streamed = run(SCROUT_EXE, {"-"}, dir.path(), piped);
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(png_of(Bytes(streamed.out.begin(), streamed.out.end())).rgb, png_of(read_file(dir / "made.png")).rgb);
}

TEST(Scrout, TakesTheScreenFromEveryContainer) {
    TempDir dir;
    const Bytes scr = made_screen();
    write_file(dir / "made.scr", scr);
    ASSERT_EQ(scrout(dir, {"made.scr", "raw.png"}).status, 0);
    const Bytes expected = png_of(read_file(dir / "raw.png")).rgb;
    write_file(dir / "title.$C", beta_header("title", 'C', 16384, 6912) + scr);
    write_file(dir / "notes.$C", beta_header("notes", 'C', 16384, 100) + Bytes(256, 7));
    ASSERT_EQ(betadisk(dir, {"new", "disk.trd", "SCREENS"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"add", "disk.trd", "notes.$C", "title.$C"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "disk.trd", "disk.scl"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "disk.trd", "disk.udi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "disk.trd", "tape.tap"}).status, 0);
    const std::vector<std::vector<std::string>> ways = {
        {"title.$C", "a.png"},
        {"disk.trd", "title.C", "a.png"},
        {"disk.trd", "2", "a.png"},
        {"disk.scl", "title.C", "a.png"},
        {"disk.udi", "title.C", "a.png"},
        {"tape.tap", "title.C", "a.png"},
        {"disk.trd:title.C", "a.png"},
        {"tape.tap:2", "a.png"},
    };
    for (auto args : ways) {
        args.push_back("--force");
        const Outcome out = scrout(dir, args);
        ASSERT_EQ(out.status, 0) << args[0] << ": " << out.err;
        EXPECT_EQ(png_of(read_file(dir / "a.png")).rgb, expected) << args[0] << " " << args[1];
    }
    // What holds no screen is refused by name, and no picture is written.
    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    write_file(dir / "short.scr", Bytes(6911));
    const Refusal refusals[] = {
        {{"disk.trd", "notes.C", "b.png"}, "not a screen: notes.C is 100 bytes long, not 6912"},
        {{"disk.trd", "gone.C", "b.png"}, "no file gone.C on it"},
        {{"disk.trd", "9", "b.png"}, "no file 9 on it"},
        {{"disk.trd", "TITLE.C", "b.png"}, "no file TITLE.C on it (title.C differs only in case)"},
        {{"tape.tap", "Title.C", "b.png"}, "(title.C differs only in case)"},
        // The file's name forgotten: the output is taken for it, and the message says so.
        {{"disk.trd", "b.png"}, "no file b.png on it; the file on it is named before the output"},
        {{"disk.trd"}, "a TRD image: name the file on it"},
        {{"short.scr", "b.png"}, "no screen: 6911 bytes, not 6912"},
        {{"notes.$C", "b.png"}, "not a screen: notes.C is 100 bytes long"},
    };
    for (const Refusal& r : refusals) {
        const Outcome out = scrout(dir, r.args);
        EXPECT_EQ(out.status, 1) << r.says;
        EXPECT_NE(out.err.find(r.says), std::string::npos) << out.err;
        EXPECT_FALSE(exists(dir / "b.png")) << r.says;
    }
    EXPECT_EQ(scrout(dir, {"made.scr", "x.png", "--scale", "17"}).status, 2);
    EXPECT_EQ(scrout(dir, {"made.scr", "x.png", "--border", "pink"}).status, 2);
    EXPECT_EQ(scrout(dir, {"made.scr", "--flash"}).status, 2);
    EXPECT_FALSE(exists(dir / "x.png"));
}

TEST(Scrin, RoundTripsAndRefusesWithTheCells) {
    TempDir dir;
    Bytes scr = made_screen();
    for (std::size_t i = 6144; i < 6912; ++i) scr[i] &= 0x7F;  // a picture shows one phase
    write_file(dir / "made.scr", scr);
    ASSERT_EQ(scrout(dir, {"made.scr", "made.png"}).status, 0);
    // PNG to screen to PNG: the same picture.
    const Outcome in = scrin(dir, {"made.png", "back.scr"});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_NE(in.err.find("of one colour"), std::string::npos) << in.err;
    ASSERT_EQ(scrout(dir, {"back.scr", "again.png"}).status, 0);
    EXPECT_EQ(png_of(read_file(dir / "again.png")).rgb, png_of(read_file(dir / "made.png")).rgb);
    // Screen to PNG to screen: the same bytes in every cell whose ink is the lower colour.
    const Bytes back = read_file(dir / "back.scr");
    ASSERT_EQ(back.size(), 6912u);
    for (unsigned cell = 0; cell < 768; ++cell) {
        const unsigned a = scr[6144 + cell];
        if ((a & 7) >= (a >> 3 & 7)) continue;
        EXPECT_EQ(back[6144 + cell], a) << cell;
        EXPECT_EQ(back[address(cell % 32 * 8, cell / 32 * 8 + 5)], scr[address(cell % 32 * 8, cell / 32 * 8 + 5)]);
    }
    // A Beta-disk file for betadisk add: CODE 16384,6912 in 27 sectors.
    ASSERT_EQ(scrin(dir, {"made.png", "title.$C", "--name", "title"}).status, 0);
    EXPECT_EQ(read_file(dir / "title.$C"), beta_header("title", 'C', 16384, 6912, 27) + back);
    // What the picture left to the fixed form is said after the screen is written, and --quiet
    // keeps it to itself.
    const Outcome quiet = scrin(dir, {"made.png", "quiet.scr", "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(read_file(dir / "quiet.scr"), back);
    // scrout's pictures at a scale and with a border (its colour named in any case) come back as
    // they are, --fit and --crop or not; the largest it draws too.
    std::vector<std::vector<std::string>> looks = {
        {"--scale", "2"}, {"--border", "Red"}, {"--scale", "3", "--border", "BLUE"}, {"--scale", "2", "--border", "1"}};
    // The largest, 5120 x 3840, where a run is not slowed many times by a wrapper (valgrind).
    if (!running_under_wrapper()) looks.push_back({"--scale", "16", "--border", "white"});
    for (const auto& look : looks) {
        std::vector<std::string> drawn{"made.scr", "drawn.png", "--force"};
        drawn.insert(drawn.end(), look.begin(), look.end());
        ASSERT_EQ(scrout(dir, drawn).status, 0) << look[1];
        for (const char* option : {"--quiet", "--fit", "--crop"}) {
            const Outcome read = scrin(dir, {"drawn.png", "drawn.scr", "--force", option});
            ASSERT_EQ(read.status, 0) << look[1] << " " << option << ": " << read.err;
            EXPECT_EQ(read_file(dir / "drawn.scr"), back) << look[1] << " " << option;
            if (std::string(option) != "--quiet") {
                EXPECT_NE(read.err.find("read as scrout draws a screen"), std::string::npos) << read.err;
            }
        }
    }
    // A larger picture that is no scaled screen: --crop cuts its middle and says so.
    Png wide{300, 200, Bytes(300 * 200 * 3)};
    const Png made_png = png_of(read_file(dir / "made.png"));
    for (unsigned y = 0; y < 192; ++y) {
        std::copy_n(made_png.rgb.begin() + y * 256 * 3, 256 * 3, wide.rgb.begin() + ((y + 4) * 300 + 22) * 3);
    }
    wide.rgb[0] = 0x11;
    write_file(dir / "wide.png", file_of(wide));
    const Outcome cut = scrin(dir, {"wide.png", "cut.scr", "--crop"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("the 256 x 192 at the middle of 300 x 200 pixels taken"), std::string::npos) << cut.err;
    EXPECT_EQ(read_file(dir / "cut.scr"), back);

    // Three colours in cell (2,1), a colour off the palette in cell (31,23).
    Png bad = png_of(read_file(dir / "made.png"));
    for (unsigned x = 16; x < 24; ++x) {
        const std::size_t i = (9 * 256 + x) * 3;
        bad.rgb[i] = static_cast<std::uint8_t>(x < 19 ? 0 : x < 21 ? 0xD7 : 0);
        bad.rgb[i + 1] = static_cast<std::uint8_t>(x < 19 ? 0 : x < 21 ? 0 : 0xD7);
        bad.rgb[i + 2] = static_cast<std::uint8_t>(x < 19 ? 0xD7 : 0);
    }
    const std::size_t off = (191 * 256 + 250) * 3;
    bad.rgb[off] = 0x80;
    bad.rgb[off + 1] = 0x80;
    bad.rgb[off + 2] = 0x80;
    write_file(dir / "bad.png", file_of(bad));
    Png one_bad = png_of(read_file(dir / "made.png"));
    one_bad.rgb[off] = 0x80;
    write_file(dir / "one-bad.png", file_of(one_bad));
    Png small{100, 50, Bytes(100 * 50 * 3)};
    write_file(dir / "small.png", file_of(small));
    write_file(dir / "text.png", bytes_of("not a picture"));
    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    const Refusal refusals[] = {
        {{"bad.png", "out.scr"}, "2 cells break the rule"},
        {{"bad.png", "out.scr"}, "cell 2,1 (pixels 16,8 to 23,15): 3 colours"},
        {{"bad.png", "out.scr"}, "cell 31,23 (pixels 248,184 to 255,191): pixel (250,191) is #808080"},
        {{"small.png", "out.scr"}, "100 x 50 pixels, not a screen's 256 x 192"},
        {{"small.png", "out.scr", "--crop"}, "100 x 50 pixels, smaller than the 256 x 192"},
        {{"wide.png", "out.scr"}, "300 x 200 pixels, not a screen's 256 x 192 nor scrout's picture"},
        {{"one-bad.png", "out.scr"}, "1 cell breaks the rule"},
        {{"text.png", "out.scr"}, "not a PNG"},
        {{"gone.png", "out.scr"}, "cannot open"},
        // Known by its first bytes, before the rest is read: an endless source ends at once.
        {{"/dev/zero", "out.scr"}, "/dev/zero: not a PNG"},
    };
    for (const Refusal& r : refusals) {
        const Outcome out = scrin(dir, r.args);
        EXPECT_EQ(out.status, 1) << r.says;
        EXPECT_NE(out.err.find(r.says), std::string::npos) << out.err;
        EXPECT_EQ(out.err.find("fixed form"), std::string::npos) << out.err;
        EXPECT_FALSE(exists(dir / "out.scr")) << r.says;
    }
    // With --nearest the two bad cells take their nearest colours, and the count is said.
    const Outcome nearest = scrin(dir, {"bad.png", "out.scr", "--nearest"});
    ASSERT_EQ(nearest.status, 0) << nearest.err;
    EXPECT_NE(nearest.err.find("--nearest changed 4 pixels in 2 cells"), std::string::npos) << nearest.err;
    EXPECT_EQ(scrin(dir, {"made.png", "x.scr", "--tolerance", "20"}).status, 2);
    EXPECT_EQ(scrin(dir, {"made.png", "x.scr", "--fit", "--crop"}).status, 2);
    EXPECT_EQ(scrin(dir, {"made.png", "x.scr", "--name", "ninebytes"}).status, 2);
    EXPECT_FALSE(exists(dir / "x.scr"));
}

// A PNG chunk: its length, type, data and CRC.
Bytes chunk(const std::string& type, const Bytes& data) {
    // Byte by byte: GCC 12 takes a range insert of a few bytes for a read past them.
    Bytes body;
    for (const char ch : type) body.push_back(static_cast<std::uint8_t>(ch));
    for (const std::uint8_t b : data) body.push_back(b);
    const auto crc = static_cast<std::uint32_t>(::crc32(0, body.data(), static_cast<uInt>(body.size())));
    Bytes c;
    for (const unsigned shift : {24u, 16u, 8u, 0u}) c.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    for (const std::uint8_t b : body) c.push_back(b);
    for (const unsigned shift : {24u, 16u, 8u, 0u}) c.push_back(static_cast<std::uint8_t>(crc >> shift));
    return c;
}

// A picture's gamma is not applied: the values stored are its colours, whatever gAMA says.
// A transparent pixel is refused unless --background says what stands behind it.
TEST(Scrin, GammaIsIgnoredAndTransparencyNeedsABackground) {
    TempDir dir;
    Bytes scr = made_screen();
    for (std::size_t i = 6144; i < 6912; ++i) scr[i] &= 0x7F;
    write_file(dir / "made.scr", scr);
    ASSERT_EQ(scrout(dir, {"made.scr", "made.png"}).status, 0);
    ASSERT_EQ(scrin(dir, {"made.png", "plain.scr"}).status, 0);
    // As RGB: libpng would apply a gamma to RGB pixels, where scrout writes a palette.
    const Bytes png = file_of(png_of(read_file(dir / "made.png")));
    for (const std::uint32_t gamma : {45455u, 100000u, 220000u}) {  // 1/2.2, 1.0, 2.2
        Bytes with = Bytes(png.begin(), png.begin() + 33) +
                     chunk("gAMA", {static_cast<std::uint8_t>(gamma >> 24), static_cast<std::uint8_t>(gamma >> 16),
                                    static_cast<std::uint8_t>(gamma >> 8), static_cast<std::uint8_t>(gamma)}) +
                     Bytes(png.begin() + 33, png.end());
        write_file(dir / "gamma.png", with);
        const Outcome read = scrin(dir, {"gamma.png", "gamma.scr", "--force"});
        ASSERT_EQ(read.status, 0) << gamma << ": " << read.err;
        EXPECT_EQ(read_file(dir / "gamma.scr"), read_file(dir / "plain.scr")) << gamma;
    }
    // The same picture with one pixel of cell (0,0) transparent, one half so.
    const Png picture = png_of(png);
    Bytes rgba;
    for (std::size_t p = 0; p < std::size_t{256} * 192; ++p) {
        rgba.insert(rgba.end(), picture.rgb.begin() + static_cast<long>(p * 3),
                    picture.rgb.begin() + static_cast<long>(p * 3 + 3));
        rgba.push_back(p == 0 ? 0 : p == 1 ? 128 : 255);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 256;
    image.height = 192;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
    Bytes alpha(size);
    ASSERT_NE(png_image_write_to_memory(&image, alpha.data(), &size, 0, rgba.data(), 0, nullptr), 0);
    alpha.resize(size);
    write_file(dir / "alpha.png", alpha);
    const Outcome refused = scrin(dir, {"alpha.png", "alpha.scr"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("2 pixels transparent or partly so"), std::string::npos) << refused.err;
    EXPECT_FALSE(exists(dir / "alpha.scr"));
    // Put on black, the colour of cell (0,0)'s ink and paper, the picture is the one it was.
    ASSERT_EQ(scr[6144], 0);
    const Outcome put = scrin(dir, {"alpha.png", "alpha.scr", "--background", "black"});
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(read_file(dir / "alpha.scr"), read_file(dir / "plain.scr"));
    EXPECT_EQ(scrin(dir, {"alpha.png", "x.scr", "--background", "grey"}).status, 2);
}

// --flash writes both phases or neither: a phase whose name is a folder leaves no file of the
// other, and no second phase is made beside a device or a link (/dev/stdout is both).
TEST(Scrout, FlashWritesBothPhasesOrNeither) {
    if (windows_programs) GTEST_SKIP() << "/dev/stdout is POSIX's";
    TempDir dir;
    write_file(dir / "s.scr", made_screen());
    ASSERT_EQ(::mkdir((dir / "folder.png").c_str(), 0755), 0);
    const Outcome folder = scrout(dir, {"s.scr", "folder.png", "--flash"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_FALSE(exists(dir / "folder-flash.png")) << folder.err;
    ASSERT_EQ(::mkdir((dir / "second-flash.png").c_str(), 0755), 0);
    EXPECT_EQ(scrout(dir, {"s.scr", "second.png", "--flash"}).status, 1);
    EXPECT_FALSE(exists(dir / "second.png"));
    const Outcome device = scrout(dir, {"s.scr", "/dev/stdout", "--flash"});
    EXPECT_EQ(device.status, 2);
    EXPECT_EQ(device.out, "");
    EXPECT_FALSE(exists("/dev/stdout-flash.png"));
    EXPECT_EQ(TempDir::names_in(dir.path()), (std::vector<std::string>{"folder.png", "s.scr", "second-flash.png"}));
    EXPECT_EQ(scrout(dir, {"s.scr", "both.png", "--flash"}).status, 0);
    // A name on an image, after an input that is no image it can read: what is wrong is the
    // image, not the count of the arguments.
    write_file(dir / "damaged.fdi", bytes_of("FDI") + Bytes(200));
    const Outcome damaged = scrout(dir, {"damaged.fdi", "SCREEN.C", "o.png"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err.rfind("scrout: damaged.fdi: a file name after the input is taken from a disk image or a "
                                "tape, and this is none: ",
                                0),
              0u)
        << damaged.err;
    EXPECT_FALSE(exists(dir / "o.png"));
    EXPECT_TRUE(exists(dir / "both.png") && exists(dir / "both-flash.png"));
}

// ImageMagick reads SCREEN$ files: in each pixel it must take the same one of the cell's two
// colours. Its palette is another: 0xC0 for a normal channel where this one has 0xD7.
TEST(Scrout, MatchesImageMagick) {
    if (peer("convert -list format | grep -q '^ *SCR'") != 0) {
        GTEST_SKIP() << "ImageMagick's convert, which reads SCREEN$ files, is not installed";
    }
    TempDir dir;
    const Bytes scr = made_screen();
    write_file(dir / "made.scr", scr);
    ASSERT_EQ(scrout(dir, {"made.scr", "ours.png"}).status, 0);
    ASSERT_EQ(peer("cd " + dir.path() + " && convert scr:made.scr theirs.png"), 0);
    const Png ours = png_of(read_file(dir / "ours.png"));
    const Png theirs = png_of(read_file(dir / "theirs.png"));
    ASSERT_EQ(theirs.width, 256u);
    ASSERT_EQ(theirs.height, 192u);
    std::size_t compared = 0, differ = 0;
    for (unsigned y = 0; y < 192; ++y) {
        for (unsigned x = 0; x < 256; ++x) {
            const unsigned a = scr[6144 + y / 8 * 32 + x / 8];
            const unsigned bright = (a & 0x40) != 0 ? 8 : 0;
            if ((a & 7) == (a >> 3 & 7)) continue;
            ++compared;
            const bool our_ink = ours.at(x, y) == colour((a & 7) + bright);
            const bool their_ink = theirs.at(x, y) == colour((a & 7) + bright, 0xC0, 0xFF);
            differ += our_ink != their_ink;
        }
    }
    EXPECT_GT(compared, 40000u);
    EXPECT_EQ(differ, 0u);
    // ImageMagick's picture, in its palette, is read in that palette to the bytes scrout's gives.
    ASSERT_EQ(scrin(dir, {"ours.png", "ours.scr"}).status, 0);
    const Outcome read = scrin(dir, {"theirs.png", "theirs.scr"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.err.find("a palette whose normal colours are 0xC0"), std::string::npos) << read.err;
    EXPECT_EQ(read_file(dir / "theirs.scr"), read_file(dir / "ours.scr"));
}

}  // namespace
