// Tape images as betadisk's third container: their files as Beta-disk files and back.
#pragma once

#include <string>
#include <vector>

#include "tape/tape.hpp"
#include "trdos/image.hpp"

namespace betadisk {

// A tape's file as a file for a disk: the tape name's first 8 bytes (a headerless block is
// "blockN"), a program as B (its data length where code has its start, its program length,
// and behind the data 0x80 0xAA and the autostart line), bytes as C (their start), arrays as D.
[[nodiscard]] trdos::NewFile disk_file_of(const tape::File& file);

// A disk's file as a tape's: B as a program (the autostart line from its marker), C and every
// other type as bytes with the file's start.
[[nodiscard]] tape::File tape_file_of(const trdos::NewFile& file);

// The listing of a tape: a line for each file, its blocks, type, length and parameters.
[[nodiscard]] std::string list_tape(const std::string& shown_name, const tape::Bytes& bytes, bool cp866);

// Every problem of a tape: a checksum that does not hold, a header without its data, a length
// that differs, blocks that run past the end.
[[nodiscard]] std::vector<std::string> check_tape(const tape::Bytes& bytes);

}  // namespace betadisk
