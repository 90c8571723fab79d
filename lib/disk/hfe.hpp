// HFE, the image of a disk's cells that floppy emulators (HxC, a Gotek's firmware) take and
// flux readers write (see hfe.cpp); and the plain sector image (IMG), written only.
#pragma once

#include <string>
#include <vector>

#include "disk/disk.hpp"
#include "kernels/kernels.hpp"

namespace disk {

// Why the bytes are no HFE read here, "HFE: ..."; empty when its header, track list and
// every cylinder's place in the file hold.
[[nodiscard]] std::string hfe_evidence(const Bytes& bytes);
// The disk: each side's cells decoded from MFM into the bytes a controller reads, and the
// sectors found in them (a track of cells that give none has no sectors).
[[nodiscard]] Disk read_hfe(const Held& bytes);
// An HFE of the disk at 250 kbit/s and 300 rpm, each track laid out as a TR-DOS drive formats
// one (a track recorded in FM, in MFM), 12,500 bytes of cells a side. Empty for a disk of
// more than 255 cylinders or two sides, or a track longer than a revolution.
[[nodiscard]] Bytes write_hfe(const Disk& disk);
// The HFE with those sectors' data (and their CRCs) put into their cells where they stand,
// every other cell as it was.
[[nodiscard]] Bytes patch_hfe(const Bytes& bytes, const std::vector<Replaced>& sectors);

// A side's cells (each stored byte's lowest bit the earliest cell) as the bytes a controller
// reads, from each sync on, the syncs (an A1 or C2 with its clock cell missing) marked a bit a
// byte, lowest first; `ends`, when given, the cell after each byte. The plain loop is the
// definition; the other matches the syncs only where cells break MFM's clock rule, and takes
// three bytes' cells at a load, with the kernels of `path` beside it.
struct Decoded {
    Bytes bytes;
    Bytes marks;
    std::vector<std::uint32_t> ends;
};
[[nodiscard]] Decoded decode_mfm_plain(const std::uint8_t* cells, std::size_t count, bool with_ends = false);
// `reuse`: buffers to decode into, had before.
[[nodiscard]] Decoded decode_mfm(const std::uint8_t* cells, std::size_t count, bool with_ends = false,
                                 Decoded reuse = {},
                                 converters::kernels::Path path = converters::kernels::Path::avx512);

// The sectors of every track in track order (c0s0, c0s1...), each track's by their numbers,
// their data alone: the plain image a PC's disk tools read and write. Empty when a track holds
// no sectors or two of one number.
[[nodiscard]] Bytes write_img(const Disk& disk);

}  // namespace disk
