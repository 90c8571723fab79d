// SCL: the signature "SINCLAIR", a count of files, their 14-byte catalogue entries, their
// sectors one after another, and a 32-bit sum of every byte before it. It holds files and
// nothing else: no positions, no deleted files, no free space.
#pragma once

#include <string>
#include <vector>

#include "trdos/entry.hpp"

namespace containers {

using trdos::Bytes;

// The files of an SCL image, as far as its bytes hold them.
struct Scl {
    std::vector<trdos::Entry> entries;
    std::size_t declared = 0;  // the count in byte 8
    std::size_t count = 0;     // the count whose entries give the image's size: `declared` when it does
    bool entries_complete = true;
};
[[nodiscard]] Scl read_scl(const Bytes& image);

// The count whose entries give the file's size: the stored one when it does, else the only
// other that does; trdos::no_file when none (or more than one other) does, or the signature is
// not there.
[[nodiscard]] std::size_t scl_fitting_count(const Bytes& image);
// Why the bytes are no SCL, "SCL: ...", for a file nothing reads.
[[nodiscard]] std::string scl_evidence(const Bytes& image);

[[nodiscard]] trdos::Data scl_file_data(const Bytes& image, std::size_t index);
[[nodiscard]] std::vector<std::string> check_scl(const Bytes& image, bool cp866 = false);

// An empty SCL, and one of these files.
[[nodiscard]] Bytes new_scl();
[[nodiscard]] Bytes build_scl(const std::vector<trdos::NewFile>& files);

// The changes, each into `changed`, the SCL built anew from its files; empty when made, or
// why not.
[[nodiscard]] std::string scl_added(const Bytes& image, const trdos::NewFile& file, Bytes& changed);
[[nodiscard]] std::string scl_removed(const Bytes& image, std::size_t index, Bytes& changed);
[[nodiscard]] std::string scl_renamed(const Bytes& image, std::size_t index, const trdos::Entry& renamed,
                                      Bytes& changed);
// The count and the checksum rewritten from the entries and the bytes.
[[nodiscard]] trdos::Repair scl_repaired(const Bytes& image, Bytes& changed);

}  // namespace containers
