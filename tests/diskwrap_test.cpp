// DISKWRAP end to end: the real program in a fresh folder, its console bytes, its exit status
// and every file it leaves behind.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/beta_file.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

const std::string banner_start = " PC to BETA file transformer, ";
const std::string usage =
    " Usage: DISKWRAP  sourcefile  destfile  [betafilename] [ext] [startadr]\r\n";

// The console text after the banner line and its empty line, which every run writes first.
std::string after_banner(const std::string& out) {
    EXPECT_EQ(out.rfind(banner_start, 0), 0u) << out;
    const auto end = out.find("\r\n\r\n");
    EXPECT_NE(end, std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), end + 1) << "the banner is one line";
    return end == std::string::npos ? out : out.substr(end + 4);
}

// Source bytes that differ from their neighbours, so a misplaced byte shows.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

class Diskwrap : public ::testing::Test {
protected:
    Outcome diskwrap(const std::vector<std::string>& args, const RunOptions& options = {}) {
        return run(DISKWRAP_EXE, args, dir.path(), options);
    }
    TempDir dir;
};

struct Refusal {
    const char* label;
    std::vector<std::string> args;
    std::string console;  // after the banner
    int status;
};

// Every refusal leaves every file as it was and creates none.
TEST_F(Diskwrap, RefusalsTouchNoFile) {
    const Bytes source = pattern(300);
    const Bytes old = bytes_of("an earlier destination");
    const Refusal cases[] = {
        {"no parameter", {}, usage, 0},
        {"only the source", {"src.bin"}, " error destfile\r\n", 1},
        {"only a missing source", {"missing.bin"}, " error destfile\r\n", 1},
        {"ext of two characters", {"src.bin", "old.hbt", "name", "CC"}, " error ext\r\n", 1},
        {"empty ext", {"src.bin", "old.hbt", "name", ""}, " error ext\r\n", 1},
        {"ext refused, no new file", {"src.bin", "new.hbt", "name", "CC"}, " error ext\r\n", 1},
        {"startadr 12x", {"src.bin", "old.hbt", "n", "C", "12x"}, " error startadr\r\n", 1},
        {"startadr $", {"src.bin", "old.hbt", "n", "C", "$"}, " error startadr\r\n", 1},
        {"startadr +", {"src.bin", "old.hbt", "n", "C", "+"}, " error startadr\r\n", 1},
        {"startadr -", {"src.bin", "new.hbt", "n", "C", "-"}, " error startadr\r\n", 1},
        {"startadr too big", {"src.bin", "old.hbt", "n", "C", "2147483648"}, " error startadr\r\n", 1},
        {"ext and startadr bad", {"src.bin", "old.hbt", "n", "CC", "12x"}, " error ext\r\n", 1},
        {"too long", {"big.bin", "old.hbt"}, " error sourcefile longer than 65280 bytes\r\n", 1},
        {"same name", {"src.bin", "src.bin"}, " error destfile is the sourcefile\r\n", 1},
        {"same file by path", {"src.bin", "./src.bin"}, " error destfile is the sourcefile\r\n", 1},
        {"symbolic link", {"src.bin", "soft.lnk"}, " error destfile is the sourcefile\r\n", 1},
        {"hard link", {"src.bin", "hard.lnk"}, " error destfile is the sourcefile\r\n", 1},
    };
    for (const auto& c : cases) {
        TempDir fresh;
        write_file(fresh / "src.bin", source);
        write_file(fresh / "old.hbt", old);
        write_file(fresh / "big.bin", pattern(65281));
        ASSERT_EQ(::symlink("src.bin", (fresh / "soft.lnk").c_str()), 0);
        ASSERT_EQ(::link((fresh / "src.bin").c_str(), (fresh / "hard.lnk").c_str()), 0);
        const auto names = fresh.names();

        const Outcome result = run(DISKWRAP_EXE, c.args, fresh.path());
        EXPECT_EQ(after_banner(result.out), c.console) << c.label;
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(result.err, "") << c.label;
        EXPECT_EQ(fresh.names(), names) << c.label;
        EXPECT_EQ(read_file(fresh / "src.bin"), source) << c.label;
        EXPECT_EQ(read_file(fresh / "old.hbt"), old) << c.label;
    }
}

struct IoError {
    const char* label;
    std::vector<std::string> args;
    std::string console;
    int status;
};

TEST_F(Diskwrap, IoErrorsStopWithTheDosErrorNumber) {
    const IoError cases[] = {
        {"missing source", {"missing.bin", "new.hbt"},
         "Runtime error 002 at open sourcefile missing.bin\r\n", 2},
        {"source in a missing folder", {"nodir/x.bin", "new.hbt"},
         "Runtime error 003 at open sourcefile nodir/x.bin\r\n", 3},
        {"source is a folder", {"sub", "new.hbt"}, "Runtime error 005 at open sourcefile sub\r\n", 5},
        {"destination is a folder", {"src.bin", "sub"}, "Runtime error 005 at create destfile sub\r\n", 5},
        {"destination in a missing folder", {"src.bin", "nodir/new.hbt"},
         "Runtime error 003 at create destfile nodir/new.hbt\r\n", 3},
        {"destination below a file", {"src.bin", "src.bin/new.hbt"},
         "Runtime error 003 at create destfile src.bin/new.hbt\r\n", 3},
        {"full disk", {"src.bin", "/dev/full"}, "Runtime error 101 at write destfile /dev/full\r\n", 101},
    };
    const Bytes source = pattern(300);
    for (const auto& c : cases) {
        TempDir fresh;
        write_file(fresh / "src.bin", source);
        ASSERT_EQ(::mkdir((fresh / "sub").c_str(), 0755), 0);
        const Outcome result = run(DISKWRAP_EXE, c.args, fresh.path());
        EXPECT_EQ(after_banner(result.out), c.console) << c.label;
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(fresh.names(), (std::vector<std::string>{"src.bin", "sub"})) << c.label;
        EXPECT_EQ(read_file(fresh / "src.bin"), source) << c.label;
    }
}

TEST_F(Diskwrap, ConsoleOnFullDiskEndsWithItsErrorNumber) {
    write_file(dir / "src.bin", pattern(10));
    RunOptions to_full_disk;
    to_full_disk.stdout_path = "/dev/full";
    const Outcome result = diskwrap({"src.bin", "new.hbt"}, to_full_disk);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"src.bin"});
}

// A write that stores only part of a sector (the file-size limit is reached inside it) is a
// full disk; what was stored stays.
TEST_F(Diskwrap, ShortWriteIsAFullDisk) {
    if (running_under_wrapper()) GTEST_SKIP() << "needs the program's own process limits and signals";
    write_file(dir / "src.bin", pattern(2000));
    RunOptions limited;
    limited.file_size_limit = 1000;
    const Outcome result = diskwrap({"src.bin", "out.hbt"}, limited);
    EXPECT_EQ(after_banner(result.out), "Runtime error 101 at write destfile out.hbt\r\n");
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(read_file(dir / "out.hbt").size(), 1000u);
}

TEST_F(Diskwrap, NoFreeFileHandleIsError4) {
    if (running_under_wrapper()) GTEST_SKIP() << "needs the program's own process limits and signals";
    write_file(dir / "src.bin", pattern(10));
    RunOptions limited;
    limited.open_files_limit = 4;  // the three console streams and the source
    // The leak check at exit needs a descriptor of its own; it has nothing to do with the run.
    limited.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    const Outcome result = diskwrap({"src.bin", "out.hbt"}, limited);
    EXPECT_EQ(after_banner(result.out), "Runtime error 004 at create destfile out.hbt\r\n");
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"src.bin"});
}

TEST_F(Diskwrap, WrapsWholeSectorsForEverySize) {
    for (const std::size_t size : {0u, 1u, 255u, 256u, 257u, 300u, 65280u}) {
        const Bytes source = pattern(size);
        write_file(dir / "src.bin", source);
        const Outcome result = diskwrap({"src.bin", "out.hbt"});
        EXPECT_EQ(after_banner(result.out), "") << size;
        EXPECT_EQ(result.status, 0) << size;

        const Bytes out = read_file(dir / "out.hbt");
        const std::size_t sectors = (size + 255) / 256;
        ASSERT_EQ(out.size(), 17 + 256 * sectors) << size;
        EXPECT_EQ(slice(out, 0, 17), beta_header("noname", 'C', 0, static_cast<unsigned>(size)))
            << size;
        EXPECT_EQ(slice(out, 17, 17 + size), source) << size;
        if (size > 0 && size < 256) {
            EXPECT_EQ(slice(out, 17 + size, out.size()), Bytes(256 - size, 0)) << size;
        }
    }
}

// The buffer is never cleared, so the rest of the last sector repeats the sector before it.
TEST_F(Diskwrap, FillerRepeatsThePreviousSector) {
    const Bytes s257 = pattern(257);
    write_file(dir / "a.bin", s257);
    ASSERT_EQ(diskwrap({"a.bin", "a.hbt"}).status, 0);
    EXPECT_EQ(slice(read_file(dir / "a.hbt"), 17 + 256, 17 + 512),
              slice(s257, 256, 257) + slice(s257, 1, 256));

    const Bytes s300 = pattern(300);
    write_file(dir / "b.bin", s300);
    ASSERT_EQ(diskwrap({"b.bin", "b.hbt"}).status, 0);
    EXPECT_EQ(slice(read_file(dir / "b.hbt"), 17 + 256, 17 + 512),
              slice(s300, 256, 300) + slice(s300, 44, 256));
}

struct HeaderOptions {
    std::vector<std::string> extra;
    std::string name;
    std::uint8_t ext;
    unsigned start;
};

TEST_F(Diskwrap, ParametersFillTheHeader) {
    const HeaderOptions cases[] = {
        {{"LONGNAME12"}, "LONGNAME", 'C', 0},
        {{"abc"}, "abc", 'C', 0},
        {{"game", "z"}, "game", 'z', 0},
        {{"game", "7", "$c000"}, "game", '7', 0xC000},
        {{"game", "B", "-$10"}, "game", 'B', 0xFFF0},
        {{"game", "B", "70000", "sixth", "seventh"}, "game", 'B', 4464},
    };
    write_file(dir / "src.bin", pattern(300));
    for (const auto& c : cases) {
        std::vector<std::string> args = {"src.bin", "out.hbt"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome result = diskwrap(args);
        EXPECT_EQ(after_banner(result.out), "") << c.extra[0];
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(slice(read_file(dir / "out.hbt"), 0, 17),
                  beta_header(c.name, c.ext, c.start, 300));
    }
}

TEST_F(Diskwrap, ReplacesAnEarlierDestination) {
    write_file(dir / "out.hbt", pattern(4000));
    write_file(dir / "src.bin", pattern(10));
    ASSERT_EQ(diskwrap({"src.bin", "out.hbt"}).status, 0);
    EXPECT_EQ(read_file(dir / "out.hbt").size(), 17u + 256u);
}

// A source is read to its end to learn its length, so pipes, FIFOs and files whose size the
// file system does not know are wrapped whole.
TEST_F(Diskwrap, SourcesOfUnknownLengthAreReadWhole) {
    if (windows_programs) GTEST_SKIP() << "POSIX pipes, FIFOs and /proc files";
    const struct {
        const char* label;
        std::size_t size;
        std::string console;
        int status;
    } piped[] = {
        {"a few bytes", 5, "", 0},
        {"a full sector and one byte", 257, "", 0},
        {"the longest", 65280, "", 0},
        {"one byte too long", 65281, " error sourcefile longer than 65280 bytes\r\n", 1},
        {"far too long", 200000, " error sourcefile longer than 65280 bytes\r\n", 1},
    };
    for (const auto& c : piped) {
        TempDir fresh;
        RunOptions options;
        options.stdin_from_pipe = true;
        options.stdin_bytes = pattern(c.size);
        const Outcome result = run(DISKWRAP_EXE, {"/dev/stdin", "out.hbt"}, fresh.path(), options);
        EXPECT_EQ(after_banner(result.out), c.console) << c.label;
        EXPECT_EQ(result.status, c.status) << c.label;
        if (c.status != 0) {
            EXPECT_EQ(fresh.names(), std::vector<std::string>{}) << c.label;
            continue;
        }
        const Bytes out = read_file(fresh / "out.hbt");
        const std::size_t sectors = (c.size + 255) / 256;
        ASSERT_EQ(out.size(), 17 + 256 * sectors) << c.label;
        EXPECT_EQ(slice(out, 0, 17), beta_header("noname", 'C', 0, static_cast<unsigned>(c.size))) << c.label;
        EXPECT_EQ(slice(out, 17, 17 + c.size), options.stdin_bytes) << c.label;
    }

    // A FIFO, with the filler of its second sector repeating the first.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const Started started = start(DISKWRAP_EXE, {"fifo", "fifo.hbt"}, dir.path());
    const Bytes s300 = pattern(300);
    const int writer = ::open((dir / "fifo").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, s300.data(), s300.size()), 300);
    ::close(writer);
    EXPECT_EQ(finish(started, 10).status, 0);
    EXPECT_EQ(read_file(dir / "fifo.hbt"),
              beta_header("noname", 'C', 0, 300) + s300 + slice(s300, 44, 256));

    // A file whose size the file system gives as 0.
    const Bytes version = read_file("/proc/version");
    ASSERT_FALSE(version.empty());
    ASSERT_EQ(diskwrap({"/proc/version", "proc.hbt"}).status, 0);
    EXPECT_EQ(slice(read_file(dir / "proc.hbt"), 17, 17 + version.size()), version);
}

// A source that cannot be read is an I/O-error stop before the destination is created.
TEST_F(Diskwrap, UnreadableSourceCreatesNoDestination) {
    if (windows_programs) GTEST_SKIP() << "POSIX pipes, FIFOs and /proc files";
    const Outcome result = diskwrap({"/proc/self/mem", "out.hbt"});
    EXPECT_EQ(after_banner(result.out), "Runtime error 161 at read sourcefile /proc/self/mem\r\n");
    EXPECT_EQ(result.status, 161);
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// A report names the file whole, however long its name.
TEST_F(Diskwrap, ReportNamesALongFileWhole) {
    std::string name;
    while (name.size() < 5000) name += "missing/";
    const Outcome result = diskwrap({name, "out.hbt"});
    EXPECT_EQ(after_banner(result.out), "Runtime error 003 at open sourcefile " + name + "\r\n");
    EXPECT_EQ(result.status, 3);
}

// Standard output on a pipe nobody reads is a console failure like any other: the banner
// cannot be written and the run stops with its error number, before any file is touched.
// A console stream the program was started without is opened on the null device, so the
// run goes on as usual and no file takes the console's place.
TEST_F(Diskwrap, ConsoleThatCannotBeWritten) {
    const Bytes source = pattern(300);
    for (const ConsoleState& c : unwritable_consoles()) {
        TempDir fresh;
        write_file(fresh / "src.bin", source);
        RunOptions options;
        if (!c.apply(options)) continue;
        const Outcome result = run(DISKWRAP_EXE, {"src.bin", "out.hbt"}, fresh.path(), options);
        const bool stdout_broken = !c.broken_pipes.empty() && c.broken_pipes.front() == 1;
        EXPECT_EQ(result.status, stdout_broken ? 162 : 0) << c.label;
        EXPECT_EQ(read_file(fresh / "src.bin"), source) << c.label;
        if (stdout_broken) {
            EXPECT_EQ(fresh.names(), std::vector<std::string>{"src.bin"}) << c.label;
        } else {
            EXPECT_EQ(read_file(fresh / "out.hbt"), beta_header("noname", 'C', 0, 300) + source + slice(source, 44, 256))
                << c.label;
        }
    }
}

// A keyboard break ends the run at once: here while the open of a FIFO waits for a writer.
TEST_F(Diskwrap, InterruptEndsWithStatus255AndNoMessage) {
    if (running_under_wrapper()) GTEST_SKIP() << "needs the program's own process limits and signals";
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const Started started = start(DISKWRAP_EXE, {"pipe", "new.hbt"}, dir.path());
    for (int i = 0; i < 500; ++i) {
        if (exists(started.out_path) && read_file(started.out_path).size() > banner_start.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::kill(started.pid, SIGINT), 0);
    const Outcome result = finish(started, 10);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(after_banner(result.out), "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pipe"});
}

}  // namespace
