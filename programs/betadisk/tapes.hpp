// Tape images as betadisk's third container: their files as Beta-disk files and back.
#pragma once

#include <string>
#include <vector>

#include "tape/tape.hpp"
#include "containers/container.hpp"

namespace betadisk {

// A tape's file as a file for a disk: the tape name's first 8 bytes (a headerless block is
// "blockN"), a program as B (its data length where code has its start, its program length,
// and behind the data 0x80 0xAA and the autostart line), bytes as C (their start), arrays as D
// (the header's first parameter as their start). `losses` names what a disk file cannot keep:
// a name's 9th and 10th bytes, an array's kind, a flag other than 0xFF, data past 65280 bytes.
struct ToDisk {
    trdos::NewFile file;
    std::vector<std::string> losses;
};
[[nodiscard]] ToDisk disk_file_of(const tape::File& file);

// A disk's file as a tape's: B as a program (its data, its program-length field as it stands,
// the autostart line from its marker), C as bytes with the file's start. `losses` names what a
// tape cannot carry: another type letter, sectors after the data that hold something (a
// loader's code, a file of length 0 read by sector), data past the sectors, an autostart line
// a tape reads as none. `filler`: the last sector holds bytes after the data, which are not
// all zeros (stale memory, as a rule), and which a tape does not keep either.
struct ToTape {
    tape::File file;
    std::vector<std::string> losses;
    bool filler = false;
};
[[nodiscard]] ToTape tape_file_of(const trdos::NewFile& file);

// The listing of a tape: a line for each file, its blocks, type, length and parameters.
[[nodiscard]] std::string list_tape(const std::string& shown_name, const tape::Bytes& bytes, bool cp866);

// Every problem of a tape: a checksum that does not hold, a header without its data, a length
// that differs, blocks that run past the end.
[[nodiscard]] std::vector<std::string> check_tape(const tape::Bytes& bytes);

}  // namespace betadisk
