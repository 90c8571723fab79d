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
    [[nodiscard]] int length(std::uint64_t& bytes) const;
    // Reads up to `count` bytes; fewer at the end of the file is no error.
    [[nodiscard]] int read(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& numread);
    // Writes `count` bytes; storing fewer is a full disk.
    [[nodiscard]] int write(const std::uint8_t* buffer, std::uint16_t count,
                            std::uint16_t& numwritten);
    [[nodiscard]] int close();
    // Whether `name` designates this open file.
    [[nodiscard]] bool is(const char* name) const;

private:
    [[nodiscard]] int failure(int error, platform::Operation operation) const;

    platform::File file_{};
    const char* name_ = "";
    bool output_ = false;
};

}  // namespace betapack
