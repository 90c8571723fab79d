// A disk's TR-DOS sectors: the volume a disk holds and back, its tracks as TR-DOS formats them
// and the odd ones, and whether it holds a TR-DOS file system at all.
#include "trdos/filesystem.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/trd.hpp"
#include "trdos/filesystem_parts.hpp"

namespace trdos {

using namespace parts;

namespace {

// A sector TR-DOS reads by its number: 1 to 16, of 256 bytes, with its data. Where a track
// holds two of one number, the first one found is taken.
bool tr_dos_sector(const disk::Sector& s) { return s.id >= 1 && s.id <= 16 && s.size_code == 1 && !s.data_missing; }

// A sector as TR-DOS formats it on that cylinder, marks and all.
bool standard_sector(const disk::Sector& s, unsigned cylinder) {
    // The head in the sector's ID is not compared, only its cylinder, so a track whose IDs name
    // the other side can still be standard.
    return tr_dos_sector(s) && !s.bad_crc && !s.deleted_mark && s.cylinder == cylinder;
}

}  // namespace

// Describes a track in one of two forms. When the sizes agree, no sector has a mark and the IDs
// run without a gap, a summary is enough, such as "16 sectors of 256 bytes (IDs 1 to 16)".
// Otherwise the sectors are listed one by one, each with its own marks.
std::string track_contents(const disk::Track& track, unsigned cylinder) {
    const std::vector<disk::Sector>& sectors = track.sectors;
    if (sectors.empty()) return "no sectors";
    const bool one_size = std::all_of(sectors.begin(), sectors.end(),
                                      [&](const disk::Sector& s) { return s.size_code == sectors[0].size_code; });
    const bool plain = std::all_of(sectors.begin(), sectors.end(), [&](const disk::Sector& s) {
        return !s.data_missing && !s.bad_crc && !s.deleted_mark && s.cylinder == cylinder;
    });
    // The IDs are sorted in a copy, so an interleaved track still counts as a run, while a
    // repeated ID breaks it, since the next must be exactly one more. The sectors themselves keep
    // the order found for the list below.
    std::vector<unsigned> ids;
    for (const disk::Sector& s : sectors) ids.push_back(s.id);
    std::sort(ids.begin(), ids.end());
    const bool run =
        std::adjacent_find(ids.begin(), ids.end(), [](unsigned a, unsigned b) { return b != a + 1; }) == ids.end();
    std::string text = format("%zu sector%s", sectors.size(), sectors.size() == 1 ? "" : "s");
    if (one_size) text += format(" of %zu bytes", sectors[0].size());
    if (one_size && plain && run) {
        return text +
               (ids.size() == 1 ? format(" (ID %u)", ids[0]) : format(" (IDs %u to %u)", ids.front(), ids.back()));
    }
    // Each sector in the order found, with what sets it apart.
    text += ":";
    for (const disk::Sector& s : sectors) {
        std::string marks;
        if (!one_size) marks += format(", %zu bytes", s.size());
        if (s.data_missing) marks += ", no data";
        if (s.bad_crc) marks += ", a bad CRC";
        if (s.deleted_mark) marks += ", deleted data";
        if (s.cylinder != cylinder) marks += format(", cylinder %u in its ID", s.cylinder);
        // Each mark starts with a comma and a blank, so substr(2) drops the first pair: ", no
        // data, a bad CRC" becomes "(no data, a bad CRC)".
        text += format(" %u", s.id) + (marks.empty() ? "" : " (" + marks.substr(2) + ")");
    }
    return text;
}

// Tracks are counted cylinder by cylinder, side by side: with two heads, track 5 is cylinder 2
// side 1. A head count of 0 is taken as 1, so that the division holds.
std::string track_name(const disk::Disk& d, std::size_t track) {
    const std::size_t heads = d.heads == 0 ? 1 : d.heads;
    return format("track %zu (cylinder %zu side %zu)", track, track / heads, track % heads);
}

std::vector<OddTrack> odd_tracks(const disk::Disk& d) {
    std::vector<OddTrack> odd;
    const unsigned heads = d.heads == 0 ? 1 : d.heads;
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        const unsigned cylinder = static_cast<unsigned>(t / heads);
        const std::vector<disk::Sector>& sectors = d.tracks[t].sectors;
        // Indexed by ID, with place 0 unused. Sixteen sectors with IDs from 1 to 16 and none
        // repeated must be the full set, so no separate search for a gap is needed.
        std::array<bool, 17> seen{};
        // TR-DOS formats its tracks in MFM: one in FM is a protected disk's.
        bool standard = sectors.size() == 16 && !d.tracks[t].fm;
        for (const disk::Sector& s : sectors) {
            // The order of the tests matters: standard_sector has limited the ID to 16 before it
            // is used as an index into seen.
            standard = standard && standard_sector(s, cylinder) && !seen[s.id];
            if (s.id <= 16) seen[s.id] = true;
        }
        if (standard) continue;
        OddTrack o;
        o.track = t;
        o.what = track_name(d, t) + ": " + (d.tracks[t].fm ? "FM, " : "") + track_contents(d.tracks[t], cylinder);
        o.holds_data =
            std::any_of(sectors.begin(), sectors.end(), [](const disk::Sector& s) { return !s.data_missing; });
        odd.push_back(std::move(o));
    }
    return odd;
}

// An empty result means that the file system was found; otherwise the text gives the reason. The
// data's length is tested before byte 0xE7 is read, and a bad CRC alone does not rule the sector
// out.
std::string file_system_evidence(const disk::Disk& d) {
    if (const disk::Sector* info = d.find(0, 9);
        info != nullptr && tr_dos_sector(*info) && info->data.size() > 0xE7 && info->data[0xE7] == 0x10) {
        return {};
    }
    return "no TR-DOS file system: its track 0 holds " +
           (d.tracks.empty() ? std::string("nothing") : track_contents(d.tracks[0], 0));
}

// The volume ends at the last sector that TR-DOS can read, not at the end of the last track;
// sectors absent before it are zeros. With 16 sectors to a track, sector 9 of track 1 makes the
// volume at least 25 sectors long and goes to offset 24 * 256 = 6144.
Bytes volume_of(const disk::Disk& d) {
    constexpr std::size_t per_track = disk::trd_track_sectors;
    std::size_t end = 0;
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        for (const disk::Sector& s : d.tracks[t].sectors) {
            if (tr_dos_sector(s)) end = std::max(end, t * per_track + s.id);
        }
    }
    Bytes volume(end * sector_size, 0);
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        std::array<bool, 17> taken{};
        for (const disk::Sector& s : d.tracks[t].sectors) {
            if (!tr_dos_sector(s) || taken[s.id]) continue;
            taken[s.id] = true;
            const std::size_t at = (t * per_track + s.id - 1) * sector_size;
            std::copy_n(s.data.begin(), std::min(s.data.size(), sector_size), volume.begin() + static_cast<long>(at));
        }
    }
    return volume;
}

// Gives the same bytes as volume_of, but without a copy when the sectors already view one block,
// each at its own place in the volume. Any mismatch falls back to a fresh copy.
disk::Held held_volume_of(const disk::Disk& d) {
    constexpr std::size_t per_track = disk::trd_track_sectors;
    disk::Held block;
    bool views = true;
    std::size_t end = 0;
    std::vector<bool> placed;
    // Once views is false the remaining tracks are skipped. That leaves end and placed incomplete,
    // but they count only while views is true.
    for (std::size_t t = 0; t < d.tracks.size() && views; ++t) {
        std::array<bool, 17> taken{};
        for (const disk::Sector& s : d.tracks[t].sectors) {
            if (!tr_dos_sector(s) || taken[s.id]) continue;
            taken[s.id] = true;
            const std::size_t linear = t * per_track + s.id - 1;
            // The first sector's block is the candidate that the later ones must share. On a disk
            // without such sectors it stays null, and the result is the empty volume from
            // volume_of.
            if (block == nullptr) block = s.data.held();
            views =
                views && block != nullptr && s.data.size() == sector_size && s.data.views(block, linear * sector_size);
            end = std::max(end, linear + 1);
            if (placed.size() <= linear) placed.resize(linear + 1, false);
            placed[linear] = true;
        }
    }
    // The block is the volume when it is as long and holds nothing but zeros where no sector is.
    views = views && block != nullptr && block->size() == end * sector_size;
    // A place without a sector reads as zeros in volume_of, so other bytes there in the shared
    // block would make the two results differ.
    for (std::size_t linear = 0; views && linear < end; ++linear) {
        if (placed[linear]) continue;
        const auto from = block->begin() + static_cast<long>(linear * sector_size);
        views = std::all_of(from, from + sector_size, [](std::uint8_t b) { return b == 0; });
    }
    return views ? block : disk::hold(volume_of(d));
}

// Writes the volume over the disk's sectors and adds those it lacks. The disk only grows: tracks
// past the volume's end stay as they are.
void put_volume(disk::Disk& d, const Bytes& volume) {
    constexpr std::size_t per_track = disk::trd_track_sectors;
    if (d.heads == 0) d.heads = 2;
    // Both divisions round up: 257 bytes take two sectors and so one track.
    const std::size_t sectors = (volume.size() + sector_size - 1) / sector_size;
    const std::size_t tracks = (sectors + per_track - 1) / per_track;
    if (d.tracks.size() < tracks) d.tracks.resize(tracks);
    d.cylinders = std::max<unsigned>(d.cylinders, static_cast<unsigned>((d.tracks.size() + d.heads - 1) / d.heads));
    const disk::Held held = disk::hold(volume);  // one copy, which the sectors view
    for (std::size_t linear = 0; linear < sectors; ++linear) {
        const std::size_t t = linear / per_track;
        const unsigned id = static_cast<unsigned>(linear % per_track + 1);
        std::vector<disk::Sector>& found = d.tracks[t].sectors;
        // This finds the first readable sector of that number, the same one that volume_of takes,
        // so what is written here is what is read back.
        auto s = std::find_if(found.begin(), found.end(),
                              [&](const disk::Sector& x) { return x.id == id && tr_dos_sector(x); });
        if (s == found.end()) {
            // A sector of that number that TR-DOS cannot write (another size, no data) stays.
            if (std::any_of(found.begin(), found.end(), [&](const disk::Sector& x) { return x.id == id; })) continue;
            disk::Sector made;
            made.cylinder = static_cast<std::uint8_t>(t / d.heads);
            made.head = static_cast<std::uint8_t>(t % d.heads);
            made.id = static_cast<std::uint8_t>(id);
            made.size_code = 1;
            found.push_back(std::move(made));
            // push_back may move the vector's elements and so invalidate s, which is why it is
            // taken anew.
            s = found.end() - 1;
        }
        const std::size_t at = linear * sector_size;
        s->data = disk::padded(held, at, sector_size);
    }
}

}  // namespace trdos
