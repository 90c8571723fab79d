// End-to-end test helpers over POSIX processes and files.
#include "tests/support/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Runs a program in a forked child whose standard streams are files or pipes, and collects its
// exit status and output. start() chooses the capture files, forks and feeds standard input;
// finish() waits for the child, then reads and deletes the captures; run() does both. Set-up that
// fails inside the child ends it with status 127, so the caller sees an exit status and not an
// exception. Around this stand helpers for temporary folders and whole files, and a table of
// console states that tests apply to their run options.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp() replaces the six X's in place, so path_ is taken
    // from the pattern only afterwards.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/betabridge-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Depth first, so a folder is empty by the time it is removed itself. Symbolic links are not
// followed: the link goes, what it points to stays.
TempDir::~TempDir() {
    ::nftw(
        path_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> TempDir::names() const { return names_in(path_); }

std::vector<std::string> TempDir::names_in(const std::string& path) {
    std::vector<std::string> result;
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be opened looks the same as an empty one.
    if (dir == nullptr) return result;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") result.push_back(name);
    }
    ::closedir(dir);
    std::sort(result.begin(), result.end());
    return result;
}

void write_file(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path);
    // Empty content still creates the file, or empties an old one, through the "wb" above.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes read_file(const std::string& path) {
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open " + path);
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

bool exists(const std::string& path) {
    struct stat info {};
    // lstat() looks at a link itself, so a symbolic link to nothing still exists.
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

// The process id keeps test runners working side by side apart, the counter the calls within one:
// process 42 gets betabridge-42-0.out, then betabridge-42-1.err.
std::string capture_path(const char* what) {
    static int counter = 0;
    const char* base = std::getenv("TMPDIR");
    return std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/betabridge-" + std::to_string(::getpid()) +
           "-" + std::to_string(counter++) + "." + what;
}

// For the child only. _exit() skips the exit handlers and the unflushed stdio buffers that fork()
// copied from the test runner.
void redirect(const std::string& path, int fd, int flags) {
    const int opened = ::open(path.c_str(), flags, 0644);
    if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(127);
    ::close(opened);
}

// A negative value keeps the inherited limit, while 0 is a real one. Soft and hard limit are set
// alike, so an unprivileged program cannot raise it again.
void limit(int resource, long value) {
    if (value < 0) return;
    const struct rlimit bound = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (::setrlimit(resource, &bound) != 0) ::_exit(127);
}

std::string slurp_and_remove(const std::string& path) {
    std::string text;
    // A child that failed before its redirections, at chdir() for example, leaves no capture file;
    // read_file() would throw on that.
    if (exists(path)) {
        text = text_of(read_file(path));
        ::unlink(path.c_str());
    }
    return text;
}

}  // namespace

bool running_under_wrapper() {
    const char* wrapper = std::getenv("BETABRIDGE_RUN_WRAPPER");
    return wrapper != nullptr && *wrapper != '\0';
}

bool wrapper_allows(const RunOptions& options) {
    // Only a closed standard error is refused; one on a broken pipe passes. Under a wrapper this
    // rules out two of the states below, "no standard error" and "no console at all".
    return !running_under_wrapper() ||
           std::find(options.closed.begin(), options.closed.end(), STDERR_FILENO) == options.closed.end();
}

// Replaces both lists in the options, and does so even when the answer is false; the other options
// stay as they were.
bool ConsoleState::apply(RunOptions& options) const {
    options.closed = closed;
    options.broken_pipes = broken_pipes;
    // Wine gives a Windows program a handle for a closed descriptor all the same, one that
    // fails every write: no state a Windows program can be started in.
    if (windows_programs && !closed.empty()) return false;
    return wrapper_allows(options);
}

const std::vector<ConsoleState>& unwritable_consoles() {
    static const std::vector<ConsoleState> states = {
        {"standard output on a closed pipe", {}, {STDOUT_FILENO}},
        {"standard error on a closed pipe", {}, {STDERR_FILENO}},
        {"both on closed pipes", {}, {STDOUT_FILENO, STDERR_FILENO}},
        {"no standard input", {STDIN_FILENO}, {}},
        {"no standard output", {STDOUT_FILENO}, {}},
        {"no standard error", {STDERR_FILENO}, {}},
        {"no console at all", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, {}},
    };
    return states;
}

Started start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
              const RunOptions& options) {
    Started started;
    // The final order is run_as, wrapper, program, arguments, so each command starts the one after
    // it.
    std::vector<std::string> words = options.run_as;
    if (running_under_wrapper()) {
        std::string word;
        // Splits at spaces alone, with no quoting. Repeated spaces make no empty words, and the
        // terminating NUL closes the last word.
        for (const char* c = std::getenv("BETABRIDGE_RUN_WRAPPER");; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!word.empty()) words.push_back(word);
                word.clear();
                if (*c == '\0') break;
            } else {
                word += *c;
            }
        }
    }
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // Named before the fork, so that parent and child agree on the paths. An empty out_path tells
    // finish() that standard output went to the caller's own file, which it must neither read nor
    // delete.
    started.out_path = options.stdout_path.empty() ? capture_path("out") : "";
    started.err_path = capture_path("err");
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not change from here until
    // execvp().
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int feed[2] = {-1, -1};
    if (options.stdin_from_pipe && ::pipe(feed) != 0) throw std::runtime_error("pipe failed");
    started.pid = ::fork();
    if (started.pid < 0) throw std::runtime_error("fork failed");
    if (started.pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        if (options.stdin_from_pipe) {
            if (::dup2(feed[0], STDIN_FILENO) < 0) ::_exit(127);
        } else {
            redirect(options.stdin_path.empty() ? "/dev/null" : options.stdin_path, STDIN_FILENO, O_RDONLY);
        }
        redirect(options.stdout_path.empty() ? started.out_path : options.stdout_path, STDOUT_FILENO,
                 O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC));
        redirect(started.err_path, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        // Done after the redirections, which it overrides. With the read end closed, a write to
        // the descriptor finds no reader.
        for (const int fd : options.broken_pipes) {
            int ends[2];
            if (::pipe(ends) != 0 || ::dup2(ends[1], fd) < 0) ::_exit(127);
            ::close(ends[0]);
        }
        // The program starts with the three console streams alone, whatever the test runner
        // left open, and with the default action for a broken pipe.
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) ::close(fd);
        // Closed only after the last open() and pipe(), which take the lowest free number and
        // would otherwise fill the gap.
        for (const int fd : options.closed) ::close(fd);
        ::signal(SIGPIPE, SIG_DFL);
        // The size limit also covers the capture files, as the child writes them itself.
        limit(RLIMIT_FSIZE, options.file_size_limit);
        limit(RLIMIT_NOFILE, options.open_files_limit);
        // putenv() keeps the pointer, and the strings in options last until execvp(). Set in the
        // child, they leave the test runner's environment alone.
        for (const auto& setting : options.environment) ::putenv(const_cast<char*>(setting.c_str()));
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (options.stdin_from_pipe) {
        // A program that stops reading early must not end the test runner by a signal.
        ::signal(SIGPIPE, SIG_IGN);
        ::close(feed[0]);
        std::size_t sent = 0;
        // A pipe may take only part of the bytes at a time, so start() stays here until the child
        // has read enough. Output going to files keeps the two from blocking each other. This time
        // is not part of the timeout in finish().
        while (sent < options.stdin_bytes.size()) {
            const ssize_t n = ::write(feed[1], options.stdin_bytes.data() + sent, options.stdin_bytes.size() - sent);
            if (n < 0 && errno == EINTR) continue;
            // A child that no longer reads is no error: the remaining bytes are dropped.
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(feed[1]);
    }
    return started;
}

Outcome finish(const Started& started, int timeout_seconds) {
    int raw = 0;
    if (timeout_seconds > 0) {
        // Polled, so that a program that does not end cannot hang the suite.
        for (int waited_ms = 0;; waited_ms += 10) {
            // Returns 0 while the child still runs.
            const pid_t ended = ::waitpid(started.pid, &raw, WNOHANG);
            if (ended == started.pid || (ended < 0 && errno != EINTR)) break;
            // Counts the sleeps, not the clock: a timeout of 2 allows 200 sleeps of 10 ms, and on
            // a busy machine lasts longer.
            if (waited_ms >= timeout_seconds * 1000) {
                ::kill(started.pid, SIGKILL);
                // The killed child must still be waited for, to fill raw and leave no zombie.
                while (::waitpid(started.pid, &raw, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            ::usleep(10000);
        }
    } else {
        while (::waitpid(started.pid, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    Outcome outcome;
    // Exit status 3 stays 3; a child killed at the timeout gives 128 + 9 = 137.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (!started.out_path.empty()) outcome.out = slurp_and_remove(started.out_path);
    outcome.err = slurp_and_remove(started.err_path);
    return outcome;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            const RunOptions& options) {
    Outcome outcome = finish(start(program, args, cwd, options));
#ifdef BETABRIDGE_WINDOWS_PROGRAMS
    // Under heavy load wine now and then ends a program it did not get to start with status 1
    // and not a word on either stream (seen twice in full runs, never on its own). No program
    // here fails without saying why, and one that does would do so again: such a run is
    // made once more.
    if (outcome.status == 1 && outcome.out.empty() && outcome.err.empty()) {
        // The second outcome stands, whatever it is. With stdout_path set, out is empty anyway, so
        // status and standard error alone decide.
        outcome = finish(start(program, args, cwd, options));
    }
#endif
    return outcome;
}

}  // namespace testing_support
