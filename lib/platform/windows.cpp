// The Windows implementation of the platform layer, over the Win32 file API. Files are opened
// as raw bytes: the programs apply their own text rules, so nothing is translated here.
#include "platform/platform.hpp"

#include "platform/error_numbers.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

HANDLE handle_of(File file) { return reinterpret_cast<HANDLE>(file.handle); }
File file_of(HANDLE handle) { return File{reinterpret_cast<std::intptr_t>(handle)}; }

int write_all(HANDLE handle, const void* buffer, std::size_t size, std::size_t& stored) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    stored = 0;
    while (stored < size) {
        const std::size_t left = size - stored;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle, bytes + stored, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
        if (written == 0) return ERROR_DISK_FULL;
        stored += written;
    }
    return 0;
}

// A name as the system takes it: UTF-8 from the command line, in UTF-16. A name that does not
// fit (Windows takes 32767 characters at most) or is no UTF-8 gives an empty one, which no
// file has.
class WideName {
public:
    explicit WideName(const char* name) {
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, text_, capacity);
        if (n <= 0) text_[0] = L'\0';
    }
    const wchar_t* get() const { return text_; }

private:
    static constexpr int capacity = 32768;
    wchar_t text_[capacity];
};

// Writes console text: to a console as characters, since a console shows bytes in its own
// code page; redirected, as the UTF-8 bytes they are.
int write_console(HANDLE handle, const void* buffer, std::size_t size) {
    DWORD mode = 0;
    if (size == 0 || !GetConsoleMode(handle, &mode)) {
        std::size_t stored = 0;
        return write_all(handle, buffer, size, stored);
    }
    wchar_t wide[1024];
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        // A piece of whole characters that fits: no UTF-8 sequence is cut.
        std::size_t piece = size < 1000 ? size : 1000;
        while (piece < size && piece > 0 && (static_cast<unsigned char>(bytes[piece]) & 0xC0) == 0x80) --piece;
        if (piece == 0) piece = size < 1000 ? size : 1000;
        const int n = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(piece), wide, 1024);
        DWORD written = 0;
        if (n > 0 && !WriteConsoleW(handle, wide, static_cast<DWORD>(n), &written, nullptr)) {
            return static_cast<int>(GetLastError());
        }
        bytes += piece;
        size -= piece;
    }
    return 0;
}

volatile LONG interrupt_status = 255;

BOOL WINAPI on_interrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(static_cast<UINT>(interrupt_status));
    return FALSE;
}

// The file remove_on_signal names, removed by the console's break handler, which runs on a
// thread of its own.
wchar_t pending_name[32768];
volatile LONG pending = 0;

BOOL WINAPI on_ending_event(DWORD) {
    if (pending != 0) DeleteFileW(pending_name);
    return FALSE;
}

bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(handle, &info) != 0;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            true, (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

// A handle the process was started with may refuse the call above, where wine gives it for a
// file of the host; the file's index comes from the newer call then, which may not tell the
// volume (0: any, in same_file).
bool identify_by_id(HANDLE handle, FileIdentity& identity) {
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info) == 0) return false;
    std::uint64_t index = 0;
    std::memcpy(&index, info.FileId.Identifier, sizeof index);
    identity = {info.VolumeSerialNumber, index};
    return true;
}

}  // namespace

Result<File> open_read(const char* name) {
    // A folder cannot be opened this way: Windows refuses it as access denied.
    const HANDLE handle =
        CreateFileW(WideName(name).get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {File{}, static_cast<int>(GetLastError())};
    return {file_of(handle), 0};
}

Result<File> create_write(const char* name) {
    const HANDLE handle = CreateFileW(WideName(name).get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {File{}, static_cast<int>(GetLastError())};
    return {file_of(handle), 0};
}

Result<File> open_output(const char* name, bool& created) {
    created = false;
    const WideName wide(name);
    for (int attempt = 0; attempt < 20; ++attempt) {
        HANDLE handle = CreateFileW(wide.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            created = true;
            return {file_of(handle), 0};
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {File{}, static_cast<int>(error)};
        handle = CreateFileW(wide.get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return {file_of(handle), 0};
        error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return {File{}, static_cast<int>(error)};
    }
    return {File{}, unsettled_error};
}

int empty_file(File file) {
    if (GetFileType(handle_of(file)) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_of(file)))
        return static_cast<int>(GetLastError());
    return 0;
}

Result<File> create_new(const char* name) {
    const HANDLE handle = CreateFileW(WideName(name).get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {File{}, static_cast<int>(GetLastError())};
    return {file_of(handle), 0};
}

bool exists_error(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

int sync(File file) { return FlushFileBuffers(handle_of(file)) ? 0 : static_cast<int>(GetLastError()); }

int replace_file(const char* from, const char* to) {
    const WideName wide_from(from);
    const WideName wide_to(to);
    // A file that another process holds open cannot be replaced: a run that opens the file
    // for a moment (to learn which file it is, before it waits for the lock) is waited out,
    // for up to a second.
    DWORD error = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (MoveFileExW(wide_from.get(), wide_to.get(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
        error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
        Sleep(20);
    }
    return static_cast<int>(error);
}

namespace {

// What a name leads to, by its attributes and a handle that reads nothing; a missing file (or
// folder on its path) is no error: its kind tells.
Result<FileFacts> examine(const char* name) {
    FileFacts facts;
    const WideName wide(name);
    const DWORD attributes = GetFileAttributesW(wide.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {facts, 0};
        return {facts, static_cast<int>(error)};
    }
    facts.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const HANDLE handle = CreateFileW(wide.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (facts.link && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
            facts.kind = FileKind::dangling_link;
            return {facts, 0};
        }
        return {facts, static_cast<int>(error)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        facts.kind = FileKind::special;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = FileKind::directory;
    } else {
        facts.kind = FileKind::regular;
        if (GetFileInformationByHandle(handle, &info)) facts.links = info.nNumberOfLinks;
    }
    CloseHandle(handle);
    return {facts, 0};
}

}  // namespace

Result<Standing> look_at(const char* name) {
    Standing standing;
    const auto facts = examine(name);
    if (!facts.ok()) return {standing, facts.error};
    standing.facts = facts.value;
    if (facts.value.kind == FileKind::missing || facts.value.kind == FileKind::dangling_link) return {standing, 0};
    standing.target = name;
    const HANDLE handle = CreateFileW(WideName(name).get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {standing, static_cast<int>(GetLastError())};
    int error = 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        standing.identity = FileIdentity{0, 0, false};
    } else if (identify(handle, info)) {
        standing.identity = identity_of(info);
    } else if (!identify_by_id(handle, standing.identity)) {
        error = static_cast<int>(GetLastError());
    }
    CloseHandle(handle);
    return {standing, error};
}

int may_write(const char* name) {
    const HANDLE handle = CreateFileW(WideName(name).get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    CloseHandle(handle);
    return 0;
}

// A new file takes the permissions its folder gives; a read-only file has already been
// refused by may_write.
int adopt(File, const FileFacts&) { return 0; }

// A new file takes the permissions its folder gives.
Result<File> create_unique(const std::string& folder, std::string& name, std::uint32_t) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned long state = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^
                          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&name));
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
        std::string leaf = ".betabridge-";
        for (int i = 0; i < 10; ++i) {
            state = state * 1103515245u + 12345u;
            leaf += letters[(state >> 16) % (sizeof letters - 1)];
        }
        const char last = folder.empty() ? '/' : folder.back();
        name = folder.empty() ? leaf : last == '/' || last == '\\' ? folder + leaf : folder + "\\" + leaf;
        // Shared for deletion, so that the break handler can remove it while it is open.
        const HANDLE handle =
            CreateFileW(WideName(name.c_str()).get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return {file_of(handle), 0};
        error = GetLastError();
    }
    return {File{}, static_cast<int>(error)};
}

// A file that another process holds open cannot be removed here, but one that a run is still
// writing is shared for deletion: a sweep could not tell the two apart, and so makes none.
void remove_stale_pieces(const std::string&) {}

// MOVEFILE_WRITE_THROUGH has made the rename durable before it returned.
int sync_folder(const std::string&) { return 0; }

int place_new(const char* from, const char* to) {
    const WideName wide_from(from);
    const WideName wide_to(to);
    return MoveFileExW(wide_from.get(), wide_to.get(), MOVEFILE_WRITE_THROUGH) ? 0 : static_cast<int>(GetLastError());
}

// The lock is a named mutex of the file's identity: a lock on the file itself would keep
// the new file from being renamed over it.
Result<File> open_locked(const char* name, Lock& lock) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The file's identity names the mutex; the file is not held open while the mutex is
        // waited for, since an open file cannot be replaced by its holder's rename.
        auto opened = open_read(name);
        if (!opened.ok()) return opened;
        const auto held = identity(opened.value);
        CloseHandle(handle_of(opened.value));
        if (!held.ok()) return {File{}, held.error};
        wchar_t mutex_name[96];
        _snwprintf(mutex_name, 96, L"Local\\betabridge-%016llx-%016llx",
                   static_cast<unsigned long long>(held.value.device),
                   static_cast<unsigned long long>(held.value.index));
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name);
        if (mutex == nullptr) return {File{}, static_cast<int>(GetLastError())};
        // A holder that ended without letting go leaves the mutex abandoned, and so free.
        if (WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED) {
            const int error = static_cast<int>(GetLastError());
            CloseHandle(mutex);
            return {File{}, error};
        }
        opened = open_read(name);
        const auto now = opened.ok() ? identity(opened.value) : Result<FileIdentity>{{}, opened.error};
        if (now.ok() && same_file(now.value, held.value)) {
            lock.handle = reinterpret_cast<std::intptr_t>(mutex);
            return opened;
        }
        // Another file stands there now: a run before this one put it there.
        if (opened.ok()) CloseHandle(handle_of(opened.value));
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        if (!opened.ok()) return opened;
        if (!now.ok()) return {File{}, now.error};
    }
    return {File{}, unsettled_error};
}

void unlock(Lock& lock) {
    if (lock.handle == -1) return;
    const HANDLE mutex = reinterpret_cast<HANDLE>(lock.handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    lock.handle = -1;
}

void remove_on_signal(const char* name) {
    pending = 0;
    if (name == nullptr) return;
    if (MultiByteToWideChar(CP_UTF8, 0, name, -1, pending_name, 32768) <= 0) return;
    static bool installed = false;
    if (!installed) {
        SetConsoleCtrlHandler(on_ending_event, TRUE);
        installed = true;
    }
    pending = 1;
}

// A console's control events come on a thread of their own, which the handler answers once
// the name is set: nothing to hold back.
void hold_ending_signals(bool) {}

int remove_file(const char* name) { return DeleteFileW(WideName(name).get()) ? 0 : static_cast<int>(GetLastError()); }

int make_directories(const char* name) {
    const std::string path = name;
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/' && path[at] != '\\') continue;
        const std::string part = path.substr(0, at);
        if (part.size() == 2 && part[1] == ':') continue;  // a drive
        if (!CreateDirectoryW(WideName(part.c_str()).get(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return static_cast<int>(GetLastError());
        }
    }
    const DWORD attributes = GetFileAttributesW(WideName(name).get());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

const char* error_text(int error) {
    if (error == unsettled_error) return "it kept changing while it was being looked at";
    // English words, as the messages around them are English.
    static char text[256];
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error),
                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    if (n == 0) return "system error";
    // Without the line end Windows puts behind it.
    for (DWORD i = n; i > 0 && (text[i - 1] == '\r' || text[i - 1] == '\n' || text[i - 1] == '.'); --i) {
        text[i - 1] = '\0';
    }
    return text;
}

Result<std::size_t> read(File file, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const std::size_t left = size - got;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(handle_of(file), bytes + got, chunk, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // the end of a pipe
            return {got, static_cast<int>(error)};
        }
        if (n == 0) break;
        got += n;
    }
    return {got, 0};
}

// Here a fresh page comes when it is first written.
void populate(void*, std::size_t) {}

Result<std::size_t> write(File file, const void* buffer, std::size_t size) {
    std::size_t stored = 0;
    const int error = write_all(handle_of(file), buffer, size, stored);
    return {stored, error};
}

int close(File file) { return CloseHandle(handle_of(file)) ? 0 : static_cast<int>(GetLastError()); }

// Only a file on a disk has an identity to compare: a device or a pipe is no file that a
// name could lead to and empty, and Windows cannot identify it.
Result<FileIdentity> identity(File file) {
    if (GetFileType(handle_of(file)) != FILE_TYPE_DISK) return {FileIdentity{0, 0, false}, 0};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!identify(handle_of(file), info)) {
        const int error = static_cast<int>(GetLastError());
        FileIdentity by_id;
        if (identify_by_id(handle_of(file), by_id)) return {by_id, 0};
        return {{}, error};
    }
    return {identity_of(info), 0};
}

bool is_terminal(File file) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(file), &mode) != 0;
}

Result<File> standard_input() { return {file_of(GetStdHandle(STD_INPUT_HANDLE)), 0}; }

Result<File> standard_output() { return {file_of(GetStdHandle(STD_OUTPUT_HANDLE)), 0}; }

bool reader_gone(int error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

int write_stdout(const void* buffer, std::size_t size) {
    return write_console(GetStdHandle(STD_OUTPUT_HANDLE), buffer, size);
}

int write_stderr(const void* buffer, std::size_t size) {
    return write_console(GetStdHandle(STD_ERROR_HANDLE), buffer, size);
}

Arguments command_line(int argc, const char* const* argv) {
    // The narrow arguments hold the ANSI code page, which cannot hold every name: the UTF-16
    // command line is taken instead, in UTF-8 for the rest of the program.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count <= 0) return {argc, argv};
    const HANDLE heap = GetProcessHeap();
    auto** values = static_cast<char**>(HeapAlloc(heap, 0, sizeof(char*) * (static_cast<std::size_t>(count) + 1)));
    if (values == nullptr) return {argc, argv};
    for (int i = 0; i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        values[i] = static_cast<char*>(HeapAlloc(heap, 0, static_cast<std::size_t>(bytes > 0 ? bytes : 1)));
        if (values[i] == nullptr) return {argc, argv};
        if (bytes <= 0 || WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, values[i], bytes, nullptr, nullptr) <= 0) {
            values[i][0] = '\0';
        }
    }
    values[count] = nullptr;
    LocalFree(wide);
    return {count, values};
}

// A standard handle the program was started without is set to the null device, so that the
// console writes succeed as they do with a console; a closed pipe is an error code already.
namespace {
bool started_without_output = false;
}  // namespace

int missing_standard_output() { return started_without_output ? ERROR_INVALID_HANDLE : 0; }

void start_up() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN) continue;
        if (which == STD_OUTPUT_HANDLE) started_without_output = true;
        const HANDLE null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
    }
}

void end_on_interrupt(int status) {
    interrupt_status = status;
    SetConsoleCtrlHandler(on_interrupt, TRUE);
}

// Windows has no file-size signal: such a write fails with an error code of its own.
void report_oversize_writes() {}

int dos_error_number(int error, Operation operation, const char*) {
    return dos_number_for_windows_error(static_cast<unsigned long>(error), operation);
}

// The table's codes are the system's own.
static_assert(windows_error::file_not_found == ERROR_FILE_NOT_FOUND);
static_assert(windows_error::path_not_found == ERROR_PATH_NOT_FOUND);
static_assert(windows_error::too_many_open_files == ERROR_TOO_MANY_OPEN_FILES);
static_assert(windows_error::access_denied == ERROR_ACCESS_DENIED);
static_assert(windows_error::write_protect == ERROR_WRITE_PROTECT);
static_assert(windows_error::not_ready == ERROR_NOT_READY);
static_assert(windows_error::crc == ERROR_CRC);
static_assert(windows_error::write_fault == ERROR_WRITE_FAULT);
static_assert(windows_error::read_fault == ERROR_READ_FAULT);
static_assert(windows_error::gen_failure == ERROR_GEN_FAILURE);
static_assert(windows_error::sharing_violation == ERROR_SHARING_VIOLATION);
static_assert(windows_error::lock_violation == ERROR_LOCK_VIOLATION);
static_assert(windows_error::handle_disk_full == ERROR_HANDLE_DISK_FULL);
static_assert(windows_error::dev_not_exist == ERROR_DEV_NOT_EXIST);
static_assert(windows_error::disk_full == ERROR_DISK_FULL);
static_assert(windows_error::invalid_name == ERROR_INVALID_NAME);
static_assert(windows_error::bad_pathname == ERROR_BAD_PATHNAME);
static_assert(windows_error::filename_exced_range == ERROR_FILENAME_EXCED_RANGE);
static_assert(windows_error::file_too_large == ERROR_FILE_TOO_LARGE);
static_assert(windows_error::directory == ERROR_DIRECTORY);
static_assert(windows_error::io_device == ERROR_IO_DEVICE);

const char* setting(const char* name) { return std::getenv(name); }

}  // namespace platform
