// The TR-DOS file system over a disk's sectors: the catalogue in sectors 0 to 7 of track 0,
// the disk information in sector 8, and the files as runs of sectors. It reads and changes the
// disk through its sectors in TR-DOS's own numbering (16 a track, track = cylinder × sides +
// side), whatever image format the disk came in. Every offset and count taken from the bytes is
// checked before it is used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "disk/disk.hpp"
#include "trdos/entry.hpp"

namespace trdos {

// The sectors of a disk in TR-DOS's numbering, sector n at byte 256 n, as far as the disk has
// them (a sector that is not there reads as zeros); and the disk with those sectors written
// back, each into the TR-DOS sector of its number, made where the track has none of that
// number (a sector of that number that TR-DOS cannot write is left as it is: volume_of tells
// whether all of them went in).
// Only a sector of 256 bytes numbered 1 to 16 with its data is taken; check tells of the rest.
[[nodiscard]] Bytes volume_of(const disk::Disk& disk);
// The same, as held bytes: where the sectors it takes view held bytes that are that very volume
// (a TD0 decoded straight into its places), those bytes themselves, with no copy.
[[nodiscard]] disk::Held held_volume_of(const disk::Disk& disk);
void put_volume(disk::Disk& disk, const Bytes& volume);

// A track that is not what TR-DOS formats: 16 sectors of 256 bytes numbered 1 to 16, each
// once, each with its data, its CRC holding, no deleted-data mark, and the track's cylinder in
// its ID. Protected disks have them: other sizes, missing or extra sectors, bad CRCs, deleted
// marks, a wrong cylinder. `what` says what the track holds, sector by sector where they
// differ; `holds_data`: some sector has data (an unformatted track has none), which a TRD,
// that keeps standard tracks alone, cannot carry.
struct OddTrack {
    std::size_t track = 0;  // TR-DOS's: cylinder × sides + side
    std::string what;       // "track 119 (cylinder 59 side 1): 5 sectors of 1024 bytes: ..."
    bool holds_data = false;
};
[[nodiscard]] std::vector<OddTrack> odd_tracks(const disk::Disk& disk);
// How a message names a track: "track 119 (cylinder 59 side 1)".
[[nodiscard]] std::string track_name(const disk::Disk& disk, std::size_t track);
// What a track holds: "9 sectors of 512 bytes (IDs 1 to 9)", "1 sector of 1024 bytes (ID 9)",
// "no sectors", or each sector with its ID, size and marks.
[[nodiscard]] std::string track_contents(const disk::Track& track, unsigned cylinder);
// Why the disk holds no TR-DOS file system ("no TR-DOS file system: its track 0 holds ..."),
// or empty: its sector 9 of track 0 is a standard sector with the TR-DOS identifier 0x10.
[[nodiscard]] std::string file_system_evidence(const disk::Disk& disk);

// The disk information (sector 8), with the catalogue before it.
struct Trd {
    std::vector<Entry> entries;          // up to the end marker, at most 128
    std::vector<std::size_t> after_end;  // slots after the end marker that are not all zeros
    std::uint8_t first_free_sector = 0;
    std::uint8_t first_free_track = 0;
    std::uint8_t disk_type = 0;
    std::uint8_t files = 0;
    std::uint16_t free_sectors = 0;
    std::uint8_t identifier = 0;
    std::uint8_t deleted = 0;
    std::array<std::uint8_t, 8> label{};

    [[nodiscard]] std::size_t first_free() const { return 16u * first_free_track + first_free_sector; }
    // The label's bytes without the zeros some tools pad it with in place of blanks.
    [[nodiscard]] std::string label_text() const {
        std::string text(label.begin(), label.end());
        while (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }
};
[[nodiscard]] Trd read_trd(const Bytes& volume);
// The sectors of a disk of that type (0 for an unknown type).
[[nodiscard]] std::size_t disk_sectors(std::uint8_t disk_type);

// The sectors of the file at `index` of the catalogue.
[[nodiscard]] Data trd_file_data(const Bytes& volume, std::size_t index);

// Every problem found, one line each, naming the entry and the values; none for a sound disk.
[[nodiscard]] std::vector<std::string> check_trd(const Bytes& volume, bool cp866 = false);

// An empty disk with the label (at most 8 bytes, blank-padded): 80 or 40 tracks, one side or
// two (disk types 0x16 to 0x19).
[[nodiscard]] Bytes new_trd(std::string_view label, unsigned tracks = 80, unsigned sides = 2);

// The changes, each into `changed` (a copy); empty when made, or why it was refused. The
// caller takes `changed` only when every other file reads back as it was.
// - add: the file at the first free sector and in the catalogue slot after the last;
// - remove: the last file on the disk is taken back entirely, any other marked deleted;
// - rename: a file's name and type; label: the disk's label.
[[nodiscard]] std::string trd_added(const Bytes& volume, const NewFile& file, Bytes& changed);
[[nodiscard]] std::string trd_removed(const Bytes& volume, std::size_t index, Bytes& changed);
[[nodiscard]] std::string trd_renamed(const Bytes& volume, std::size_t index, const Entry& renamed, Bytes& changed);
[[nodiscard]] std::string trd_labelled(const Bytes& volume, std::string_view label, Bytes& changed);

// MOVE copies the live files down over the sectors of deleted ones and leaves every sector
// that no moved file lands on as it was: data that the catalogue does not describe (a Forth
// system's blocks, a demo's hidden parts) stays. Where a file would land on a sector that no
// entry, live or deleted, holds and that is not all zeros, it is refused, naming the runs of
// sectors, unless `force`, which moves and lists them in `overwritten`. `nothing`: the files
// lie packed already and no entry is deleted, so the disk is left as it is.
struct Moved {
    std::string refusal;
    bool nothing = false;
    std::vector<std::string> overwritten;
};
[[nodiscard]] Moved move_files(Bytes& volume, bool force = false);

// The disk information (files, deleted files, first free sector, free sectors, disk type)
// rewritten from the catalogue.
[[nodiscard]] Repair trd_repaired(const Bytes& volume, Bytes& changed);

// What a disk holds besides its live files, which a container of files (SCL, a tape) cannot
// carry: its deleted files, and the runs of sectors from sector 9 of track 0 on that no live
// file holds and that are not all zeros (a deleted file's data, a Forth system's blocks, a
// demo's hidden parts), as "track 1 sector 3 to track 2 sector 0".
struct Unfiled {
    std::size_t deleted = 0;
    // Each deleted file, and the sectors with data that it alone still holds: "file 2
    // (?oot.B), deleted, with its 1 sectors that hold data: track 1 sector 2".
    std::vector<std::string> deleted_files;
    std::vector<std::string> runs;  // of data that no entry, live or deleted, holds
    std::size_t sectors = 0;        // in the runs
};
[[nodiscard]] Unfiled unfiled(const Bytes& volume);

// What each sector is to TR-DOS, for a map of the disk: the catalogue (sectors 0 to 7 of
// track 0), the disk information (sector 8), a file's (live, or deleted, by its index in the
// catalogue and the sector's number within the file; the first entry that claims a sector
// has it, a live one before a deleted one), free (all zeros), or data that no entry holds
// (not all zeros: what move used to write over).
struct Place {
    enum Kind : std::uint8_t { catalogue, information, file, deleted, free, unfiled };
    Kind kind = free;
    std::size_t entry = 0;
    std::size_t offset = 0;
};
[[nodiscard]] std::vector<Place> places(const Bytes& volume);

}  // namespace trdos
