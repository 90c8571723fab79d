// TRD: a disk's TR-DOS tracks one after another (track 0 side 0, track 0 side 1, ...; one
// side alone for a one-sided disk type), each 16 sectors of 256 bytes numbered 1 to 16, with
// no header. An image may end before the disk does: it stops after its last written sector.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "disk/disk.hpp"

namespace disk {

inline constexpr std::size_t trd_sector_size = 256;
inline constexpr std::size_t trd_track_sectors = 16;
// 86 cylinders, two sides: the longest disk emulators write (TR-DOS formats 80).
inline constexpr std::size_t trd_largest = 172 * trd_track_sectors * trd_sector_size;

// Why the bytes are no TRD, "TRD: ..."; empty when they are one: whole sectors, at most the
// 704512 bytes of an 86-cylinder disk, at least the 9 system sectors, and the TR-DOS
// identifier 0x10 in sector 8.
[[nodiscard]] std::string trd_evidence(const Bytes& bytes);

// The disk of a TRD: two heads unless the disk type in sector 8 says one side.
// The disk, its sectors viewing the held bytes.
[[nodiscard]] Disk read_trd(const Held& bytes);
// The TRD of a disk: each track's sectors 1 to 16 in that order up to the last one the disk
// has, a sector that is not there as 256 zeros.
[[nodiscard]] Bytes write_trd(const Disk& disk);

// The data of a disk's sectors, gathered as an image is read: a TR-DOS sector (numbered 1 to
// 16, of 256 bytes, with data; the first of its number on its track) into its place in one
// block laid out as a TRD, which is then the disk's TR-DOS sectors as they stand, its volume
// with no copy; any other into a block of its own.
class LaidOut {
public:
    explicit LaidOut(std::size_t tracks);  // room for so many tracks, had at once
    // The sector `s` of track `track`, its data the `count` bytes at `data`.
    void add(std::size_t track, Sector s, const std::uint8_t* data, std::size_t count);
    // Every sector added onto its track of `disk` (which has them all) in the order added,
    // its data viewing the blocks.
    void put_into(Disk& disk) &&;

private:
    struct Found {
        std::size_t track;
        Sector sector;
        bool laid_out;
        std::size_t at;
        std::size_t count;
    };
    std::vector<Found> found_;
    Bytes laid_out_;
    Bytes other_;
    std::vector<std::array<bool, trd_track_sectors + 1>> taken_;
};

}  // namespace disk
