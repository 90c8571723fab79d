// Snapshots end to end: what list and check say of one, a block of its memory and a bank out
// through extract, its screen through scrout, its program through basout, the refusals of a
// snapshot where files are wanted; and against Debian's snapconv and listbasic, which write
// and read snapshots of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/snapshot_files.hpp"

namespace {

using namespace testing_support;

// Only looks for the part somewhere in the text. An expected line has to carry its line end if the
// end is to be checked as well.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// A line as the programs end it: CR LF from the Windows build.
std::string nl(const std::string& text) {
    // The expected text is changed to suit the programs, not their output, so a wrong line end in
    // the output still shows.
    if (!windows_programs) return text;
    std::string converted;
    for (const char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}
// The output is thrown away and only the status comes back, of which the tests use just whether it
// is 0. The command goes to the shell as it stands, so any quoting must already be in it.
int peer(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
bool have(const char* program) { return peer(std::string("command -v ") + program) == 0; }

std::vector<std::string> list_files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is walked in no set order, so the names are sorted before they can be compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The program runs with the test's own folder as its working directory, which is why the arguments
// can be bare file names.
Outcome betadisk(const TempDir& dir, const std::vector<std::string>& args) { return run(BETADISK_EXE, args, dir.path()); }

// A 128K machine with bank 6 at 0xC000 and the second screen shown, TR-DOS's workspace before
// its program.
Machine sample() {
    Machine m = sample_machine(23867);
    // The low three bits of 0x1E put bank 6 at 0xC000 and bit 3 shows the screen of bank 7. The
    // tests below rely on both: for blocks that cross 0xC000, and for the picture drawn.
    m.port_7ffd = 0x1E;
    return m;
}

TEST(Snapshots, ListAndCheckSayWhatTheMachineWas) {
    TempDir dir;
    const Machine m = sample();
    // The three files differ on TR-DOS on purpose: the SNA says its ROM is paged in, the Z80
    // cannot say, and the SZX says it is not.
    write_file(dir / "game.sna", sna128(m, true));
    write_file(dir / "game.z80", z80_later(m, 54, 9, true, true));
    write_file(dir / "game.szx", szx(m, 7, true, 0));
    const Outcome sna = betadisk(dir, {"list", "game.sna"});
    ASSERT_EQ(sna.status, 0) << sna.err;
    // The BASIC line adds up from the program's start: 23867 + 12 = 23879 for VARS, then 6 bytes
    // of variables and the closing 0x80 give 23886 for E_LINE.
    for (const char* line : {"game.sna: SNA snapshot, 128K\n", "  PC          0x8000\n", "  SP          0xFF00\n",
                             "  paging      port 0x7FFD = 0x1E: bank 6 at 0xC000, screen in bank 7, ROM 1\n",
                             "  TR-DOS      its ROM paged in\n", "  screen      bank 7, shows a picture\n",
                             "  BASIC       2 lines, program 12 bytes, variables 6 bytes (PROG 23867, VARS 23879, "
                             "E_LINE 23886)\n",
                             "  banks       0 1 2 3 4 5 6 7\n"}) {
        EXPECT_TRUE(has(sna.out, nl(line))) << line << sna.out;
    }
    const Outcome z80 = betadisk(dir, {"list", "game.z80"});
    EXPECT_TRUE(has(z80.out, nl("game.z80: Z80 snapshot (version 3), Pentagon 128K\n"))) << z80.out;
    EXPECT_TRUE(has(z80.out, nl("  TR-DOS      not kept by the file\n"))) << z80.out;
    const Outcome szx_list = betadisk(dir, {"list", "game.szx"});
    EXPECT_TRUE(has(szx_list.out, nl("  TR-DOS      its ROM not paged in\n"))) << szx_list.out;
    const Outcome json = betadisk(dir, {"list", "--json", "game.sna", "game.z80"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Numbers are decimal in the JSON: 0x8000 is 32768 and 0x1E is 30. trdos_paged is looked for
    // twice because the two files answer differently, true from the SNA and null from the Z80,
    // which does not keep it.
    for (const char* field : {"\"kind\": \"snapshot\"", "\"format\": \"SNA\"", "\"machine\": \"128K\"", "\"pc\": 32768",
                              "\"port_7ffd\": 30", "\"bank_at_c000\": 6", "\"trdos_paged\": true",
                              "\"trdos_paged\": null", "\"lines\": 2", "\"program_length\": 12"}) {
        EXPECT_TRUE(has(json.out, field)) << field << json.out;
    }
    // One status stands for all three files, so it is 0 only if none of them is refused.
    const Outcome check = betadisk(dir, {"check", "game.sna", "game.z80", "game.szx"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_TRUE(has(check.out, "game.sna: sound (snapshot)")) << check.out;
    // A file named as a snapshot that is none says why, and so does a damaged one.
    write_file(dir / "short.sna", Bytes(32795, 0));
    const Outcome short_sna = betadisk(dir, {"list", "short.sna"});
    EXPECT_EQ(short_sna.status, 1);
    EXPECT_TRUE(has(short_sna.err, "short.sna: SNA: 32795 bytes, not 49,179")) << short_sna.err;
    Bytes cut = szx(m, 7, true);
    // The cut falls within the last chunk, whose head then promises more bytes than the file has
    // left. The message must name the chunk and where it starts.
    cut.resize(cut.size() - 100);
    write_file(dir / "cut.szx", cut);
    const Outcome cut_list = betadisk(dir, {"list", "cut.szx"});
    EXPECT_EQ(cut_list.status, 1);
    EXPECT_TRUE(has(cut_list.err, "SZX: chunk RAMP at byte")) << cut_list.err;
}

TEST(Snapshots, ExtractTakesABlockOfMemoryOrABank) {
    TempDir dir;
    const Machine m = sample();
    write_file(dir / "game.z80", z80_later(m, 23, 3, true, true));
    // A block across the banks at 0x8000 and 0xC000, as a Beta-disk file named after OUT.
    ASSERT_EQ(betadisk(dir, {"extract", "game.z80", "--from", "0xBF00", "--length", "512", "-o", "block.C"}).status, 0);
    const Bytes block = read_file(dir / "block.C");
    // A Beta-disk file on the PC has a 17-byte header: the name padded to 8, the type, then the
    // start and the length with their low bytes first.
    ASSERT_EQ(block.size(), 17u + 512u);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 9), "block   C");
    EXPECT_EQ(block[9] | block[10] << 8, 0xBF00);
    EXPECT_EQ(block[11] | block[12] << 8, 512);
    // The last 256 bytes of bank 2, then the first 256 of bank 6, the bank the port has paged in.
    Bytes expected(m.banks[2].end() - 256, m.banks[2].end());
    expected.insert(expected.end(), m.banks[6].begin(), m.banks[6].begin() + 256);
    EXPECT_TRUE(Bytes(block.begin() + 17, block.end()) == expected);
    // A bank's bytes alone; a bank under a name and type of its own.
    ASSERT_EQ(betadisk(dir, {"extract", "game.z80", "--bank", "3", "--data", "-o", "bank3.bin"}).status, 0);
    EXPECT_TRUE(read_file(dir / "bank3.bin") == m.banks[3]);
    ASSERT_EQ(betadisk(dir, {"extract", "game.z80", "--bank", "1", "--name", "music", "--type", "D", "-C", "out"})
                  .status,
              0);
    const Bytes music = read_file(dir / "out/music.$D");
    // Bank 1 is not the one paged in here, yet its start is given as 0xC000, the address where a
    // bank is seen once it is paged.
    EXPECT_EQ(music[9] | music[10] << 8, 0xC000);
    EXPECT_TRUE(Bytes(music.begin() + 17, music.end()) == m.banks[1]);
    // What cannot be had is refused, and nothing written.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } refusals[] = {
        {{"extract", "game.z80"}, 2, "a snapshot holds no files: name a block of its memory"},
        {{"extract", "game.z80", "--from", "0x3000", "--length", "16"}, 1, "0x0000-0x3FFF is ROM"},
        {{"extract", "game.z80", "--from", "0xFFF0", "--length", "32"}, 1, "run past 0xFFFF"},
        {{"extract", "game.z80", "--bank", "9"}, 1, "bank 9 is not in it; it holds banks 0 1 2 3 4 5 6 7"},
        {{"extract", "game.z80", "--bank", "1", "--from", "0x8000", "--length", "4"}, 2, "not both"},
        {{"extract", "game.z80", "--from", "0x8000"}, 2, "--from and --length go together"},
        {{"extract", "game.z80", "--from", "banana", "--length", "4"}, 2, "--from takes an address"},
    };
    for (const auto& r : refusals) {
        // Each refusal gets a fresh folder with only the snapshot in it, so any file left behind
        // shows up in the listing.
        TempDir empty;
        write_file(empty / "game.z80", read_file(dir / "game.z80"));
        const Outcome o = run(BETADISK_EXE, r.args, empty.path());
        EXPECT_EQ(o.status, r.status) << r.said << o.err;
        EXPECT_TRUE(has(o.err, r.said)) << r.said << ": " << o.err;
        EXPECT_EQ(list_files(empty.path()), std::vector<std::string>{"game.z80"}) << r.said;
    }
}

TEST(Snapshots, ScroutDrawsTheScreenShownAndBasoutListsTheProgram) {
    TempDir dir;
    const Machine m = sample();
    write_file(dir / "game.szx", szx(m, 7, true));
    // The same 6912 bytes of bank 7 go in as a plain screen file. If scrout took bank 5, or the
    // wrong part of the bank, the two pictures would differ.
    write_file(dir / "screen.scr", Bytes(m.banks[7].begin(), m.banks[7].begin() + 6912));
    ASSERT_EQ(run(SCROUT_EXE, {"game.szx", "a.png"}, dir.path()).status, 0);
    ASSERT_EQ(run(SCROUT_EXE, {"screen.scr", "b.png"}, dir.path()).status, 0);
    EXPECT_TRUE(read_file(dir / "a.png") == read_file(dir / "b.png"));
    // The program and its variables, as basout lists the same bytes given raw.
    Bytes raw(m.banks[5].begin() + (23867 - 0x4000), m.banks[5].begin() + (23867 - 0x4000) + 18);
    // The 18 bytes are the program's 12 and the variables' 6, without the 0x80 that ends them in
    // memory.
    write_file(dir / "program.bin", raw);
    const Outcome listed = run(BASOUT_EXE, {"game.szx"}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Raw bytes carry no header, so basout has to be told that the variables start after 12 bytes;
    // from the snapshot it works that out by itself.
    const Outcome given = run(BASOUT_EXE, {"program.bin", "--raw", "--program-length", "12"}, dir.path());
    EXPECT_EQ(listed.out, given.out);
    EXPECT_TRUE(has(listed.out, "   10 CLS")) << listed.out;
    // A program area that holds no sound program is said to, and nothing is listed.
    Machine broken = m;
    broken.banks[5][23867 - 0x4000 + 2] = 0x40;
    write_file(dir / "broken.szx", szx(broken, 7, true));
    const Outcome none = run(BASOUT_EXE, {"broken.szx"}, dir.path());
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(has(none.err, "no sound BASIC program in its memory: line 10 at 23867 runs past VARS")) << none.err;
    // The refusal goes to the error output alone: no part of a listing may come before it.
    EXPECT_EQ(none.out, "");
}

TEST(Snapshots, ASnapshotIsReadOnlyAndHoldsNoFiles) {
    TempDir dir;
    const Bytes sna = sna128(sample(), false);
    write_file(dir / "game.sna", sna);
    ASSERT_EQ(betadisk(dir, {"new", "disk.trd"}).status, 0);
    // Kept to be compared at the end, so that a refused add which had already touched the disk
    // would be caught.
    const Bytes disk = read_file(dir / "disk.trd");
    const Outcome added = betadisk(dir, {"add", "disk.trd", "game.sna"});
    EXPECT_EQ(added.status, 1);
    EXPECT_TRUE(has(added.err, "a snapshot holds no TR-DOS files: betadisk extract SNAPSHOT --from")) << added.err;
    const Outcome converted = betadisk(dir, {"convert", "game.sna", "game.trd"});
    EXPECT_EQ(converted.status, 1);
    EXPECT_TRUE(has(converted.err, "a snapshot holds no TR-DOS files")) << converted.err;
    // These commands would write to the file they name. The arguments are otherwise well formed,
    // so the status of 1 comes from the file being a snapshot.
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"rename", "game.sna", "1", "x"}, {"remove", "game.sna", "1"}, {"label", "game.sna", "x"}}) {
        const Outcome o = betadisk(dir, change);
        EXPECT_EQ(o.status, 1) << change[0];
        EXPECT_TRUE(has(o.err, "snapshot")) << change[0] << ": " << o.err;
    }
    // Compared once after all the attempts, so a change made by any one of them is caught.
    EXPECT_TRUE(read_file(dir / "game.sna") == sna);
    EXPECT_TRUE(read_file(dir / "disk.trd") == disk);
    EXPECT_FALSE(std::filesystem::exists(dir / "game.trd"));
    // Named and typed, it goes onto a disk as one PC file, as the user says (a 48K one fits).
    write_file(dir / "small.sna", sna48(sample()));
    // With a name and type given, the snapshot is taken as plain bytes. Its 49,179 bytes need 193
    // sectors of 256, under the 255 that one TR-DOS file can have; a 128K snapshot would be too
    // long.
    EXPECT_EQ(betadisk(dir, {"add", "disk.trd", "small.sna", "--name", "game", "--type", "S"}).status, 0);
}

// A snapshot in a ZIP is a member as any other: listed as a snapshot, and written whole.
TEST(Snapshots, InAnArchiveASnapshotIsAMember) {
    if (!have("python3")) GTEST_SKIP() << "needs python3 (apt-get install python3)";
    TempDir dir;
    const Bytes z80 = z80_later(sample(), 54, 4, true, true);
    write_file(dir / "game.z80", z80);
    // Changing folder first puts the member into the archive under its bare name, which the
    // a.zip:game.z80 below depends on.
    ASSERT_EQ(peer("cd " + dir.path() +
                   " && python3 -c \"import zipfile; zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_DEFLATED).write('game.z80')\""),
              0);
    const Outcome json = betadisk(dir, {"list", "--json", "a.zip"});
    EXPECT_TRUE(has(json.out, "\"kind\": \"snapshot\"")) << json.out;
    EXPECT_TRUE(has(betadisk(dir, {"list", "a.zip"}).out, nl("a.zip:game.z80: Z80 snapshot (version 3), 128K\n")));
    // An archive can be extracted without naming a block, unlike a snapshot given directly: the
    // member itself is the file, and it must come out byte for byte.
    ASSERT_EQ(betadisk(dir, {"extract", "a.zip", "-C", "out"}).status, 0);
    EXPECT_TRUE(read_file(dir / "out/game.z80") == z80);
    // The archive's name, a colon and the member's name reach into the snapshot, and --bank then
    // works as it does on a file on disk.
    ASSERT_EQ(betadisk(dir, {"extract", "a.zip:game.z80", "--bank", "4", "--data", "-o", "b4"}).status, 0);
    EXPECT_TRUE(read_file(dir / "b4") == sample().banks[4]);
}

// Debian's snapconv writes each format from ours and reads ours: every bank, the registers and
// the program agree; listbasic lists the program basout lists.
TEST(SnapshotPeers, SnapconvAndListbasicAgree) {
    // Skipped, not failed, where the peers cannot run, so the suite still passes on a machine
    // without them.
    if (windows_programs) GTEST_SKIP() << "the peers run on the build machine, against its own programs";
    if (!have("snapconv") || !have("listbasic")) {
        GTEST_SKIP() << "needs snapconv and listbasic (apt-get install fuse-emulator-utils)";
    }
    TempDir dir;
    const std::string d = dir.path();
    const Machine m = sample_machine();
    write_file(dir / "ours.sna", sna128(m, false));
    write_file(dir / "ours48.sna", sna48(m));
    // Two sources into three formats make six conversions, the SNA written anew by the peer among
    // them.
    for (const std::string& from : {std::string("ours.sna"), std::string("ours48.sna")}) {
        const bool k128 = from == "ours.sna";
        for (const char* to : {"z80", "szx", "sna"}) {
            // Drops the four letters of ".sna" and adds the new ending, as in peer-ours48.z80. The
            // ending is all that tells snapconv which format is wanted.
            const std::string out = "peer-" + from.substr(0, from.size() - 4) + "." + to;
            ASSERT_EQ(peer("snapconv " + d + "/" + from + " " + d + "/" + out), 0) << from << " " << to;
            const Outcome listed = betadisk(dir, {"list", out});
            ASSERT_EQ(listed.status, 0) << out << listed.err;
            EXPECT_TRUE(has(listed.out, nl("  PC          0x8000\n"))) << out << listed.out;
            const std::vector<unsigned> banks =
                k128 ? std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<unsigned>{5, 2, 0};
            // The 48K SNA carries the program counter on its stack, so the memory the peer read
            // already differs from m by those bytes, and its files must be held against the pushed
            // machine.
            const Machine as = k128 ? m : as_pushed(m);
            for (const unsigned n : banks) {
                // Every bank is written to the same file name, so --force is needed from the
                // second one on.
                ASSERT_EQ(betadisk(dir, {"extract", out, "--bank", std::to_string(n), "--data", "-o", "bank",
                                         "--force"})
                              .status,
                          0)
                    << out;
                EXPECT_TRUE(read_file(dir / "bank") == as.banks[n]) << out << " bank " << n;
            }
        }
    }
    // Run directly and not through peer, whose own redirection would come last on the line and
    // leave l.txt empty.
    ASSERT_EQ(std::system(("listbasic " + d + "/ours.sna > " + d + "/l.txt 2>/dev/null").c_str()), 0);
    const Outcome listed = run(BASOUT_EXE, {"ours.sna"}, d);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const Bytes theirs = read_file(dir / "l.txt");
    const std::string text(theirs.begin(), theirs.end());
    // The peer may space its listing its own way, so only the text of each line is looked for. The
    // listing from basout is checked with its padding and line ends.
    EXPECT_TRUE(has(text, "10 CLS")) << text;
    EXPECT_TRUE(has(text, "20 STOP")) << text;
    EXPECT_TRUE(has(listed.out, nl("   10 CLS\n   20 STOP\n"))) << listed.out;
}

}  // namespace
