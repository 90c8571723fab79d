// The one way betadisk, basin and basout write an output, end to end and the same for each:
// never onto an input, through a link without replacing it, into a device or a FIFO as it is,
// keeping the mode of the file it replaces, with names as long as the system allows, and never
// reading a FIFO twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/beta_file.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

// A program that writes one output from one input, and what it writes from this input.
struct Writer {
    const char* label;
    const char* program;
    std::string input_name;
    Bytes input;
    std::vector<std::string> (*args)(const std::string& in, const std::string& out);
};

const Bytes program_text = bytes_of("10 CLS\n");
const Bytes b_file = beta_header("prog", 'B', 6, 6, 1) + Bytes{0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D} + Bytes(250, 0);

std::vector<Writer> writers() {
    return {
        {"betadisk", BETADISK_EXE, "prog.$B", b_file,
         [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"extract", in, "--data", "-o", out, "--force"};
         }},
        {"basin", BASIN_EXE, "prog.bas", program_text,
         [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{in, out, "--raw", "--force"};
         }},
        {"basout", BASOUT_EXE, "prog.$B", b_file,
         [](const std::string& in, const std::string& out) { return std::vector<std::string>{in, out, "--force"}; }},
    };
}

// What each writes, made once in a folder of its own.
Bytes expected_output(const Writer& w) {
    TempDir dir;
    write_file(dir / w.input_name, w.input);
    const Outcome made = run(w.program, w.args(w.input_name, "made"), dir.path());
    EXPECT_EQ(made.status, 0) << w.label << made.err;
    return read_file(dir / "made");
}

TEST(Outputs, NeverOntoTheInput) {
    for (const Writer& w : writers()) {
        TempDir dir;
        write_file(dir / w.input_name, w.input);
        std::vector<std::string> names = {w.input_name, "./" + w.input_name};
        if (!windows_programs) {
            ASSERT_EQ(::symlink(w.input_name.c_str(), (dir / "link").c_str()), 0);
            names.push_back("link");
        }
        for (const std::string& name : names) {
            const Outcome result = run(w.program, w.args(w.input_name, name), dir.path());
            EXPECT_EQ(result.status, 1) << w.label << " " << name;
            EXPECT_NE(result.err.find("is the input file"), std::string::npos) << w.label << " " << result.err;
            EXPECT_EQ(read_file(dir / w.input_name), w.input) << w.label << " " << name;
        }
        RunOptions appending;
        appending.stdout_path = dir / w.input_name;
        appending.stdout_append = true;
        const Outcome appended = run(w.program, w.args(w.input_name, "-"), dir.path(), appending);
        EXPECT_EQ(appended.status, 1) << w.label;
        EXPECT_NE(appended.err.find("leads to the input file"), std::string::npos) << w.label << appended.err;
        EXPECT_EQ(read_file(dir / w.input_name), w.input) << w.label;
    }
}

TEST(Outputs, WhatStandsThereStaysWhatItIs) {
    if (windows_programs) GTEST_SKIP() << "links, modes and FIFOs are POSIX's";
    for (const Writer& w : writers()) {
        const Bytes output = expected_output(w);
        TempDir dir;
        write_file(dir / w.input_name, w.input);
        // A link to a plain file: the file it leads to takes the bytes, the link stays.
        ASSERT_EQ(::mkdir((dir / "keep").c_str(), 0755), 0);
        write_file(dir / "keep/real", bytes_of("old"));
        ASSERT_EQ(::chmod((dir / "keep/real").c_str(), 0444), 0);
        ASSERT_EQ(::symlink("keep/real", (dir / "to-file").c_str()), 0);
        // Root may write a read-only file, which stays read-only; anyone else is refused.
        const bool root = ::geteuid() == 0;
        EXPECT_EQ(run(w.program, w.args(w.input_name, "to-file"), dir.path()).status, root ? 0 : 1) << w.label;
        EXPECT_EQ(read_file(dir / "keep/real"), root ? output : bytes_of("old")) << w.label;
        struct stat info {};
        ASSERT_EQ(::lstat((dir / "to-file").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << w.label;
        ASSERT_EQ(::stat((dir / "keep/real").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u) << w.label;
        EXPECT_EQ(TempDir::names_in(dir / "keep"), std::vector<std::string>{"real"}) << w.label;
        // A link to a device: written into, never replaced.
        ASSERT_EQ(::symlink("/dev/null", (dir / "to-device").c_str()), 0);
        EXPECT_EQ(run(w.program, w.args(w.input_name, "to-device"), dir.path()).status, 0) << w.label;
        ASSERT_EQ(::lstat((dir / "to-device").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << w.label;
        // A FIFO takes the bytes as they come.
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
        Bytes through_fifo;
        std::thread reader([&] { through_fifo = read_file(dir / "fifo"); });
        const Outcome fifo = finish(start(w.program, w.args(w.input_name, "fifo"), dir.path()), 20);
        reader.join();
        EXPECT_EQ(fifo.status, 0) << w.label << fifo.err;
        EXPECT_EQ(through_fifo, output) << w.label;
        // A file with another hard link is refused: a new file in its place would split them.
        write_file(dir / "linked", bytes_of("old"));
        ASSERT_EQ(::link((dir / "linked").c_str(), (dir / "other").c_str()), 0);
        EXPECT_EQ(run(w.program, w.args(w.input_name, "linked"), dir.path()).status, 1) << w.label;
        EXPECT_EQ(read_file(dir / "other"), bytes_of("old")) << w.label;
        // The longest name the system takes, and nothing left beside any of them.
        const std::string longest(255, 'n');
        EXPECT_EQ(run(w.program, w.args(w.input_name, longest), dir.path()).status, 0) << w.label;
        EXPECT_EQ(read_file(dir / longest), output) << w.label;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo", "keep", "linked", longest, "other", w.input_name,
                                                         "to-device", "to-file"}))
            << w.label;
    }
}

// The input is opened once: a FIFO is read as it comes, and no second open waits for a writer
// that has gone.
// Every program that writes a new file keeps one that stands there unless --force says
// otherwise (the six older programs excepted: they empty their output, as they always have).
TEST(Outputs, AFileStandingThereIsReplacedOnlyWithForce) {
    TempDir dir;
    Bytes screen(6912, 0x55);
    write_file(dir / "s.scr", screen);
    write_file(dir / "prog.bas", program_text);
    write_file(dir / "prog.$B", b_file);
    ASSERT_EQ(run(SCROUT_EXE, {"s.scr", "s.png"}, dir.path()).status, 0);
    const struct {
        const char* exe;
        std::vector<std::string> args;
    } writers[] = {
        {BETADISK_EXE, {"extract", "prog.$B", "--data", "-o", "out"}},
        {BASIN_EXE, {"prog.bas", "out"}},
        {BASOUT_EXE, {"prog.$B", "out"}},
        {SCROUT_EXE, {"s.scr", "out"}},
        {SCROUT_EXE, {"s.scr", "out", "--flash"}},
        {SCRIN_EXE, {"s.png", "out"}},
    };
    for (const auto& w : writers) {
        write_file(dir / "out", bytes_of("kept"));
        const Outcome kept = run(w.exe, w.args, dir.path());
        EXPECT_EQ(kept.status, 1) << w.args[0];
        EXPECT_NE(kept.err.find("out: exists already; --force replaces it"), std::string::npos) << kept.err;
        EXPECT_EQ(read_file(dir / "out"), bytes_of("kept")) << w.args[0];
        EXPECT_FALSE(exists(dir / "out-flash.png")) << w.args[0];
        std::vector<std::string> forced = w.args;
        forced.push_back("--force");
        EXPECT_EQ(run(w.exe, forced, dir.path()).status, 0) << w.args[0];
        EXPECT_NE(read_file(dir / "out"), bytes_of("kept")) << w.args[0];
        std::remove((dir / "out-flash.png").c_str());
    }
}

TEST(Outputs, AFifoIsReadOnce) {
    if (windows_programs) GTEST_SKIP() << "FIFOs are POSIX's";
    for (const Writer& w : writers()) {
        if (std::string(w.label) == "betadisk") continue;  // betadisk reads a Beta-disk file from anywhere
        const Bytes output = expected_output(w);
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir / "in").c_str(), 0644), 0);
        std::thread writer([&] { write_file(dir / "in", w.input); });
        const Outcome result = finish(start(w.program, w.args("in", "out"), dir.path()), 20);
        writer.join();
        EXPECT_EQ(result.status, 0) << w.label << result.err;
        EXPECT_EQ(read_file(dir / "out"), output) << w.label;
    }
}

// A name is shown as typed, with the bytes a terminal would act on escaped.
TEST(Outputs, NamesAreShownNotSent) {
    if (windows_programs) GTEST_SKIP() << "an escape byte in a file name is POSIX's";
    for (const Writer& w : writers()) {
        TempDir dir;
        const Outcome result = run(w.program, w.args("\x1B[2Jnone", "out"), dir.path());
        EXPECT_EQ(result.status, 1) << w.label;
        EXPECT_EQ(result.err.find('\x1B'), std::string::npos) << w.label;
        EXPECT_NE(result.err.find("\\x1B[2Jnone"), std::string::npos) << w.label << result.err;
    }
}

}  // namespace
