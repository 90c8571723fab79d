/*
 * Converts between a flat image of 256-byte sectors and a disk's tracks, both ways, by one piece
 * of arithmetic: linear sector = track * 16 + id - 1. Reading cuts the image into sectors that
 * view the held bytes, and writing copies them back by number. A third path gathers sectors as
 * another reader meets them: they are added one by one, then handed over together once the blocks
 * have stopped growing.
 */
#include "disk/trd.hpp"

#include <algorithm>
#include <cstring>

namespace disk {
namespace {

constexpr std::size_t info_offset = 8 * trd_sector_size;  // the disk information, sector 8
constexpr std::size_t system_sectors = 9;

}  // namespace

std::string trd_evidence(const Bytes& b) {
    if (b.size() % trd_sector_size != 0) return format("TRD: %zu bytes are not whole sectors", b.size());
    if (b.size() > trd_largest) {
        return format("TRD: %zu bytes, more than the 704512 of an 86-cylinder disk", b.size());
    }
    // Has to come before the identifier is read at byte 2279; an empty image passes the two checks
    // above and is stopped here.
    if (b.size() < system_sectors * trd_sector_size) {
        return format("TRD: %zu bytes, shorter than the 2304 of its catalogue and disk information", b.size());
    }
    if (b[info_offset + 0xE7] != 0x10)
        return format("TRD: identifier 0x%02X at byte 2279, not 0x10", b[info_offset + 0xE7]);
    return {};
}

Disk read_trd(const Held& held) {
    const Bytes& bytes = *held;
    Disk disk;
    // An image too short to hold the type byte counts as two-sided.
    const std::uint8_t type = bytes.size() > info_offset + 0xE3 ? bytes[info_offset + 0xE3] : 0;
    disk.heads = type == 0x18 || type == 0x19 ? 1 : 2;
    const std::size_t track_bytes = trd_track_sectors * trd_sector_size;
    const std::size_t tracks = (bytes.size() + track_bytes - 1) / track_bytes;
    // Rounded up to whole cylinders: 5 tracks on two heads give 3 cylinders, so 6 tracks.
    disk.cylinders = static_cast<unsigned>((tracks + disk.heads - 1) / disk.heads);
    // A last cylinder the image ends inside has its other side as a track of no sectors.
    disk.tracks.resize(std::size_t{disk.cylinders} * disk.heads);
    for (std::size_t at = 0; at < bytes.size(); at += trd_sector_size) {
        const std::size_t linear = at / trd_sector_size;
        const std::size_t track = linear / trd_track_sectors;
        Sector s;
        s.cylinder = static_cast<std::uint8_t>(track / disk.heads);
        s.head = static_cast<std::uint8_t>(track % disk.heads);
        // With two heads, linear sector 37 is track 2 (cylinder 1, head 0), id 6.
        s.id = static_cast<std::uint8_t>(linear % trd_track_sectors + 1);
        s.size_code = 1;
        s.data = padded(held, at, trd_sector_size);
        disk.tracks[track].sectors.push_back(std::move(s));
    }
    return disk;
}

Bytes write_trd(const Disk& disk) {
    // The last sector the disk has, as a linear number after it.
    std::size_t end = 0;
    for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
        for (unsigned id = 1; id <= trd_track_sectors; ++id) {
            if (disk.find(t, id) != nullptr) end = t * trd_track_sectors + id;
        }
    }
    Bytes bytes(end * trd_sector_size, 0);
    for (std::size_t linear = 0; linear < end; ++linear) {
        const Sector* s = disk.find(linear / trd_track_sectors, static_cast<unsigned>(linear % trd_track_sectors + 1));
        if (s == nullptr) continue;
        // A longer sector is cut to 256 bytes, and a shorter one keeps the zeros after it.
        std::copy_n(s->data.begin(), std::min(s->data.size(), trd_sector_size),
                    bytes.begin() + static_cast<long>(linear * trd_sector_size));
    }
    return bytes;
}

LaidOut::LaidOut(std::size_t tracks) { laid_out_.reserve(tracks * trd_track_sectors * trd_sector_size); }

void LaidOut::add(std::size_t track, Sector s, const std::uint8_t* data, std::size_t count) {
    if (taken_.size() <= track) taken_.resize(track + 1);
    // The range check on the id also guards the index into `taken_`, whose slot 0 stays unused.
    if (s.id >= 1 && s.id <= trd_track_sectors && s.size_code == 1 && !s.data_missing && !taken_[track][s.id]) {
        taken_[track][s.id] = true;
        // Track 1, id 3 lands at 18 * 256 = 4608; places skipped over stay zero. `count` may be at
        // most 256 here, the room made for it.
        const std::size_t at = (track * trd_track_sectors + s.id - 1) * trd_sector_size;
        if (laid_out_.size() < at + trd_sector_size) laid_out_.resize(at + trd_sector_size, 0);
        if (count != 0) std::memcpy(laid_out_.data() + at, data, count);
        found_.push_back({track, std::move(s), true, at, count});
    } else {
        // An offset is kept, not a pointer, since the block may move as it grows.
        found_.push_back({track, std::move(s), false, other_.size(), count});
        other_.insert(other_.end(), data, data + count);
    }
}

// `disk.tracks` must already be sized. The blocks and sectors are moved out, so the object is
// spent afterwards.
void LaidOut::put_into(Disk& disk) && {
    const Held trd = hold(std::move(laid_out_));
    const Held rest = hold(std::move(other_));
    for (Found& f : found_) {
        f.sector.data = SectorBytes(f.laid_out ? trd : rest, f.at, f.count);
        disk.tracks[f.track].sectors.push_back(std::move(f.sector));
    }
}

}  // namespace disk
