// betadisk's library over bytes: what a file is read as, what check finds, what repair
// rewrites, that a change keeps every other file, and how names are shown and matched. The
// images are put together by hand from the format tables.
#include <gtest/gtest.h>

#include "containers/container.hpp"
#include "tests/support/disk_images.hpp"

namespace {

using namespace testing_support;
using containers::Kind;

// The sizes fix the sector numbers used below: 300 bytes fill 2 sectors and 40 bytes fill 1. Files
// start at track 1 sector 0, which is sector 16, so on a disk of both hello.C has 16 to 17 and
// boot.B has 18. The first free sector is then 19 (track 1 sector 3), and 2560 - 19 = 2541 are
// free.
const File hello{"hello", 'C', 32768, pattern(300, 1)};
const File boot{"boot", 'B', 10, pattern(40, 2)};

// Low byte first, as the images store their words: 100 becomes 0x64, 0x00. Only the low 16 bits of
// the value are kept, and the caller must leave room for two bytes at `at`.
void set_word(Bytes& b, std::size_t at, unsigned value) {
    b[at] = static_cast<std::uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A Beta-disk file named SINCLAIR of type 'n' (110) whose bytes also make an SCL of 110
// entries: 9 + 14 x 110 + 256 x 1 + 4 = 17 + 256 x 7 bytes, with one sector in its entries.
Bytes scl_and_beta_file() {
    // The type letter stands at byte 8, right after the eight letters of the name, which is where
    // an SCL has its count of files; so 'n' is read there as 110.
    Bytes file = beta_header("SINCLAIR", 'n', 0, 1792, 7) + Bytes(1792, 0);
    // The last byte of the first 14-byte SCL entry, its number of sectors. It is byte 22 of the
    // file, past the 17-byte Beta-disk header, so that header's checksum still holds.
    file[9 + 13] = 1;
    return file;
}

TEST(Recognise, AllTheEvidenceDecides) {
    // A catalogue starts with its first file's name, so this disk begins with the very bytes of an
    // SCL signature.
    const Bytes sinclair_first = trd_with({File{"SINCLAIR", 'C', 0, pattern(300, 3)}, hello});
    Bytes beta_with_identifier = File{"big", 'C', 0, pattern(3000, 4)}.hobeta();
    // Byte 2279 is where a TRD has its identifier, 0x10. The file has 12 sectors, 17 + 3072 = 3089
    // bytes, so the byte lies in its data and the header's checksum is not touched; but 3089 bytes
    // are not whole sectors.
    beta_with_identifier[2279] = 0x10;
    Bytes checksum_off = hello.hobeta();
    // The low byte of the checksum, which is the header's last word, at bytes 15 and 16. The size
    // still agrees with the header, and that is enough to know the file by; with a byte cut off as
    // well, below, neither agrees.
    checksum_off[15] ^= 1;
    Bytes cut_checksum_off = checksum_off;
    cut_checksum_off.pop_back();
    Bytes unknown_type = trd_with({hello});
    // The disk type byte. The identifier at info + 0xE7 stays, so the image is still known as a
    // TRD, and its type is left for repair to put right.
    unknown_type[info + 0xE3] = 0x42;
    Bytes scl_count_off = scl_with({hello, boot});
    scl_count_off[8] = 5;
    Bytes trd_odd = trd_with({hello});
    trd_odd.push_back(0);
    Bytes trd_big = trd_with({hello});
    // 704512 is 86 cylinders x 2 sides x 16 sectors x 256 bytes. One whole sector more keeps the
    // size a multiple of 256, so it is the upper limit that refuses it, not the rule of whole
    // sectors.
    trd_big.resize(704512 + 256, 0);
    const struct {
        const char* label;
        Bytes file;
        const char* name;
        Kind kind;
        bool checksum_off;
    } cases[] = {
        {"a TRD whose first file is SINCLAIR", sinclair_first, "s.img", Kind::disk, false},
        {"a Beta-disk file with 0x10 at byte 2279", beta_with_identifier, "b.img", Kind::beta_file, false},
        {"a checksum off by one, its size agreeing", checksum_off, "c", Kind::beta_file, true},
        {"a checksum off by one and a byte short", cut_checksum_off, "c", Kind::unknown, false},
        {"a TRD of an unknown disk type", unknown_type, "t", Kind::disk, false},
        {"an SCL whose count is off", scl_count_off, "s", Kind::scl, false},
        {"a TRD one byte longer", trd_odd, "t.trd", Kind::unknown, false},
        {"a TRD longer than an 86-cylinder disk", trd_big, "t.trd", Kind::unknown, false},
        {"a trimmed TRD", Bytes(sinclair_first.begin(), sinclair_first.begin() + 2304), "t", Kind::disk, false},
        {"both SCL and Beta-disk file, named .scl", scl_and_beta_file(), "x.SCL", Kind::scl, false},
        {"both, named .$n", scl_and_beta_file(), "dir.trd/x.$n", Kind::beta_file, false},
        {"both, named .hob", scl_and_beta_file(), "x.hob", Kind::beta_file, false},
        {"both, named .trd, which fits neither", scl_and_beta_file(), "x.trd", Kind::beta_file, false},
        {"both, no extension: the header's checksum and size", scl_and_beta_file(), "x", Kind::beta_file, false},
        {"an empty file", Bytes{}, "e", Kind::unknown, false},
    };
    // The names Beta-disk files go by: NAME.$T for any type letter, .hob, .hbt and .hobeta.
    for (const char* name : {"game.$B", "GAME.$c", "x.hob", "x.HBT", "title.hobeta", "a/b.Hobeta"}) {
        EXPECT_EQ(containers::kind_of_extension(name), Kind::beta_file) << name;
    }
    // A name close to .hobeta is not enough: the extension must match whole, though in either case
    // of letters.
    EXPECT_EQ(containers::kind_of_extension("x.hobet"), Kind::unknown);
    for (const auto& c : cases) {
        const containers::Recognition r = containers::recognise(c.file, c.name);
        EXPECT_EQ(r.kind, c.kind) << c.label;
        EXPECT_EQ(r.checksum_off, c.checksum_off) << c.label;
        // A reason is given exactly when the kind is unknown; a checksum that is off is told by
        // its own flag and leaves `why` empty.
        EXPECT_EQ(r.why.empty(), c.kind != Kind::unknown) << c.label << ": " << r.why;
    }
    // The Beta-disk numbers come from reading the catalogue's first entry as a header. Bytes 15
    // and 16 are the start track of hello.C, 1, and the empty next entry's first byte, 0, hence
    // checksum 0x0001; byte 14 is its start sector, 0, hence 256 x 0.
    EXPECT_EQ(containers::recognise(trd_odd, "t.trd").why,
              "not a TRD, FDI, UDI, TD0, HFE or SCL image nor a Beta-disk file: TRD: 655361 bytes are not whole "
              "sectors; SCL: no SINCLAIR signature; FDI: no FDI signature; UDI: no UDI! signature; TD0: no TD or td "
              "signature; HFE: no HXCPICFE signature; Beta-disk file: checksum 0x0001, its header's bytes give 0x69CF, and 655361 bytes are not 17 + 256 x 0 "
              "= 17");
    // The reason of the format the extension names comes first, else that of the format whose
    // signature the bytes have; a compressed UDI is named.
    const std::string cut_fdi = containers::recognise(raw("FDI") + Bytes(200), "game.bin").why;
    // Equal positions mean that the first ": " in the text is the one that opens the FDI reason,
    // so no other format's reason comes before it. The extension .bin names no format here, so the
    // signature decides.
    EXPECT_EQ(cut_fdi.find(": FDI: "), cut_fdi.find(": ")) << cut_fdi;
    const std::string packed = containers::recognise(raw("udi!") + Bytes(200), "game.udi").why;
    EXPECT_NE(packed.find(": UDI: a compressed UDI (its signature udi!), which is not read here; "), std::string::npos)
        << packed;
    EXPECT_EQ(packed.find(": UDI: "), packed.find(": ")) << packed;
    // The signature cut before its count is said as such, not as no signature at all.
    const std::string cut = containers::recognise(raw("SINCLAIR"), "c.scl").why;
    EXPECT_NE(cut.find("SCL: its SINCLAIR signature has no count of files after it"), std::string::npos) << cut;
}

// Each row: a file, and the lines check must give for it (each a part of one line, in order
// of the lines); none: sound.
TEST(Check, FindsWhatRealDisksHold) {
    const File code_after{"loader", 'B', 218, pattern(218, 5)};  // 218 bytes of BASIC...
    File loader = code_after;
    // 5632 - 100 = 5532 bytes still round up to 22 sectors. The length is set to 218 below, which
    // needs one sector: a BASIC file may have more sectors than its length needs, and check must
    // not report it.
    loader.data.resize(22 * 256 - 100, 0xC9);  // ... in 22 sectors, with code after it
    Bytes basic_with_code = trd_with({loader});
    basic_with_code[11] = 218;  // the length: the program alone
    basic_with_code[12] = 0;
    Bytes beta_basic_with_code = beta_header("loader", 'B', 218, 218, 22) + Bytes(22 * 256, 0xC9);
    // The edge of the rounding: 512 bytes are exactly 2 sectors and must not be counted as 3. One
    // byte more, in the next image, does need the third.
    Bytes whole_sectors = trd_with({File{"exact", 'C', 0, pattern(512, 6)}});
    Bytes one_short = whole_sectors;
    one_short[11] = 1;  // 513 bytes in 2 sectors
    one_short[12] = 2;
    Bytes duplicates = trd_with({boot, hello, boot});
    // The names agree in seven bytes and in type, so a comparison that stopped short of the eighth
    // would report a duplicate.
    Bytes eighth_byte = trd_with({File{"ABCDEFGH", 'C', 0, pattern(10, 7)}, File{"ABCDEFGX", 'C', 0, pattern(10, 8)}});
    Bytes after_end = trd_with({hello});
    after_end[3 * 16] = 'g';  // entry 4, after the end marker at entry 2
    Bytes counts = trd_with({hello, boot});
    // Three fields of the disk information are made wrong: the number of files at 0xE4, the
    // deleted files at 0xF4 and the free sectors, a word, at 0xE5. Each must give a line of its
    // own.
    counts[info + 0xE4] = 3;
    counts[info + 0xF4] = 1;
    set_word(counts, info + 0xE5, 100);
    Bytes free_off_disk = trd_with({hello});
    // The track of the first free sector; its sector number, 2, stays. 200 x 16 + 2 = 3202 is past
    // the disk's 2560 sectors and is also not where the files end, so one byte gives two lines.
    free_off_disk[info + 0xE2] = 200;
    Bytes in_track_0 = trd_with({hello});
    // With its only file in the system track, the files are taken to end at track 1 sector 0, not
    // inside track 0. The stored first free sector and free count then disagree too, which gives
    // three lines.
    in_track_0[15] = 0;  // hello.C at track 0 sector 0
    Bytes later_starts_first = trd_with({hello, boot});
    // The files now end at sector 20 while the disk information still says 19, so the first free
    // sector and the free count are reported beside the overlap.
    later_starts_first[14] = 2;  // hello.C now at 18 to 19, boot.B at 18
    Bytes earlier_inside_later = trd_with({boot, hello});
    // Here hello.C still ends at sector 18, so the disk information stays right and the overlap is
    // the only line. The file named first in it is the later catalogue entry, whichever of the two
    // starts first.
    earlier_inside_later[14] = 2;  // boot.B at 18, inside hello.C at 17 to 18
    Bytes scl_last_byte = scl_with({File{"last", 'C', 0, Bytes(256, 0xFF)}});
    Bytes scl_sum_off = scl_last_byte;
    // The last 4 bytes are the checksum, so the data end at size - 5. 0xFF to 0xFE lowers the sum
    // by one, from 0x000103CF to 0x000103CE, which shows that the sum reaches the last data byte.
    scl_sum_off[scl_sum_off.size() - 5] = 0xFE;  // the last data byte
    Bytes beta_off = hello.hobeta();
    beta_off[15] ^= 1;
    beta_off[13] = 7;
    const struct {
        const char* label;
        Bytes file;
        Kind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {"a BASIC file with code after its program", basic_with_code, Kind::disk, {}},
        {"a Beta-disk BASIC file with code after it", beta_basic_with_code, Kind::beta_file, {}},
        {"a length of two whole sectors", whole_sectors, Kind::disk, {}},
        {"513 bytes in 2 sectors", one_short, Kind::disk, {"file 1 (exact.C): a length of 513 needs 3 sectors, it has 2"}},
        {"the same name twice", duplicates, Kind::disk, {"file 3 (boot.B): the same name and type as file 1"}},
        {"names that differ in the 8th byte", eighth_byte, Kind::disk, {}},
        {"an entry after the end marker", after_end, Kind::disk,
         {"entry 4 (g\\x00\\x00\\x00\\x00\\x00\\x00\\x00.\\x00) stands after the catalogue's end at entry 2"}},
        {"counts that disagree", counts, Kind::disk,
         {"the disk says 3 files, its catalogue holds 2", "the disk says 1 deleted files, its catalogue holds 0",
          "100 free sectors, but 2541 of 2560 are free after the files"}},
        {"a first free sector off the disk", free_off_disk, Kind::disk,
         {"first free sector at track 200 sector 2 is off the disk's 2560 sectors",
          "first free sector at track 200 sector 2, but the files end at track 1 sector 2"}},
        {"a file in track 0", in_track_0, Kind::disk,
         {"file 1 (hello.C): starts at track 0 sector 0, in track 0, the system track",
          "first free sector at track 1 sector 2, but the files end at track 1 sector 0", "free sectors"}},
        {"a later file that starts inside an earlier one", later_starts_first, Kind::disk,
         {"file 2 (boot.B): sectors 18 to 18 overlap file 1 (hello.C) at 18 to 19", "first free", "free sectors"}},
        {"an earlier file that starts inside a later one", earlier_inside_later, Kind::disk,
         {"file 2 (hello.C): sectors 17 to 18 overlap file 1 (boot.B) at 18 to 18"}},
        {"an SCL whose last byte counts", scl_last_byte, Kind::scl, {}},
        {"an SCL whose last byte changed", scl_sum_off, Kind::scl,
         {"checksum 0x000103CF, but the bytes before it sum to 0x000103CE"}},
        {"a Beta-disk file's checksum, then the rest", beta_off, Kind::beta_file,
         {"checksum 0x", "byte 13 is 7, not 0"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = containers::check(c.file, c.kind);
        // Guards the images themselves: each must still be known as its kind from its bytes alone,
        // with no name to help, or the lines of check would say little.
        ASSERT_EQ(containers::recognise(c.file).kind, c.kind) << c.label;
        // The number of lines must agree before the loop below uses one index for both lists. A
        // failure here ends the test, so the rows after it are not tried.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.label << ": " << (lines.empty() ? "" : lines.front());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << c.label << ": " << lines[i];
        }
    }
}

TEST(Repair, RewritesTheDiskInformationFromTheCatalogue) {
    Bytes counts = trd_with({hello, boot});
    // A first byte of 0x01 marks an entry deleted. It still counts among the 2 files and keeps its
    // sector, so the first free sector stays at track 1 sector 3 and 2541 sectors stay free.
    counts[16] = 0x01;  // boot.B deleted, not counted
    counts[info + 0xE3] = 0x42;
    counts[info + 0xE4] = 5;
    counts[info + 0xE1] = 9;
    set_word(counts, info + 0xE5, 7);
    Bytes fixed = counts;
    Bytes expected = trd_with({hello, boot});
    expected[16] = 0x01;
    expected[info + 0xF4] = 1;
    const trdos::Repair repaired = containers::repair(fixed, Kind::disk);
    EXPECT_EQ(repaired.refusal, "");
    EXPECT_EQ(repaired.changes, (std::vector<std::string>{"disk type 0x42, now 0x16", "number of files 5, now 2",
                                                          "deleted files 0, now 1",
                                                          "first free sector track 1 sector 9, now track 1 sector 3",
                                                          "free sectors 7, now 2541"}));
    // The whole image is compared, so a byte changed without being listed in `changes` would show
    // here.
    EXPECT_EQ(fixed, expected);
    Bytes again = fixed;
    // Repair has to settle: run on its own result, it finds nothing more to change.
    EXPECT_TRUE(containers::repair(again, Kind::disk).changes.empty());

    // A trimmed image of an unknown type is taken for 80 tracks, two sides; one of 1280 sectors
    // for 40 tracks, two sides.
    Bytes trimmed(counts.begin(), counts.begin() + 20 * 256);
    EXPECT_EQ(containers::repair(trimmed, Kind::disk).changes.front(), "disk type 0x42, now 0x16");
    Bytes half(counts.begin(), counts.begin() + 1280 * 256);
    // The free count follows the size of the disk: 1280 - 19 = 1261. Its being right depends on
    // the type being settled first, as 0x17.
    EXPECT_EQ(containers::repair(half, Kind::disk).changes.back(), "free sectors 7, now 1261");
    EXPECT_EQ(half[info + 0xE3], 0x17);

    Bytes overlapping = trd_with({hello, boot});
    // Moves boot.B from sector 18 to 17, the second sector of hello.C. The catalogue itself is
    // then in doubt, so repair must refuse and leave the bytes as they were.
    overlapping[16 + 14] = 1;
    const Bytes before = overlapping;
    EXPECT_NE(containers::repair(overlapping, Kind::disk).refusal.find("overlap"), std::string::npos);
    EXPECT_EQ(overlapping, before);

    Bytes scl = scl_with({hello, boot});
    const Bytes sound_scl = scl;
    scl[8] = 7;
    // Spoils the checksum's last byte. The count at byte 8 is part of the sum, so the bytes come
    // back as they were only if the count is set to 2 before the sum is made.
    scl.back() ^= 0x10;
    const trdos::Repair scl_repaired = containers::repair(scl, Kind::scl);
    ASSERT_EQ(scl_repaired.changes.size(), 2u);
    EXPECT_EQ(scl_repaired.changes[0], "count of files 7, now 2");
    EXPECT_EQ(scl, sound_scl);
}

TEST(Change, KeepsEveryOtherFile) {
    trdos::NewFile game;
    game.entry = trdos::wanted_entry("game.C");
    game.entry.length = 300;
    game.entry.sectors = 2;
    // 2 x 256 bytes: the data are whole sectors and must agree with entry.sectors, while the
    // length of 300 tells how many of them count.
    game.sectors = pattern(512, 9);

    // Slot 3 holds a file after the end marker: the new entry at slot 2 would bring it back.
    Bytes ghost = trd_with({hello});
    ghost[2 * 16] = 'x';
    const Bytes ghost_before = ghost;
    EXPECT_NE(containers::add_file(ghost, Kind::disk, game).find("entry 3, after the catalogue's end, is not empty"),
              std::string::npos);
    // A refused change must leave the image as it was, not half written.
    EXPECT_EQ(ghost, ghost_before);

    Bytes image = trd_with({hello, boot});
    const Bytes before = image;
    ASSERT_EQ(containers::add_file(image, Kind::disk, game), "");
    // The last two arguments say what the change was meant to do: which file was removed, by its
    // index from 0, and how many were added. With one file added it holds; told that none was,
    // kept_files must object.
    EXPECT_EQ(containers::kept_files(before, image, Kind::disk, trdos::no_file, 1), "");
    EXPECT_NE(containers::kept_files(before, image, Kind::disk, trdos::no_file, 0), "");
    Bytes damaged = image;
    // Sector 16 is the first of hello.C. Its catalogue entry is unchanged, so only a comparison of
    // the file's data can find this.
    damaged[256 * 16 + 5] ^= 1;  // a byte of hello.C
    EXPECT_EQ(containers::kept_files(before, damaged, Kind::disk, trdos::no_file, 1),
              "file 1 (hello.C) would not stay as it is");
    Bytes not_trd = image;
    not_trd[info + 0xE7] = 0;
    EXPECT_EQ(containers::kept_files(before, not_trd, Kind::disk, trdos::no_file, 1),
              "it would no longer read as a TRD image");

    Bytes removed = image;
    ASSERT_EQ(containers::remove_file(removed, Kind::disk, 0), "");
    EXPECT_EQ(containers::kept_files(image, removed, Kind::disk, 0, 0), "");
    // hello.C, index 0, is the one that went. Saying that index 1 went must fail, or the loss of a
    // wrong file would pass unseen.
    EXPECT_NE(containers::kept_files(image, removed, Kind::disk, 1, 0), "");

    Bytes scl = scl_with({hello, boot});
    const Bytes scl_before = scl;
    ASSERT_EQ(containers::remove_file(scl, Kind::scl, 0), "");
    // Equal to an SCL built without hello.C: the entry and its data are both closed up, and the
    // count and checksum are made anew.
    EXPECT_EQ(scl, scl_with({boot}));
    EXPECT_EQ(containers::kept_files(scl_before, scl, Kind::scl, 0, 0), "");
}

TEST(Change, LabelIsBlankPadded) {
    Bytes image = trd_with({hello}, "LONGNAME");
    // The shorter label must blank the six letters left over from LONGNAME. An empty label is
    // allowed and gives eight blanks; nine letters are refused and change nothing.
    ASSERT_EQ(containers::set_label(image, "AB"), "");
    EXPECT_EQ(image, trd_with({hello}, "AB"));
    ASSERT_EQ(containers::set_label(image, ""), "");
    EXPECT_EQ(image, trd_with({hello}, ""));
    EXPECT_NE(containers::set_label(image, "NINEBYTES"), "");
    EXPECT_EQ(image, trd_with({hello}, ""));
}

TEST(Names, ShownAndMatched) {
    const struct {
        std::string bytes, shown, cp866;
    } cases[] = {
        {"boot.B", "boot.B", "boot.B"},
        {"\xE0\xE3\xE1.C", "\\xE0\\xE3\\xE1.C", "\xD1\x80\xD1\x83\xD1\x81.C"},
        {"\x1B[2J.C", "\\x1B[2J.C", "\\x1B[2J.C"},
        {"a\\b/c.C", "a\\\\b/c.C", "a\\\\b/c.C"},
        {"..", "..", ".."},
        {"\x7F\x80.D", "\\x7F\\x80.D", "\\x7F\xD0\x90.D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trdos::shown(c.bytes), c.shown) << c.shown;
        // With the flag, bytes from 0x80 up become UTF-8 letters, as 0xE0 becomes D1 80. Control
        // bytes and 0x7F stay escaped either way, so a name cannot send commands to a terminal,
        // and a backslash is doubled so that it cannot be taken for an escape.
        EXPECT_EQ(trdos::shown(c.bytes, true), c.cp866) << c.shown;
    }
    // Counts characters, not bytes: two letters of two bytes each, a dot and a C are 6 bytes but 4
    // places.
    EXPECT_EQ(trdos::shown_width("\xD1\x80\xD1\x83.C"), 4u);

    // The last dot parts name from type, so an earlier dot stays in the name, which is
    // blank-padded to eight bytes. With no dot at all the type is 0.
    const trdos::Entry dotted = trdos::wanted_entry("64.A95.C");
    EXPECT_EQ(std::string(dotted.name.begin(), dotted.name.end()), "64.A95  ");
    EXPECT_EQ(dotted.type, 'C');
    EXPECT_EQ(trdos::wanted_entry("noname").type, 0);

    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } patterns[] = {
        {"*.C", "game.C", true},  {"*.C", "game.B", false}, {"b??t.B", "boot.B", true}, {"b??t.B", "bot.B", false},
        {"*", "x.C", true},       {"*o*.*", "boot.B", true}, {"boot.B", "boot.B", true}, {"*.C", "a.CC", false},
        {"a*b*c", "aXbYbZc", true}, {"", "", true},          {"?", "", false},
    };
    // The pattern must cover the whole name, so *.C does not match a.CC. Each ? takes exactly one
    // character, and a * may run past an earlier match: in aXbYbZc the second one takes YbZ.
    for (const auto& p : patterns) EXPECT_EQ(trdos::wildcard_match(p.pattern, p.name), p.match) << p.pattern << " " << p.name;
}

// A file that nothing reads is named by what it is, before the readings that failed.
TEST(Recognition, AFileNothingReadsIsSaidWhatItIs) {
    const auto starting = [](const std::string& signature, std::size_t size) {
        Bytes b(size, 0);
        std::copy(signature.begin(), signature.end(), b.begin());
        return b;
    };
    // 737280 bytes are more than the largest TRD, so size rules that out. The bytes 0x55 0xAA at
    // 510 are what makes it a PC disk: the last row has the same size and filling without them and
    // gets no such name.
    Bytes pc(737280, 0xF6);
    pc[510] = 0x55;
    pc[511] = 0xAA;
    Bytes z80(3000, 0);
    z80[30] = 54;  // a second header, and no memory blocks after it
    const struct {
        Bytes bytes;
        const char* name;
        const char* what;
    } cases[] = {
        {starting("EXTENDED CPC DSK File\r\nDisk-Info\r\n", 5000), "x.dsk", "a +3 or CPC disk image (EDSK)"},
        {starting("MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 5000), "x", "a +3 or CPC disk image (DSK)"},
        {starting("HXCHFEV3", 2000), "x.hfe", "not a TRD"},  // HFE's own row names version 3
        {starting("SCP", 2000), "x.scp", "an SCP flux image"},
        {starting("Rar!\x1A\x07", 2000), "x.rar", "a RAR archive"},
        {starting(std::string("7z\xBC\xAF\x27\x1C"), 2000), "x.7z", "a 7-Zip archive"},
        {starting("\x89PNG\r\n\x1A\n", 2000), "x.png", "a PNG picture"},
        {Bytes(819200, 0xE5), "x.mgt", "an MGT disk image"},
        {pc, "x.img", "a PC disk image"},
        {z80, "x.bin", "not a TRD"},  // a Z80 that does not read is no more than its marks
        {Bytes(737280, 0xF6), "x.img", "not a TRD"},
    };
    for (const auto& c : cases) {
        const containers::Recognition r = containers::recognise(c.bytes, c.name);
        EXPECT_EQ(r.kind, Kind::unknown) << c.name;
        // A result of 0 from rfind at position 0 means the text starts with these words. Rows that
        // expect "not a TRD" so check that no guess is put before the list of failed readings.
        EXPECT_EQ(r.why.rfind(c.what, 0), 0u) << c.name << ": " << r.why;
        EXPECT_NE(r.why.find("not a TRD, FDI, UDI, TD0, HFE or SCL image"), std::string::npos) << c.name;
    }
}

}  // namespace
