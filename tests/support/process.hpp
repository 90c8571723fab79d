// Helpers for end-to-end tests: a fresh working folder, file access by bytes, and one runner
// that starts a built program there and returns its exit status, stdout and stderr.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text);
Bytes operator+(Bytes a, const Bytes& b);

// The bytes of a string literal, NULs included, without its terminator.
template <std::size_t N>
Bytes raw(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}
std::string text_of(const Bytes& bytes);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted, without "." and "..".
    [[nodiscard]] std::vector<std::string> names() const;
    // The names in any folder, the same way.
    [[nodiscard]] static std::vector<std::string> names_in(const std::string& path);

private:
    std::string path_;
};

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);
bool exists(const std::string& path);

struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string stdout_path;       // empty: captured into Outcome::out
    bool stdout_append = false;    // stdout_path opened for appending, not emptied
    std::string stdin_path;        // standard input: this file, when stdin_from_pipe is false
    bool stdin_from_pipe = false;  // standard input: a pipe fed with stdin_bytes, else /dev/null
    Bytes stdin_bytes;
    std::vector<int> closed;               // standard descriptors the program starts without
    std::vector<int> broken_pipes;         // standard descriptors on a pipe whose reader has gone
    long file_size_limit = -1;             // bytes a file may grow to; -1: no limit
    long open_files_limit = -1;            // file descriptors the program may hold; -1: as inherited
    std::vector<std::string> environment;  // NAME=value settings added for the program
    std::vector<std::string> run_as;       // a command that runs the wrapper and the program (setpriv)
};

// Whether the programs under test are the Windows ones, run under wine: POSIX sources such as
// pipes by name, FIFOs and /proc are not theirs to read.
#ifdef BETABRIDGE_WINDOWS_PROGRAMS
inline constexpr bool windows_programs = true;
#else
inline constexpr bool windows_programs = false;
#endif

// Whether BETABRIDGE_RUN_WRAPPER names a command (valgrind, say) that every run goes through.
bool running_under_wrapper();

// A state of the console streams that a program may be started in, other than all open.
struct ConsoleState {
    const char* label;
    std::vector<int> closed;
    std::vector<int> broken_pipes;
    // Sets the options for a run in that state; false when the wrapper cannot run in it.
    [[nodiscard]] bool apply(RunOptions& options) const;
};

// Each console stream closed or on a pipe nobody reads, alone and together.
const std::vector<ConsoleState>& unwritable_consoles();

// Whether a run with these options can go through the wrapper: valgrind will not start
// without a standard error of its own.
bool wrapper_allows(const RunOptions& options);

// Runs `program` with `args` in the folder `cwd` and waits for it to end. When the
// environment variable BETABRIDGE_RUN_WRAPPER holds a command, the program runs under it.
Outcome run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            const RunOptions& options = {});

// Starts the program like run() but returns at once; finish() waits and collects.
struct Started {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
};
Started start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
              const RunOptions& options = {});
// Waits for the program to end; after `timeout_seconds` (0: no limit) it is killed, and the
// outcome tells the signal.
Outcome finish(const Started& started, int timeout_seconds = 0);

}  // namespace testing_support
