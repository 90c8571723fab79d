// betadisk end to end, over images put together by hand from the format tables: one table of
// cases a command, the round trips, and the refusals that must leave every file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/beta_file.hpp"
#include "tests/support/disk_images.hpp"
#include "tests/support/png_file.hpp"
#include "tests/support/process.hpp"
#include "tests/support/tape_blocks.hpp"

namespace {

using namespace testing_support;

const File hello{"hello", 'C', 32768, pattern(300, 1)};
const File boot{"boot", 'B', 10, pattern(40, 2)};
const File game{"game", 'C', 24576, pattern(6912, 3)};

// Text as betadisk writes it: with the line end of the system the program is built for.
std::string nl(const std::string& text) {
    if (!windows_programs) return text;
    std::string converted;
    for (const char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}

Outcome betadisk(const TempDir& dir, const std::vector<std::string>& args) { return run(BETADISK_EXE, args, dir.path()); }

// What jq prints for `filter` over the document (one value a line), or its complaint. jq is
// run from the shell, never under the programs' wrapper.
std::string jq(const std::string& document, const std::string& filter, const std::string& form = "-c") {
    TempDir dir;
    write_file(dir / "doc.json", bytes_of(document));
    write_file(dir / "filter", bytes_of(filter));
    const std::string command = "jq " + form + " -f " + (dir / "filter") + " " + (dir / "doc.json") + " > " +
                                (dir / "out") + " 2> " + (dir / "err");
    const int status = std::system(command.c_str());
    return status == 0 ? text_of(read_file(dir / "out")) : "jq: " + text_of(read_file(dir / "err"));
}

TEST(Betadisk, NewImages) {
    TempDir dir;
    EXPECT_EQ(betadisk(dir, {"new", "a.trd", "MYDISK"}).status, 0);
    EXPECT_EQ(read_file(dir / "a.trd"), empty_trd("MYDISK"));
    EXPECT_EQ(betadisk(dir, {"new", "b.TRD"}).status, 0);
    EXPECT_EQ(read_file(dir / "b.TRD"), empty_trd(""));
    EXPECT_EQ(betadisk(dir, {"new", "c.scl"}).status, 0);
    EXPECT_EQ(read_file(dir / "c.scl"), scl_with({}));

    write_file(dir / "old.trd", bytes_of("keep me"));
    const Outcome refused = betadisk(dir, {"new", "old.trd"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, nl("betadisk: old.trd: exists already; --force replaces it\n"));
    EXPECT_EQ(read_file(dir / "old.trd"), bytes_of("keep me"));
    EXPECT_EQ(betadisk(dir, {"new", "old.trd", "X", "--force"}).status, 0);
    EXPECT_EQ(read_file(dir / "old.trd"), empty_trd("X"));

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"new", "d.trd", "NINEBYTES"}, {"new", "d.img"}, {"new", "d.scl", "LABEL"}, {"new"}}) {
        const Outcome result = betadisk(dir, bad);
        EXPECT_EQ(result.status, 2) << bad.back();
        EXPECT_NE(result.err.find("Try 'betadisk --help'."), std::string::npos);
        EXPECT_FALSE(exists(dir / "d.trd"));
    }
}

TEST(Betadisk, AddPutsFilesWhereTrdosWould) {
    TempDir dir;
    write_file(dir / "hello.hbt", hello.hobeta());
    write_file(dir / "boot.hbt", boot.hobeta());
    write_file(dir / "game.bin", game.data);
    write_file(dir / "d.trd", empty_trd("D"));
    EXPECT_EQ(betadisk(dir, {"add", "d.trd", "hello.hbt", "boot.hbt"}).status, 0);
    EXPECT_EQ(read_file(dir / "d.trd"), trd_with({hello, boot}, "D"));
    // A PC file, wrapped as DISKWRAP wraps it.
    EXPECT_EQ(betadisk(dir, {"add", "d.trd", "game.bin", "--name", "game", "--type", "C", "--start", "$6000"}).status, 0);
    EXPECT_EQ(read_file(dir / "d.trd"), trd_with({hello, boot, game}, "D"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"boot.hbt", "d.trd", "game.bin", "hello.hbt"}));

    write_file(dir / "s.scl", scl_with({}));
    EXPECT_EQ(betadisk(dir, {"add", "s.scl", "hello.hbt", "boot.hbt"}).status, 0);
    EXPECT_EQ(read_file(dir / "s.scl"), scl_with({hello, boot}));

    // --replace deletes the old file first: the last one comes back whole.
    write_file(dir / "hello.hbt", File{"hello", 'C', 1, pattern(10, 9)}.hobeta());
    EXPECT_EQ(betadisk(dir, {"add", "s.scl", "hello.hbt", "--replace"}).status, 0);
    EXPECT_EQ(read_file(dir / "s.scl"), scl_with({boot, File{"hello", 'C', 1, pattern(10, 9)}}));
}

struct Refusal {
    const char* label;
    Bytes image;
    std::vector<std::string> args;
    std::string err;
    int status;
};

// Each refusal names its reason and leaves the image byte for byte as it was.
TEST(Betadisk, RefusalsLeaveTheImage) {
    std::vector<File> full;
    for (int i = 0; i < 128; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        full.push_back({name, 'C', 0, Bytes(1, 1)});
    }
    Bytes almost_full = trd_with({hello});
    almost_full[info + 0xE5] = 1;  // one free sector left
    almost_full[info + 0xE6] = 0;
    Bytes broken = hello.hobeta();
    broken[15] ^= 1;
    broken.pop_back();
    Bytes bad_identifier = trd_with({hello});
    bad_identifier[info + 0xE7] = 0x11;
    Bytes miscounted = trd_with({hello});
    miscounted[info + 0xE4] = 3;
    Bytes free_inside = trd_with({hello});
    free_inside[info + 0xE1] = 1;  // track 1 sector 1, inside hello.C
    const Refusal cases[] = {
        {"a bad identifier: no TRD", bad_identifier, {"remove", "x.img", "hello.C"}, "", 1},
        {"a miscounted catalogue", miscounted, {"add", "x.img", "boot.hbt"},
         "betadisk: x.img: cannot add boot.B: the disk says 3 files, its catalogue holds 1 (betadisk check tells more)\n", 1},
        {"free space inside a file", free_inside, {"add", "x.img", "boot.hbt"},
         "betadisk: x.img: cannot add boot.B: the first free sector, track 1 sector 1, lies inside hello.C "
         "(betadisk check tells more)\n", 1},
        {"name and type there already", trd_with({hello}), {"add", "x.img", "hello.hbt"},
         "betadisk: x.img: hello.C is there already; --replace replaces it\n", 1},
        {"full catalogue", trd_with(full), {"add", "x.img", "hello.hbt"},
         "betadisk: x.img: cannot add hello.C: the catalogue is full: 128 files, 128 at most\n", 1},
        {"full disk", almost_full, {"add", "x.img", "boot.hbt", "game.hbt"},
         "betadisk: x.img: cannot add game.C: too few free sectors: 27 needed, 0 free\n", 1},
        {"a Beta-disk file whose size disagrees", trd_with({}), {"add", "x.img", "broken.hbt"}, "", 1},
        {"a PC file on standard input without --name", trd_with({}), {"add", "x.img", "-"},
         "betadisk: a PC file on standard input needs --name\nTry 'betadisk --help'.\n", 2},
        {"too long a PC file", trd_with({}), {"add", "x.img", "long.bin", "--name", "l", "--type", "C"},
         "betadisk: long.bin: 65281 bytes, longer than 65280\n", 1},
        {"a bad start", trd_with({}), {"add", "x.img", "pc.txt", "--name", "p", "--type", "C", "--start", "12x"}, "", 2},
        {"no such file to remove", trd_with({hello}), {"remove", "x.img", "boot.B"},
         "betadisk: x.img: no file boot.B\n", 1},
        {"not an image", bytes_of("just some text, long enough"), {"add", "x.img", "hello.hbt"}, "", 1},
        {"an unknown option", trd_with({}), {"add", "x.img", "hello.hbt", "--bogus"}, "", 2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "x.img", c.image);
        write_file(dir / "hello.hbt", hello.hobeta());
        write_file(dir / "boot.hbt", boot.hobeta());
        write_file(dir / "game.hbt", game.hobeta());
        write_file(dir / "broken.hbt", broken);
        write_file(dir / "pc.txt", bytes_of("plain text\n"));
        write_file(dir / "long.bin", Bytes(65281, 'x'));
        const auto names = dir.names();
        const Outcome result = betadisk(dir, c.args);
        EXPECT_EQ(result.status, c.status) << c.label;
        if (!c.err.empty()) {
            EXPECT_EQ(result.err, nl(c.err)) << c.label;
        } else {
            EXPECT_EQ(result.err.rfind("betadisk: ", 0), 0u) << c.label << ": " << result.err;
        }
        EXPECT_EQ(result.out, "") << c.label;
        EXPECT_EQ(read_file(dir / "x.img"), c.image) << c.label;
        EXPECT_EQ(dir.names(), names) << c.label;
    }
}

TEST(Betadisk, RemoveAsTrdosDoes) {
    TempDir dir;
    // A file in the middle is marked deleted; its sectors stay taken.
    write_file(dir / "d.trd", trd_with({hello, boot, game}));
    EXPECT_EQ(betadisk(dir, {"remove", "d.trd", "boot.B"}).status, 0);
    Bytes expected = trd_with({hello, boot, game});
    expected[16] = 0x01;
    expected[info + 0xF4] = 1;
    EXPECT_EQ(read_file(dir / "d.trd"), expected);
    // The last file is taken back entirely.
    EXPECT_EQ(betadisk(dir, {"remove", "d.trd", "game.C"}).status, 0);
    Bytes taken_back = trd_with({hello, boot});
    taken_back[16] = 0x01;
    taken_back[info + 0xF4] = 1;
    const Bytes game_sectors = game.stored();
    std::copy(game_sectors.begin(), game_sectors.end(), taken_back.begin() + 256 * (16 + 2 + 1));
    for (std::size_t i = 32; i < 48; ++i) taken_back[i] = i == 32 ? 0x00 : expected[i];
    EXPECT_EQ(read_file(dir / "d.trd"), taken_back);

    write_file(dir / "s.scl", scl_with({hello, boot, game}));
    EXPECT_EQ(betadisk(dir, {"remove", "s.scl", "boot.B", "hello.C"}).status, 0);
    EXPECT_EQ(read_file(dir / "s.scl"), scl_with({game}));
}

// A member of a container is named after it, IMAGE:FILE, and opened as any file is: the
// Beta-disk file of its entry and sectors. A file whose whole name has a colon is itself.
TEST(Betadisk, AMemberIsNamedAfterItsContainer) {
    TempDir dir;
    write_file(dir / "d.trd", trd_with({hello, boot}, "D"));
    const Outcome listed = betadisk(dir, {"list", "d.trd:hello.C"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("d.trd:hello.C: Beta-disk file", 0), 0u) << listed.out;
    EXPECT_EQ(betadisk(dir, {"list", "d.trd:2"}).out.find("d.trd:2: Beta-disk file"), 0u);
    ASSERT_EQ(betadisk(dir, {"extract", "d.trd:hello.C", "--data", "-o", "hello.bin"}).status, 0);
    EXPECT_EQ(read_file(dir / "hello.bin"), hello.data);
    EXPECT_EQ(betadisk(dir, {"check", "d.trd:boot.B"}).status, 0);
    // Through a tape made of the disk, a member of a member's container.
    ASSERT_EQ(betadisk(dir, {"convert", "d.trd", "t.tap"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"extract", "t.tap:1", "--data", "-o", "again.bin"}).status, 0);
    EXPECT_EQ(read_file(dir / "again.bin"), hello.data);
    const Outcome missing = betadisk(dir, {"list", "d.trd:nope.C"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("d.trd: nope.C: no file nope.C on it"), std::string::npos) << missing.err;
    write_file(dir / "plain.bin", Bytes(100, 1));
    EXPECT_EQ(betadisk(dir, {"list", "plain.bin:x.C"}).status, 1);
    write_file(dir / "one.$C", hello.hobeta());
    EXPECT_NE(betadisk(dir, {"list", "one.$C:x.C"}).err.find("holds no files to name"), std::string::npos);
    if (!windows_programs) {
        write_file(dir / "odd:name.trd", trd_with({boot}, "ODD"));
        const Outcome whole = betadisk(dir, {"list", "odd:name.trd"});
        EXPECT_EQ(whole.status, 0) << whole.err;
        EXPECT_NE(whole.out.find("label \"ODD     \""), std::string::npos) << whole.out;
    }
}

TEST(Betadisk, ExtractCutsTheFilesOut) {
    TempDir dir;
    const File odd{"a/b..\x01", 'C', 5, pattern(20, 4)};
    const File dots{"..", 'D', 0, pattern(3, 5)};
    Bytes image = trd_with({hello, boot, odd, dots});
    write_file(dir / "d.trd", image);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    EXPECT_EQ(betadisk(dir, {"extract", "d.trd", "-C", "out"}).status, 0);
    EXPECT_EQ(read_file(dir / "out/hello.$C"), hello.hobeta());
    EXPECT_EQ(read_file(dir / "out/boot.$B"), boot.hobeta());
    EXPECT_EQ(read_file(dir / "out/a%2Fb..%01.$C"), odd.hobeta());
    EXPECT_EQ(read_file(dir / "out/...$D"), dots.hobeta());
    // Cut by hand from the image: the header from the entry, then the sectors at track 1.
    EXPECT_EQ(read_file(dir / "out/hello.$C"),
              beta_header("hello", 'C', 32768, 300) + Bytes(image.begin() + 4096, image.begin() + 4096 + 512));

    // Named files, their data alone; an existing file is not overwritten.
    // A B file's data is what its start field says: the program and its variables; where its
    // program-length field claims more (as this one's does), every byte it claims, and a warning.
    const Outcome first = betadisk(dir, {"extract", "d.trd", "boot.B", "--data"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, nl("betadisk: d.trd: warning: file 2 (boot.B): its program-length field 40 is more than "
                            "its program-and-variables field 10: all 40 bytes are given\n"));
    EXPECT_EQ(read_file(dir / "boot.B"), boot.data);
    const Outcome again = betadisk(dir, {"extract", "d.trd", "boot.B", "--data"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(nl("betadisk: boot.B: exists already; --force replaces it\n")), std::string::npos);
    EXPECT_EQ(betadisk(dir, {"extract", "d.trd", "boot.B", "--data", "--force"}).status, 0);
    EXPECT_EQ(betadisk(dir, {"extract", "d.trd", "nothing.C"}).status, 1);

    // A Beta-disk file unwrapped: the inverse of DISKWRAP.
    write_file(dir / "hello.hbt", hello.hobeta());
    EXPECT_EQ(betadisk(dir, {"extract", "hello.hbt", "--data", "-C", "out"}).status, 0);
    EXPECT_EQ(read_file(dir / "out/hello.C"), hello.data);
    EXPECT_EQ(betadisk(dir, {"extract", "hello.hbt"}).status, 1);

    // A file that points past the end of a trimmed image.
    write_file(dir / "short.trd", Bytes(image.begin(), image.begin() + 4096 + 256));
    const Outcome cut = betadisk(dir, {"extract", "short.trd", "hello.C", "-C", "out", "--force"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("past the image's end"), std::string::npos) << cut.err;
}

TEST(Betadisk, ConvertKeepsEveryFile) {
    TempDir dir;
    Bytes with_deleted = trd_with({hello, boot, game});
    with_deleted[16] = 0x01;
    with_deleted[info + 0xF4] = 1;
    write_file(dir / "d.trd", with_deleted);
    // An SCL holds no deleted file and nothing outside the files: that is refused and named,
    // and goes with --force; the label is said.
    const Outcome refused = betadisk(dir, {"convert", "d.trd", "d.scl"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, nl("betadisk: d.trd: cannot carry all of it (--force converts all the same, and lists each "
                              "loss):\nbetadisk: d.trd:   file 2 (?oot.B), deleted, with its 1 sectors that hold "
                              "data: track 1 sector 2\n"));
    EXPECT_FALSE(exists(dir / "d.scl"));
    // Data outside every entry, live or deleted, is nobody's.
    Bytes stray = with_deleted;
    stray[100 * 4096] = 0x55;
    write_file(dir / "stray.trd", stray);
    EXPECT_NE(betadisk(dir, {"convert", "stray.trd", "stray.scl"})
                  .err.find(nl("stray.trd:   1 sectors that no file holds, which hold data: track 100 sector 0\n")),
              std::string::npos);
    write_file(dir / "l.trd", trd_with({hello}, "LABEL"));
    const Outcome labelled = betadisk(dir, {"convert", "l.trd", "l.scl"});
    EXPECT_EQ(labelled.status, 0);
    EXPECT_EQ(labelled.err, nl("betadisk: l.trd: warning: its label \"LABEL   \", which the output has no place for\n"));
    EXPECT_EQ(betadisk(dir, {"convert", "d.trd", "d.scl", "--force"}).status, 0);
    EXPECT_EQ(read_file(dir / "d.scl"), scl_with({hello, game}));
    EXPECT_EQ(betadisk(dir, {"convert", "d.scl", "back.trd"}).status, 0);
    EXPECT_EQ(read_file(dir / "back.trd"), trd_with({hello, game}));
    EXPECT_EQ(betadisk(dir, {"convert", "d.scl", "back.trd"}).status, 1);

    // And add, then extract, gives the same Beta-disk file.
    write_file(dir / "game.hbt", game.hobeta());
    EXPECT_EQ(betadisk(dir, {"new", "n.scl"}).status, 0);
    EXPECT_EQ(betadisk(dir, {"add", "n.scl", "game.hbt"}).status, 0);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    EXPECT_EQ(betadisk(dir, {"extract", "n.scl", "-C", "out"}).status, 0);
    EXPECT_EQ(read_file(dir / "out/game.$C"), game.hobeta());
}

struct Checked {
    const char* label;
    Bytes file;
    std::vector<std::string> problems;  // each a part of one line; none: sound
};

TEST(Betadisk, CheckReportsEveryProblem) {
    Bytes wrong_counts = trd_with({hello, boot});
    wrong_counts[info + 0xE4] = 3;
    wrong_counts[info + 0xF4] = 1;
    wrong_counts[info + 0xE5] = 0;
    wrong_counts[info + 0xE6] = 0;
    Bytes bad_type = trd_with({});
    bad_type[info + 0xE3] = 0x42;
    Bytes overlapping = trd_with({hello, boot});
    overlapping[16 + 14] = 1;  // boot starts inside hello
    Bytes scl_bad_sum = scl_with({hello});
    scl_bad_sum.back() ^= 0xFF;
    Bytes scl_many = bytes_of("SINCLAIR");
    scl_many.push_back(255);
    scl_many.resize(20, 0);
    const Bytes one_file = trd_with({hello});
    const Bytes one_file_scl = scl_with({hello});
    const Bytes hello_file = hello.hobeta();
    const Checked cases[] = {
        {"a sound TRD", trd_with({hello, boot}), {}},
        {"a sound SCL", scl_with({hello, boot}), {}},
        {"a sound Beta-disk file", hello.hobeta(), {}},
        {"counts that disagree", wrong_counts,
         {"the disk says 3 files, its catalogue holds 2", "the disk says 1 deleted files, its catalogue holds 0",
          "0 free sectors, but 2541 of 2560 are free"}},
        {"an unknown disk type", bad_type, {"disk type 0x42"}},
        {"overlapping files", overlapping,
         {"file 2 (boot.B): sectors 17 to 17 overlap file 1 (hello.C) at 16 to 17",
          "first free sector at track 1 sector 3, but the files end at track 1 sector 2"}},
        {"a trimmed image", Bytes(one_file.begin(), one_file.begin() + 4096 + 256),
         {"file 1 (hello.C): ends at byte 4608, past the image's end at 4352"}},
        {"an SCL with a wrong checksum", scl_bad_sum, {"checksum 0x"}},
        // No reading fits: the refusal gives the evidence of each.
        {"255 files in 20 bytes", scl_many, {"SCL: its 255 entries run past its 20 bytes", "TRD: 20 bytes are not whole sectors"}},
        {"an SCL cut short", Bytes(one_file_scl.begin(), one_file_scl.end() - 100),
         {"SCL: its 1 entries give 539 bytes, not 439", "Beta-disk file: checksum 0x2020, its header's bytes give 0x8EF3, "
                                                       "and 439 bytes are not 17 + 256 x 32 = 8209"}},
        {"a Beta-disk file that disagrees with itself", beta_header("x", 'C', 0, 600, 1) + Bytes(300, 0),
         {"1 sectors, but a length of 600 needs 3", "44 extra bytes after 17 + 256 x 1 = 273"}},
        {"a truncated Beta-disk file", Bytes(hello_file.begin(), hello_file.end() - 1),
         {"truncated: 528 bytes, 17 + 256 x 2 = 529 expected"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "f", c.file);
        const Outcome result = betadisk(dir, {"check", "f"});
        EXPECT_EQ(result.status, c.problems.empty() ? 0 : 1) << c.label;
        if (c.problems.empty()) {
            EXPECT_EQ(result.out.rfind("f: sound (", 0), 0u) << c.label << ": " << result.out;
        }
        const bool recognised = result.err.empty();
        for (const std::string& p : c.problems) {
            EXPECT_NE((recognised ? result.out : result.err).find(p), std::string::npos)
                << c.label << ": " << p << "\n" << result.out << result.err;
        }
        // list reads every one it recognises without failing, and shows what it can.
        const Outcome listed = betadisk(dir, {"list", "f"});
        EXPECT_EQ(listed.status, recognised ? 0 : 1) << c.label << ": " << listed.err;
    }
    TempDir dir;
    write_file(dir / "text", bytes_of("neither an image nor a Beta-disk file"));
    const Outcome unknown = betadisk(dir, {"check", "text"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, nl("betadisk: text: not a TRD, FDI, UDI, TD0, HFE or SCL image nor a Beta-disk file: SCL: "
                              "no SINCLAIR signature; TRD: 37 bytes are not whole sectors; FDI: no FDI signature; UDI: "
                              "no UDI! signature; TD0: no TD or td signature; HFE: no HXCPICFE signature; Beta-disk file: checksum 0x2065, its "
                              "header's bytes give 0xA205, and 37 bytes are not 17 + 256 x 103 = 26385\n"));
}

TEST(Betadisk, ListShowsTheCatalogue) {
    TempDir dir;
    Bytes image = trd_with({hello, boot}, "LBL");
    image[16] = 0x01;
    image[info + 0xF4] = 1;
    write_file(dir / "d.trd", image);
    const Outcome result = betadisk(dir, {"list", "d.trd"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              nl("d.trd: TRD image, label \"LBL     \"\n"
              "    #  name      type  start  length  sectors  track  sector\n"
              "    1  hello     C     32768     300        2      1       0\n"
              "    2  ?oot      B        10      40        1      1       2  deleted\n"
              "d.trd: 2 files, 1 deleted, 2541 free sectors\n"));
}

// What scripts lean on: -C makes its folder, a start address as GENS writes it or in C's
// hexadecimal, and convert writing the kind its output's extension names.
TEST(Betadisk, ScriptingHabits) {
    TempDir dir;
    write_file(dir / "a.trd", empty_trd("A"));
    write_file(dir / "data.bin", pattern(300, 4));
    for (const char* start : {"#8000", "0x8000", "$8000", "32768"}) {
        const std::string name = start[0] == '#' ? "f1" : start[1] == 'x' ? "f2" : start[0] == '$' ? "f3" : "f4";
        ASSERT_EQ(betadisk(dir, {"add", "a.trd", "data.bin", "--name", name, "--type", "C", "--start", start}).status, 0)
            << start;
    }
    const Outcome listed = betadisk(dir, {"list", "a.trd"});
    for (const char* name : {"f1", "f2", "f3", "f4"}) {
        EXPECT_NE(listed.out.find(std::string(name) + "        C     32768     300"), std::string::npos) << listed.out;
    }
    ASSERT_EQ(betadisk(dir, {"extract", "a.trd", "f1.C", "-C", "made/here"}).status, 0);
    EXPECT_TRUE(exists(dir / "made/here/f1.$C"));
    // A PC file's last sector ends in zeros, not in a copy of the sector before.
    const Bytes f1 = read_file(dir / "made/here/f1.$C");
    ASSERT_EQ(f1.size(), 17u + 512u);
    EXPECT_EQ(Bytes(f1.begin() + 17, f1.begin() + 317), pattern(300, 4));
    EXPECT_EQ(Bytes(f1.begin() + 317, f1.end()), Bytes(212, 0));
    write_file(dir / "plain", raw("x"));
    EXPECT_EQ(betadisk(dir, {"extract", "a.trd", "f1.C", "-C", "plain/sub"}).status, 1);

    EXPECT_EQ(betadisk(dir, {"convert", "a.trd", "a.dsk"}).status, 2);
    EXPECT_EQ(betadisk(dir, {"convert", "a.trd", "b.TRD"}).err,
              nl("betadisk: b.TRD: names a TRD image, as its input is: convert writes another kind (.trd, .fdi, "
                 ".udi, .hfe, .img, .scl, .tap or .tzx)\n"));
    EXPECT_EQ(betadisk(dir, {"convert", "a.trd", "a.trd", "--force"}).status, 1);
    // After "--" an option is a name, and the message says so rather than count arguments.
    EXPECT_EQ(betadisk(dir, {"convert", "--", "a.trd", "c.scl", "--force"}).err,
              nl("betadisk: convert takes an input and an output, not 3 names (after --, a word such as --force is "
                 "a name, not an option)\nTry 'betadisk --help'.\n"));
    EXPECT_EQ(read_file(dir / "a.trd").size(), 655360u);
    EXPECT_FALSE(exists(dir / "a.dsk"));
    EXPECT_FALSE(exists(dir / "b.TRD"));
    ASSERT_EQ(betadisk(dir, {"convert", "a.trd", "b.scl"}).status, 0);
    const Bytes scl = read_file(dir / "b.scl");
    EXPECT_EQ(Bytes(scl.begin(), scl.begin() + 8), raw("SINCLAIR"));

    // A PC file takes its file name and type C unless told otherwise; a damaged Beta-disk file
    // (by its extension) is still refused; "-" reads standard input, -o - writes standard output.
    write_file(dir / "loader.code.bin", pattern(40, 5));
    write_file(dir / "broken.hbt", pattern(40, 6));
    ASSERT_EQ(betadisk(dir, {"add", "a.trd", "loader.code.bin", "data.bin"}).status, 0);
    EXPECT_EQ(betadisk(dir, {"add", "a.trd", "broken.hbt"}).status, 1);
    ASSERT_EQ(betadisk(dir, {"add", "a.trd", "data.bin", "--type", "D"}).status, 0);
    const Outcome more = betadisk(dir, {"list", "a.trd"});
    for (const char* row : {"loader.c  C         0      40", "data      C         0     300", "data      D         0     300"}) {
        EXPECT_NE(more.out.find(row), std::string::npos) << more.out;
    }
    if (!windows_programs) {
        RunOptions piped;
        piped.stdin_from_pipe = true;
        piped.stdin_bytes = pattern(20, 7);
        ASSERT_EQ(run(BETADISK_EXE, {"add", "a.trd", "-", "--name", "piped"}, dir.path(), piped).status, 0);
        const Outcome out = betadisk(dir, {"extract", "a.trd", "piped.C", "--data", "-o", "-"});
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(Bytes(out.out.begin(), out.out.end()), pattern(20, 7));
    }
    EXPECT_EQ(betadisk(dir, {"extract", "a.trd", "-o", "-"}).status, 2);  // more than one file
}

// TR-DOS's housekeeping: rename, label, move and the four disk geometries; each refusal
// leaves the image as it was.
TEST(Betadisk, Housekeeping) {
    TempDir dir;
    const struct {
        const char* tracks;
        const char* sides;
        std::size_t size;
        unsigned type;
        unsigned free;
    } geometries[] = {{"80", "2", 655360, 0x16, 2544}, {"40", "2", 327680, 0x17, 1264},
                      {"80", "1", 327680, 0x18, 1264}, {"40", "1", 163840, 0x19, 624}};
    for (const auto& g : geometries) {
        ASSERT_EQ(betadisk(dir, {"new", "g.trd", "--tracks", g.tracks, "--sides", g.sides, "--force"}).status, 0);
        const Bytes image = read_file(dir / "g.trd");
        ASSERT_EQ(image.size(), g.size) << g.tracks << "/" << g.sides;
        EXPECT_EQ(image[info + 0xE3], g.type);
        EXPECT_EQ(image[info + 0xE5] | image[info + 0xE6] << 8, static_cast<int>(g.free));
        EXPECT_NE(betadisk(dir, {"check", "g.trd"}).out.find("sound"), std::string::npos);
    }
    EXPECT_EQ(betadisk(dir, {"new", "g.trd", "--tracks", "41", "--force"}).status, 2);

    write_file(dir / "a.trd", trd_with({hello, boot, game}, "OLD"));
    write_file(dir / "a.scl", scl_with({hello, boot}));
    Bytes overlapping = trd_with({hello, boot});
    overlapping[16 + 14] = 1;  // boot.B starts inside hello.C
    write_file(dir / "o.trd", overlapping);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;  // part of standard error, for a refusal
    } refusals[] = {
        {{"rename", "a.trd", "hello.C", "game"}, 1, "file 3 (game.C) has that name and type already"},
        {{"rename", "a.trd", "hello.C", "muchtoolong"}, 1, "a name has 1 to 8 bytes"},
        {{"rename", "a.trd", "nosuch.C", "x"}, 1, "nosuch.C"},
        {{"rename", "a.scl", "boot.B", "hello.C"}, 1, "has that name and type already"},
        {{"label", "a.trd", "NINEBYTES"}, 2, "a label has at most 8 bytes"},
        {{"label", "a.scl", "X"}, 1, "an SCL image has no label"},
        {{"move", "a.scl"}, 1, "no free space"},
        {{"move", "o.trd"}, 1, "overlap file 1 (hello.C) at 16 to 17 (betadisk check tells more)"},
        {{"rename", "a.trd", "hello.C"}, 2, "rename needs"},
    };
    const Bytes trd = read_file(dir / "a.trd");
    const Bytes scl = read_file(dir / "a.scl");
    for (const auto& r : refusals) {
        const Outcome result = betadisk(dir, r.args);
        EXPECT_EQ(result.status, r.status) << r.args[0] << " " << r.args[1];
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(read_file(dir / "a.trd"), trd);
    EXPECT_EQ(read_file(dir / "a.scl"), scl);
    EXPECT_EQ(read_file(dir / "o.trd"), overlapping);

    ASSERT_EQ(betadisk(dir, {"rename", "a.trd", "hello.C", "hi.D"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"rename", "a.scl", "2", "loader"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"label", "a.trd", "NEW"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"remove", "a.trd", "boot.B"}).status, 0);
    const Bytes before_move = read_file(dir / "a.trd");
    ASSERT_EQ(betadisk(dir, {"move", "a.trd"}).status, 0);
    // game.C moves down one sector; its old last sector, which no file lands on, stays.
    Bytes moved = trd_with({File{"hi", 'D', hello.start, hello.data}, game}, "NEW");
    std::copy_n(before_move.begin() + 45 * 256, 256, moved.begin() + 45 * 256);
    EXPECT_EQ(read_file(dir / "a.trd"), moved);
    EXPECT_EQ(read_file(dir / "a.scl"), scl_with({hello, File{"loader", 'B', boot.start, boot.data}}));
}

// MOVE writes only where a moved file lands: data that no entry describes stays, and where a
// file would land on it the move is refused (or, with --force, made and said).
TEST(Betadisk, MoveKeepsWhatNoFileHolds) {
    TempDir dir;
    // boot.B deleted; after the files, blocks of data that no entry describes (as a Forth
    // system keeps them), and one more in a gap before game.C.
    Bytes image = trd_with({hello, boot, game});
    image[16] = 0x01;
    image[info + 0xF4] = 1;
    const Bytes hidden = pattern(256 * 3, 77);
    std::copy(hidden.begin(), hidden.end(), image.begin() + 60 * 256);
    write_file(dir / "d.trd", image);
    const Outcome moved = betadisk(dir, {"move", "d.trd"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    const Bytes after = read_file(dir / "d.trd");
    EXPECT_TRUE(std::equal(hidden.begin(), hidden.end(), after.begin() + 60 * 256));
    EXPECT_EQ(betadisk(dir, {"extract", "d.trd", "game.C", "-o", "-"}).out, text_of(game.hobeta()));
    EXPECT_EQ(betadisk(dir, {"check", "d.trd"}).status, 0);

    // Data in the sector that game.C would move down onto, held by no entry.
    Bytes gap = trd_with({hello, boot, game});
    gap[16] = 0x01;
    gap[16 + 13] = 0;  // the deleted entry holds no sector now: sector 18 belongs to no one
    gap[info + 0xF4] = 1;
    write_file(dir / "g.trd", gap);
    const Outcome refused = betadisk(dir, {"move", "g.trd"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("belong to no file and hold data: track 1 sector 2 (--force"), std::string::npos)
        << refused.err;
    EXPECT_EQ(read_file(dir / "g.trd"), gap);
    const Outcome forced = betadisk(dir, {"move", "g.trd", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.err, nl("betadisk: g.trd: overwritten: track 1 sector 2\n"));

    // Nothing to move: the image is not written at all (it keeps its inode).
    const Bytes packed = trd_with({hello, game});
    Bytes forth = empty_trd("FORTH");
    std::copy(hidden.begin(), hidden.end(), forth.begin() + 16 * 256);
    for (const Bytes& still : {packed, forth}) {
        write_file(dir / "p.trd", still);
        struct stat before {}, later {};
        ASSERT_EQ(::stat((dir / "p.trd").c_str(), &before), 0);
        const Outcome result = betadisk(dir, {"move", "p.trd"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, nl("p.trd: nothing to move: its files lie packed and none is deleted\n"));
        ASSERT_EQ(::stat((dir / "p.trd").c_str(), &later), 0);
        EXPECT_EQ(later.st_ino, before.st_ino);
        EXPECT_EQ(read_file(dir / "p.trd"), still);
    }

    // Disk information that disagrees: repair mends it first.
    Bytes counted = image;
    counted[info + 0xE1] = 3;  // a first free sector past the files' end
    write_file(dir / "c.trd", counted);
    const Outcome disagreeing = betadisk(dir, {"move", "c.trd"});
    EXPECT_EQ(disagreeing.status, 1);
    EXPECT_NE(disagreeing.err.find("(betadisk repair mends it)"), std::string::npos) << disagreeing.err;
    EXPECT_EQ(read_file(dir / "c.trd"), counted);
}

// list --json and check --json: one object a file, the table's fields and the problems.
TEST(Betadisk, JsonForScripts) {
    TempDir dir;
    Bytes damaged = trd_with({hello, boot});
    damaged[info + 0xE5] = 7;  // free sectors that disagree
    damaged[info + 0xE6] = 0;
    write_file(dir / "a.trd", damaged);
    write_file(dir / "hello.hbt", hello.hobeta());
    const Outcome listed = betadisk(dir, {"list", "--json", "a.trd", "hello.hbt"});
    EXPECT_EQ(listed.status, 0);
    // jq reads the document; each line is one value it picks out.
    EXPECT_EQ(jq(listed.out, "length, .[0].kind, (.[0].files | length), .[0].files[0].file, .[0].files[0].start, "
                             ".[0].files[0].length, .[0].files[1].track, .[0].files[1].sector, .[0].free_sectors, "
                             "(.[0].problems | length > 0), .[1].kind, .[1].checksum_holds, (.[1].problems | length)"),
              "2\n\"trd\"\n2\n\"hello.C\"\n32768\n300\n1\n2\n7\ntrue\n\"beta-disk file\"\ntrue\n0\n");
    EXPECT_EQ(betadisk(dir, {"check", "--json", "a.trd"}).status, 1);
    EXPECT_EQ(betadisk(dir, {"check", "--json", "hello.hbt"}).status, 0);
}

// No byte of a PC file name or of a catalogue name can break the document: jq reads every one,
// and a PC name that is no UTF-8 comes with its bytes.
TEST(Betadisk, JsonCarriesEveryByte) {
    if (windows_programs) GTEST_SKIP() << "file names of stray bytes are POSIX's";
    TempDir dir;
    std::vector<File> files;
    for (unsigned first = 0; first < 256; first += 8) {
        std::string name;
        for (unsigned b = first; b < first + 8; ++b) name += static_cast<char>(b < 2 ? 'x' : b);
        files.push_back({name, static_cast<char>(first), 0, pattern(1, first)});
    }
    std::vector<std::string> names;
    std::string low, high;
    for (unsigned b = 1; b < 0x80; ++b) low += b == '/' ? 'x' : static_cast<char>(b);
    for (unsigned b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
    for (const std::string& name : {low + ".trd", high + ".trd"}) {
        write_file(dir / name, trd_with(files));
        names.push_back(name);
    }
    std::vector<std::string> args{"list", "--json"};
    args.insert(args.end(), names.begin(), names.end());
    const Outcome listed = betadisk(dir, args);
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::string high_hex;
    for (const char c : high + ".trd") {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        high_hex += two;
    }
    EXPECT_EQ(jq(listed.out, "length, (.[0].files | length), .[0].file_bytes, .[1].file_bytes"),
              "2\n32\nnull\n\"" + high_hex + "\"\n");
    // The name that is UTF-8 comes back byte for byte; catalogue names are shown as \xNN.
    EXPECT_EQ(jq(listed.out, ".[0].file", "-r"), low + ".trd\n");
    EXPECT_EQ(jq(listed.out, ".[0].files[31].name", "-r"), "\\xF8\\xF9\\xFA\\xFB\\xFC\\xFD\\xFE\\xFF\n");
    EXPECT_EQ(jq(listed.out, ".[0].files[0].name", "-r"), "xx\\x02\\x03\\x04\\x05\\x06\\x07\n");
}

TEST(Betadisk, TapeImages) {
    TempDir dir;
    const Bytes program = {0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D};  // 10 CLS
    const Bytes screen = pattern(6912, 8);
    const Bytes tape = tape_header(0, "loader", program.size(), 10, program.size()) + tape_block(0xFF, program) +
                       tape_header(3, "screen", screen.size(), 16384, 32768) + tape_block(0xFF, screen) +
                       tape_block(0xFF, pattern(10, 9));
    write_file(dir / "game.tap", tape);
    const Outcome listed = betadisk(dir, {"list", "game.tap"});
    EXPECT_EQ(listed.status, 0);
    for (const char* part : {"loader      program          6  autostart line 10, program 6 bytes",
                             "screen      bytes         6912  start 16384", "headerless      10",
                             "game.tap: 3 files, 5 blocks"}) {
        EXPECT_NE(listed.out.find(part), std::string::npos) << listed.out;
    }
    EXPECT_NE(betadisk(dir, {"check", "game.tap"}).out.find("sound (tape image)"), std::string::npos);

    ASSERT_EQ(betadisk(dir, {"extract", "game.tap", "2", "--data"}).status, 0);
    EXPECT_EQ(read_file(dir / "screen.C"), screen);
    ASSERT_EQ(betadisk(dir, {"new", "d.trd"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"add", "d.trd", "game.tap"}).status, 0);
    const Outcome disk = betadisk(dir, {"list", "d.trd"});
    for (const char* part : {"loader    B         6       6", "screen    C     16384    6912", "block5    C         0      10",
                             "loader.B    BASIC: program 6 bytes, variables 0 bytes, autostart line 10"}) {
        EXPECT_NE(disk.out.find(part), std::string::npos) << disk.out;
    }
    // The disk back as a tape: the same blocks, but the headerless one, which gets a header.
    ASSERT_EQ(betadisk(dir, {"convert", "d.trd", "back.tap"}).status, 0);
    const Bytes back = read_file(dir / "back.tap");
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<long>(tape.size() - 14)),
              Bytes(tape.begin(), tape.end() - 14));
    ASSERT_EQ(betadisk(dir, {"convert", "game.tap", "game.scl"}).status, 0);
    EXPECT_NE(betadisk(dir, {"list", "game.scl"}).out.find("game.scl: 3 files"), std::string::npos);

    Bytes broken = tape;
    broken[tape.size() - 1] ^= 1;
    write_file(dir / "broken.tap", broken);
    const Outcome checked = betadisk(dir, {"check", "broken.tap"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("block 5: its checksum does not hold"), std::string::npos) << checked.out;
    EXPECT_EQ(betadisk(dir, {"add", "d.trd", "broken.tap"}).status, 1);

    // What a disk cannot hold of a tape's file is named in add's words, with the way on.
    write_file(dir / "long.tap", tape_header(3, "longername", 10, 32768, 0) + tape_block(0xFF, pattern(10, 9)));
    const Outcome refused = betadisk(dir, {"add", "d.trd", "long.tap"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              nl("betadisk: long.tap: a disk cannot hold all of its files as the tape has them (--force adds them "
                 "all the same and lists what each loses; the tape itself keeps every byte):\n"
                 "betadisk: long.tap:   file 1 (longerna.C): its name's bytes after the 8th, me\n"
                 "betadisk: long.tap:   file 1 (longerna.C): its header's second parameter 0\n"));
    const Outcome forced = betadisk(dir, {"add", "d.trd", "long.tap", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_NE(forced.err.find("long.tap: lost: file 1 (longerna.C): its name's bytes after the 8th, me"),
              std::string::npos)
        << forced.err;
}

// A TZX of the blocks people meet: a header and its data as standard speed and turbo blocks,
// pure data, a text, a group, a loop, a pure tone and a pause. Its files come out as a TAP's
// do; every block is listed with its ID and length (as tzxlist lists them, when it is here);
// what a TAP cannot carry is refused and named, and dropped and named with --force.
TEST(Betadisk, TzxTapes) {
    TempDir dir;
    const Bytes data = pattern(300, 4);
    const Bytes header = tape_header(3, "code", data.size(), 32768, 32768);
    const Bytes body = tape_block(0xFF, data);
    const auto bytes_of_block = [](const Bytes& tap_block) { return Bytes(tap_block.begin() + 2, tap_block.end()); };
    Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    const auto put = [&tzx](std::initializer_list<unsigned> values) {
        for (const unsigned v : values) tzx.push_back(static_cast<std::uint8_t>(v));
    };
    const auto put_bytes = [&tzx](const Bytes& b) { tzx.insert(tzx.end(), b.begin(), b.end()); };
    put({0x30, 5});  // text description
    put_bytes(bytes_of("hello"));
    put({0x21, 4});  // group start
    put_bytes(bytes_of("code"));
    const Bytes h = bytes_of_block(header);
    put({0x10, 0xE8, 0x03, static_cast<unsigned>(h.size()), 0});  // standard speed: the header
    put_bytes(h);
    const Bytes d = bytes_of_block(body);
    put({0x11, 0x78, 0x08, 0x9B, 0x02, 0xDF, 0x02, 0x57, 0x03, 0xAE, 0x06, 0x97, 0x0C, 8, 0xE8, 0x03,
         static_cast<unsigned>(d.size() & 0xFF), static_cast<unsigned>(d.size() >> 8), 0});  // turbo: the data
    put_bytes(d);
    put({0x22});                               // group end
    put({0x24, 2, 0});                         // loop start, twice
    put({0x12, 0x78, 0x08, 0x10, 0x00});       // pure tone
    put({0x25});                               // loop end
    put({0x20, 0xF4, 0x01});                   // pause, 500 ms
    const Bytes alone = bytes_of_block(tape_block(0xFF, pattern(20, 5)));
    put({0x14, 0x57, 0x03, 0xAE, 0x06, 8, 0, 0, static_cast<unsigned>(alone.size()), 0, 0});  // pure data
    put_bytes(alone);
    write_file(dir / "mixed.tzx", tzx);

    const Outcome listed = betadisk(dir, {"list", "mixed.tzx"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::pair<std::string, std::size_t>> blocks = {
        {"0x30", 7}, {"0x21", 6}, {"0x10", h.size()}, {"0x11", d.size()}, {"0x22", 1},
        {"0x24", 3}, {"0x12", 5}, {"0x25", 1},        {"0x20", 3},        {"0x14", alone.size()}};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::string line = "  " + std::string(4 - std::to_string(i).size(), ' ') + std::to_string(i) + "  " +
                                 blocks[i].first + "  ";
        const std::size_t at = listed.out.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << listed.out;
        const std::string rest = listed.out.substr(at + line.size(), listed.out.find('\n', at) - at - line.size());
        EXPECT_NE(rest.find(std::to_string(blocks[i].second)), std::string::npos) << rest;
    }
    // What each block says: its text, its group's name, its loop's count, its tone, its pause.
    for (const char* said : {"\"hello\"", "\"code\"", "2 times", "16 pulses of 2168 T-states", "500 ms",
                             "pilot 3223 x 2168, sync 667 735, bits 855 1710, pause 1000 ms"}) {
        EXPECT_NE(listed.out.find(said), std::string::npos) << said << "\n" << listed.out;
    }
    EXPECT_EQ(betadisk(dir, {"extract", "mixed.tzx", "1", "--data", "-o", "-"}).out, text_of(data));
    // As JSON: its version and every block, numbered as the table numbers them.
    const std::string json = betadisk(dir, {"list", "--json", "mixed.tzx"}).out;
    for (const char* part : {"\"format\": \"tzx\"", "\"version\": \"1.20\"", "\"number\": 9", "\"id\": 20",
                             "\"name\": \"pure data\"", "\"details\": \"500 ms\""}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }
    EXPECT_EQ(betadisk(dir, {"check", "mixed.tzx"}).status, 0);

    // To a TAP: the tone, the loop, the group, the text and the pause are named, and refused.
    const Outcome refused = betadisk(dir, {"convert", "mixed.tzx", "mixed.tap"});
    EXPECT_EQ(refused.status, 1);
    for (const char* named : {"block 0 (0x30, text description", "block 6 (0x12, pure tone", "block 8 (0x20, pause",
                              // A TAP's block plays with a pilot, the ROM's timings and a pause of 1000 ms.
                              "block 9 (0x14, pure data): its pause of 0 ms (a TAP's blocks take 1000)",
                              "block 9 (0x14, pure data): that it has no pilot tone or sync pulses"}) {
        EXPECT_NE(refused.err.find(named), std::string::npos) << refused.err;
    }
    // Each thing a turbo block and a standard one say that a TAP's block does not is named.
    Bytes odd = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    odd.insert(odd.end(), {0x10, 0xD0, 0x07, static_cast<std::uint8_t>(h.size()), 0});  // a pause of 2000 ms
    odd.insert(odd.end(), h.begin(), h.end());
    odd.insert(odd.end(), {0x11, 0x00, 0x04, 0x9B, 0x02, 0xDF, 0x02, 0x00, 0x02, 0x00, 0x04, 0x97, 0x0C, 6, 0xE8, 0x03,
                           static_cast<std::uint8_t>(d.size() & 0xFF), static_cast<std::uint8_t>(d.size() >> 8), 0});
    odd.insert(odd.end(), d.begin(), d.end());
    write_file(dir / "odd.tzx", odd);
    EXPECT_NE(betadisk(dir, {"list", "odd.tzx"}).out.find("6 bits used of its last byte"), std::string::npos);
    const Outcome timings = betadisk(dir, {"convert", "odd.tzx", "odd.tap"});
    EXPECT_EQ(timings.status, 1);
    for (const char* named :
         {"block 0 (0x10, standard speed data): its pause of 2000 ms",
          "block 1 (0x11, turbo speed data): the 6 bits it uses of its last byte (a TAP's uses 8)",
          "block 1 (0x11, turbo speed data): its pilot of 3223 pulses of 1024 T-states and sync 667 735",
          "block 1 (0x11, turbo speed data): its bits of 512 and 1024 T-states (the ROM's: 855 and 1710)"}) {
        EXPECT_NE(timings.err.find(named), std::string::npos) << named << "\n" << timings.err;
    }
    EXPECT_FALSE(exists(dir / "mixed.tap"));
    const Outcome forced = betadisk(dir, {"convert", "mixed.tzx", "mixed.tap", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_NE(forced.err.find("lost: block 6 (0x12, pure tone"), std::string::npos) << forced.err;
    EXPECT_EQ(read_file(dir / "mixed.tap"), header + body + tape_block(0xFF, pattern(20, 5)));
    // And back to a TZX of standard speed blocks, which reads as the TAP.
    ASSERT_EQ(betadisk(dir, {"convert", "mixed.tap", "back.tzx"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "back.tzx", "again.tap"}).status, 0);
    EXPECT_EQ(read_file(dir / "again.tap"), read_file(dir / "mixed.tap"));

    // Two TZX files joined: a glue block between them, which tzxlist does not count. The
    // block table, the files table and extract's names all number the blocks as tzxlist does.
    Bytes glued = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    const Bytes first = bytes_of_block(tape_block(0xFF, pattern(5, 1)));
    const Bytes second = bytes_of_block(tape_block(0xFF, pattern(6, 2)));
    glued.insert(glued.end(), {0x10, 0xE8, 0x03, static_cast<std::uint8_t>(first.size()), 0});
    glued.insert(glued.end(), first.begin(), first.end());
    glued.insert(glued.end(), {0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20});
    glued.insert(glued.end(), {0x10, 0xE8, 0x03, static_cast<std::uint8_t>(second.size()), 0});
    glued.insert(glued.end(), second.begin(), second.end());
    write_file(dir / "glued.tzx", glued);
    const std::string glue_list = betadisk(dir, {"list", "glued.tzx"}).out;
    for (const char* line : {"    2      1              headerless       6", "      -  0x5A  glue",
                             "      1  0x10  standard speed data"}) {
        EXPECT_NE(glue_list.find(line), std::string::npos) << line << "\n" << glue_list;
    }
    EXPECT_NE(betadisk(dir, {"list", "--json", "glued.tzx"}).out.find("\"number\": null"), std::string::npos);
    ASSERT_EQ(betadisk(dir, {"extract", "glued.tzx", "-C", "glued"}).status, 0);
    EXPECT_EQ(TempDir::names_in(dir / "glued"), (std::vector<std::string>{"block0.$C", "block1.$C"}));

    if (std::system("command -v tzxlist >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs tzxlist (apt-get install fuse-emulator-utils)";
    }
    const std::string command = "tzxlist " + (dir / "mixed.tzx") + " > " + (dir / "tzx.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string theirs = text_of(read_file(dir / "tzx.txt"));
    std::size_t at = 0;
    for (const auto& [id, length] : blocks) {
        at = theirs.find("Block type " + id, at);
        ASSERT_NE(at, std::string::npos) << id << "\n" << theirs;
    }
    const std::string glue_command = "tzxlist " + (dir / "glued.tzx") + " > " + (dir / "glued.txt") + " 2>&1";
    ASSERT_EQ(std::system(glue_command.c_str()), 0);
    const std::string glue_theirs = text_of(read_file(dir / "glued.txt"));
    EXPECT_NE(glue_theirs.find("Block #1 =--\n  Block type 0x10"), std::string::npos) << glue_theirs;
    EXPECT_EQ(glue_theirs.find("Block #2"), std::string::npos) << glue_theirs;
}

// The tape betadisk writes from a disk, read by Debian's tzxlist and listbasic.
TEST(BetadiskPeers, TzxlistAndListbasicReadTheTapes) {
    if (windows_programs) GTEST_SKIP() << "the peers run on the build machine, against its own programs";
    if (std::system("command -v tzxlist >/dev/null 2>&1 && command -v listbasic >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs tzxlist and listbasic (apt-get install fuse-emulator-utils)";
    }
    TempDir dir;
    const Bytes program = {0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D};  // 10 CLS
    const Bytes tape = tape_header(0, "loader", program.size(), 10, program.size()) + tape_block(0xFF, program) +
                       tape_header(3, "screen", 6912, 16384, 32768) + tape_block(0xFF, pattern(6912, 8)) +
                       tape_block(0xFF, pattern(10, 9));
    write_file(dir / "game.tap", tape);
    ASSERT_EQ(betadisk(dir, {"convert", "game.tap", "d.trd"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "d.trd", "back.tap"}).status, 0);
    const std::string command = "tzxlist " + (dir / "back.tap") + " > " + (dir / "tzx.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string tzx = text_of(read_file(dir / "tzx.txt"));
    for (const char* part : {"Program: \"loader    \" LINE 10", "Bytes: \"screen    \" SCREEN$  16384, 6912",
                             "Bytes: \"block5    \" CODE  0, 10", "(PASS)"}) {
        EXPECT_NE(tzx.find(part), std::string::npos) << tzx;
    }
    EXPECT_EQ(tzx.find("FAIL"), std::string::npos) << tzx;
    const std::string basic = "listbasic " + (dir / "back.tap") + " > " + (dir / "basic.txt") + " 2>&1";
    ASSERT_EQ(std::system(basic.c_str()), 0);
    EXPECT_EQ(text_of(read_file(dir / "basic.txt")), "   10 CLS \n");  // LIST puts a blank after CLS
}

// What a tape cannot carry from a disk, and a disk from a tape, is refused and named; with
// --force the conversion goes ahead and says each loss. A file that is no tape is refused.
TEST(Betadisk, TapesCarryEverythingOrSaySo) {
    TempDir dir;
    // A loader whose code sits in its own sectors after the program, a data file, a file of
    // length 0 read by sector, and a program whose length field is larger than its data.
    const Bytes program = {0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D};
    File loader{"loader", 'B', 6, program};
    Bytes image = trd_with({loader, File{"data", 'D', 0, pattern(10, 1)}});
    image[13] = 3;  // loader.B holds 3 sectors: its program and 2 of code
    std::copy_n(pattern(512, 5).begin(), 512, image.begin() + 17 * 256);
    image[16 + 14] = 3;  // data.D after them
    std::copy_n(pattern(10, 1).begin(), 10, image.begin() + 19 * 256);
    image[info + 0xE1] = 4;
    image[info + 0xE5] = static_cast<std::uint8_t>(2560 - 20);
    write_file(dir / "d.trd", image);
    ASSERT_EQ(betadisk(dir, {"check", "d.trd"}).status, 0) << betadisk(dir, {"check", "d.trd"}).out;
    const Outcome refused = betadisk(dir, {"convert", "d.trd", "d.tap"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("file 1 (loader.B): 2 sectors after its data, which hold something"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("file 2 (data.D): its type letter D"), std::string::npos) << refused.err;
    EXPECT_FALSE(exists(dir / "d.tap"));
    const Outcome forced = betadisk(dir, {"convert", "d.trd", "d.tap", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_NE(forced.err.find("d.trd: lost: file 1 (loader.B): 2 sectors"), std::string::npos) << forced.err;
    // The program block holds the program alone, and the tape says where its variables begin.
    EXPECT_EQ(read_file(dir / "d.tap"), tape_header(0, "loader", 6, 32768, 6) + tape_block(0xFF, program) +
                                            tape_header(3, "data", 10, 0, 32768) + tape_block(0xFF, pattern(10, 1)));

    // A program-length field larger than the data comes back through a tape as it was.
    Bytes odd = trd_with({loader});
    odd[11] = 200;
    write_file(dir / "odd.trd", odd);
    ASSERT_EQ(betadisk(dir, {"convert", "odd.trd", "odd.tap"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "odd.tap", "back.trd"}).status, 0);
    EXPECT_EQ(read_file(dir / "back.trd"), odd);

    // A tape whose two files would take one name on a disk; an upper-case .TAP; a tape with a
    // name too long for a disk and an array.
    const Bytes twice = tape_header(3, "same", 3, 0, 32768) + tape_block(0xFF, pattern(3, 1)) +
                        tape_header(3, "same", 4, 0, 32768) + tape_block(0xFF, pattern(4, 2));
    write_file(dir / "TWICE.TAP", twice);
    const Outcome duplicate = betadisk(dir, {"convert", "TWICE.TAP", "t.trd", "--force"});
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_NE(duplicate.err.find("files 1 and 2 would both be same.C"), std::string::npos) << duplicate.err;
    EXPECT_EQ(betadisk(dir, {"add", "odd.trd", "TWICE.TAP", "--replace"}).status, 1);
    EXPECT_EQ(read_file(dir / "odd.trd"), odd);
    const Bytes arrays = tape_header(3, "longername", 3, 0, 32768) + tape_block(0xFF, pattern(3, 1)) +
                         tape_header(2, "a$", 4, 0xC100, 32768) + tape_block(0xFF, pattern(4, 2));
    write_file(dir / "arrays.tap", arrays);
    const Outcome named = betadisk(dir, {"convert", "arrays.tap", "a.trd"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("file 1 (longerna.C): its name's bytes after the 8th, me"), std::string::npos) << named.err;
    EXPECT_NE(named.err.find("file 2 (a$.D): that it is a character array"), std::string::npos) << named.err;
    EXPECT_EQ(betadisk(dir, {"convert", "arrays.tap", "a.trd", "--force"}).status, 0);
    EXPECT_NE(betadisk(dir, {"list", "a.trd"}).out.find("a$        D     49408       4"), std::string::npos);

    // The last file of a tape by its number; a tape cut inside its last block lists and
    // extracts what is whole, with status 1 and no half file.
    ASSERT_EQ(betadisk(dir, {"extract", "TWICE.TAP", "2", "--data"}).status, 0);
    EXPECT_EQ(read_file(dir / "same.C"), pattern(4, 2));
    Bytes cut = twice;
    cut.resize(cut.size() - 2);
    write_file(dir / "cut.tap", cut);
    EXPECT_EQ(betadisk(dir, {"list", "cut.tap"}).status, 1);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const Outcome partial = betadisk(dir, {"extract", "cut.tap", "-C", "out"});
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.err.find("file 2: block 3 is a header with no data block after it"), std::string::npos)
        << partial.err;
    EXPECT_EQ(TempDir::names_in(dir / "out"), std::vector<std::string>{"same.$C"});

    // Files named .tap that are no tapes.
    Bytes raw = pattern(3000, 17);
    raw[0] = 0xF0;
    write_file(dir / "raw.tap", raw);
    write_file(dir / "empty.tap", {});
    for (const char* name : {"raw.tap", "empty.tap"}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"list", name}, {"extract", name},
                                                     {"convert", name, "x.trd"}, {"add", "odd.trd", name}}) {
            const Outcome result = betadisk(dir, args);
            EXPECT_EQ(result.status, 1) << args[0] << " " << name;
            EXPECT_NE(result.err.find("not a tape image"), std::string::npos) << args[0] << " " << name << result.err;
        }
    }
}

// An FDI put together by hand from its tracks: each sector's C H R N, flags and data (the
// flags 0x40, no data, with none).
struct FdiSector {
    std::uint8_t c, h, r, n, flags;
    Bytes data;
};
Bytes fdi_of(unsigned cylinders, const std::vector<std::vector<FdiSector>>& tracks) {
    Bytes b;
    const auto put = [&b](std::size_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i) & 0xFF));
    };
    std::size_t headers = 0;
    for (const auto& t : tracks) headers += 7 + 7 * t.size();
    const std::size_t text = 14 + headers;
    for (const char c : std::string("FDI")) b.push_back(static_cast<std::uint8_t>(c));
    put(0, 1);
    put(cylinders, 2);
    put(2, 2);         // heads
    put(text, 2);      // the text's offset
    put(text + 1, 2);  // the data's, after the text's NUL
    put(0, 2);
    Bytes data;
    for (const auto& t : tracks) {
        const std::size_t at = data.size();
        put(at, 4);
        put(0, 2);
        put(t.size(), 1);
        for (const FdiSector& s : t) {
            for (const std::uint8_t field : {s.c, s.h, s.r, s.n, s.flags}) b.push_back(field);
            put(data.size() - at, 2);
            data.insert(data.end(), s.data.begin(), s.data.end());
        }
    }
    b.push_back(0);  // the text: empty
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The tracks of a TRD as an FDI's: 16 sectors of 256 bytes numbered 1 to 16 each.
std::vector<std::vector<FdiSector>> tracks_of(const Bytes& trd) {
    std::vector<std::vector<FdiSector>> tracks(trd.size() / 4096);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (unsigned r = 1; r <= 16; ++r) {
            const auto from = trd.begin() + static_cast<long>(t * 4096 + (r - 1) * 256);
            tracks[t].push_back({static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
                                 static_cast<std::uint8_t>(r), 1, 0x02, Bytes(from, from + 256)});
        }
    }
    return tracks;
}

// What a TRD cannot hold of a disk is refused and named, or dropped and named with --force:
// a file's sectors on a track that holds none (never zeros in their place), and cylinders
// beyond the 86 that betadisk itself reads in a TRD.
TEST(Betadisk, ConvertToTrdNamesWhatItCannotHold) {
    TempDir dir;
    const File big{"big", 'C', 0, pattern(5000, 3)};  // 20 sectors: track 1, then track 2
    std::vector<std::vector<FdiSector>> tracks = tracks_of(trd_with({big}));
    tracks.resize(4);
    tracks[2].clear();
    write_file(dir / "hole.fdi", fdi_of(2, tracks));
    const Outcome refused = betadisk(dir, {"convert", "hole.fdi", "hole.trd"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("file 1 (big.C): its sectors on track 2, which holds no sectors (they would be zeros)"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(exists(dir / "hole.trd"));
    EXPECT_EQ(betadisk(dir, {"extract", "hole.fdi", "big.C"}).status, 1);
    const Outcome forced = betadisk(dir, {"convert", "hole.fdi", "hole.trd", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_NE(forced.err.find("lost: file 1 (big.C)"), std::string::npos) << forced.err;

    std::vector<std::vector<FdiSector>> wide = tracks_of(trd_with({hello}));
    while (wide.size() < 180) {
        std::vector<FdiSector> track = wide[wide.size() - 2];
        for (FdiSector& sector : track) sector.c = static_cast<std::uint8_t>(wide.size() / 2);
        wide.push_back(track);
    }
    write_file(dir / "wide.fdi", fdi_of(90, wide));
    const Outcome too_wide = betadisk(dir, {"convert", "wide.fdi", "wide.trd"});
    EXPECT_EQ(too_wide.status, 1);
    EXPECT_NE(too_wide.err.find("cylinders 86 to 89, beyond the 86 that a TRD image holds"), std::string::npos)
        << too_wide.err;
    ASSERT_EQ(betadisk(dir, {"convert", "wide.fdi", "wide.trd", "--force"}).status, 0);
    EXPECT_EQ(read_file(dir / "wide.trd").size(), 704512u);
    EXPECT_EQ(betadisk(dir, {"check", "wide.trd"}).status, 0);
}

// A UDI whose CRC-32 does not hold and one of whose sectors is spoilt is read for what is
// sound: said on reading; check names the damage, the sector and the file; the intact file
// comes out, the spoilt one is refused; a conversion names the loss, and goes with --force;
// a change is refused.
TEST(Betadisk, ADamagedImageGivesWhatIsSound) {
    TempDir dir;
    const File big{"big", 'C', 0, pattern(5000, 3)};  // tracks 1 and 2
    write_file(dir / "d.trd", trd_with({hello, big}));
    ASSERT_EQ(betadisk(dir, {"convert", "d.trd", "d.udi"}).status, 0);
    Bytes udi = read_file(dir / "d.udi");
    // Track 2's first sector: 10 + 22 + 22 bytes into the track, and 16 into its data field.
    const std::size_t track_bytes = 3 + 6250 + (6250 + 7) / 8;
    udi[16 + 2 * track_bytes + 3 + 10 + 22 + 22 + 16 + 5] ^= 0x40;
    write_file(dir / "d.udi", udi);
    const Outcome listed = betadisk(dir, {"list", "d.udi"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.err.find("d.udi: warning: its CRC-32 0x"), std::string::npos) << listed.err;
    const Outcome checked = betadisk(dir, {"check", "d.udi"});
    EXPECT_EQ(checked.status, 1);
    for (const char* part : {"does not hold", "odd track 2 (cylinder 1 side 0)", "a bad CRC",
                             "file 2 (big.C): its sectors reach into odd track 2"}) {
        EXPECT_NE(checked.out.find(part), std::string::npos) << part << "\n" << checked.out;
    }
    EXPECT_EQ(betadisk(dir, {"extract", "d.udi", "hello.C", "-o", "-"}).out, text_of(hello.hobeta()));
    EXPECT_EQ(betadisk(dir, {"extract", "d.udi", "big.C", "-o", "big.hbt"}).status, 1);
    EXPECT_FALSE(exists(dir / "big.hbt"));
    EXPECT_EQ(betadisk(dir, {"convert", "d.udi", "back.trd"}).status, 1);
    EXPECT_FALSE(exists(dir / "back.trd"));
    EXPECT_EQ(betadisk(dir, {"convert", "d.udi", "back.trd", "--force"}).status, 0);
    write_file(dir / "hello.hbt", hello.hobeta());
    const Outcome changed = betadisk(dir, {"add", "d.udi", "hello.hbt", "--name", "again"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find("a damaged image is not changed"), std::string::npos) << changed.err;
    EXPECT_EQ(read_file(dir / "d.udi"), udi);
}

// FDI, UDI and TD0 images are read as TRD images are; FDI and UDI are written too; what TRD
// cannot carry of a protected disk is refused and named, or dropped and named with --force;
// a disk of another system is said to hold none.
TEST(Betadisk, EveryDiskFormat) {
    TempDir dir;
    const Bytes trd = trd_with({hello, boot}, "FORMATS");
    write_file(dir / "a.trd", trd);
    // TRD to FDI to UDI and back: the same files, the same bytes.
    ASSERT_EQ(betadisk(dir, {"convert", "a.trd", "b.fdi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "b.fdi", "c.udi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "c.udi", "d.trd"}).status, 0);
    EXPECT_EQ(read_file(dir / "d.trd"), trd);
    const Outcome fdi = betadisk(dir, {"list", "b.fdi"});
    EXPECT_EQ(fdi.status, 0);
    EXPECT_NE(fdi.out.find("b.fdi: FDI image, label \"FORMATS \""), std::string::npos) << fdi.out;
    std::string as_trd = betadisk(dir, {"list", "a.trd"}).out;
    for (std::size_t at = 0; (at = as_trd.find("a.trd", at)) != std::string::npos;) as_trd.replace(at, 5, "b.fdi");
    as_trd.replace(as_trd.find("TRD image"), 3, "FDI");
    EXPECT_EQ(fdi.out, as_trd);
    EXPECT_EQ(betadisk(dir, {"extract", "c.udi", "hello.C", "-o", "-"}).out, text_of(hello.hobeta()));
    // Changed in its own format: a file added to the UDI is there as on the TRD.
    write_file(dir / "x.bin", pattern(700, 9));
    ASSERT_EQ(betadisk(dir, {"add", "c.udi", "x.bin"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"add", "a.trd", "x.bin"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "c.udi", "e.trd"}).status, 0);
    EXPECT_EQ(read_file(dir / "e.trd"), read_file(dir / "a.trd"));
    EXPECT_EQ(betadisk(dir, {"check", "c.udi"}).out, nl("c.udi: sound (UDI image)\n"));

    // A protected track: track 3 holds five sectors of 1024 bytes, the first with a bad CRC.
    std::vector<std::vector<FdiSector>> tracks = tracks_of(trd_with({hello}, "GAME"));
    tracks.resize(4);
    tracks[3].clear();
    for (std::uint8_t r = 192; r < 197; ++r) tracks[3].push_back({1, 1, r, 3, static_cast<std::uint8_t>(r == 192 ? 0x00 : 0x08), pattern(1024, r)});
    write_file(dir / "game.fdi", fdi_of(2, tracks));
    const Outcome checked = betadisk(dir, {"check", "game.fdi"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("game.fdi: odd track 3 (cylinder 1 side 1): 5 sectors of 1024 bytes: 192 (a bad CRC) 193 "
                               "194 195 196"),
              std::string::npos)
        << checked.out;
    const Outcome refused = betadisk(dir, {"convert", "game.fdi", "game.trd"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("track 3 (cylinder 1 side 1)"), std::string::npos) << refused.err;
    EXPECT_FALSE(exists(dir / "game.trd"));
    const Outcome forced = betadisk(dir, {"convert", "game.fdi", "game.trd", "--force"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_NE(forced.err.find("lost: track 3"), std::string::npos) << forced.err;
    EXPECT_EQ(betadisk(dir, {"extract", "game.fdi", "hello.C", "-o", "-"}).out, text_of(hello.hobeta()));
    // An SCL or a tape of its files has no place for the protected track either.
    for (const char* output : {"game.scl", "game.tap"}) {
        const Outcome files_only = betadisk(dir, {"convert", "game.fdi", output});
        EXPECT_EQ(files_only.status, 1) << output;
        EXPECT_NE(files_only.err.find("track 3 (cylinder 1 side 1)"), std::string::npos) << files_only.err;
    }
    // Through UDI and back to FDI, the protected track as it was.
    ASSERT_EQ(betadisk(dir, {"convert", "game.fdi", "game.udi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "game.udi", "again.fdi"}).status, 0);
    std::string again = checked.out;
    for (std::size_t at = 0; (at = again.find("game.fdi", at)) != std::string::npos;) again.replace(at, 8, "again.fdi");
    EXPECT_EQ(betadisk(dir, {"check", "again.fdi"}).out, again);

    // A disk of another system: 9 sectors of 512 bytes a track.
    std::vector<std::vector<FdiSector>> other(2);
    for (auto& t : other) {
        for (std::uint8_t r = 1; r <= 9; ++r) t.push_back({0, 0, r, 2, 0x04, pattern(512, r)});
    }
    write_file(dir / "other.fdi", fdi_of(1, other));
    const Outcome foreign = betadisk(dir, {"list", "other.fdi"});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_EQ(foreign.out, "");
    EXPECT_EQ(foreign.err, nl("betadisk: other.fdi: FDI image with no TR-DOS file system: its track 0 holds 9 "
                              "sectors of 512 bytes (IDs 1 to 9)\n"));
    // Nor does JSON give it a catalogue, a label or free sectors.
    const std::string json = betadisk(dir, {"list", "--json", "other.fdi"}).out;
    EXPECT_NE(json.find("\"no_file_system\": \"no TR-DOS file system: its track 0 holds 9 sectors"), std::string::npos)
        << json;
    EXPECT_EQ(json.find("\"files\""), std::string::npos) << json;
    EXPECT_EQ(betadisk(dir, {"add", "other.fdi", "x.bin"}).status, 1);
    EXPECT_EQ(betadisk(dir, {"convert", "other.fdi", "other.udi"}).status, 0);
}

// The smaller losses: a B file's variables, a Beta-disk file renamed as it is added, and
// containers betadisk does not read yet or that do not read as what they are named.
TEST(Betadisk, NothingSmallIsLost) {
    TempDir dir;
    // Program 30 bytes and variables 10: the start field says 40, the length field 30.
    File basic{"prog", 'B', 40, pattern(40, 6)};
    Bytes image = trd_with({basic});
    image[11] = 30;
    write_file(dir / "d.trd", image);
    ASSERT_EQ(betadisk(dir, {"extract", "d.trd", "prog.B", "--data"}).status, 0);
    EXPECT_EQ(read_file(dir / "prog.B"), basic.data);
    Bytes wrapped = beta_header("prog", 'B', 40, 30, 1) + basic.stored();
    write_file(dir / "prog.$B", wrapped);
    ASSERT_EQ(betadisk(dir, {"extract", "prog.$B", "--data", "-o", "p.bin"}).status, 0);
    EXPECT_EQ(read_file(dir / "p.bin"), basic.data);

    // A Beta-disk file added under another name keeps its data, start, length and type.
    write_file(dir / "e.trd", empty_trd(""));
    ASSERT_EQ(betadisk(dir, {"add", "e.trd", "prog.$B", "--name", "other"}).status, 0);
    Bytes renamed = image;
    std::copy_n(name8("other").begin(), 8, renamed.begin());
    EXPECT_EQ(read_file(dir / "e.trd"), renamed);
    ASSERT_EQ(betadisk(dir, {"add", "e.trd", "prog.$B", "--name", "third", "--type", "C"}).status, 0);
    EXPECT_NE(betadisk(dir, {"list", "e.trd"}).out.find("third     C        40      30        1"), std::string::npos);

    // A snapshot, a container that does not read as what its name says, and a disk image of a
    // format read here that does not read as one, are refused, never wrapped as one code file.
    const struct {
        const char* name;
        const char* said;
    } containers[] = {
        {"game.tzx", "game.tzx: not a tape image"}, {"snap.z80", "snap.z80: Z80: "},
        {"snap.sna", "snap.sna: SNA: 100 bytes, not 49,179"}, {"disk.FDI", "not an FDI image: FDI: no FDI signature"},
        {"d.udi", "not a UDI image: UDI: no UDI! signature"},   {"d.td0", "not a TD0 image: TD0: no TD or td signature"},
    };
    for (const auto& c : containers) {
        write_file(dir / c.name, pattern(100, 1));
        const Outcome refused = betadisk(dir, {"add", "e.trd", c.name});
        EXPECT_EQ(refused.status, 1) << c.name;
        EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    }
    EXPECT_EQ(betadisk(dir, {"add", "e.trd", "game.tzx", "--name", "game", "--type", "C"}).status, 0);
}

// Names that no PC system takes as they are come out under names that every system takes
// (the same names here and on Windows), and go back onto a disk byte for byte: add takes the
// catalogue name from each file's header.
TEST(Betadisk, EveryNameComesOutAndGoesBack) {
    TempDir dir;
    const std::vector<File> files = {
        {"a:9..", 'C', 1, pattern(10, 1)},  {"Mind*2", 'C', 2, pattern(20, 2)}, {"UMTv2.3>", 'B', 30, pattern(30, 3)},
        {"q\"|?", 'C', 4, pattern(5, 4)},  {"con", 'C', 5, pattern(6, 5)},     {"Aux.x", 'D', 6, pattern(7, 6)},
        {"end", '.', 7, pattern(8, 7)},     {"Boot", 'B', 8, pattern(9, 8)},    {"boot", 'B', 9, pattern(10, 9)},
        {"", 'C', 10, pattern(11, 10)},     {"50%\x7F", 'C', 11, pattern(3, 11)},
    };
    const Bytes image = trd_with(files, "NAMES");
    write_file(dir / "d.trd", image);
    const Outcome extracted = betadisk(dir, {"extract", "d.trd", "-C", "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_NE(extracted.err.find("file 1 (a:9...C) written as a%3A9...$C: bytes a PC name cannot hold"),
              std::string::npos)
        << extracted.err;
    const std::vector<std::string> pc = {"a%3A9...$C", "Mind%2A2.$C", "UMTv2.3%3E.$B", "q%22%7C%3F.$C",
                                         "%63on.$C",   "%41ux.x.$D",  "end.$%2E",      "Boot.$B",
                                         "boot~2.$B",  "%20.$C",      "50%25%7F.$C"};
    std::vector<std::string> sorted = pc;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(TempDir::names_in(dir / "out"), sorted);
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read_file(dir / ("out/" + pc[i])), files[i].hobeta()) << pc[i];
    ASSERT_EQ(betadisk(dir, {"new", "back.trd", "NAMES"}).status, 0);
    std::vector<std::string> args = {"add", "back.trd"};
    for (const std::string& name : pc) args.push_back("out/" + name);
    const Outcome added = betadisk(dir, args);
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(read_file(dir / "back.trd"), image);
    // Chosen by their catalogue names, whatever their PC names are.
    const Outcome one = betadisk(dir, {"extract", "d.trd", "Mind*2.C", "-o", "-"});
    EXPECT_EQ(bytes_of(one.out), files[1].hobeta());
    // A Windows path is shown as typed, with its backslashes as they are.
    if (windows_programs) {
        const Outcome missing = betadisk(dir, {"list", "out\\none.trd"});
        EXPECT_NE(missing.err.find("betadisk: out\\none.trd: cannot open"), std::string::npos) << missing.err;
    }
}

// What a user of such tools expects, one row a habit.
TEST(Betadisk, TheUsualHabits) {
    TempDir dir;
    Bytes zero_label = trd_with({File{"game", 'C', 1, pattern(5, 1)}, File{"game", 'B', 5, pattern(5, 2)}});
    std::fill_n(zero_label.begin() + info + 0xF5, 8, 0);  // as mctrd writes a disk without a label
    write_file(dir / "d.trd", zero_label);
    if (!windows_programs) {
        ASSERT_EQ(::mkdir((dir / "utf").c_str(), 0755), 0);
        write_file(dir / "utf/\xD0\x94.trd", zero_label);
    }
    const struct {
        const char* habit;
        std::vector<std::string> args;
        int status;
        std::string out, err;  // parts of them
    } rows[] = {
        {"a path as typed, its backslashes as they are", {"list", "C:\\games\\x.trd"}, 1, "",
         "betadisk: C:\\games\\x.trd: cannot open"},
        {"a UTF-8 file name as itself", {"list", windows_programs ? "d.trd" : "utf/\xD0\x94.trd"}, 0,
         windows_programs ? "d.trd: TRD image" : "utf/\xD0\x94.trd: TRD image", ""},
        {"a label of zeros is an empty label", {"list", "d.trd"}, 0, "d.trd: TRD image, label \"\"\n", ""},
        {"a name without its type letter lists the files of that name", {"extract", "d.trd", "game"}, 1, "",
         "no file game: a file is NAME.T with its type letter, and this disk has game.C, game.B"},
        {"a name too long is refused, not cut", {"add", "d.trd", "d.trd", "--name", "verylongname", "--type", "C"}, 2,
         "", "--name has 1 to 8 bytes, not 12"},
        {"a label too long is one usage error in new", {"new", "n.trd", "NINEBYTES"}, 2, "", "at most 8 bytes"},
        {"and the same in label", {"label", "d.trd", "NINEBYTES"}, 2, "", "at most 8 bytes"},
    };
    for (const auto& row : rows) {
        const Outcome result = betadisk(dir, row.args);
        EXPECT_EQ(result.status, row.status) << row.habit << "\n" << result.err;
        EXPECT_NE(result.out.find(nl(row.out)), std::string::npos) << row.habit << "\n" << result.out;
        EXPECT_NE(result.err.find(row.err), std::string::npos) << row.habit << "\n" << result.err;
    }
    EXPECT_EQ(read_file(dir / "d.trd"), zero_label);
    EXPECT_FALSE(exists(dir / "n.trd"));
    EXPECT_EQ(jq(betadisk(dir, {"list", "--json", "d.trd"}).out, ".[0].label"), "\"\"\n");
}

// No command, or one that betadisk lacks, is a usage error (--help and --version are tested
// with the other programs').
TEST(Betadisk, UsageErrors) {
    TempDir dir;
    EXPECT_EQ(betadisk(dir, {}).status, 2);
    EXPECT_EQ(betadisk(dir, {"frobnicate"}).status, 2);
}

}  // namespace

// What real disks hold, as small images: each a series of commands with what each must do.
// Every file a step names must then hold exactly those bytes; no step may send a byte of a
// name to the terminal raw.
struct Step {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // parts of standard output
    std::vector<std::string> err;  // parts of standard error
    std::vector<std::pair<std::string, Bytes>> files;
};

struct RealDisk {
    const char* label;
    std::vector<std::pair<std::string, Bytes>> setup;
    std::vector<Step> steps;
};

TEST(Betadisk, RealDisks) {
    const File sinclair{"SINCLAIR", 'C', 0, pattern(700, 11)};
    File big{"big", 'C', 0, pattern(3000, 12)};
    big.data[2279 - 17] = 0x10;
    const File boot2{"boot", 'B', 20, pattern(600, 13)};
    const File cyr1{"\xE0\xE3\xE1", 'C', 0, pattern(10, 14)};
    const File cyr2{"\xE0\xE3\xE2", 'C', 0, pattern(20, 15)};
    Bytes off = hello.hobeta();
    off[15] ^= 1;  // the checksum off by one
    Bytes off_with_byte13 = off;
    off_with_byte13[13] = 7;
    Bytes ghost = trd_with({hello});
    for (int i = 0; i < 9; ++i) ghost[32 + i] = "ghost   C"[i];  // entry 3, after the end marker
    Bytes miscounted = trd_with({hello, boot});
    miscounted[info + 0xE5] = 100;
    miscounted[info + 0xE6] = 0;
    Bytes cyr_removed = trd_with({cyr1, cyr2});
    cyr_removed[0] = 0x01;
    cyr_removed[info + 0xF4] = 1;
    const File escape{"\x1B[2J", 'C', 0, pattern(10, 16)};
    const std::string cyr1_utf8 = "\xD1\x80\xD1\x83\xD1\x81";  // the code page 866 letters in UTF-8
    const std::string cyr2_utf8 = "\xD1\x80\xD1\x83\xD1\x82";
    const RealDisk disks[] = {
        {"a TRD whose first file is SINCLAIR",
         {{"s.trd", trd_with({sinclair})}, {"any.hob", hello.hobeta()}},
         {{{"add", "s.trd", "any.hob"}, 0, {}, {}, {{"s.trd", trd_with({sinclair, hello})}}},
          {{"list", "s.trd"}, 0, {"s.trd: TRD image", "SINCLAIR", "hello"}, {}, {}}}},
        {"a Beta-disk file with 0x10 at byte 2279",
         {{"big.img", big.hobeta()}, {"d.trd", trd_with({})}},
         {{{"list", "big.img"}, 0, {"big.img: Beta-disk file", "checksum  0x"}, {}, {}},
          {{"extract", "big.img", "--data"}, 0, {}, {}, {{"big.C", big.data}}},
          {{"add", "d.trd", "big.img"}, 0, {}, {}, {{"d.trd", trd_with({big})}}}}},
        {"two files named boot.B",
         {{"d.trd", trd_with({boot, hello, boot2})}},
         {{{"extract", "d.trd"}, 0, {}, {"file 3 (boot.B) written as boot~2.$B"},
           {{"boot.$B", boot.hobeta()}, {"boot~2.$B", boot2.hobeta()}, {"hello.$C", hello.hobeta()}}},
          {{"extract", "d.trd", "--force"}, 0, {}, {"boot~2.$B"}, {{"boot.$B", boot.hobeta()}, {"boot~2.$B", boot2.hobeta()}}},
          {{"extract", "d.trd", "3", "--data"}, 0, {}, {}, {{"boot.B", boot2.data}}},
          {{"extract", "d.trd", "*.B", "-C", "."}, 1, {}, {"./boot.$B: exists already"}, {}},
          {{"extract", "d.trd", "BOOT.B"}, 1, {}, {"no file BOOT.B (boot.B differs only in case)"}, {}},
          {{"extract", "d.trd", "9"}, 1, {}, {"no file number 9: the catalogue holds 3"}, {}},
          {{"remove", "d.trd", "boot.B"}, 1, {}, {"2 files are named boot.B (numbers 1, 3)"}, {}},
          {{"remove", "d.trd", "3"}, 0, {}, {}, {}},
          {{"list", "d.trd"}, 0, {"    2  hello  ", "d.trd: 2 files, 0 deleted, 2541 free sectors"}, {}, {}}}},
        {"names in code page 866, each its own PC name",
         {{"r.trd", trd_with({cyr1, cyr2})}},
         {{{"list", "r.trd"}, 0, {"    1  \\xE0\\xE3\\xE1       C", "    2  \\xE0\\xE3\\xE2       C"}, {}, {}},
          {{"list", "r.trd", "--cp866"}, 0, {"    1  " + cyr1_utf8 + "       C"}, {}, {}},
          {{"extract", "r.trd"}, 0, {}, {"file 2 (\\xE0\\xE3\\xE2.C) written as %E0%E3%E2.$C"},
           {{"%E0%E3%E1.$C", cyr1.hobeta()}, {"%E0%E3%E2.$C", cyr2.hobeta()}}},
          {{"extract", "r.trd", "--cp866", "--data", cyr2_utf8 + ".C"}, 0, {}, {}, {{cyr2_utf8 + ".C", cyr2.data}}},
          {{"remove", "r.trd", "\\xE0\\xE3\\xE1.C"}, 0, {}, {}, {{"r.trd", cyr_removed}}}}},
        {"a header checksum off by one",
         {{"off.$C", off}, {"b.$C", off_with_byte13}, {"d.trd", trd_with({})}},
         {{{"list", "off.$C"}, 0, {"checksum  0x69CE (disagrees: its bytes give 0x69CF)"},
           {"off.$C: warning: its header's checksum 0x69CE does not hold (its bytes give 0x69CF)"}, {}},
          {{"extract", "off.$C", "--data"}, 0, {}, {"warning"}, {{"hello.C", hello.data}}},
          {{"add", "d.trd", "off.$C"}, 0, {}, {"0x69CE", "0x69CF"}, {{"d.trd", trd_with({hello})}}},
          {{"check", "b.$C"}, 1, {"b.$C: checksum 0x69CE, but the header's bytes give 0x70D6", "b.$C: byte 13 is 7, not 0"},
           {}, {}}}},
        {"a BASIC file with code after its program",
         {{"l.$B", beta_header("loader", 'B', 218, 218, 22) + Bytes(22 * 256, 0xC9)}},
         {{{"check", "l.$B"}, 0, {"l.$B: sound (Beta-disk file)"}, {}, {}}}},
        {"an entry after the end marker",
         {{"g.trd", ghost}, {"boot.hbt", boot.hobeta()}},
         {{{"check", "g.trd"}, 1, {"g.trd: entry 3 (ghost.C) stands after the catalogue's end at entry 2"}, {}, {}},
          {{"add", "g.trd", "boot.hbt"}, 1, {}, {"entry 3, after the catalogue's end, is not empty"}, {{"g.trd", ghost}}}}},
        {"a free count that disagrees",
         {{"m.trd", miscounted}},
         {{{"check", "m.trd"}, 1, {"m.trd: 100 free sectors, but 2541 of 2560 are free after the files"}, {}, {}},
          {{"repair", "m.trd"}, 0, {"m.trd: free sectors 100, now 2541"}, {}, {{"m.trd", trd_with({hello, boot})}}},
          {{"check", "m.trd"}, 0, {"m.trd: sound (TRD image)"}, {}, {}},
          {{"repair", "m.trd"}, 0, {"m.trd: nothing to repair"}, {}, {}}}},
        {"a name that would drive the terminal",
         {{"e.trd", trd_with({escape, escape})}, {"e.hbt", escape.hobeta()}},
         {{{"check", "e.trd"}, 1, {"file 2 (\\x1B[2J.C): the same name and type as file 1"}, {}, {}},
          {{"add", "e.trd", "e.hbt"}, 1, {}, {"\\x1B[2J.C is there already"}, {}},
          {{"list", "e.trd"}, 0, {"\\x1B[2J"}, {}, {}}}},
    };
    for (const RealDisk& disk : disks) {
        TempDir dir;
        for (const auto& [name, bytes] : disk.setup) write_file(dir / name, bytes);
        for (const Step& step : disk.steps) {
            const std::string label = std::string(disk.label) + ": " + step.args[0] + " " + step.args[1];
            const Outcome result = betadisk(dir, step.args);
            EXPECT_EQ(result.status, step.status) << label << "\n" << result.out << result.err;
            for (const std::string& part : step.out) EXPECT_NE(result.out.find(part), std::string::npos) << label << ": " << part << "\n" << result.out;
            for (const std::string& part : step.err) EXPECT_NE(result.err.find(part), std::string::npos) << label << ": " << part << "\n" << result.err;
            EXPECT_EQ((result.out + result.err).find('\x1B'), std::string::npos) << label;
            for (const auto& [name, bytes] : step.files) EXPECT_EQ(read_file(dir / name), bytes) << label << ": " << name;
        }
    }
}

// A changed image stays what the user made it: its mode and owner, its links, its write
// protection; a FIFO, a device or a dangling link is never opened to be written.
TEST(Betadisk, AnImageKeepsWhatTheUserSet) {
    if (windows_programs) GTEST_SKIP() << "POSIX modes, owners and links";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    write_file(dir / "hello.hbt", hello.hobeta());
    const Bytes empty = trd_with({});
    const Bytes added = trd_with({hello});
    struct stat info {};

    write_file(dir / "private.trd", empty);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "private.trd").c_str(), 1234, 4321), 0);
    }
    // The set-id and sticky bits too (set after the owner, whose change clears them).
    ASSERT_EQ(::chmod((dir / "private.trd").c_str(), 07640), 0);
    EXPECT_EQ(betadisk(dir, {"add", "private.trd", "hello.hbt"}).status, 0);
    EXPECT_EQ(read_file(dir / "private.trd"), added);
    ASSERT_EQ(::stat((dir / "private.trd").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 07640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 4321u);
    }

    // Through a symbolic link the file it leads to changes; the link stays a link.
    ASSERT_EQ(::mkdir((dir / "disks").c_str(), 0755), 0);
    write_file(dir / "disks/real.trd", empty);
    ASSERT_EQ(::symlink("disks/real.trd", (dir / "link.trd").c_str()), 0);
    EXPECT_EQ(betadisk(dir, {"add", "link.trd", "hello.hbt"}).status, 0);
    EXPECT_EQ(read_file(dir / "disks/real.trd"), added);
    ASSERT_EQ(::lstat((dir / "link.trd").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"disks", "hello.hbt", "link.trd", "private.trd"}));

    // Refused, and left as they were.
    write_file(dir / "linked.trd", empty);
    ASSERT_EQ(::link((dir / "linked.trd").c_str(), (dir / "other.trd").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.trd", (dir / "dangling.trd").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.trd").c_str(), 0644), 0);
    write_file(dir / "protected.trd", empty);
    ASSERT_EQ(::chmod((dir / "protected.trd").c_str(), 0444), 0);
    const struct {
        const char* image;
        const char* message;
    } refusals[] = {
        {"linked.trd", "betadisk: linked.trd: it has 2 hard links, which a changed file written in its place would split\n"},
        {"dangling.trd", "betadisk: dangling.trd: a symbolic link to nothing\n"},
        {"fifo.trd", "betadisk: fifo.trd: a FIFO or a device, not a file: betadisk writes only files\n"},
        {"protected.trd", "betadisk: protected.trd: cannot write: Permission denied\n"},
    };
    for (const auto& r : refusals) {
        RunOptions options;
        if (root && std::string(r.image) == "protected.trd") {
            // Root may write any file: the write protection is tried as a user without rights.
            options.run_as = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        const Started started = start(BETADISK_EXE, {"add", r.image, "hello.hbt"}, dir.path(), options);
        const Outcome result = finish(started, 20);
        EXPECT_EQ(result.status, 1) << r.image;
        EXPECT_EQ(result.err, r.message) << r.image;
    }
    EXPECT_EQ(read_file(dir / "linked.trd"), empty);
    EXPECT_EQ(read_file(dir / "protected.trd"), empty);
    ASSERT_EQ(::stat((dir / "other.trd").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);

    // An output named like a FIFO is refused, --force or not, without waiting on it.
    write_file(dir / "d.trd", added);
    ASSERT_EQ(::mkfifo((dir / "hello.$C").c_str(), 0644), 0);
    for (const char* force : {"--force", "--data"}) {
        const Outcome result = finish(start(BETADISK_EXE, {"extract", "d.trd", force}, dir.path()), 20);
        EXPECT_EQ(result.status, std::string(force) == "--force" ? 1 : 0) << force;
    }
    const Outcome fifo = finish(start(BETADISK_EXE, {"extract", "d.trd", "--force"}, dir.path()), 20);
    EXPECT_EQ(fifo.err, "betadisk: hello.$C: a FIFO or a device, not a file: betadisk writes only files\n");
    EXPECT_EQ(read_file(dir / "hello.C"), hello.data);
}

namespace {

// A disk for the map: hello (2 sectors) and x (3) live, boot between them deleted, and one
// sector of data that no entry holds at track 40 sector 3.
Bytes map_disk() {
    const File x{"x", 'C', 40000, pattern(600, 4)};
    Bytes trd = trd_with({hello, boot, x}, "MAP");
    trd[16] = 0x01;  // boot's entry, deleted as TR-DOS deletes
    trd[info + 0xF4] = 1;
    trd[(40 * 16 + 3) * 256 + 100] = 0x5A;
    return trd;
}

}  // namespace

// The map as text: two characters a sector by cylinder and side, the legend naming each entry.
TEST(Betadisk, MapShowsWhereEverythingLies) {
    TempDir dir;
    write_file(dir / "d.trd", map_disk());
    const Outcome text = betadisk(dir, {"map", "d.trd"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Free as list counts them and blank in all, each said; a cell two characters, a deleted
    // file's marked.
    const std::string expected_start =
        "d.trd: label \"MAP     \", 80 cylinders, 2 sides, 3 catalogue entries, 2538 sectors free as list counts "
        "them (2544 sectors of zeros that no file holds, track 0's unused ones among them), 1 of data that no file "
        "holds\n"
        "cyl   side 0                            side 1\n"
        "      0 1 2 3 4 5 6 7 8 9 A B C D E F   0 1 2 3 4 5 6 7 8 9 A B C D E F\n"
        "   0  ################**..............  AAAAB-CCCCCC....................\n"
        "   1  ................................  ................................\n";
    EXPECT_EQ(text.out.substr(0, nl(expected_start).size()), nl(expected_start));
    EXPECT_NE(text.out.find(nl("  20  ......!!........................  ................................\n")),
              std::string::npos)
        << text.out;
    const std::string legend =
        "  ##  the catalogue (track 0 sectors 0 to 7)\n"
        "  **  the disk information (track 0 sector 8)\n"
        "  AA  hello.C  track 1 sector 0, 2 sectors\n"
        "  B-  \\x01oot.B  track 1 sector 2, 1 sector, deleted\n"
        "  CC  x.C  track 1 sector 3, 3 sectors\n"
        "  ..  2544 sectors of zeros that no file holds\n"
        "  !!  data that no file holds: 1 sector, not all zeros\n";
    EXPECT_NE(text.out.find(nl(legend)), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);

    // The SVG: each sector's title says what it is.
    ASSERT_EQ(betadisk(dir, {"map", "d.trd", "-o", "map.svg"}).status, 0);
    const std::string svg = text_of(read_file(dir / "map.svg"));
    for (const char* title : {"<title>track 1 (cylinder 0 side 1) sector 1: entry 1, hello.C, bytes 256 to 511 of its "
                              "sectors",
                              "<title>track 1 (cylinder 0 side 1) sector 2: entry 2, \\x01oot.B (deleted), bytes 0 to 255",
                              "<title>track 40 (cylinder 20 side 0) sector 3: data that no file holds",
                              "<title>track 0 (cylinder 0 side 0) sector 8: the disk information</title>",
                              "<title>track 159 (cylinder 79 side 1) sector 15: free (all zeros)</title>"}) {
        EXPECT_NE(svg.find(title), std::string::npos) << title;
    }
    EXPECT_EQ(betadisk(dir, {"map", "d.trd", "-o", "map.svg"}).status, 1);  // there already
    EXPECT_EQ(betadisk(dir, {"map", "d.trd", "--svg"}).out, nl(svg));  // text: the system's line ends

    // A protected track is marked with what its sectors are.
    std::vector<std::vector<FdiSector>> tracks = tracks_of(trd_with({hello}, "GAME"));
    tracks.resize(4);
    tracks[3].clear();
    for (std::uint8_t r = 192; r < 197; ++r) tracks[3].push_back({1, 1, r, 3, 0x08, pattern(1024, r)});
    write_file(dir / "game.fdi", fdi_of(2, tracks));
    const Outcome odd = betadisk(dir, {"map", "game.fdi"});
    ASSERT_EQ(odd.status, 0) << odd.err;
    EXPECT_NE(odd.out.find(nl("   1  ................................  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n")),
              std::string::npos)
        << odd.out;
    EXPECT_NE(odd.out.find("  ~~  odd track 3 (cylinder 1 side 1): 5 sectors of 1024 bytes"), std::string::npos)
        << odd.out;
    // In the SVG each of the odd track's sectors has its own title.
    const std::string odd_svg = betadisk(dir, {"map", "game.fdi", "--svg"}).out;
    for (const char* title : {"<title>track 3 (cylinder 1 side 1), odd, its sector 1 of 5: ID 192, 1024 bytes: no "
                              "TR-DOS sector",
                              "<title>track 3 (cylinder 1 side 1), odd, its sector 5 of 5: ID 196, 1024 bytes"}) {
        EXPECT_NE(odd_svg.find(title), std::string::npos) << title;
    }

    // A file that begins in the system track: both are shown, and check names it.
    Bytes low = map_disk();
    low[14] = 5;  // the first entry from track 0 sector 5
    low[15] = 0;
    write_file(dir / "low.trd", low);
    const Outcome shared = betadisk(dir, {"map", "low.trd"});
    EXPECT_NE(shared.out.find(nl("   0  ###########A#A##**..............")), std::string::npos) << shared.out;
    EXPECT_NE(betadisk(dir, {"map", "low.trd", "--svg"})
                  .out.find("sector 5: entry 1, hello.C, bytes 0 to 255 of its sectors (where the catalogue's entries "
                            "81 to 96 are too)"),
              std::string::npos);
    EXPECT_NE(betadisk(dir, {"check", "low.trd"}).out.find("in track 0, the system track"), std::string::npos);

    // A TRD cut short: the disk its information describes, and where the image ends.
    write_file(dir / "short.trd", Bytes(low.begin(), low.begin() + 100 * 256));
    const Outcome cut = betadisk(dir, {"map", "short.trd"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.out.find("80 cylinders"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find(nl("   3  ........------------------------  --------------------------------\n")),
              std::string::npos)
        << cut.out;
    EXPECT_NE(cut.out.find("  --  not in the image, which ends after 100 sectors"), std::string::npos) << cut.out;
    EXPECT_EQ(cut.out.find("~~"), std::string::npos) << cut.out;

    // Past 62 entries every entry keeps a mark of its own, and no two entries next to each other
    // in the catalogue share a colour.
    std::vector<File> many;
    for (int i = 0; i < 100; ++i) many.push_back({"f" + std::to_string(i), 'C', 0, Bytes(10, 1)});
    write_file(dir / "many.trd", trd_with(many, "MANY"));
    const std::string big = betadisk(dir, {"map", "many.trd"}).out;
    std::set<std::string> marks;
    for (std::size_t at = big.find(nl("\n  ")); at != std::string::npos; at = big.find(nl("\n  "), at + 1)) {
        const std::string line = big.substr(at + nl("\n").size() + 2, 4);
        if (line.size() == 4 && line.substr(2) == "  " && line.substr(0, 2) != "##" && line.substr(0, 2) != "**")
            marks.insert(line.substr(0, 2));
    }
    EXPECT_GE(marks.size(), 100u) << big;
    const std::string many_svg = betadisk(dir, {"map", "many.trd", "--svg"}).out;
    std::vector<std::string> swatches;
    for (std::size_t at = many_svg.find("<rect class=\"swatch\""); at != std::string::npos;
         at = many_svg.find("<rect class=\"swatch\"", at + 1)) {
        const std::size_t fill = many_svg.find("fill=\"", at) + 6;
        swatches.push_back(many_svg.substr(fill, 7));
    }
    ASSERT_GE(swatches.size(), 102u);
    const std::set<std::string> distinct(swatches.begin() + 2, swatches.begin() + 102);
    EXPECT_EQ(distinct.size(), 100u);

    // A file that nothing reads: the reasons list gives.
    write_file(dir / "noise.bin", Bytes(1000, 0x5A));
    const Outcome noise = betadisk(dir, {"map", "noise.bin"});
    EXPECT_EQ(noise.status, 1);
    EXPECT_EQ(noise.err, betadisk(dir, {"list", "noise.bin"}).err);

    // A reader that goes away ends the map quietly.
    if (!windows_programs) {
        RunOptions closed;
        closed.broken_pipes = {1};
        const Outcome gone = run(BETADISK_EXE, {"map", "many.trd", "--svg"}, dir.path(), closed);
        EXPECT_EQ(gone.status, 1);
        EXPECT_EQ(gone.err, "");
    }

    // What has no sectors to map is refused.
    write_file(dir / "s.scl", scl_with({hello}));
    const Outcome scl = betadisk(dir, {"map", "s.scl"});
    EXPECT_EQ(scl.status, 1);
    EXPECT_NE(scl.err.find("a map is of a disk image's sectors, and this is an SCL image"), std::string::npos)
        << scl.err;
    EXPECT_EQ(betadisk(dir, {"map"}).status, 2);

    // In colour on a terminal, unless NO_COLOR is set or the terminal is a dumb one.
    if (!windows_programs && std::system("command -v script >/dev/null 2>&1") == 0) {
        const auto on_terminal = [&](const std::string& settings) {
            // Through the programs' wrapper too (qemu for another processor's build).
            const char* wrapper = std::getenv("BETABRIDGE_RUN_WRAPPER");
            const std::string program = (wrapper != nullptr && *wrapper != '\0' ? std::string(wrapper) + " " : "") +
                                        BETADISK_EXE;
            const std::string command = "cd " + dir.path() + " && " + settings + " script -qec '" + program +
                                        " map d.trd' /dev/null > tty.out 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0);
            return text_of(read_file(dir / "tty.out"));
        };
        EXPECT_NE(on_terminal("TERM=xterm NO_COLOR=").find("\x1b[30;44mAA\x1b[0m"), std::string::npos);
        EXPECT_EQ(on_terminal("TERM=xterm NO_COLOR=1").find("\x1b["), std::string::npos);
        EXPECT_EQ(on_terminal("TERM=dumb").find("\x1b["), std::string::npos);
    }
}

// Headless Chromium draws the map: the screenshot has each file's colour at the sectors the
// catalogue gives, the other kinds where they lie, and the grid whole to its last sector.
TEST(Betadisk, MapRendersInABrowser) {
    const char* browser = std::system("chromium --version >/dev/null 2>&1") == 0 ? "chromium" : nullptr;
    if (browser == nullptr) GTEST_SKIP() << "Chromium is not installed (apt-get install chromium)";
    TempDir dir;
    write_file(dir / "d.trd", map_disk());
    ASSERT_EQ(betadisk(dir, {"map", "d.trd", "-o", "map.svg"}).status, 0);
    const std::string svg = text_of(read_file(dir / "map.svg"));
    const auto number_after = [&](const std::string& key, std::size_t from = 0) {
        const std::size_t at = svg.find(key + "=\"", from);
        return at == std::string::npos ? 0u : static_cast<unsigned>(std::stoul(svg.substr(at + key.size() + 2)));
    };
    const unsigned width = number_after("width"), height = number_after("height");
    const std::size_t grid = svg.find("<g id=\"sectors\"");
    ASSERT_NE(grid, std::string::npos);
    const unsigned left = number_after("data-left", grid), top = number_after("data-top", grid);
    const unsigned cell = number_after("data-cell", grid), gap = number_after("data-gap", grid);
    const auto swatch = [&](unsigned entry) {
        const std::size_t at = svg.find("data-entry=\"" + std::to_string(entry) + "\"");
        const std::size_t fill = svg.find("fill=\"#", at);
        return static_cast<std::uint32_t>(std::stoul(svg.substr(fill + 7, 6), nullptr, 16));
    };
    // A root's browser runs only without its sandbox.
    const std::string command = std::string(browser) + (geteuid() == 0 ? " --no-sandbox" : "") +
                                " --headless --disable-gpu --disable-quic --no-first-run"
                                " --disable-background-networking --disable-component-update --disable-sync"
                                " --hide-scrollbars --user-data-dir=" +
                                (dir / "profile") + " --window-size=" + std::to_string(width) + "," +
                                std::to_string(height) + " --screenshot=" + (dir / "shot.png") + " file://" +
                                (dir / "map.svg") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Png shot = png_of(read_file(dir / "shot.png"));
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);
    const auto centre = [&](unsigned track, unsigned sector) {
        return shot.at(left + track % 2 * (16 * cell + gap) + sector * cell + cell / 2,
                       top + track / 2 * cell + cell / 2);
    };
    EXPECT_EQ(centre(0, 0), 0x9E9E9Eu);   // the catalogue
    EXPECT_EQ(centre(0, 8), 0x616161u);   // the disk information
    EXPECT_EQ(centre(0, 9), 0xFFFFFFu);   // free
    EXPECT_EQ(centre(40, 3), 0x212121u);  // data that no file holds
    for (unsigned s : {0u, 1u}) EXPECT_EQ(centre(1, s), swatch(1)) << s;
    for (unsigned s : {3u, 4u, 5u}) EXPECT_EQ(centre(1, s), swatch(3)) << s;
    EXPECT_NE(swatch(1), swatch(3));
    // The deleted file hatched: its colour and lighter stripes within its cell.
    const auto sum = [](std::uint32_t p) { return (p >> 16) + (p >> 8 & 0xFF) + (p & 0xFF); };
    std::size_t coloured = 0, lighter = 0;
    for (unsigned y = 2; y < cell - 2; ++y) {
        for (unsigned x = 2; x < cell - 2; ++x) {
            const std::uint32_t p = shot.at(left + 16 * cell + gap + 2 * cell + x, top + y);
            coloured += p == swatch(2);
            lighter += sum(p) > sum(swatch(2)) + 90;
        }
    }
    EXPECT_GT(coloured, 5u);
    EXPECT_GT(lighter, 10u);
    // Not cut: the grid's last line at the bottom right of the last sector is there.
    const unsigned right = left + 2 * 16 * cell + gap, bottom = top + 80 * cell;
    ASSERT_LT(right, width);
    ASSERT_LT(bottom, height);
    EXPECT_NE(shot.at(right, bottom - cell / 2), 0xFFFFFFu);
    EXPECT_NE(shot.at(right - cell / 2, bottom), 0xFFFFFFu);
}

// A change of an FDI or UDI writes the sectors it changes where they stand: the FDI's text and
// the UDI's gaps are as they were, and only those sectors' bytes and the CRCs over them differ.
TEST(Betadisk, ChangesInPlaceKeepWhatTheImageHolds) {
    TempDir dir;
    write_file(dir / "a.trd", trd_with({hello}, "KEEP"));
    ASSERT_EQ(betadisk(dir, {"convert", "a.trd", "plain.fdi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "a.trd", "b.udi"}).status, 0);
    Bytes fdi = read_file(dir / "plain.fdi");
    const std::string text = "imaged from the original floppy";
    const std::size_t text_at = put_fdi_text(fdi, text);
    write_file(dir / "b.fdi", fdi);
    write_file(dir / "boot.hbt", boot.hobeta());
    for (const char* image : {"b.fdi", "b.udi"}) {
        const Bytes before = read_file(dir / image);
        const Outcome added = betadisk(dir, {"add", image, "boot.hbt"});
        ASSERT_EQ(added.status, 0) << image << ": " << added.err;
        ASSERT_EQ(betadisk(dir, {"label", image, "KEPT"}).status, 0) << image;
        const Bytes after = read_file(dir / image);
        ASSERT_EQ(after.size(), before.size()) << image;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
        // boot's sector, the catalogue's first sector and the disk information, and the CRCs.
        EXPECT_LE(differ, 3u * 256 + 3 * 2 + 4) << image;
        ASSERT_EQ(betadisk(dir, {"convert", image, std::string(image) + ".trd"}).status, 0) << image;
        Bytes expected = trd_with({hello, boot}, "KEPT");
        EXPECT_EQ(read_file(dir / (std::string(image) + ".trd")), expected) << image;
    }
    const Bytes fdi_after = read_file(dir / "b.fdi");
    EXPECT_EQ(std::string(fdi_after.begin() + static_cast<long>(text_at),
                          fdi_after.begin() + static_cast<long>(text_at + text.size())),
              text);
    // The text is listed, and an output that has no place for it says so.
    EXPECT_NE(betadisk(dir, {"list", "b.fdi"}).out.find("\n  text: " + text), std::string::npos);
    EXPECT_NE(betadisk(dir, {"list", "--json", "b.fdi"}).out.find("\"text\": \"" + text + "\""), std::string::npos);
    for (const char* output : {"c.udi", "c.trd", "c.scl"}) {
        const Outcome converted = betadisk(dir, {"convert", "b.fdi", output});
        EXPECT_EQ(converted.status, 0) << output;
        EXPECT_NE(converted.err.find("b.fdi: warning: its text \"" + text + "\", which the output has no place for"),
                  std::string::npos)
            << output << ": " << converted.err;
    }
}
