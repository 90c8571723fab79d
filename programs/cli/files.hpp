// Whole files for the programs that read their input at once and write their output at once:
// a file, or "-" for standard input or standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct Whole {
    std::vector<std::uint8_t> bytes;
    std::string error;  // "cannot open: ...", "cannot read: ...", "larger than N bytes"
    bool too_large = false;
};

// The file's bytes, at most `limit` of them (a larger file is an error). `reuse`: a buffer
// whose room the bytes may take, so that a run over many files does not ask the system for
// fresh memory for each.
[[nodiscard]] Whole read_whole(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse = {});

// Writes `bytes` as the file `name` ("-": standard output), never onto the file `input`
// names. A file is written beside its place and put there whole, so that a failure leaves no
// half-written one; a device or a FIFO is written as it is. Empty, or why.
[[nodiscard]] std::string write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                      const std::string& input);

}  // namespace cli
