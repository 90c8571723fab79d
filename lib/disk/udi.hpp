// UDI, the image of a disk's tracks as the bytes read off the surface (see udi.cpp).
#pragma once

#include <string>

#include "disk/disk.hpp"

namespace disk {

// Why the bytes are no UDI read here, "UDI: ..."; empty when its signature, size, version,
// tracks (MFM or FM) and CRC-32 all hold.
[[nodiscard]] std::string udi_evidence(const Bytes& bytes);
// The disk, its sectors viewing the held bytes.
[[nodiscard]] Disk read_udi(const Held& bytes);
// A UDI of the disk: each track formatted as a TR-DOS drive formats one (gaps of 4E, syncs,
// marks, CRCs; 6250 bytes or more), its sectors in their order; a CRC that did not hold is
// written not holding, and a sector without data gets its ID field alone. Empty when a track
// would be longer than its 16-bit length.
[[nodiscard]] Bytes write_udi(const Disk& disk);
// The UDI with those sectors' data put into their data fields, their CRCs and the image's
// CRC-32 made anew; the tracks' gaps, marks and encodings kept.
[[nodiscard]] Bytes patch_udi(const Bytes& bytes, const std::vector<Replaced>& sectors);

// The CRC-32 of UDI files over the first `end` bytes: the reflected polynomial 0xEDB88320, but
// the register shifted as a signed number, so that each shift keeps its top bit, and inverted
// around each byte, as the format's reference code does. The plain loop is the definition;
// the other takes four bytes at a time by tables built from it.
[[nodiscard]] std::uint32_t udi_crc_plain(const Bytes& bytes, std::size_t end);
[[nodiscard]] std::uint32_t udi_crc(const Bytes& bytes, std::size_t end);

}  // namespace disk
