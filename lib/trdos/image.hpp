// TR-DOS disk images (TRD and SCL) and Beta-disk files in memory: recognising them, reading
// their catalogues, checking and repairing them, and the changes betadisk makes. Nothing here
// touches a file; every offset and count taken from the bytes is checked before it is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "betafile/header.hpp"

namespace trdos {

using Bytes = std::vector<std::uint8_t>;

using betafile::sector_size;
inline constexpr std::size_t trd_full_size = 160 * 16 * sector_size;  // 80 tracks, two sides
inline constexpr std::size_t catalogue_entries = 128;
inline constexpr std::size_t no_file = static_cast<std::size_t>(-1);

enum class Kind { scl, trd, beta_file, unknown };

// What the bytes of a file are, decided by all the evidence of each reading:
// - SCL: the signature "SINCLAIR", and a count whose entries' sectors give exactly its size;
// - TRD: whole sectors, at most the 655360 bytes of the largest disk, at least its 9 system
//   sectors, and the TR-DOS identifier 0x10 in sector 8;
// - Beta-disk file: a header whose checksum holds, or whose sector count gives exactly its
//   size with room for its length (`checksum_off`: read by its size alone).
// When two readings fit, the extension of `name` decides (.scl, .trd, .$X, .hob, .hbt);
// without one, a header whose checksum and size both agree comes first, then an SCL, then a
// TRD, then a header that has only one of the two. `why` says, for a file nothing fits, which
// evidence each reading lacked.
struct Recognition {
    Kind kind = Kind::unknown;
    bool checksum_off = false;
    std::string why;
};
[[nodiscard]] Recognition recognise(const Bytes& file, std::string_view name = {});
// The reading that the extension of `name` names (.scl, .trd, .$X, .hob, .hbt, in any case,
// folders aside), or unknown.
[[nodiscard]] Kind kind_of_extension(std::string_view name);
// Why a file is no Beta-disk file: its checksum, its size against its sector count.
[[nodiscard]] std::string beta_file_evidence(const Bytes& file);

// A file as a catalogue describes it. The position is TRD's alone.
struct Entry {
    std::array<std::uint8_t, 8> name{};
    std::uint8_t type = 0;
    std::uint16_t start = 0;
    std::uint16_t length = 0;
    std::uint8_t sectors = 0;
    std::uint8_t first_sector = 0;
    std::uint8_t first_track = 0;
    bool on_trd = false;  // read from a TRD catalogue, where a first byte 0x01 marks a deleted file

    [[nodiscard]] bool deleted() const { return on_trd && name[0] == 0x01; }
    // The linear sector it starts at: 16 a track.
    [[nodiscard]] std::size_t linear_start() const { return 16u * first_track + first_sector; }
    // "NAME.T": the name's bytes without its trailing blanks, a dot and the type letter.
    [[nodiscard]] std::string display_name() const;
    [[nodiscard]] bool same_name(const Entry& other) const { return name == other.name && type == other.type; }
};

// "file 3 (boot.B)": how a message names the entry at `index` of a catalogue.
[[nodiscard]] std::string entry_label(std::size_t index, const Entry& e, bool cp866 = false);

// A Beta-disk file's header as a catalogue entry (its position left at 0), and an entry as the
// header of its file, checksum included.
[[nodiscard]] Entry entry_of(const betafile::BETAHEADER& header);
[[nodiscard]] betafile::BETAHEADER header_of(const Entry& entry);
// The header of a Beta-disk file, read from its first 17 bytes (zeros past a shorter file).
[[nodiscard]] betafile::BETAHEADER read_header(const Bytes& file);
// The file of an entry's header and its sectors.
[[nodiscard]] Bytes beta_file(const Entry& entry, const Bytes& sectors);

// The disk information of a TRD image (sector 8), with the catalogue before it.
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
[[nodiscard]] Trd read_trd(const Bytes& image);
// The sectors of a disk of that type (0 for an unknown type).
[[nodiscard]] std::size_t disk_sectors(std::uint8_t disk_type);

// The files of an SCL image, as far as its bytes hold them.
struct Scl {
    std::vector<Entry> entries;
    std::size_t declared = 0;  // the count in byte 8
    std::size_t count = 0;     // the count whose entries give the image's size: `declared` when it does
    bool entries_complete = true;
};
[[nodiscard]] Scl read_scl(const Bytes& image);

// The catalogue of a TRD or an SCL image, deleted entries included.
[[nodiscard]] std::vector<Entry> entries_of(const Bytes& image, Kind kind);

// A file's data as stored: its whole sectors. Empty and `error` set when the image does not
// hold them.
struct Data {
    Bytes sectors;
    std::string error;
};
[[nodiscard]] Data file_data(const Bytes& image, Kind kind, std::size_t index);

// Every problem found, one line each, naming the entry and the values; none for a sound file.
[[nodiscard]] std::vector<std::string> check(const Bytes& file, Kind kind, bool cp866 = false);

// An empty TRD with the label (at most 8 bytes, blank-padded): 80 or 40 tracks, one side or
// two (disk types 0x16 to 0x19).
[[nodiscard]] Bytes new_trd(std::string_view label, unsigned tracks = 80, unsigned sides = 2);
// An empty SCL.
[[nodiscard]] Bytes new_scl();

// A file to put onto an image: its entry (position left to the image) and its sectors.
struct NewFile {
    Entry entry;
    Bytes sectors;
};

// The changes; each returns an empty string when done, or why it was refused, in which case
// the image is as it was. A change is made on a copy and taken only when the copy reads as an
// image of the same kind in which every other file is byte for byte what it was.
[[nodiscard]] std::string add_file(Bytes& image, Kind kind, const NewFile& file);
[[nodiscard]] std::string remove_file(Bytes& image, Kind kind, std::size_t index);
// The housekeeping of TR-DOS: a TRD's label (8 bytes at most, blank-padded); a file's name
// and type (no other live file may have them); MOVE (below). Each is made on a copy and taken
// only when every file reads back as it was; empty when done, or why not.
[[nodiscard]] std::string set_label(Bytes& image, std::string_view label);
[[nodiscard]] std::string rename_file(Bytes& image, Kind kind, std::size_t index, const Entry& renamed);
// MOVE copies the live files down over the sectors of deleted ones and leaves every sector
// that no moved file lands on as it was: data that the catalogue does not describe (a Forth
// system's blocks, a demo's hidden parts) stays. Where a file would land on a sector that no
// entry, live or deleted, holds and that is not all zeros, it is refused, naming the runs of
// sectors, unless `force`, which moves and lists them in `overwritten`. `nothing`: the files
// lie packed already and no entry is deleted, so the image is left as it is.
struct Moved {
    std::string refusal;
    bool nothing = false;
    std::vector<std::string> overwritten;
};
[[nodiscard]] Moved move_files(Bytes& image, bool force = false);
// The index of the first live file of that name and type, or no_file.
[[nodiscard]] std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted);

// Why `after` is not `before` with the entry `removed` (no_file: none) gone and `added` files
// put at the end of the catalogue; empty when it is. Every other entry, deleted ones on a TRD
// included, must keep its fields and its sectors, and `after` must be recognised as `kind`.
[[nodiscard]] std::string kept_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t removed,
                                     std::size_t added);

// The disk information of a TRD (files, deleted files, first free sector, free sectors, disk
// type) or the count and checksum of an SCL rewritten from the catalogue. `changes` says what
// changed, with the old and the new value; `refusal`, when set, why nothing was changed.
struct Repair {
    std::vector<std::string> changes;
    std::string refusal;
};
[[nodiscard]] Repair repair(Bytes& image, Kind kind);

// What a TRD holds besides its live files, which a container of files (SCL, a tape) cannot
// carry: its deleted files, and the runs of sectors from sector 9 of track 0 on that no live
// file holds and that are not all zeros (a deleted file's data, a Forth system's blocks, a
// demo's hidden parts), as "track 1 sector 3 to track 2 sector 0".
struct Unfiled {
    std::size_t deleted = 0;
    std::vector<std::string> runs;
    std::size_t sectors = 0;  // in the runs
};
[[nodiscard]] Unfiled unfiled(const Bytes& trd);

// The files of an image in catalogue order, deleted ones left out: for SCL and for convert.
struct Files {
    std::vector<NewFile> files;
    std::string error;
};
[[nodiscard]] Files live_files(const Bytes& image, Kind kind);
[[nodiscard]] Bytes build_scl(const std::vector<NewFile>& files);

// A name's, label's or type's bytes as they can be shown on a terminal: printable ASCII as it
// is, a backslash as "\\", every other byte as "\xNN"; with `cp866`, bytes from 0x80 on as
// their code page 866 characters in UTF-8. Two different byte strings never look alike.
[[nodiscard]] std::string shown(std::string_view bytes, bool cp866 = false);
// The characters of a shown text (its UTF-8 sequences counted once), for table columns.
[[nodiscard]] std::size_t shown_width(std::string_view text);

// "NAME.T" as a wanted entry: split at the last dot, the name blank-padded to 8 bytes.
[[nodiscard]] Entry wanted_entry(std::string_view display);
// Whether `name` matches the pattern, in which '*' stands for any bytes and '?' for one.
[[nodiscard]] bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace trdos
