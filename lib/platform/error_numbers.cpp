// The two error tables. Both are built everywhere: each program uses its own system's, and
// the tests check both.
#include "platform/error_numbers.hpp"

#include <cerrno>

namespace platform {

// Groups the POSIX codes by the DOS number they share. The operation matters only for EIO and
// `parent_exists` only for ENOENT; the #ifdef cases are codes that not every system defines.
int dos_number_for_errno(int error, Operation operation, bool parent_exists) {
    switch (error) {
    case ENOENT:
        // A missing "a/b.txt" gives 2 when the folder "a" exists and 3 when it does not.
        return parent_exists ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
#ifdef ELOOP
    case ELOOP:
#endif
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return 5;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    // A write past the file-size limit counts as a full disk, as report_oversize_writes needs it.
    case EFBIG:
        return 101;
    case EROFS:
        return 150;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return 152;
    case EIO:
        return device_fault_number(operation);
    default:
        return 162;
    }
}

// Gives the same numbers as dos_number_for_errno, but needs no `parent_exists`, since Windows
// itself reports a missing file and a missing folder under different codes.
int dos_number_for_windows_error(unsigned long error, Operation operation) {
    namespace e = windows_error;
    switch (error) {
    case e::file_not_found:
        return 2;
    case e::path_not_found:
    case e::invalid_name:
    case e::directory:
    case e::filename_exced_range:
    case e::bad_pathname:
        return 3;
    case e::too_many_open_files:
        return 4;
    case e::access_denied:
    case e::sharing_violation:
    case e::lock_violation:
        return 5;
    case e::disk_full:
    case e::handle_disk_full:
    case e::file_too_large:
        return 101;
    case e::write_protect:
        return 150;
    case e::not_ready:
    case e::dev_not_exist:
        return 152;
    case e::crc:
    case e::read_fault:
    case e::write_fault:
    case e::gen_failure:
    case e::io_device:
        return device_fault_number(operation);
    default:
        return 162;
    }
}

}  // namespace platform
