// The POSIX implementation of the platform layer.
#include "platform/platform.hpp"

#include "platform/error_numbers.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

int descriptor(File file) { return static_cast<int>(file.handle); }

// One call may take only part: when 4 of 10 bytes are stored, the next call writes 6 from offset
// 4. On an error `stored` still holds the count that went out before it.
int write_all(int fd, const void* buffer, std::size_t size, std::size_t& stored) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    stored = 0;
    while (stored < size) {
        const ssize_t n = ::write(fd, bytes + stored, size - stored);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        stored += static_cast<std::size_t>(n);
    }
    return 0;
}

// Whether the directory that would hold `name` exists, to tell a missing file from a missing
// directory on its path (both are ENOENT here, two different numbers under DOS).
bool parent_directory_exists(const char* name) {
    // "a/b.txt" is checked as "a"; a bare "b.txt" lies in the current folder, which is taken as
    // there.
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) return true;
    char parent[4096];
    std::size_t length = static_cast<std::size_t>(slash - name);
    if (length == 0) length = 1;  // the root directory
    if (length >= sizeof parent) return false;
    std::memcpy(parent, name, length);
    parent[length] = '\0';
    struct stat info {};
    return ::stat(parent, &info) == 0 && S_ISDIR(info.st_mode);
}

volatile std::sig_atomic_t interrupt_status = 255;

// _exit may be called in a signal handler, where exit may not: it runs no exit handlers and
// flushes no stdio buffers.
extern "C" void on_interrupt(int) { ::_exit(interrupt_status); }

// The file remove_on_signal names; `pending` is set only while `pending_name` holds a whole
// name, so a signal between the two never removes half a name.
char pending_name[4096];
volatile std::sig_atomic_t pending = 0;

// The default action is put back and the signal raised again, so that the process ends by that
// signal. It is blocked while its handler runs, so the raised one takes effect on return.
extern "C" void on_ending_signal(int number) {
    if (pending != 0) ::unlink(pending_name);
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// Opens `name` with `flags`, again when a signal interrupts the call.
Result<File> open_with(const char* name, int flags, mode_t mode = 0666) {
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {File{}, errno};
    return {File{fd}, 0};
}

FileKind kind_of(mode_t mode) {
    return S_ISREG(mode) ? FileKind::regular : S_ISDIR(mode) ? FileKind::directory : FileKind::special;
}

// The identity of the file a stat describes: its length only for a file on a disk.
FileIdentity identity_of(const struct stat& info) {
    const bool regular = S_ISREG(info.st_mode);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), regular,
            regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0};
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A descriptor that only designates a file, for its facts: it needs no right to read or
// write it, and opening a FIFO this way does not wait for its other end.
#ifdef O_PATH
constexpr int look_flags = O_PATH;
#else
constexpr int look_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif

// How many times a name that keeps leading to another file is looked at again.
constexpr int settle_tries = 20;

// The folder a path of create_unique's lies in, as a name that opens ("." for none).
std::string folder_name(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

}  // namespace

// POSIX lets open succeed on a folder for reading, so the kind is checked on the open descriptor;
// a folder gives EISDIR, which becomes DOS number 5.
Result<File> open_read(const char* name) {
    const auto opened = open_with(name, O_RDONLY);
    if (!opened.ok()) return opened;
    const int fd = descriptor(opened.value);
    // A file that cannot be examined is not taken on trust: it might be a folder.
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    }
    if (error != 0) {
        ::close(fd);
        return {File{}, error};
    }
    return {File{fd}, 0};
}

Result<File> create_write(const char* name) { return open_with(name, O_WRONLY | O_CREAT | O_TRUNC); }

Result<File> open_output(const char* name, bool& created) {
    created = false;
    for (int attempt = 0; attempt < settle_tries; ++attempt) {
        auto opened = open_with(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY);
        if (opened.ok()) {
            created = true;
            return opened;
        }
        if (opened.error != EEXIST) return opened;
        opened = open_with(name, O_WRONLY | O_NOCTTY);
        if (opened.ok() || opened.error != ENOENT) return opened;
        // A symbolic link to nothing: the file it names is made, as a plain open would make it
        // (and not counted as made here, so that a refusal never removes the user's link).
        struct stat info {};
        if (::lstat(name, &info) == 0 && S_ISLNK(info.st_mode)) return open_with(name, O_WRONLY | O_CREAT | O_NOCTTY);
        // Removed between the two opens: try again.
    }
    return {File{}, unsettled_error};
}

int empty_file(File file) {
    struct stat info {};
    if (::fstat(descriptor(file), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return 0;
    return ::ftruncate(descriptor(file), 0) == 0 ? 0 : errno;
}

Result<File> create_new(const char* name) { return open_with(name, O_WRONLY | O_CREAT | O_EXCL); }

bool exists_error(int error) { return error == EEXIST; }

// EINVAL means that the file is of a kind that cannot be synced, such as a pipe, and counts as
// done.
int sync(File file) { return ::fsync(descriptor(file)) == 0 || errno == EINVAL ? 0 : errno; }

int replace_file(const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : errno; }

Result<Standing> look_at(const char* name) {
    Standing standing;
    for (int attempt = 0; attempt < settle_tries; ++attempt) {
        standing = Standing{};
        struct stat named {};
        if (::lstat(name, &named) != 0) {
            // Nothing there (a caller that creates the file must still find the name free).
            if (errno == ENOENT || errno == ENOTDIR) return {standing, 0};
            return {standing, errno};
        }
        standing.facts.link = S_ISLNK(named.st_mode);
        const auto opened = open_with(name, look_flags);
        if (!opened.ok()) {
            if (standing.facts.link && (opened.error == ENOENT || opened.error == ENOTDIR || opened.error == ELOOP)) {
                standing.facts.kind = FileKind::dangling_link;
                return {standing, 0};
            }
            if (opened.error == ENOENT) continue;  // gone between the two looks
            return {standing, opened.error};
        }
        const int fd = descriptor(opened.value);
        struct stat held {};
        int error = ::fstat(fd, &held) == 0 ? 0 : errno;
        ::close(fd);
        if (error != 0) return {standing, error};
        standing.target = name;
        if (standing.facts.link) {
            char* resolved = ::realpath(name, nullptr);
            if (resolved == nullptr) {
                if (errno == ENOENT) continue;
                return {standing, errno};
            }
            standing.target = resolved;
            std::free(resolved);
            if (::lstat(standing.target.c_str(), &named) != 0) {
                if (errno == ENOENT || errno == ENOTDIR) continue;
                return {standing, errno};
            }
        }
        // The name (or the path its link leads to) must still be the file opened.
        if (!same_inode(named, held)) continue;
        standing.facts.kind = kind_of(held.st_mode);
        standing.facts.links = static_cast<std::uint64_t>(held.st_nlink);
        standing.facts.mode = static_cast<std::uint32_t>(held.st_mode & 07777);
        standing.facts.owner = static_cast<std::uint64_t>(held.st_uid);
        standing.facts.group = static_cast<std::uint64_t>(held.st_gid);
        standing.identity = identity_of(held);
        return {standing, 0};
    }
    return {Standing{}, unsettled_error};
}

int may_write(const char* name) {
    // O_NONBLOCK makes a FIFO without a reader fail at once rather than wait, and O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    const auto opened = open_with(name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (!opened.ok()) return opened.error;
    ::close(descriptor(opened.value));
    return 0;
}

// fchown is called only when the owner or group differs, as an ordinary process may not give a
// file away. If it fails, the mode is not changed either.
int adopt(File file, const FileFacts& facts) {
    struct stat info {};
    if (::fstat(descriptor(file), &info) != 0) return errno;
    // The owner first: changing it may clear the set-user-ID bits that the mode then restores.
    if ((static_cast<std::uint64_t>(info.st_uid) != facts.owner ||
         static_cast<std::uint64_t>(info.st_gid) != facts.group) &&
        ::fchown(descriptor(file), static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0) {
        return errno;
    }
    return ::fchmod(descriptor(file), static_cast<mode_t>(facts.mode)) == 0 ? 0 : errno;
}

Result<File> create_unique(const std::string& folder, std::string& name, std::uint32_t mode) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::minstd_rand random(device() ^ static_cast<unsigned>(::getpid()));
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string leaf = ".betabridge-";
        for (int i = 0; i < 10; ++i) leaf += letters[random() % (sizeof letters - 1)];
        name = folder.empty() ? leaf : folder.back() == '/' ? folder + leaf : folder + "/" + leaf;
        const auto created = open_with(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode & 0777));
        if (created.ok()) {
            // In use: a sweep of another run leaves it alone (a lock it cannot take is no error).
            (void)::flock(descriptor(created.value), LOCK_EX | LOCK_NB);
            return created;
        }
        error = created.error;
    }
    return {File{}, error};
}

void remove_stale_pieces(const std::string& folder) {
    const std::string where = folder_name(folder);
    // Once a run for each folder: a run that writes many files there finds nothing new to sweep.
    static std::vector<std::string> swept;
    if (std::find(swept.begin(), swept.end(), where) != swept.end()) return;
    swept.push_back(where);
    DIR* listing = ::opendir(where.c_str());
    if (listing == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, ".betabridge-", 12) != 0 || std::strlen(entry->d_name) != 22) continue;
        const std::string path = where + "/" + entry->d_name;
        const auto opened = open_with(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (!opened.ok()) continue;
        const int fd = descriptor(opened.value);
        struct stat info {
        }, named{};
        // Only the file opened, unchanged for a minute, and held by no running process.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime < now - 60 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && same_inode(info, named)) {
            (void)::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(listing);
}

int sync_folder(const std::string& folder) {
    const auto opened = open_with(folder_name(folder).c_str(), O_RDONLY | O_DIRECTORY);
    if (!opened.ok()) return opened.error;
    int error = ::fsync(descriptor(opened.value)) == 0 ? 0 : errno;
    // A file system that cannot sync a folder makes its entries durable in its own way.
    if (error == EINVAL || error == EBADF) error = 0;
    ::close(descriptor(opened.value));
    return error;
}

int place_new(const char* from, const char* to) {
    // link fails when `to` exists, so the check and the placing are one step. If the unlink fails,
    // the file stands under both names and the error is returned.
    if (::link(from, to) == 0) return ::unlink(from) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: the name is taken when it is still free.
    struct stat info {};
    if (::lstat(to, &info) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

Result<File> open_locked(const char* name, Lock& lock) {
    for (int attempt = 0; attempt < settle_tries; ++attempt) {
        auto opened = open_with(name, O_RDONLY);
        if (!opened.ok()) return opened;
        const int fd = descriptor(opened.value);
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat held {
        }, named{};
        int error = 0;
        if (locked != 0 || ::fstat(fd, &held) != 0) {
            error = errno;
        } else if (::stat(name, &named) != 0) {
            error = errno;
        } else if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            // The lock belongs to the open file, which a second descriptor keeps open after
            // the first is closed.
            const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (kept >= 0) {
                lock.handle = kept;
                return opened;
            }
            error = errno;
        }
        ::close(fd);
        // The name leads to another file now: a run before this one put it there.
        if (error != 0 && error != ENOENT) return {File{}, error};
    }
    return {File{}, unsettled_error};
}

// A lock that is not held is left as it is, so a second call does nothing. The flock lasts until
// every descriptor of that open file is closed, so the file from open_locked has to be closed as
// well.
void unlock(Lock& lock) {
    if (lock.handle >= 0) ::close(static_cast<int>(lock.handle));
    lock.handle = -1;
}

void remove_on_signal(const char* name) {
    pending = 0;
    if (name == nullptr) return;
    std::strncpy(pending_name, name, sizeof pending_name - 1);
    pending_name[sizeof pending_name - 1] = '\0';
    static bool installed = false;
    if (!installed) {
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
        installed = true;
    }
    pending = 1;
}

void hold_ending_signals(bool hold) {
    sigset_t ending;
    sigemptyset(&ending);
    // These are the three signals that remove_on_signal handles; one added there has to be added
    // here too.
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, number);
    ::sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &ending, nullptr);
}

int remove_file(const char* name) { return ::unlink(name) == 0 ? 0 : errno; }

// For "a/b/c" it creates "a", "a/b" and "a/b/c" in turn. Starting at 1 keeps the leading slash of
// "/x" from giving an empty part.
int make_directories(const char* name) {
    const std::string path = name;
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST above may come from a plain file, so the end result is checked: a file under that
    // name gives ENOTDIR.
    struct stat facts {};
    if (::stat(name, &facts) != 0) return errno;
    return S_ISDIR(facts.st_mode) ? 0 : ENOTDIR;
}

const char* error_text(int error) {
    if (error == unsettled_error) return "it kept changing while it was being looked at";
    return std::strerror(error);
}

// A pipe or terminal may hand over less than asked, so only a read of 0 bytes is taken as the end,
// not a short one.
Result<std::size_t> read(File file, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(descriptor(file), bytes + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {got, errno};
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return {got, 0};
}

void populate(void* buffer, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    // Only whole pages inside the buffer: a page it shares with other memory is left alone.
    static const long page_size = sysconf(_SC_PAGESIZE);
    if (page_size <= 0) return;
    const auto page = static_cast<std::uintptr_t>(page_size);
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t from = (start + page - 1) & ~(page - 1);
    const std::uintptr_t to = (start + size) & ~(page - 1);
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)buffer;
    (void)size;
#endif
}

Result<std::size_t> write(File file, const void* buffer, std::size_t size) {
    std::size_t stored = 0;
    const int error = write_all(descriptor(file), buffer, size, stored);
    return {stored, error};
}

int close(File file) {
    // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
    if (::close(descriptor(file)) != 0 && errno != EINTR) return errno;
    return 0;
}

Result<FileIdentity> identity(File file) {
    struct stat info {};
    if (::fstat(descriptor(file), &info) != 0) return {{}, errno};
    return {identity_of(info), 0};
}

bool is_terminal(File file) { return ::isatty(descriptor(file)) == 1; }

Result<File> standard_input() { return {File{STDIN_FILENO}, 0}; }

Result<File> standard_output() { return {File{STDOUT_FILENO}, 0}; }

bool reader_gone(int error) { return error == EPIPE; }

int write_stdout(const void* buffer, std::size_t size) {
    std::size_t stored = 0;
    return write_all(STDOUT_FILENO, buffer, size, stored);
}

int write_stderr(const void* buffer, std::size_t size) {
    std::size_t stored = 0;
    return write_all(STDERR_FILENO, buffer, size, stored);
}

Arguments command_line(int argc, const char* const* argv) { return {argc, argv}; }

namespace {
bool started_without_output = false;
}  // namespace

int missing_standard_output() { return started_without_output ? EBADF : 0; }

void start_up() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // F_GETFD fails with EBADF on a closed descriptor. When only 1 is missing, the loop skips
        // 0, notes the missing output, and open returns 1, so no dup2 is needed.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) started_without_output = true;
        // The lowest free number is `fd` itself, as the ones below it are open by now.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
}

// This and the first remove_on_signal with a name both set the SIGINT handler, and the later call
// counts.
void end_on_interrupt(int status) {
    interrupt_status = status;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

// With SIGXFSZ ignored the write fails with EFBIG, which dos_number_for_errno maps to 101 like
// ENOSPC.
void report_oversize_writes() { ::signal(SIGXFSZ, SIG_IGN); }

// The folder is looked up only for ENOENT: for "sub/a.txt" the result is 3 without "sub" and 2
// with it.
int dos_error_number(int error, Operation operation, const char* name) {
    return dos_number_for_errno(error, operation, error != ENOENT || parent_directory_exists(name));
}

const char* setting(const char* name) { return std::getenv(name); }

}  // namespace platform
