// Archives end to end, written by an independent writer (Python's zipfile and gzip, and
// Info-ZIP's zip where it is installed): what list, check and extract make of them, a member
// named in a path wherever a file is read, and the refusals that leave every file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/disk_images.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

// The 300 bytes of hello take two 256-byte sectors, so its Beta-disk file is 17 + 512 = 529 bytes
// long, the size the listing test expects. The 40 bytes of boot fit in one sector.
const File hello{"hello", 'C', 32768, pattern(300, 1)};
const File boot{"boot", 'B', 10, pattern(40, 2)};

// Expected texts are written with \n, and Windows programs end lines with \r\n. Pass only text
// that still has bare \n: a \r\n given here would come out as \r\r\n.
std::string nl(const std::string& text) {
    if (!windows_programs) return text;
    std::string converted;
    for (const char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}

// An empty part is found in every text, so a check with one would pass whatever the program
// printed.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The status is 0 only when python3 starts and both modules import. The tests ask this before they
// build anything, since GTEST_SKIP leaves the test body at once.
bool have_python() { return std::system("python3 -c 'import zipfile, gzip' > /dev/null 2>&1") == 0; }

// Runs the Python lines in the folder, with `zipfile`, `gzip` and `os` imported; true when
// they ran to their end.
bool python(const TempDir& dir, const std::string& code) {
    // The script moves to its own folder first, so the relative names in the code land in the
    // temporary folder wherever the tests were started. Warnings are silenced because zipfile
    // warns when a second member of the same name is added. Each call replaces the previous
    // make.py.
    write_file(dir / "make.py", bytes_of("import zipfile, gzip, os, warnings\nwarnings.simplefilter('ignore')\n"
                                         "os.chdir(os.path.dirname(os.path.abspath(__file__)))\n" +
                                         code));
    // An exception nobody catches ends Python with a status other than 0, so a script that stopped
    // halfway counts as failed.
    return std::system(("python3 " + (dir / "make.py")).c_str()) == 0;
}

// The program runs inside the folder, so arguments and the messages that quote them are bare names
// such as a.zip, and can be compared without the temporary path.
Outcome betadisk(const TempDir& dir, const std::vector<std::string>& args) { return run(BETADISK_EXE, args, dir.path()); }

// A release as it comes zipped: a disk, a Beta-disk file, a text, a folder, a screen.
void make_release(const TempDir& dir) {
    // The order hello, boot is the catalogue's order. The SCL comparison after convert uses the
    // same order.
    write_file(dir / "game.trd", trd_with({hello, boot}, "GAME"));
    write_file(dir / "hello.$C", hello.hobeta());
    // 6912 bytes is one whole Spectrum screen, 6144 of pixels and 768 of attributes, which scrout
    // later turns into a PNG.
    write_file(dir / "title.scr", pattern(6912, 4));
    // The order of the writes fixes the member numbers: game.trd is 1, hello.$C is 2. hello.$C is
    // stored, not deflated, so its packed size equals its size. A failed ASSERT here returns from
    // this helper only, and the calling test goes on.
    ASSERT_TRUE(python(dir,
                       "with zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.write('game.trd')\n"
                       "    z.write('hello.$C', compress_type=zipfile.ZIP_STORED)\n"
                       "    z.writestr('docs/', '')\n"
                       "    z.writestr('docs/read me.txt', 'hello\\n')\n"
                       "    z.write('title.scr')\n"
                       "print('\\n'.join(zipfile.ZipFile('a.zip').namelist()), file=open('names', 'w'))\n"));
}

TEST(Archives, ListAndCheckShowEveryMemberAndWhatItHolds) {
    if (!have_python()) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    TempDir dir;
    make_release(dir);
    const Outcome listed = betadisk(dir, {"list", "a.zip"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    // The members in the order of the directory, each with its sizes and method.
    EXPECT_EQ(text_of(read_file(dir / "names")), "game.trd\nhello.$C\ndocs/\ndocs/read me.txt\ntitle.scr\n");
    // 655360 is a full disk: 80 tracks x 2 sides x 16 sectors x 256 bytes. The packed size is left
    // out of the match, as it depends on the deflate library that made the archive.
    EXPECT_TRUE(has(listed.out, nl("a.zip: ZIP archive, 5 members\n    #       size     packed  method   name\n"
                                   "    1     655360")))
        << listed.out;
    EXPECT_TRUE(has(listed.out, nl("    2        529        529  stored   hello.$C\n"))) << listed.out;
    EXPECT_TRUE(has(listed.out, nl("folder   docs/\n"))) << listed.out;
    EXPECT_TRUE(has(listed.out, nl("deflate  docs/read me.txt\n"))) << listed.out;
    // Then what each image and Beta-disk file holds, as list shows the file itself.
    write_file(dir / "alone.trd", trd_with({hello, boot}, "GAME"));
    // The same image is listed under a name of its own, and that output becomes the expected text
    // for the member. It needs no nl(), because both sides come from the program with the same
    // line endings.
    const std::string alone = betadisk(dir, {"list", "alone.trd"}).out;
    std::string expected = alone;
    // Each mention of alone.trd, 9 characters, becomes the member's path. The search resumes at
    // the replaced spot, and the loop still ends because the new text does not contain alone.trd.
    for (std::size_t at = 0; (at = expected.find("alone.trd", at)) != std::string::npos;) {
        expected.replace(at, 9, "a.zip:game.trd");
    }
    EXPECT_TRUE(has(listed.out, expected)) << listed.out;
    EXPECT_TRUE(has(listed.out, nl("a.zip:hello.$C: Beta-disk file\n"))) << listed.out;

    const Outcome checked = betadisk(dir, {"check", "a.zip"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // The whole output is compared: an archive with nothing wrong gets one line, with no line for
    // each member.
    EXPECT_EQ(checked.out, nl("a.zip: sound (ZIP archive)\n"));

    const Outcome json = betadisk(dir, {"list", "--json", "a.zip"});
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(has(json.out, "\"kind\": \"zip\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"file\": \"a.zip:game.trd\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"name\": \"docs/read me.txt\"")) << json.out;
    // A disk's label is a field of 8 characters, so GAME comes back with four blanks after it.
    EXPECT_TRUE(has(json.out, "\"label\": \"GAME    \"")) << json.out;
}

TEST(Archives, AMemberIsNamedInThePathWhereverAFileIsRead) {
    if (!have_python()) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    TempDir dir;
    make_release(dir);
    // The file is asked for by its TR-DOS name, boot.B, and written as the Beta-disk file boot.$B.
    EXPECT_EQ(betadisk(dir, {"extract", "a.zip:game.trd", "boot.B"}).status, 0);
    EXPECT_EQ(read_file(dir / "boot.$B"), boot.hobeta());
    EXPECT_EQ(betadisk(dir, {"convert", "a.zip:game.trd", "g.scl"}).status, 0);
    EXPECT_EQ(read_file(dir / "g.scl"), scl_with({hello, boot}));
    EXPECT_EQ(betadisk(dir, {"map", "a.zip:game.trd"}).status, 0);
    const Outcome screen = run(SCROUT_EXE, {"a.zip:title.scr", "t.png"}, dir.path());
    EXPECT_EQ(screen.status, 0) << screen.err;
    EXPECT_TRUE(exists(dir / "t.png"));
    // The name is missing from the disk's catalogue, not from the archive, so this message shows
    // that basout unpacked the member and read the image before it failed.
    const Outcome program = run(BASOUT_EXE, {"a.zip:game.trd", "nothing.B"}, dir.path());
    EXPECT_EQ(program.status, 1);
    EXPECT_TRUE(has(program.err, "a.zip:game.trd: no file nothing.B on it")) << program.err;
    // Member names are matched with case. GAME.TRD does not open game.trd, and the message offers
    // the near match.
    const Outcome missing = betadisk(dir, {"list", "a.zip:GAME.TRD"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, nl("betadisk: a.zip: GAME.TRD: no member of this name in it (game.trd differs only in "
                              "case)\n"));
    EXPECT_EQ(betadisk(dir, {"list", "a.zip:1"}).status, 0);  // by its number as list shows it

    // The whole archive: each image's files in a folder of its name, every other file as itself.
    const Outcome extracted = betadisk(dir, {"extract", "a.zip", "-C", "out"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    // The slash in docs/read me.txt becomes %2F, so the text lies directly in out and no docs
    // folder is made. The folder member docs/ leaves nothing behind.
    EXPECT_EQ(TempDir::names_in(dir / "out"),
              (std::vector<std::string>{"docs%2Fread me.txt", "game.trd", "hello.$C", "title.scr"}));
    EXPECT_EQ(TempDir::names_in(dir / "out/game.trd"), (std::vector<std::string>{"boot.$B", "hello.$C"}));
    EXPECT_EQ(read_file(dir / "out/game.trd/hello.$C"), hello.hobeta());
    EXPECT_EQ(read_file(dir / "out/hello.$C"), hello.hobeta());
    // No nl() here: a member's bytes come out unchanged, whatever line ends the platform uses.
    EXPECT_EQ(read_file(dir / "out/docs%2Fread me.txt"), bytes_of("hello\n"));
    EXPECT_TRUE(has(extracted.err, "member docs/read me.txt written as docs%2Fread me.txt")) << extracted.err;
}

// A member's folder is a name betadisk makes itself: a link standing there takes no file out.
TEST(Archives, NoMemberIsExtractedThroughALinkInTheFolder) {
    if (!have_python()) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    if (windows_programs) GTEST_SKIP() << "POSIX symbolic links";
    TempDir dir;
    make_release(dir);
    // A link's relative target is resolved from the folder the link stands in, so ../elsewhere
    // seen from out is the folder beside out. The link takes the name that extract needs for the
    // folder of game.trd.
    ASSERT_EQ(std::system(("mkdir -p " + (dir / "out") + " " + (dir / "elsewhere") + " && ln -s ../elsewhere " +
                           (dir / "out/game.trd"))
                              .c_str()),
              0);
    // One refused member makes the status 1 but does not stop the run.
    const Outcome refused = betadisk(dir, {"extract", "a.zip", "-C", "out"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(has(refused.err, "out/game.trd: a symbolic link: betadisk writes no file through a link in its output "
                                 "folder"))
        << refused.err;
    EXPECT_EQ(TempDir::names_in(dir / "elsewhere"), std::vector<std::string>{});
    EXPECT_EQ(read_file(dir / "out/hello.$C"), hello.hobeta());  // the other members still come out
}

TEST(Archives, AnArchiveIsReadOnly) {
    if (!have_python()) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    TempDir dir;
    make_release(dir);
    // The bytes are kept before the first command and compared after each one, so a rewrite that
    // still left a readable archive would fail too.
    const Bytes zip = read_file(dir / "a.zip");
    for (const std::vector<std::string>& change : std::vector<std::vector<std::string>>{
             {"add", "a.zip", "hello.$C"},
             {"remove", "a.zip", "1"},
             {"rename", "a.zip", "1", "x.C"},
             {"label", "a.zip", "X"},
             {"move", "a.zip"},
             {"repair", "a.zip"}}) {
        const Outcome refused = betadisk(dir, change);
        EXPECT_EQ(refused.status, 1) << change[0];
        EXPECT_TRUE(has(refused.err, "a.zip: an archive is read only here: convert the member out")) << refused.err;
        EXPECT_EQ(read_file(dir / "a.zip"), zip) << change[0];
    }
    // hello.$C exists in the folder and game.trd is a good image, so the refusal can only come
    // from the image being inside an archive.
    const Outcome member = betadisk(dir, {"add", "a.zip:game.trd", "hello.$C"});
    EXPECT_EQ(member.status, 1);
    EXPECT_EQ(member.err, nl("betadisk: a.zip:game.trd: a file inside a.zip, which betadisk does not change in "
                             "place: take it out (betadisk convert a.zip:game.trd FILE, or extract), change that, "
                             "and put it back\n"));
    EXPECT_EQ(read_file(dir / "a.zip"), zip);
    // convert takes one image, and a whole archive does not say which member is meant.
    const Outcome whole = betadisk(dir, {"convert", "a.zip", "x.trd"});
    EXPECT_EQ(whole.status, 1);
    EXPECT_TRUE(has(whole.err, "name the member to convert (ARCHIVE:MEMBER)")) << whole.err;
    const Outcome to_zip = betadisk(dir, {"convert", "game.trd", "x.zip"});
    EXPECT_EQ(to_zip.status, 1);
    EXPECT_TRUE(has(to_zip.err, "betadisk writes no archive")) << to_zip.err;
    EXPECT_FALSE(exists(dir / "x.trd"));
    EXPECT_FALSE(exists(dir / "x.zip"));
}

TEST(Archives, AMemberThatCannotBeHadIsNamedAndNothingIsWritten) {
    if (!have_python()) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    TempDir dir;
    write_file(dir / "game.trd", trd_with({hello, boot}, "GAME"));
    // This disk differs from game.trd in its label and its files, so the output tells which of two
    // members with one name was taken.
    write_file(dir / "evil.trd", trd_with({boot}, "EVIL"));
    // A stored member whose bytes were changed after it was packed; two members of one name; a
    // name that climbs out of its folder; 70 MiB of zeros in 70 KB.
    ASSERT_TRUE(python(dir,
                       "with zipfile.ZipFile('bad.zip', 'w') as z:\n"
                       "    z.write('game.trd')\n"
                       "    z.writestr('spoilt.$C', open('game.trd', 'rb').read()[:1041])\n"
                       "data = bytearray(open('bad.zip', 'rb').read())\n"
                       "at = data.rindex(b'spoilt.$C', 0, data.index(b'PK\\x01\\x02')) + 9 + 100\n"
                       "data[at] ^= 1\n"
                       "open('bad.zip', 'wb').write(data)\n"
                       "with zipfile.ZipFile('dup.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.write('game.trd', 'dup.trd')\n"
                       "    z.write('evil.trd', 'dup.trd')\n"
                       "    z.write('evil.trd', '../evil.trd')\n"
                       "with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('bomb.trd', bytes(70 << 20))\n"));
    // The script finds the last spoilt.$C before the central directory, which is the name in the
    // local header. It skips the 9 characters of the name and 100 bytes more, then flips one bit.
    // As the member is stored, its size still fits and only the CRC-32 fails.
    const Outcome refused = betadisk(dir, {"extract", "bad.zip", "-C", "out"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(has(refused.err, "bad.zip:spoilt.$C: its CRC-32 does not hold")) << refused.err;
    EXPECT_TRUE(has(refused.err, "nothing extracted (--force extracts the members that unpack whole)"));
    // One bad member holds back the good one too: game.trd unpacks whole, yet without --force it
    // is not written.
    EXPECT_EQ(TempDir::names_in(dir / "out"), std::vector<std::string>{});
    // With --force the good member comes out, and the status stays 1 because spoilt.$C was left
    // behind.
    const Outcome forced = betadisk(dir, {"extract", "bad.zip", "-C", "out", "--force"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(TempDir::names_in(dir / "out"), std::vector<std::string>{"game.trd"});
    EXPECT_EQ(read_file(dir / "out/game.trd/boot.$B"), boot.hobeta());
    const Outcome checked = betadisk(dir, {"check", "bad.zip"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_TRUE(has(checked.out, "bad.zip: spoilt.$C: its CRC-32 does not hold")) << checked.out;

    const Outcome ambiguous = betadisk(dir, {"list", "dup.zip:dup.trd"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_TRUE(has(ambiguous.err, "2 members have this name (numbers 1, 2): name one by its number"));
    // Numbers follow the directory's order, so 2 is the second dup.trd, made from evil.trd. Only
    // its label shows which one was opened.
    const Outcome second = betadisk(dir, {"list", "dup.zip:2"});
    EXPECT_TRUE(has(second.out, "label \"EVIL    \"")) << second.out;
    const Outcome dup_check = betadisk(dir, {"check", "dup.zip"});
    EXPECT_EQ(dup_check.status, 1);
    EXPECT_TRUE(has(dup_check.out, "dup.zip: dup.trd: 2 members have this name")) << dup_check.out;
    // Only the first dot and the slash are encoded. That is enough to make ../evil.trd one plain
    // name, %2E.%2Fevil.trd.
    EXPECT_TRUE(has(dup_check.out, "dup.zip: ../evil.trd: its name leads out of the folder it is unpacked in; "
                                   "extract names it %2E.%2Fevil.trd"))
        << dup_check.out;
    // Extracted, each takes a name of its own in the folder, and nothing is written outside it.
    const Outcome names = betadisk(dir, {"extract", "dup.zip", "-C", "sub/out"});
    // check fails this archive, but extract succeeds, because it can give each member a separate
    // name: the second dup.trd becomes dup~2.trd.
    EXPECT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(TempDir::names_in(dir / "sub/out"),
              (std::vector<std::string>{"%2E.%2Fevil.trd", "dup.trd", "dup~2.trd"}));
    // Had ../ been followed from sub/out, evil.trd would stand in sub beside out.
    EXPECT_EQ(TempDir::names_in(dir / "sub"), std::vector<std::string>{"out"});

    const Outcome bomb = betadisk(dir, {"list", "bomb.zip"});
    EXPECT_EQ(bomb.status, 1);
    // The member unpacks to 70 x 1048576 = 73400320 bytes, over the limit of 64 x 1048576 =
    // 67108864.
    EXPECT_TRUE(has(bomb.err, "bomb.zip:bomb.trd: it unpacks to more than 67108864 bytes")) << bomb.err;

    // Python's zipfile cannot write encrypted members, so this part needs Info-ZIP and is passed
    // over without it.
    if (std::system("zip -v > /dev/null 2>&1") == 0) {
        ASSERT_EQ(std::system(("cd " + dir.path() + " && zip -q -P secret locked.zip game.trd").c_str()), 0);
        const Outcome locked = betadisk(dir, {"list", "locked.zip"});
        EXPECT_EQ(locked.status, 1);
        // This encryption covers a member's data but not the directory, so the row for game.trd is
        // still listed while its contents are refused.
        EXPECT_TRUE(has(locked.out, "encrypted  game.trd")) << locked.out;
        EXPECT_TRUE(has(locked.err, "locked.zip:game.trd: it is encrypted")) << locked.err;
    }
}

TEST(Archives, AGzipFileHoldsOneFile) {
    if (!have_python()) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    TempDir dir;
    const Bytes trd = trd_with({hello, boot}, "GAME");
    write_file(dir / "game.trd", trd);
    // One member with the name in its header; one without (gzip -n), in two members.
    ASSERT_TRUE(python(dir,
                       "data = open('game.trd', 'rb').read()\n"
                       "with gzip.open('named.gz', 'wb') as g:\n"
                       "    g.write(data)\n"
                       "os.rename('named.gz', 'x.gz')\n"
                       "open('two.trd.gz', 'wb').write(gzip.compress(data[:1000], mtime=0) + "
                       "gzip.compress(data[1000:], mtime=0))\n"));
    // The archive was renamed after it was written, so its file name would suggest x. The listing
    // shows named, which can only come from the gzip header.
    const Outcome named = betadisk(dir, {"list", "x.gz"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(has(named.out, nl("x.gz:named: "))) << named.out;  // the name gzip.open kept
    // gzip.compress stores no name, so the member is called after the archive without its .gz. The
    // cut at byte 1000 falls before the disk's label, so the right label shows that both gzip
    // members were joined.
    const Outcome two = betadisk(dir, {"list", "two.trd.gz"});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(has(two.out, nl("two.trd.gz:two.trd: TRD image, label \"GAME    \"\n"))) << two.out;
    // The files' data begins after the first track, at byte 4096, so hello lies wholly in the
    // second gzip member.
    EXPECT_EQ(betadisk(dir, {"extract", "two.trd.gz:two.trd", "hello.C"}).status, 0);
    EXPECT_EQ(read_file(dir / "hello.$C"), hello.hobeta());
}

}  // namespace
