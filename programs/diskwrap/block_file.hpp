// Unformatted block file I/O for DISKWRAP: every operation is tested and yields its failure,
// the DOS error number and the place, ready for the run-time error report.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace diskwrap {

// Where a run of DISKWRAP can fail; the run-time error report names it.
enum class Place {
    open_sourcefile,
    read_sourcefile,
    close_sourcefile,
    create_destfile,
    write_destfile,
    close_destfile,
    write_console,
};

// A failed operation: the DOS error number (0: none), where it happened, and the file's name
// as typed (empty for the console).
struct [[nodiscard]] Failure {
    int number = 0;
    Place place = Place::write_console;
    const char* name = "";
    explicit operator bool() const { return number != 0; }
};

// The place's words in the report: "open sourcefile", "write console" and so on.
[[nodiscard]] const char* place_text(Place place);

// A file of the run, the source or the destination: its role decides the places of its
// failures.
// Whether `name` is "-", which stands for standard input or standard output.
[[nodiscard]] bool is_standard(const char* name);

class BlockFile {
public:
    enum class Role { source, destination };
    explicit BlockFile(Role role) : role_(role) {}

    // The source: opens an existing file for reading ("-": standard input).
    Failure open_existing(const char* name);
    // The destination: opens the file for writing without emptying it, creating it when it
    // is not there ("-": standard output); `empty` then empties it, once it is known not to
    // be the source, or `discard` lets it go (removing it, where this run created it).
    Failure create(const char* name);
    Failure empty();
    void discard();
    // Reads until `count` bytes have come or the file ends; `numread` tells how many came.
    Failure read(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& numread);
    // Writes `count` bytes; storing fewer is a full disk.
    Failure write(const std::uint8_t* buffer, std::uint16_t count);
    Failure close();
    // The identity of this open file; a failure counts as one of its opening.
    Failure identity(platform::FileIdentity& identity) const;

private:
    [[nodiscard]] Failure failure(int error, platform::Operation operation, Place source_place,
                                  Place destination_place) const;

    Role role_;
    platform::File file_{};
    const char* name_ = "";
    bool created_ = false;
};

}  // namespace diskwrap
