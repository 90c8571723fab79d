// Unformatted block file I/O for DISKWRAP: every operation is tested and yields the DOS error
// number of its failure (0 when it worked), ready for the run-time error report.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace betapack {

class BlockFile {
public:
    [[nodiscard]] int open_existing(const char* name);
    [[nodiscard]] int create(const char* name);
    // Reads until `count` bytes have come or the file ends; fewer at the end is no error.
    [[nodiscard]] int read(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& numread);
    // Writes `count` bytes; storing fewer is a full disk.
    [[nodiscard]] int write(const std::uint8_t* buffer, std::uint16_t count,
                            std::uint16_t& numwritten);
    [[nodiscard]] int close();
    // The identity of this open file; a failure counts as one of its opening.
    [[nodiscard]] int identity(platform::FileIdentity& identity) const;
    // Before this file is created as `name`: whether that name already designates the file of
    // `identity`. A name that exists but cannot be examined fails as the creation would.
    [[nodiscard]] int names(const char* name, const platform::FileIdentity& identity, bool& same);

private:
    [[nodiscard]] int failure(int error, platform::Operation operation) const;

    platform::File file_{};
    const char* name_ = "";
    bool output_ = false;
};

}  // namespace betapack
