// FDI, the full disk image of the Spectrum debuggers: every track's sectors with their ID
// fields, sizes and marks (see fdi.cpp for the layout).
#pragma once

#include <string>

#include "disk/disk.hpp"

namespace disk {

// Why the bytes are no FDI, "FDI: ..."; empty when every track header, sector descriptor and
// sector's data lies inside them.
[[nodiscard]] std::string fdi_evidence(const Bytes& bytes);
// The disk, its sectors viewing the held bytes.
[[nodiscard]] Disk read_fdi(const Held& bytes);
// An FDI of the disk: the disk's text, the data of each track after its headers in their order,
// flags of the sector's own size bit (none for a CRC error), 0x80 for a deleted-data mark and
// 0x40 for an ID with no data. Empty when a track's data or the headers and text do not fit the
// 16-bit offsets.
[[nodiscard]] Bytes write_fdi(const Disk& disk);
// The FDI with those sectors' data put where they stand; its text and everything else kept.
[[nodiscard]] Bytes patch_fdi(const Bytes& bytes, const std::vector<Replaced>& sectors);

}  // namespace disk
