// betadisk end to end on what a run must never do to the user's files: write onto its input,
// report a failed write as success, lose a change made by another run at the same time, or
// leave pieces behind when it is stopped.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "tests/support/disk_images.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

const File hello{"hello", 'C', 32768, pattern(300, 1)};
const File boot{"boot", 'B', 10, pattern(40, 2)};

Outcome betadisk(const TempDir& dir, const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run(BETADISK_EXE, args, dir.path(), options);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every way of naming the image as an output is refused, --force or not, and the image stays.
TEST(BetadiskSafety, NoOutputIsAnInput) {
    if (windows_programs) GTEST_SKIP() << "symbolic links and /dev/fd are POSIX's";
    TempDir dir;
    const Bytes image = trd_with({hello, boot});
    write_file(dir / "d.trd", image);
    ASSERT_EQ(::symlink("d.trd", (dir / "link.trd").c_str()), 0);
    ASSERT_EQ(::symlink("d.trd", (dir / "link.scl").c_str()), 0);
    ASSERT_EQ(::symlink("d.trd", (dir / "link.tap").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        bool image_on_stdin = false;
    } cases[] = {
        {{"extract", "d.trd", "1", "-o", "d.trd", "--force"}},
        {{"extract", "d.trd", "1", "-o", "d.trd"}},
        {{"extract", "d.trd", "1", "-o", "./d.trd", "--force"}},
        {{"extract", "d.trd", "1", "-o", "link.trd", "--force"}},
        {{"extract", "d.trd", "1", "-o", "d.trd", "--data", "--force"}},
        {{"extract", "-", "1", "-o", "/dev/fd/0", "--force"}, true},
        {{"extract", "d.trd", "1", "-C", ".", "-o", "d.trd", "--force"}},
        {{"convert", "d.trd", "link.scl", "--force"}},
        {{"convert", "d.trd", "link.tap", "--force"}},
    };
    for (const Case& c : cases) {
        RunOptions options;
        if (c.image_on_stdin) options.stdin_path = dir / "d.trd";
        const Outcome result = betadisk(dir, c.args, options);
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        EXPECT_EQ(result.status, 1) << label;
        EXPECT_TRUE(has(result.err, "is the input file")) << label << result.err;
        EXPECT_EQ(read_file(dir / "d.trd"), image) << label;
    }
    // Standard output appended to the image (`>> d.trd`).
    RunOptions appending;
    appending.stdout_path = dir / "d.trd";
    appending.stdout_append = true;
    const Outcome appended = betadisk(dir, {"extract", "d.trd", "1", "-o", "-"}, appending);
    EXPECT_EQ(appended.status, 1);
    EXPECT_EQ(appended.err, "betadisk: standard output: leads to the input file\n");
    EXPECT_EQ(read_file(dir / "d.trd"), image);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.trd", "link.scl", "link.tap", "link.trd"}));
    // Another file, a device and a pipe are no input.
    EXPECT_EQ(betadisk(dir, {"extract", "d.trd", "1", "-o", "/dev/null"}).status, 0);
    const Outcome piped = betadisk(dir, {"extract", "d.trd", "1", "-o", "-"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(bytes_of(piped.out), hello.hobeta());
}

// A listing that does not reach standard output is a failure, whatever stands there; said,
// but for a reader that has gone.
TEST(BetadiskSafety, WriteErrorsOnStandardOutputAreFailures) {
    TempDir dir;
    Bytes damaged = trd_with({hello});
    damaged[info + 0xE4] = 5;  // a count of files that repair mends
    write_file(dir / "d.trd", trd_with({hello, boot}));
    const std::vector<std::vector<std::string>> commands = {
        {"list", "d.trd"}, {"list", "--json", "d.trd"}, {"check", "d.trd"}, {"check", "--json", "d.trd"},
        {"repair", "r.trd"}, {"repair", "d.trd"}, {"extract", "d.trd", "1", "-o", "-"}};
    struct Way {
        const char* label;
        RunOptions options;
        bool quiet = false;  // a reader that has gone ends it quietly, as the signal would
    };
    std::vector<Way> ways;
    if (!windows_programs) {
        RunOptions full;
        full.stdout_path = "/dev/full";
        ways.push_back({"a full disk", full});
    }
    RunOptions broken;
    broken.broken_pipes = {1};
    ways.push_back({"a pipe whose reader has gone", broken, true});
    RunOptions closed;
    closed.closed = {1};
    ways.push_back({"closed", closed});
    for (const Way& way : ways) {
        if (!wrapper_allows(way.options)) continue;
        for (const auto& args : commands) {
            write_file(dir / "r.trd", damaged);
            const Outcome result = betadisk(dir, args, way.options);
            EXPECT_EQ(result.status, 1) << way.label << " " << args[0] << " " << args[1];
            EXPECT_EQ(has(result.err, "standard output: cannot write"), !way.quiet)
                << way.label << " " << args[1] << result.err;
        }
    }
}

// Runs at once on one image: every add that reports success is on the image afterwards, and
// nothing is left beside it.
TEST(BetadiskSafety, ConcurrentChangesAreAllKept) {
    TempDir dir;
    write_file(dir / "d.trd", empty_trd("D"));
    constexpr int runs = 12;
    for (int i = 0; i < runs; ++i) {
        write_file(dir / ("f" + std::to_string(i) + ".hbt"),
                   File{"f" + std::to_string(i), 'C', 0, pattern(700, static_cast<unsigned>(i))}.hobeta());
    }
    std::vector<Started> started;
    for (int i = 0; i < runs; ++i) {
        started.push_back(start(BETADISK_EXE, {"add", "d.trd", "f" + std::to_string(i) + ".hbt"}, dir.path()));
    }
    int succeeded = 0;
    for (int i = 0; i < runs; ++i) {
        const Outcome result = finish(started[static_cast<std::size_t>(i)], 120);
        EXPECT_EQ(result.status, 0) << result.err;
        succeeded += result.status == 0;
    }
    EXPECT_EQ(succeeded, runs);
    const Outcome listed = betadisk(dir, {"list", "d.trd"});
    for (int i = 0; i < runs; ++i) EXPECT_TRUE(has(listed.out, "f" + std::to_string(i) + " ")) << i;
    EXPECT_TRUE(has(listed.out, std::to_string(runs) + " files, 0 deleted"));
    EXPECT_EQ(betadisk(dir, {"check", "d.trd"}).status, 0);
    EXPECT_EQ(dir.names().size(), static_cast<std::size_t>(runs + 1));
}

// A file that merely has a name like the ones a run writes beside its place is never touched.
TEST(BetadiskSafety, FilesBesideTheImageAreLeftAlone) {
    TempDir dir;
    write_file(dir / "d.trd", empty_trd("D"));
    write_file(dir / "hello.hbt", hello.hobeta());
    for (const char* name : {"d.trd.betadisk-new", "d.trd.new", ".betabridge-"}) write_file(dir / name, bytes_of(name));
    EXPECT_EQ(betadisk(dir, {"add", "d.trd", "hello.hbt"}).status, 0);
    EXPECT_EQ(read_file(dir / "d.trd"), trd_with({hello}, "D"));
    for (const char* name : {"d.trd.betadisk-new", "d.trd.new", ".betabridge-"}) {
        EXPECT_EQ(read_file(dir / name), bytes_of(name)) << name;
    }
    EXPECT_EQ(dir.names().size(), 5u);
}

// extract names its files after the image's, and writes them in its folder: a symbolic link
// that stands at such a name is refused, --force or not, and nothing is written where it leads.
TEST(BetadiskSafety, ExtractWritesNothingThroughALinkInItsFolder) {
    if (windows_programs) GTEST_SKIP() << "symbolic links are POSIX's";
    TempDir dir;
    write_file(dir / "d.trd", trd_with({hello, boot}));
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
    write_file(dir / "elsewhere/victim", bytes_of("keep"));
    ASSERT_EQ(::symlink("../elsewhere/victim", (dir / "out/hello.$C").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere/made", (dir / "out/boot.$B").c_str()), 0);
    for (const bool force : {true, false}) {
        std::vector<std::string> args = {"extract", "d.trd", "-C", "out"};
        if (force) args.push_back("--force");
        const Outcome result = betadisk(dir, args);
        EXPECT_EQ(result.status, 1) << force;
        EXPECT_TRUE(has(result.err,
                        "out/hello.$C: a symbolic link: betadisk writes no file through a link in its "
                        "output folder"))
            << result.err;
        EXPECT_TRUE(has(result.err, "out/boot.$B: a symbolic link")) << result.err;
    }
    EXPECT_EQ(read_file(dir / "elsewhere/victim"), bytes_of("keep"));
    EXPECT_EQ(TempDir::names_in(dir / "elsewhere"), std::vector<std::string>{"victim"});
    struct stat info {};
    ASSERT_EQ(::lstat((dir / "out/hello.$C").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // A name the user typed is theirs to lead anywhere: -o follows its link.
    EXPECT_EQ(betadisk(dir, {"extract", "d.trd", "hello.C", "--data", "-o", "out/hello.$C", "--force"}).status, 0);
    EXPECT_EQ(read_file(dir / "elsewhere/victim"), hello.data);
}

// What a killed run left beside its place (a file of its making, held by nobody and unchanged
// for a minute) is removed by the next run that writes there; one a running program holds, or
// one of a moment ago, is left alone.
TEST(BetadiskSafety, PiecesAKilledRunLeftAreSweptAndLiveOnesKept) {
    if (windows_programs) GTEST_SKIP() << "a piece held open cannot be told from a left one on Windows";
    TempDir dir;
    write_file(dir / "d.trd", empty_trd("D"));
    write_file(dir / "hello.hbt", hello.hobeta());
    const auto age = [&](const std::string& name) {
        const struct timeval old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimes((dir / name).c_str(), old), 0);
    };
    for (const char* name : {".betabridge-left000001", ".betabridge-held000001", ".betabridge-newer00001"}) {
        write_file(dir / name, bytes_of(name));
    }
    age(".betabridge-left000001");
    age(".betabridge-held000001");
    const int held = ::open((dir / ".betabridge-held000001").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(betadisk(dir, {"add", "d.trd", "hello.hbt"}).status, 0);
    ::close(held);
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{".betabridge-held000001", ".betabridge-newer00001", "d.trd", "hello.hbt"}));
}

}  // namespace
