// Both error tables, row by row: the POSIX errno and the Windows system error code that each
// DOS error number stands for, with the device faults that depend on the operation.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/error_numbers.hpp"

namespace {

using platform::Operation;

// Each row runs as Operation::open, so these numbers are checked for that operation alone; EIO,
// whose number changes with the operation, has its own test below.
TEST(ErrorNumbers, Errno) {
    const struct {
        int error;
        // Decides between two numbers for ENOENT: 2 when the folder is there and only the file is
        // missing, 3 when the folder is missing too. ENOTDIR gives 3 even with true here.
        bool parent_exists;
        int number;
    } rows[] = {
        {ENOENT, true, 2},    {ENOENT, false, 3},  {ENOTDIR, true, 3}, {ENAMETOOLONG, true, 3},
        {ELOOP, true, 3},     {EMFILE, true, 4},   {ENFILE, true, 4},  {EACCES, true, 5},
        {EPERM, true, 5},     {EISDIR, true, 5},   {ETXTBSY, true, 5}, {ENOSPC, true, 101},
        {EDQUOT, true, 101},  {EFBIG, true, 101},  {EROFS, true, 150}, {ENXIO, true, 152},
        {ENODEV, true, 152},  {ENOMEDIUM, true, 152}, {EPIPE, true, 162}, {EINVAL, true, 162},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows each wrong row, named by its
    // errno.
    for (const auto& row : rows) {
        EXPECT_EQ(platform::dos_number_for_errno(row.error, Operation::open, row.parent_exists), row.number)
            << "errno " << row.error;
    }
}

// No parent_exists is passed here: Windows itself tells a missing file (2) from a missing path (3)
// by separate codes.
TEST(ErrorNumbers, WindowsErrors) {
    namespace e = platform::windows_error;
    const struct {
        // Windows error codes are DWORDs, which are unsigned long.
        unsigned long error;
        int number;
    } rows[] = {
        {e::file_not_found, 2},      {e::path_not_found, 3},       {e::invalid_name, 3},
        {e::directory, 3},           {e::filename_exced_range, 3}, {e::bad_pathname, 3},
        {e::too_many_open_files, 4}, {e::access_denied, 5},        {e::sharing_violation, 5},
        {e::lock_violation, 5},      {e::disk_full, 101},          {e::handle_disk_full, 101},
        {e::file_too_large, 101},    {e::write_protect, 150},      {e::not_ready, 152},
        {e::dev_not_exist, 152},     {87, 162},                    {232, 162},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::dos_number_for_windows_error(row.error, Operation::open), row.number)
            << "error " << row.error;
    }
}

// A device fault is 160 writing or closing the output, 161 reading, 162 anything else.
TEST(ErrorNumbers, DeviceFaultsByOperation) {
    namespace e = platform::windows_error;
    const struct {
        Operation operation;
        int number;
    } rows[] = {
        {Operation::write, 160},       {Operation::close_output, 160}, {Operation::read, 161},
        {Operation::open, 162},        {Operation::create, 162},       {Operation::close_input, 162},
        {Operation::console, 162},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::dos_number_for_errno(EIO, row.operation, true), row.number);
        // The operation decides, not the name of the fault: write_fault during a read must still
        // give 161, and read_fault during a write 160.
        for (const unsigned long fault : {e::crc, e::read_fault, e::write_fault, e::gen_failure, e::io_device}) {
            EXPECT_EQ(platform::dos_number_for_windows_error(fault, row.operation), row.number) << fault;
        }
    }
}

}  // namespace
