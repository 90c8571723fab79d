// Every program with each of its file operations made to fail in turn (every open, read,
// write, fstat, close and stat the run reaches, with EIO, ENOSPC, EACCES and EMFILE): the run must
// end with its documented message and status, leave the input as it was, create no other
// file, and leave in the output a prefix of what a clean run writes; after a failed read, the
// converters' output is exactly the conversion of what was read before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "stream/byte_io.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace testing_support;

struct Scenario {
    const char* name;
    const char* exe;
    bool diskwrap;
    Bytes input;
    std::vector<std::string> extra_args;
};

Bytes text_lines(std::size_t bytes, const std::string& prefix, const std::string& line_end) {
    Bytes all = bytes_of(prefix);
    for (int i = 0; all.size() < bytes; ++i) {
        all = all + bytes_of("LOOP    LD  A,(HL)   ; line " + std::to_string(i) + line_end);
    }
    return all;
}

const std::string header = std::string("noname  C\0\0\0\0\0\0\0\0", 17);

std::vector<Scenario> scenarios() {
    Bytes catalogue = bytes_of(header + std::string(5, '\0') + "5000" + std::string(13, ' '));
    for (int i = 0; i < 5000; ++i) catalogue = catalogue + bytes_of("GAME NAME 01x385A");
    Bytes source(600);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7);
    return {
        {"diskwrap", DISKWRAP_EXE, true, source, {}},
        {"asmin", ASMIN_EXE, false, text_lines(200000, "", "\r\n"), {}},
        {"asmout", ASMOUT_EXE, false, text_lines(200000, header + "\x01", "\r\x01"), {}},
        {"hpout", HPOUT_EXE, false, text_lines(200000, header + "\x01\x01", "\r\x01\x01\x01"), {}},
        {"hcout", HCOUT_EXE, false, text_lines(200000, header, "\r\n"), {}},
        {"bankview", BANKVIEW_EXE, false, catalogue, {"/t"}},
    };
}

// The older programs look at their output through the open file alone, and so make no stat.
const char* const calls[] = {"open", "read", "write", "fstat", "close"};
const int errors[] = {EIO, ENOSPC, EACCES, EMFILE};

// DISKWRAP's documented error numbers for the errors injected here.
int dos_number(int error, const std::string& place) {
    switch (error) {
        case EACCES: return 5;
        case EMFILE: return 4;
        case ENOSPC: return 101;
        default:
            if (place == "write destfile" || place == "close destfile") return 160;
            if (place == "read sourcefile") return 161;
            return 162;
    }
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool is_prefix(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The banner line with the empty lines after it.
std::string banner_of(const std::string& out) {
    auto end = out.find("\r\n");
    if (end == std::string::npos) return out;
    for (end += 2; out.compare(end, 2, "\r\n") == 0;) end += 2;
    return out.substr(0, end);
}

struct Expected {
    std::string out_after_banner;  // DISKWRAP's report
    std::string err;
    int status;
    bool harmless;  // the failure may also pass unnoticed, leaving a complete output
};

// What the documentation says for a failed CALL on FILE ("input" or "output").
Expected expected_for(const Scenario& s, const std::string& call, const std::string& file, int error) {
    // An fstat looks at the input, a stat at the output's name: when either fails, the run
    // cannot tell a folder or the input itself, and stops as a failed open of that file.
    const bool opening = call == "open" || call == "fstat" || call == "stat";
    if (s.diskwrap) {
        std::string place;
        if (opening) place = file == "input" ? "open sourcefile" : "create destfile";
        if (call == "read") place = "read sourcefile";
        if (call == "write") place = "write destfile";
        if (call == "close") place = file == "input" ? "close sourcefile" : "close destfile";
        const int n = dos_number(error, place);
        char report[128];
        std::snprintf(report, sizeof report, "Runtime error %03d at %s %s\r\n", n, place.c_str(), file.c_str());
        return {report, "", n, false};
    }
    if (opening) return {"", "Error in opening file " + file + "\r\n", 1, false};
    if (call == "read") return {"", "Error in reading file input\r\n", 1, false};
    if (call == "write" || (call == "close" && file == "output")) {
        return {"", "Error in writing file output\r\n", 1, false};
    }
    // The input's close loses nothing.
    return {"", "", 0, true};
}

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The errors injected into the runs that write whole files: "no such file" too, which a look
// at a name must never take for "nothing there".
const int whole_file_errors[] = {EIO, ENOSPC, EACCES, EMFILE, ENOENT};

// Who the runs are tried as: this user, and when this is root (as in CI) also a user without
// rights, for whom a file's owner and mode are no formality.
constexpr uid_t other_user = 65534;
std::vector<bool> users() { return ::geteuid() == 0 ? std::vector<bool>{false, true} : std::vector<bool>{false}; }

// The path of a program (or of the shim) that the run's user can reach: for the other user, a
// copy in a folder open to all, since the build may lie in a folder of root's alone.
std::string reach(const std::string& path, bool other) {
    if (!other) return path;
    static const TempDir shared;
    static const bool opened = ::chmod(shared.path().c_str(), 0755) == 0;
    const std::string copy = shared / base_name(path);
    if (opened && !exists(copy)) {
        write_file(copy, read_file(path));
        ::chmod(copy.c_str(), 0755);
    }
    return copy;
}

// A run with the shim's settings, as this user or as the other one. The settings go to the
// program through env, after setpriv, so that setpriv's own calls are neither counted nor failed.
RunOptions shim_run(const std::vector<std::string>& settings, bool other) {
    RunOptions options;
    std::vector<std::string> all = {"LD_PRELOAD=" + reach(FAULT_SHIM, other), "ASAN_OPTIONS=verify_asan_link_order=0"};
    all.insert(all.end(), settings.begin(), settings.end());
    if (!other) {
        options.environment = all;
        return options;
    }
    options.run_as = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env"};
    options.run_as.insert(options.run_as.end(), all.begin(), all.end());
    return options;
}

// Gives the folder and everything in it to the other user (links themselves, not what they lead to).
void hand_over(const std::string& path) {
    ASSERT_EQ(::lchown(path.c_str(), other_user, other_user), 0) << path;
    for (const std::string& name : TempDir::names_in(path)) {
        const std::string inner = path + "/" + name;
        struct stat info {};
        ASSERT_EQ(::lstat(inner.c_str(), &info), 0);
        if (S_ISDIR(info.st_mode)) {
            hand_over(inner);
        } else {
            ASSERT_EQ(::lchown(inner.c_str(), other_user, other_user), 0) << inner;
        }
    }
}

// The owner and permission bits of a file.
std::pair<uid_t, mode_t> owner_and_mode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {0, 0};
    return {info.st_uid, info.st_mode & 07777};
}

// A run whose file took its place, but whose folder could not be made durable after it: the
// change is there, and the run says that a power cut may still undo it.
bool unsure_durable(const Outcome& result) {
    return result.err.find("written, but its folder could not be made durable") != std::string::npos;
}

struct FaultInjection : ::testing::TestWithParam<Scenario> {};

TEST_P(FaultInjection, EveryFailedFileOperationIsReportedTruthfully) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    std::size_t injected = 0;
    const Scenario& s = GetParam();
    std::vector<std::string> args = {"input", "output"};
    args.insert(args.end(), s.extra_args.begin(), s.extra_args.end());

    TempDir clean_dir;
    write_file(clean_dir / "input", s.input);
    RunOptions counting;
    counting.environment = {"LD_PRELOAD=" FAULT_SHIM, "FAULT_COUNT=" + (clean_dir / "counts"),
                            "ASAN_OPTIONS=verify_asan_link_order=0"};
    const Outcome clean = run(s.exe, args, clean_dir.path(), counting);
    ASSERT_EQ(clean.status, 0) << s.name;
    const Bytes clean_output = read_file(clean_dir / "output");
    std::istringstream counts(text_of(read_file(clean_dir / "counts")));

    for (const char* call : calls) {
        long reached = 0;
        counts >> reached;
        EXPECT_GT(reached, 0) << s.name << " " << call;
        for (long n = 1; n <= reached; ++n) {
            for (const int error : errors) {
                ++injected;
                const std::string label = std::string(s.name) + " " + call + " #" +
                                          std::to_string(n) + " errno " + std::to_string(error);
                TempDir dir;
                TempDir side;  // for the shim's report, apart from the files the run may touch
                write_file(dir / "input", s.input);
                RunOptions faulty;
                faulty.environment = {"LD_PRELOAD=" FAULT_SHIM, std::string("FAULT_CALL=") + call,
                                      "FAULT_N=" + std::to_string(n), "FAULT_ERRNO=" + std::to_string(error),
                                      "FAULT_REPORT=" + (side / "report"),
                                      "ASAN_OPTIONS=verify_asan_link_order=0"};
                const Outcome result = run(s.exe, args, dir.path(), faulty);
                ASSERT_TRUE(exists(side / "report")) << label;
                std::istringstream report(text_of(read_file(side / "report")));
                std::string reported_call, path;
                report >> reported_call >> path;
                const std::string file = base_name(path);
                ASSERT_TRUE(file == "input" || file == "output") << label << ": " << path;

                const Expected expected = expected_for(s, call, file, error);
                const bool passed_unnoticed = expected.harmless && result.status == 0;
                const std::string after_banner = result.out.substr(banner_of(result.out).size());
                if (passed_unnoticed) {
                    EXPECT_EQ(after_banner, "") << label;
                    EXPECT_EQ(result.err, "") << label;
                    EXPECT_EQ(read_file(dir / "output"), clean_output) << label;
                } else {
                    EXPECT_EQ(result.status, expected.status) << label;
                    EXPECT_EQ(after_banner, expected.out_after_banner) << label;
                    EXPECT_EQ(result.err, expected.err) << label;
                }
                EXPECT_EQ(banner_of(result.out), banner_of(clean.out)) << label;
                EXPECT_EQ(read_file(dir / "input"), s.input) << label;
                const auto names = dir.names();
                for (const auto& name : names) EXPECT_TRUE(name == "input" || name == "output") << label << ": " << name;
                if (call == std::string("read") && !s.diskwrap) {
                    // A failed read ends the input: the output is the whole conversion of
                    // the bytes read before it, a whole buffer a read.
                    const std::size_t read_before =
                        std::min(s.input.size(), static_cast<std::size_t>(n - 1) * converters::io_buffer_size);
                    TempDir cut;
                    write_file(cut / "input", Bytes(s.input.begin(), s.input.begin() + static_cast<long>(read_before)));
                    ASSERT_EQ(run(s.exe, args, cut.path()).status, 0) << label;
                    EXPECT_EQ(read_file(dir / "output"), read_file(cut / "output")) << label;
                } else if (exists(dir / "output")) {
                    EXPECT_TRUE(is_prefix(read_file(dir / "output"), clean_output)) << label;
                }
                if ((call == std::string("open") || call == std::string("stat")) && file == "output") {
                    EXPECT_FALSE(exists(dir / "output")) << label;
                }
            }
        }
    }
    std::printf("faults injected and survived: %zu\n", injected);
}

// Every program, its output named as the input itself, as a hard link to it or as a
// symbolic link to it, with each look at a file (open, fstat, stat, lstat) made to fail in
// turn, "no such file" among the errors, as this user and (as root) as another: the run is
// refused, and the input keeps every byte.
// A look that fails is never taken for "nothing there".
TEST(FaultInjectionOutputs, AnOutputThatIsTheInputIsRefusedWhateverLookFails) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    TempDir setup;
    write_file(setup / "p.bas", bytes_of("10 CLS\n"));
    ASSERT_EQ(run(BASIN_EXE, {"p.bas", "p.hbt"}, setup.path()).status, 0);
    Bytes screen(6912, 0x38);
    write_file(setup / "s.scr", screen);
    ASSERT_EQ(run(SCROUT_EXE, {"s.scr", "s.png"}, setup.path()).status, 0);
    struct Writer {
        std::string label;
        const char* exe;
        Bytes input;
        std::vector<std::string> args;  // "OUT" stands for the output's name
    };
    std::vector<Writer> writers;
    for (const Scenario& s : scenarios()) {
        std::vector<std::string> args = {"input", "OUT"};
        if (s.diskwrap) args = {"input", "OUT", "name", "C"};
        args.insert(args.end(), s.extra_args.begin(), s.extra_args.end());
        writers.push_back({s.name, s.exe, s.input, args});
    }
    writers.push_back(
        {"betadisk", BETADISK_EXE, read_file(setup / "p.hbt"), {"extract", "input", "--data", "-o", "OUT", "--force"}});
    writers.push_back({"basin", BASIN_EXE, bytes_of("10 CLS\n"), {"input", "OUT"}});
    writers.push_back({"basout", BASOUT_EXE, read_file(setup / "p.hbt"), {"input", "OUT"}});
    writers.push_back({"scrout", SCROUT_EXE, screen, {"input", "OUT"}});
    writers.push_back({"scrin", SCRIN_EXE, read_file(setup / "s.png"), {"input", "OUT"}});
    std::size_t injected = 0;
    for (const bool other : users()) {
        for (const Writer& w : writers) {
            for (const char* output : {"input", "hard", "soft"}) {
                std::vector<std::string> args = w.args;
                std::replace(args.begin(), args.end(), std::string("OUT"), std::string(output));
                for (const char* call : {"open", "fstat", "stat", "lstat"}) {
                    for (long n = 1; n <= 4; ++n) {
                        for (const int error : {ENOENT, ENOTDIR, EIO}) {
                            ++injected;
                            const std::string label = w.label + (other ? " as another user" : "") + " onto " +
                                                      output + " " + call + " #" + std::to_string(n) + " errno " +
                                                      std::to_string(error);
                            TempDir dir;
                            write_file(dir / "input", w.input);
                            ASSERT_EQ(::link((dir / "input").c_str(), (dir / "hard").c_str()), 0);
                            ASSERT_EQ(::symlink("input", (dir / "soft").c_str()), 0);
                            if (other) hand_over(dir.path());
                            const RunOptions faulty =
                                shim_run({std::string("FAULT_CALL=") + call, "FAULT_N=" + std::to_string(n),
                                          "FAULT_ERRNO=" + std::to_string(error)},
                                         other);
                            const Outcome result = run(reach(w.exe, other), args, dir.path(), faulty);
                            EXPECT_NE(result.status, 0) << label;
                            EXPECT_EQ(read_file(dir / "input"), w.input) << label;
                            EXPECT_EQ(dir.names(), (std::vector<std::string>{"hard", "input", "soft"})) << label;
                        }
                    }
                }
            }
        }
    }
    std::printf("faults injected into runs onto their input: %zu\n", injected);
}

// betadisk's add and remove with each file operation they reach made to fail in turn, on an
// image of its own and on one reached through a symbolic link, with a mode of its own: the run
// ends with a message and status 1 (or passes, where nothing was lost), the image is byte for
// byte as it was, the link is still a link, the mode is kept, and nothing is left beside it.
TEST(FaultInjectionBetadisk, AnImageIsNeverLeftHalfWritten) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    TempDir setup;
    ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd", "DISK"}, setup.path()).status, 0);
    ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "one.hbt", "one", "C"}, setup.path()).status, 0);
    ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "two.hbt", "two", "B"}, setup.path()).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "d.trd", "one.hbt"}, setup.path()).status, 0);
    const Bytes image = read_file(setup / "d.trd");
    const Bytes file = read_file(setup / "two.hbt");
    const std::vector<std::vector<std::string>> commands = {{"add", "d.trd", "two.hbt"}, {"remove", "d.trd", "one.C"}};
    const char* const betadisk_calls[] = {"open",  "read",  "write",  "fstat", "close", "stat", "fsync",
                                          "rename", "lstat", "fchown", "fchmod", "link", "flock"};
    // The image as the user keeps it: a file of its own, or a link into another folder.
    const auto lay_out = [&](const TempDir& dir, bool linked) {
        write_file(dir / "two.hbt", file);
        if (!linked) {
            write_file(dir / "d.trd", image);
            return dir / "d.trd";
        }
        ::mkdir((dir / "disks").c_str(), 0755);
        write_file(dir / "disks/real.trd", image);
        ::chmod((dir / "disks/real.trd").c_str(), 0640);
        ::symlink("disks/real.trd", (dir / "d.trd").c_str());
        return dir / "disks/real.trd";
    };
    // As root, the image is another user's: a change keeps its owner as well as its mode.
    const auto prepare = [&](const TempDir& dir, bool linked, bool other) {
        const std::string target = lay_out(dir, linked);
        if (::geteuid() == 0) {
            if (other) {
                hand_over(dir.path());
            } else {
                EXPECT_EQ(::chown(target.c_str(), other_user, other_user), 0);
            }
        }
        return target;
    };
    std::size_t injected = 0;
    std::vector<std::pair<bool, bool>> ways;  // as the other user; the image through a link
    for (const bool other : users()) {
        for (const bool linked : {false, true}) ways.emplace_back(other, linked);
    }
    for (const auto& [other, linked] : ways) {
        const std::vector<std::string> names =
            linked ? std::vector<std::string>{"d.trd", "disks", "two.hbt"} : std::vector<std::string>{"d.trd", "two.hbt"};
        for (const auto& args : commands) {
            TempDir clean_dir;
            const std::string clean_image = prepare(clean_dir, linked, other);
            const auto kept = owner_and_mode(clean_image);
            const RunOptions counting = shim_run({"FAULT_COUNT=" + (clean_dir / "counts")}, other);
            ASSERT_EQ(run(reach(BETADISK_EXE, other), args, clean_dir.path(), counting).status, 0) << args[0];
            const Bytes changed = read_file(clean_image);
            EXPECT_EQ(owner_and_mode(clean_image), kept) << args[0];
            std::istringstream counts(text_of(read_file(clean_dir / "counts")));
            for (const char* call : betadisk_calls) {
                long reached = 0;
                counts >> reached;
                // The new image is made durable before it takes the old one's place.
                if (std::string(call) == "fsync") {
                    EXPECT_GE(reached, 1) << args[0];
                }
                for (long n = 1; n <= reached; ++n) {
                    for (const int error : whole_file_errors) {
                        ++injected;
                        const std::string label = args[0] + (other ? " as another user" : "") +
                                                  (linked ? " through a link " : " ") + call + " #" +
                                                  std::to_string(n) + " errno " + std::to_string(error);
                        TempDir dir;
                        const std::string target = prepare(dir, linked, other);
                        const RunOptions faulty =
                            shim_run({std::string("FAULT_CALL=") + call, "FAULT_N=" + std::to_string(n),
                                      "FAULT_ERRNO=" + std::to_string(error)},
                                     other);
                        const Outcome result = run(reach(BETADISK_EXE, other), args, dir.path(), faulty);
                        EXPECT_EQ(owner_and_mode(target), kept) << label;
                        EXPECT_EQ(dir.names(), names) << label;
                        EXPECT_EQ(read_file(dir / "two.hbt"), file) << label;
                        struct stat info {};
                        if (linked) {
                            EXPECT_EQ(TempDir::names_in(dir / "disks"), std::vector<std::string>{"real.trd"}) << label;
                            EXPECT_TRUE(::lstat((dir / "d.trd").c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << label;
                            EXPECT_TRUE(::stat(target.c_str(), &info) == 0 && (info.st_mode & 07777) == 0640) << label;
                        }
                        if (result.status == 0) {
                            EXPECT_EQ(result.err, "") << label;
                            EXPECT_EQ(read_file(target), changed) << label;
                        } else if (unsure_durable(result)) {
                            EXPECT_EQ(result.status, 1) << label;
                            EXPECT_EQ(read_file(target), changed) << label;
                        } else {
                            EXPECT_EQ(result.status, 1) << label;
                            EXPECT_EQ(result.err.rfind("betadisk: ", 0), 0u) << label << ": " << result.err;
                            EXPECT_EQ(read_file(target), image) << label;
                        }
                    }
                }
            }
        }
    }
    std::printf("faults injected into betadisk: %zu\n", injected);
}

// The outputs of betadisk, basin, basout, scrout and scrin with each file operation they reach made to fail in
// turn: the output is the whole new file, or what stood there before (here: a file "old") and
// nothing beside it; the input is never touched. Written onto its own input, every run is
// refused, whichever look at the two files fails.
TEST(FaultInjectionOutputs, AnOutputIsWholeOrAsItWas) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    const Bytes program = bytes_of("10 CLS\n");
    TempDir setup;
    write_file(setup / "p.bas", program);
    ASSERT_EQ(run(BASIN_EXE, {"p.bas", "p.hbt"}, setup.path()).status, 0);
    const Bytes b_file = read_file(setup / "p.hbt");
    Bytes screen(6912);
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 13 & 0x7F);
    write_file(setup / "s.scr", screen);
    ASSERT_EQ(run(SCROUT_EXE, {"s.scr", "s.png"}, setup.path()).status, 0);
    const Bytes picture = read_file(setup / "s.png");
    const struct {
        const char* label;
        const char* exe;
        Bytes input;
        std::vector<std::string> args;
    } writers[] = {
        {"betadisk extract", BETADISK_EXE, b_file, {"extract", "input", "--data", "-o", "output", "--force"}},
        {"basin", BASIN_EXE, program, {"input", "output", "--force"}},
        {"basout", BASOUT_EXE, b_file, {"input", "output", "--force"}},
        {"scrout", SCROUT_EXE, screen, {"input", "output", "--force"}},
        {"scrin", SCRIN_EXE, picture, {"input", "output", "--force"}},
    };
    const char* const every_call[] = {"open",  "read",  "write",  "fstat", "close", "stat", "fsync",
                                      "rename", "lstat", "fchown", "fchmod", "link", "flock"};
    std::size_t injected = 0;
    for (const bool other : users()) {
        for (const auto& w : writers) {
            for (const bool onto_input : {false, true}) {
                std::vector<std::string> args = w.args;
                if (onto_input) std::replace(args.begin(), args.end(), std::string("output"), std::string("input"));
                // The file that stands there has a mode of its own (and, as root, another owner),
                // which the new one takes.
                const auto lay_out = [&](const TempDir& dir) {
                    write_file(dir / "input", w.input);
                    if (!onto_input) {
                        write_file(dir / "output", bytes_of("old"));
                        ::chmod((dir / "output").c_str(), 0640);
                    }
                    if (other) {
                        hand_over(dir.path());
                    } else if (::geteuid() == 0 && !onto_input) {
                        EXPECT_EQ(::chown((dir / "output").c_str(), other_user, other_user), 0);
                    }
                };
                TempDir clean_dir;
                lay_out(clean_dir);
                const auto kept = owner_and_mode(clean_dir / "output");
                const RunOptions counting = shim_run({"FAULT_COUNT=" + (clean_dir / "counts")}, other);
                const Outcome clean = run(reach(w.exe, other), args, clean_dir.path(), counting);
                ASSERT_EQ(clean.status, onto_input ? 1 : 0) << w.label << clean.err;
                const Bytes output = onto_input ? Bytes{} : read_file(clean_dir / "output");
                if (!onto_input) {
                    EXPECT_EQ(owner_and_mode(clean_dir / "output"), kept) << w.label;
                }
                std::istringstream counts(text_of(read_file(clean_dir / "counts")));
                for (const char* call : every_call) {
                    long reached = 0;
                    counts >> reached;
                    if (!onto_input && std::string(call) == "fsync") {
                        EXPECT_GE(reached, 1) << w.label;
                    }
                    for (long n = 1; n <= reached; ++n) {
                        for (const int error : whole_file_errors) {
                            ++injected;
                            const std::string label = std::string(w.label) + (other ? " as another user" : "") +
                                                      (onto_input ? " onto its input " : " ") + call + " #" +
                                                      std::to_string(n) + " errno " + std::to_string(error);
                            TempDir dir;
                            lay_out(dir);
                            const RunOptions faulty =
                                shim_run({std::string("FAULT_CALL=") + call, "FAULT_N=" + std::to_string(n),
                                          "FAULT_ERRNO=" + std::to_string(error)},
                                         other);
                            const Outcome result = run(reach(w.exe, other), args, dir.path(), faulty);
                            if (!onto_input) {
                                EXPECT_EQ(owner_and_mode(dir / "output"), kept) << label;
                            }
                            EXPECT_EQ(read_file(dir / "input"), w.input) << label;
                            if (onto_input) {
                                EXPECT_EQ(result.status, 1) << label;
                                EXPECT_EQ(dir.names(), std::vector<std::string>{"input"}) << label;
                                continue;
                            }
                            EXPECT_EQ(dir.names(), (std::vector<std::string>{"input", "output"})) << label;
                            if (result.status == 0 || unsure_durable(result)) {
                                EXPECT_EQ(result.status, unsure_durable(result) ? 1 : 0) << label;
                                EXPECT_EQ(read_file(dir / "output"), output) << label;
                            } else {
                                EXPECT_EQ(result.status, 1) << label;
                                EXPECT_NE(result.err, "") << label;
                                EXPECT_EQ(read_file(dir / "output"), bytes_of("old")) << label;
                            }
                        }
                    }
                }
            }
        }
    }
    std::printf("faults injected into the outputs: %zu\n", injected);
}

// Whether a file the run writes beside its place has appeared in the folder, within ten seconds.
bool file_beside_appears(const TempDir& dir) {
    for (int tries = 0; tries < 1000; ++tries) {
        for (const std::string& name : dir.names()) {
            if (name.rfind(".betabridge-", 0) == 0) return true;
        }
        ::usleep(10000);
    }
    return false;
}

// A run stopped while it writes leaves the files as they were and nothing beside them: an
// interrupt or a terminate removes the file it was writing; a kill, which no program can
// answer, leaves no file of a final name half-written.
TEST(FaultInjectionBetadisk, AStoppedRunLeavesNoPieces) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    TempDir setup;
    ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd", "DISK"}, setup.path()).status, 0);
    ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "one.hbt", "one", "C"}, setup.path()).status, 0);
    ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "two.hbt", "two", "C"}, setup.path()).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"add", "d.trd", "one.hbt", "two.hbt"}, setup.path()).status, 0);
    ASSERT_EQ(run(BETADISK_EXE, {"remove", "d.trd", "one.C"}, setup.path()).status, 0);
    const Bytes image = read_file(setup / "d.trd");
    const Bytes file = read_file(setup / "one.hbt");
    RunOptions stalled;
    stalled.environment = {"LD_PRELOAD=" FAULT_SHIM, "FAULT_CALL=fsync", "FAULT_N=1", "FAULT_ERRNO=5",
                           "FAULT_STALL=1", "ASAN_OPTIONS=verify_asan_link_order=0"};
    const std::vector<std::vector<std::string>> commands = {{"add", "d.trd", "one.hbt"}, {"move", "d.trd"}};
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const auto& args : commands) {
            const std::string label = args[0] + " signal " + std::to_string(signal);
            TempDir dir;
            write_file(dir / "d.trd", image);
            write_file(dir / "one.hbt", file);
            const Started started = start(BETADISK_EXE, args, dir.path(), stalled);
            ASSERT_TRUE(file_beside_appears(dir)) << label;
            ::kill(started.pid, signal);
            const Outcome result = finish(started, 20);
            EXPECT_EQ(result.status, 128 + signal) << label;
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.trd", "one.hbt"})) << label;
            EXPECT_EQ(read_file(dir / "d.trd"), image) << label;
        }
    }
    TempDir dir;
    write_file(dir / "d.trd", image);
    const Started started = start(BETADISK_EXE, {"extract", "d.trd"}, dir.path(), stalled);
    ASSERT_TRUE(file_beside_appears(dir));
    ::kill(started.pid, SIGKILL);
    (void)finish(started, 20);
    EXPECT_FALSE(exists(dir / "two.$C"));
}

// The file a change writes beside a private image is private from its making: before a byte
// is in it, others may not read it (the run is held at its first write and looked at).
TEST(FaultInjectionBetadisk, TheFileBesideAPrivateImageIsNeverReadableByOthers) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    for (const bool other : users()) {
        TempDir dir;
        ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd", "DISK"}, dir.path()).status, 0);
        ASSERT_EQ(::chmod((dir / "d.trd").c_str(), 0600), 0);
        ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "hello.hbt", "hello", "C"}, dir.path()).status, 0);
        if (other) hand_over(dir.path());
        const RunOptions stalled =
            shim_run({"FAULT_CALL=write", "FAULT_N=1", "FAULT_ERRNO=5", "FAULT_STALL=1"}, other);
        const Started started = start(reach(BETADISK_EXE, other), {"add", "d.trd", "hello.hbt"}, dir.path(), stalled);
        std::string beside;
        for (int tries = 0; tries < 1000 && beside.empty(); ++tries) {
            for (const std::string& name : dir.names()) {
                if (name.rfind(".betabridge-", 0) == 0) beside = name;
            }
            if (beside.empty()) ::usleep(10000);
        }
        ASSERT_FALSE(beside.empty()) << other;
        struct stat info {};
        ASSERT_EQ(::stat((dir / beside).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << (info.st_mode & 07777) << (other ? " as another user" : "");
        ::kill(started.pid, SIGTERM);
        (void)finish(started, 20);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.trd", "hello.hbt"})) << other;
    }
}

// extract, as this user and as another, writes nothing through a symbolic link planted in its
// output folder, --force or not; the file the link leads to stays as it was.
TEST(FaultInjectionBetadisk, ExtractWritesNoFileThroughALinkAsAnyUser) {
    if (running_under_wrapper()) GTEST_SKIP() << "the other user's run goes through env, not the wrapper";
    for (const bool other : users()) {
        TempDir dir;
        ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd", "DISK"}, dir.path()).status, 0);
        ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "hello.hbt", "hello", "C"}, dir.path()).status, 0);
        ASSERT_EQ(run(BETADISK_EXE, {"add", "d.trd", "hello.hbt"}, dir.path()).status, 0);
        ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
        write_file(dir / "victim", bytes_of("keep"));
        ASSERT_EQ(::symlink("../victim", (dir / "out/hello.$C").c_str()), 0);
        if (other) hand_over(dir.path());
        RunOptions options;
        if (other) options = shim_run({}, true);
        const Outcome result = run(reach(BETADISK_EXE, other), {"extract", "d.trd", "-C", "out", "--force"},
                                   dir.path(), options);
        EXPECT_EQ(result.status, 1) << other;
        EXPECT_NE(result.err.find("a symbolic link"), std::string::npos) << result.err;
        EXPECT_EQ(read_file(dir / "victim"), bytes_of("keep")) << other;
    }
}

// A look at the image that keeps failing after the lock is taken (its name seems to lead
// nowhere, again and again) ends the run in a refusal that says so, not in a loop.
TEST(FaultInjectionBetadisk, ALockWhoseRecheckKeepsFailingIsRefused) {
    if (running_under_wrapper()) GTEST_SKIP() << "the shim is preloaded into the program itself";
    TempDir dir;
    ASSERT_EQ(run(BETADISK_EXE, {"new", "d.trd", "DISK"}, dir.path()).status, 0);
    ASSERT_EQ(run(DISKWRAP_EXE, {"/proc/version", "hello.hbt", "hello", "C"}, dir.path()).status, 0);
    const Bytes image = read_file(dir / "d.trd");
    RunOptions failing;
    failing.environment = {"LD_PRELOAD=" FAULT_SHIM,
                           "FAULT_CALL=stat",
                           "FAULT_N=1",
                           "FAULT_ALL=1",
                           "FAULT_ERRNO=" + std::to_string(ENOENT),
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    const Outcome result = finish(start(BETADISK_EXE, {"add", "d.trd", "hello.hbt"}, dir.path(), failing), 20);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "betadisk: d.trd: cannot open: it kept changing while it was being looked at\n");
    EXPECT_EQ(read_file(dir / "d.trd"), image);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.trd", "hello.hbt"}));
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultInjection, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
