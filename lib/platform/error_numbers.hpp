// The translation of system error codes into DOS error numbers, as pure functions, so that
// both tables can be tested on any system.
#pragma once

#include "platform/platform.hpp"

namespace platform {

// The DOS error number for the POSIX error `error` met in `operation`. ENOENT means a missing
// file when the folder that would hold it exists (`parent_exists`), else a missing folder.
[[nodiscard]] int dos_number_for_errno(int error, Operation operation, bool parent_exists);

// The DOS error number for the Windows system error code `error` met in `operation`.
[[nodiscard]] int dos_number_for_windows_error(unsigned long error, Operation operation);

// The Windows system error codes that the table knows, under their Windows names in lower case.
namespace windows_error {
inline constexpr unsigned long file_not_found = 2;
inline constexpr unsigned long path_not_found = 3;
inline constexpr unsigned long too_many_open_files = 4;
inline constexpr unsigned long access_denied = 5;
inline constexpr unsigned long write_protect = 19;
inline constexpr unsigned long not_ready = 21;
inline constexpr unsigned long crc = 23;
inline constexpr unsigned long write_fault = 29;
inline constexpr unsigned long read_fault = 30;
inline constexpr unsigned long gen_failure = 31;
inline constexpr unsigned long sharing_violation = 32;
inline constexpr unsigned long lock_violation = 33;
inline constexpr unsigned long handle_disk_full = 39;
inline constexpr unsigned long dev_not_exist = 55;
inline constexpr unsigned long disk_full = 112;
inline constexpr unsigned long invalid_name = 123;
inline constexpr unsigned long bad_pathname = 161;
inline constexpr unsigned long filename_exced_range = 206;
inline constexpr unsigned long file_too_large = 223;
inline constexpr unsigned long directory = 267;
inline constexpr unsigned long io_device = 1117;
}  // namespace windows_error

}  // namespace platform
