// The single Beta-disk file: a 17-byte header (the catalogue entry and its checksum) and the
// file's sectors behind it, as DISKWRAP writes it and as emulators take it (.$B, .hobeta).
#pragma once

#include <string>
#include <vector>

#include "betafile/header.hpp"
#include "trdos/entry.hpp"

namespace containers {

using trdos::Bytes;

// A Beta-disk file's header as a catalogue entry (its position left at 0), and an entry as the
// header of its file, checksum included.
[[nodiscard]] trdos::Entry entry_of(const betafile::BETAHEADER& header);
[[nodiscard]] betafile::BETAHEADER header_of(const trdos::Entry& entry);
// The header of a Beta-disk file, read from its first 17 bytes (zeros past a shorter file).
[[nodiscard]] betafile::BETAHEADER read_header(const Bytes& file);
// The file of an entry's header and its sectors.
[[nodiscard]] Bytes beta_file(const trdos::Entry& entry, const Bytes& sectors);

// Whether the header's sector count gives exactly the file's size, and whether its checksum
// holds.
[[nodiscard]] bool beta_size_agrees(const Bytes& file);
[[nodiscard]] bool beta_checksum_holds(const Bytes& file);
// Why a file is no Beta-disk file: its checksum, its size against its sector count.
[[nodiscard]] std::string beta_file_evidence(const Bytes& file);

[[nodiscard]] std::vector<std::string> check_beta_file(const Bytes& file);

}  // namespace containers
