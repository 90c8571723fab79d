// What the parts of the TR-DOS file system share, inside the library: the disk information's
// place, its writing and counts, the live files, and sector runs for messages. No header
// outside lib/trdos includes it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "trdos/filesystem.hpp"

namespace trdos::parts {

inline constexpr std::size_t info_offset = 8 * sector_size;  // the disk information, sector 8
inline constexpr std::size_t system_sectors = 9;             // the catalogue and the disk information

// Writes the disk information of `trd` into the image's sector 8.
void write_disk_info(Bytes& image, const Trd& trd);
[[nodiscard]] std::size_t deleted_count(const Trd& trd);
// The linear sector after the last one a catalogue's files use (deleted ones included, as
// TR-DOS does not free their sectors); track 0 is the system's.
[[nodiscard]] std::size_t used_end(const Trd& trd);
// The live files in catalogue order, each with its sectors.
[[nodiscard]] Files trd_live_files(const Bytes& image);
// The problems of the catalogue's files themselves, which no rewrite of the disk information
// mends: positions, overlaps, files past the disk or the image.
[[nodiscard]] std::vector<std::string> trd_file_problems(const Trd& trd, std::size_t total, std::size_t image_size,
                                                         bool cp866);

// "track 2 sector 13 to track 3 sector 12": a run of linear sectors, for a message.
[[nodiscard]] std::string sector_run(std::size_t first, std::size_t last);
// The runs of sectors in `wanted` (one flag a linear sector), for a message.
[[nodiscard]] std::vector<std::string> sector_runs(const std::vector<bool>& wanted);
// Whether a sector of the image is all zeros (past its end counts as zeros).
[[nodiscard]] bool sector_is_blank(const Bytes& image, std::size_t linear);

}  // namespace trdos::parts
