// A preloaded library that makes one chosen file operation of a program fail, to test what
// the program does about it. Set in the environment:
//   FAULT_CALL=open|read|write|fstat|close|stat|fsync|rename|lstat|fchown|fchmod|link|flock
//   FAULT_N=n  FAULT_ERRNO=e
//     the n-th call of that kind fails with errno e (read, write, fstat and close count only
//     descriptors above the console's three);
//   FAULT_ALL=1         the n-th call and every later one of that kind fail;
//   FAULT_REPORT=path   on the failure, "CALL PATH" of the file concerned is written there;
//   FAULT_COUNT=path    at exit, the number of calls of each kind is written there;
//   FAULT_STALL=1       the chosen call waits a minute and then goes on instead of failing, so
//                       that a test can stop the program in the middle of its work.
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum Call {
    call_open,
    call_read,
    call_write,
    call_fstat,
    call_close,
    call_stat,
    call_fsync,
    call_rename,
    call_lstat,
    call_fchown,
    call_fchmod,
    call_link,
    call_flock,
    call_kinds
};
const char* const call_names[] = {"open",   "read",  "write",  "fstat",  "close", "stat", "fsync",
                                  "rename", "lstat", "fchown", "fchmod", "link",  "flock"};

std::array<long, call_kinds> counts{};

// Writes a small file with raw system calls, which this library does not count.
void save(const char* path, const char* text) {
    const long fd = syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    syscall(SYS_write, fd, text, std::strlen(text));
    syscall(SYS_close, fd);
}

// Whether this call is the one to fail; on the failure, errno is set and the file reported.
bool inject(Call call, const char* path, int fd) {
    if (path == nullptr && fd <= STDERR_FILENO) return false;
    const long n = ++counts[call];
    const char* chosen = std::getenv("FAULT_CALL");
    const char* nth = std::getenv("FAULT_N");
    const char* error = std::getenv("FAULT_ERRNO");
    if (chosen == nullptr || nth == nullptr || error == nullptr) return false;
    const bool from_then_on = std::getenv("FAULT_ALL") != nullptr;
    if (std::strcmp(chosen, call_names[call]) != 0 || (from_then_on ? n < std::atol(nth) : std::atol(nth) != n))
        return false;
    char target[4096] = "";
    if (path != nullptr) {
        std::snprintf(target, sizeof target, "%s", path);
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const long length = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
    }
    if (const char* report = std::getenv("FAULT_REPORT")) {
        char line[4200];
        std::snprintf(line, sizeof line, "%s %s", call_names[call], target);
        save(report, line);
    }
    if (std::getenv("FAULT_STALL") != nullptr) {
        struct timespec minute {
            60, 0
        };
        while (nanosleep(&minute, &minute) != 0) {
        }
        return false;
    }
    errno = std::atoi(error);
    return true;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Counter {
    ~Counter() {
        if (const char* path = std::getenv("FAULT_COUNT")) {
            char text[256];
            std::snprintf(text, sizeof text, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", counts[0],
                          counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7], counts[8],
                          counts[9], counts[10], counts[11], counts[12]);
            save(path, text);
        }
    }
} counter;

int open_with(const char* name, const char* path, int flags, va_list args) {
    const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
    if (inject(call_open, path, -1)) return -1;
    return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = open_with("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = open_with("open64", path, flags, args);
    va_end(args);
    return fd;
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (inject(call_read, nullptr, fd)) return -1;
    return next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    if (inject(call_write, nullptr, fd)) return -1;
    return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

int fstat(int fd, struct stat* info) {
    if (inject(call_fstat, nullptr, fd)) return -1;
    return next<int (*)(int, struct stat*)>("fstat")(fd, info);
}

int fstat64(int fd, struct stat64* info) {
    if (inject(call_fstat, nullptr, fd)) return -1;
    return next<int (*)(int, struct stat64*)>("fstat64")(fd, info);
}

int stat(const char* path, struct stat* info) {
    if (inject(call_stat, path, -1)) return -1;
    return next<int (*)(const char*, struct stat*)>("stat")(path, info);
}

int stat64(const char* path, struct stat64* info) {
    if (inject(call_stat, path, -1)) return -1;
    return next<int (*)(const char*, struct stat64*)>("stat64")(path, info);
}

int lstat(const char* path, struct stat* info) {
    if (inject(call_lstat, path, -1)) return -1;
    return next<int (*)(const char*, struct stat*)>("lstat")(path, info);
}

int lstat64(const char* path, struct stat64* info) {
    if (inject(call_lstat, path, -1)) return -1;
    return next<int (*)(const char*, struct stat64*)>("lstat64")(path, info);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (inject(call_fchown, nullptr, fd)) return -1;
    return next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
    if (inject(call_fchmod, nullptr, fd)) return -1;
    return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fsync(int fd) {
    if (inject(call_fsync, nullptr, fd)) return -1;
    return next<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
    if (inject(call_rename, to, -1)) return -1;
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int link(const char* from, const char* to) {
    if (inject(call_link, to, -1)) return -1;
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

int flock(int fd, int operation) {
    if (inject(call_flock, nullptr, fd)) return -1;
    return next<int (*)(int, int)>("flock")(fd, operation);
}

int close(int fd) {
    if (inject(call_close, nullptr, fd)) {
        // The descriptor is released all the same, as a failed close does on Linux.
        next<int (*)(int)>("close")(fd);
        errno = std::atoi(std::getenv("FAULT_ERRNO"));
        return -1;
    }
    return next<int (*)(int)>("close")(fd);
}

}  // extern "C"
