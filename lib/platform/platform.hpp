// The one layer through which the programs reach the operating system: files, the console,
// the keyboard break and the translation of system error codes into DOS error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An open file. The handle is the system's own (a descriptor here).
struct File {
    std::intptr_t handle = -1;
};

// The value of an operation together with the system error code it ended with (0: none).
// Some operations carry a meaningful value even on failure (the bytes moved before it).
template <class T>
struct [[nodiscard]] Result {
    T value{};
    int error = 0;
    [[nodiscard]] bool ok() const { return error == 0; }
};

// Opens an existing file for reading only. A directory is refused as "access denied".
Result<File> open_read(const char* name);

// Standard input and standard output as files, for the name "-"; no error when they are open
// (start_up() opens them on the null device when the process came without them).
Result<File> standard_input();
Result<File> standard_output();

// Creates a file for writing, or empties an existing one of that name.
Result<File> create_write(const char* name);

// Opens `name` for writing without emptying it, creating it when nothing stands there;
// `created` tells whether this call made it. The caller learns from the open file what it is
// (an input reached through another name, say) before `empty_file` or any write touches it.
Result<File> open_output(const char* name, bool& created);
// Empties a file on a disk that was opened for writing; a device or a pipe is left as it is.
[[nodiscard]] int empty_file(File file);

// Creates a file for writing that must not exist yet; an existing one is left alone and the
// error tells so (`exists_error`).
Result<File> create_new(const char* name);
[[nodiscard]] bool exists_error(int error);

// Makes what was written to the file durable before it is renamed into place.
[[nodiscard]] int sync(File file);

// Puts the file `from` in the place of `to`, replacing it in one step.
[[nodiscard]] int replace_file(const char* from, const char* to);

// What tells one file from another, whatever name or link leads to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    // False for a device or a pipe: on Windows the system gives it no identity and no name
    // designates it; anywhere, reading it and writing it do not touch the same bytes.
    bool on_disk = true;
    // The length of a file on a disk when it was examined (0 where the system does not tell):
    // a hint for how much to read, never a limit, since the file may grow meanwhile.
    std::uint64_t size = 0;
};

// What a name leads to: a file of which kind, and what is set on it.
enum class FileKind { missing, regular, directory, special, dangling_link };
struct FileFacts {
    FileKind kind = FileKind::missing;
    bool link = false;        // the name is a symbolic link to the file
    std::uint64_t links = 1;  // the names (hard links) the file has
    std::uint32_t mode = 0;   // its permission bits
    std::uint64_t owner = 0;
    std::uint64_t group = 0;
};
// What stands at `name`, learnt from the file itself: its facts and identity come from one
// open of it (with no read or write, and no wait on a FIFO), so that they describe one file
// however the name is looked at meanwhile. `target`: the path of the file itself (the name,
// or where its symbolic link leads), checked to lead to that same file. A missing file is no
// error: its kind tells, and a caller that goes on to create one must still find the name free.
struct Standing {
    FileFacts facts;
    FileIdentity identity;
    std::string target;
};
Result<Standing> look_at(const char* name);

// The error of a file that changed, again and again, while it was being looked at or locked
// (another process replacing it, or a look that keeps failing): the caller refuses it.
inline constexpr int unsettled_error = -1000;

// Whether this process may write to the existing file `name`: it is opened for writing, with
// nothing written or truncated. 0, or the system's error code.
[[nodiscard]] int may_write(const char* name);

// Gives the open file the owner, group and permission bits of `facts`, so that a file written
// to take another's place keeps what was set on it. 0, or the system's error code.
[[nodiscard]] int adopt(File file, const FileFacts& facts);

// Creates a new, empty file for writing in `folder` ("": the current folder) under a short
// name that no other file has (one that exists is never opened or removed); `name` is set to
// its path. For a file that is written whole and then renamed into its place. It is made with
// the permission bits `mode` (less the umask) before a byte is in it, so that a file that is
// to replace a private one is never readable by others meanwhile; and it stays locked while
// open, so that `remove_stale_pieces` of another run knows it is in use.
Result<File> create_unique(const std::string& folder, std::string& name, std::uint32_t mode = 0666);

// Removes the files that create_unique made in `folder` and that a run killed before its end
// left there: those no running process holds and that have not changed for a minute. Best
// effort: a file it cannot examine or lock is left alone.
void remove_stale_pieces(const std::string& folder);

// Makes the folder's entries durable (a file renamed into it, say), so that a power cut
// cannot take back a change that was reported done. 0, or the system's error code.
[[nodiscard]] int sync_folder(const std::string& folder);

// Puts the file `from` at `to` when no file stands there; when one does, nothing changes and
// the error tells so (`exists_error`).
[[nodiscard]] int place_new(const char* from, const char* to);

// A lock that runs of the programs take on one file, so that they change it one after the
// other; it is held until `unlock`, or the end of the process.
struct Lock {
    std::intptr_t handle = -1;
};

// Opens the existing file `name` for reading and takes its lock, waiting until no other
// process holds it. When the call returns, `name` still leads to the locked file: a file that
// another process renamed a new one over in the meantime is let go, and the new one locked
// instead. The file may be closed after it is read; the lock stays until `unlock`. For the
// read, change and rename of a file by two runs at once, so that neither loses the other's
// change.
Result<File> open_locked(const char* name, Lock& lock);
void unlock(Lock& lock);

// The file to remove when the process is ended by an interrupt, a terminate or a hang-up
// signal, which then ends it as it would have; null: none. One at a time.
void remove_on_signal(const char* name);
// Holds the ending signals back (true) until they are let through (false), so that a file is
// made and named to remove_on_signal with no signal between the two; one that came meanwhile
// is taken when they are let through.
void hold_ending_signals(bool hold);

// Removes the file.
[[nodiscard]] int remove_file(const char* name);

// Creates the folder, the missing ones on its path too; 0 when it is there afterwards.
[[nodiscard]] int make_directories(const char* name);

// The system's words for an error code, for messages.
[[nodiscard]] const char* error_text(int error);

// Whether a write failed because its reader has gone (a pipe closed by `| head`): a filter
// then ends quietly, as one ended by the signal would.
[[nodiscard]] bool reader_gone(int error);

// Reads until `size` bytes have come or the file has ended; the value is the count that came.
Result<std::size_t> read(File file, void* buffer, std::size_t size);

// Asks the system for every page of a buffer that is about to be filled in one request, where
// it takes one, rather than a fault a page as each is first written; the bytes stay as they
// are. A hint: a system without the request, or one that refuses it, changes nothing.
void populate(void* buffer, std::size_t size);

// Writes all `size` bytes; the value is the count stored. A write that stores nothing without
// an error code is a full disk and reported as one.
Result<std::size_t> write(File file, const void* buffer, std::size_t size);

// Closes the file; the value is the system error code (0: closed).
[[nodiscard]] int close(File file);

// The identity of an open file.
Result<FileIdentity> identity(File file);

// Whether two open files are one file on a disk (a device or a pipe open twice is not: reading
// it and writing it do not touch the same bytes). Device 0 stands for one the system would not
// tell, and matches any: the doubt refuses a conversion rather than lets it empty its input.
[[nodiscard]] inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.on_disk && b.on_disk && a.index == b.index && (a.device == b.device || a.device == 0 || b.device == 0);
}

// Whether the open file is a terminal (a console on Windows), where binary bytes would be
// shown rather than stored.
[[nodiscard]] bool is_terminal(File file);

// Writes the bytes to standard output or standard error; the value is the system error code.
[[nodiscard]] int write_stdout(const void* buffer, std::size_t size);
[[nodiscard]] int write_stderr(const void* buffer, std::size_t size);

// The command line, each argument in UTF-8 (as typed, on systems whose arguments are bytes).
struct Arguments {
    int count;
    const char* const* values;
};
Arguments command_line(int argc, const char* const* argv);

// Run first in every program: a standard descriptor that the process was started without is
// opened on the null device, so that no file opened later takes its number and receives
// console text; and a write to a pipe without a reader fails with an error code instead of
// ending the process by a signal.
void start_up();

// The error a write to standard output meets because the process was started without it (0:
// it was open): start_up put the null device there, which would take the bytes and lose them.
// The programs whose standard output carries their results report it as the write error it is.
[[nodiscard]] int missing_standard_output();

// The value of the environment variable `name`, or null when it is not set.
[[nodiscard]] const char* setting(const char* name);

// From now on a keyboard break ends the process at once with `status` and no message.
void end_on_interrupt(int status);

// A write beyond the process's file-size limit fails as a full disk instead of ending the
// process by a signal, so that it is reported like any other write error.
void report_oversize_writes();

// The file operation in which an error happened; the DOS error number depends on it.
enum class Operation { open, create, read, write, close_input, close_output, console };

// The DOS error number (1 to 255) for the system error `error` met in `operation` on the file
// called `name` as typed.
[[nodiscard]] int dos_error_number(int error, Operation operation, const char* name);

// The DOS error number of a device fault, which depends on what the program was doing: 160
// writing or closing the output, 161 reading, 162 anything else.
[[nodiscard]] constexpr int device_fault_number(Operation operation) {
    if (operation == Operation::write || operation == Operation::close_output) return 160;
    if (operation == Operation::read) return 161;
    return 162;
}

}  // namespace platform
