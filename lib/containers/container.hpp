// What betadisk's commands use of any file that holds TR-DOS files: a disk image of any format
// the disk layer reads (its TR-DOS file system), an SCL or a single Beta-disk file. Each kind
// is one row of operations; the commands ask for what they need and never read a format
// themselves. Nothing here touches a file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "containers/archive.hpp"
#include "containers/beta_file.hpp"
#include "containers/scl.hpp"
#include "containers/snapshot.hpp"
#include "disk/formats.hpp"
#include "trdos/entry.hpp"
#include "trdos/filesystem.hpp"

namespace containers {

using trdos::Data;
using trdos::Entry;
using trdos::Files;
using trdos::NewFile;
using trdos::no_file;
using trdos::Repair;

enum class Kind { scl, disk, beta_file, tape, zip, gzip, snapshot, unknown };

// What the bytes of a file are, decided by all the evidence of each reading:
// - SCL: the signature "SINCLAIR", and a count whose entries' sectors give exactly its size;
// - a disk image: the evidence of its format's row (TRD: whole sectors, at most the 704512
//   bytes of an 86-cylinder disk, at least its 9 system sectors, the TR-DOS identifier 0x10 in
//   sector 8);
// - Beta-disk file: a header whose checksum holds, or whose sector count gives exactly its
//   size with room for its length (`checksum_off`: read by its size alone).
// When two readings fit, the extension of `name` decides (.scl, .trd, .$X, .hob, .hbt);
// without one, a header whose checksum and size both agree comes first, then an SCL, then a
// TRD, then a header that has only one of the two. `why` says, for a file nothing fits, which
// evidence each reading lacked.
// A tape (TAP) is what nothing else reads and whose blocks walk to its end, or, named .tap,
// whose first block is whole (a damaged tape, for list and check to say so).
struct Recognition {
    Kind kind = Kind::unknown;
    bool checksum_off = false;
    std::string why;                       // for a tape too: why no disk image or file reads it
    const disk::Format* format = nullptr;  // a disk image's
    // A disk image that holds no TR-DOS file system: "no TR-DOS file system: its track 0
    // holds ...". Its sectors convert to another image format; it has no files.
    std::string no_file_system;
    // What a disk image says of itself (an FDI's text, a TD0's comment), as its bytes.
    std::string text;
    // What of a disk image's own blocks does not hold (a UDI's CRC-32, a TD0 sector whose
    // bytes fail the image's CRC), read all the same: the sectors' own CRCs tell the rest.
    std::vector<std::string> damage = {};
};
[[nodiscard]] Recognition recognise(const Bytes& file, std::string_view name = {});

// A file opened: its bytes, held unchanged while it is open, what they are, and for a disk
// image its disk and TR-DOS sectors, each read once when the file is opened. Every question
// below is asked of it and every change handed to it; a change opens the changed bytes anew
// and takes their place.
class Opened {
public:
    Opened();
    [[nodiscard]] const Bytes& bytes() const { return *held_; }
    // The bytes held, which a disk image's sectors view.
    [[nodiscard]] const disk::Held& held() const { return held_; }
    [[nodiscard]] const Recognition& recognition() const { return recognition_; }
    [[nodiscard]] Kind kind() const { return recognition_.kind; }
    // The name it was opened by ("" for none): a gzip member is named after it.
    [[nodiscard]] const std::string& name() const { return name_; }
    // The disk format whose evidence the bytes give (the first that fits), or null; and that
    // one or else the first (a damaged image is read as far as it goes).
    [[nodiscard]] const disk::Format* disk_format() const;
    [[nodiscard]] const disk::Format& format() const;
    // The disk as its format reads it (a TRD's read now: nothing of it is kept), and the
    // disk read when it was opened, of a format whose bytes are not TR-DOS's sectors.
    [[nodiscard]] disk::Disk disk() const;
    [[nodiscard]] const disk::Disk& read_disk() const;
    // Whether the disk was read into sectors of its own (an FDI, UDI or TD0; not a TRD).
    [[nodiscard]] bool decoded() const;
    // Its TR-DOS sectors: taken from its disk, or, where the format's bytes are those sectors
    // as they stand, its bytes.
    [[nodiscard]] const Bytes& volume() const;
    // Its bytes, for their room to be used again, when nothing else holds them (else empty);
    // the file is closed.
    [[nodiscard]] Bytes release() &&;

    struct Decoded;  // what was read of a disk image, inside the library

private:
    friend Opened open_recognised(Bytes bytes, std::string_view name);
    friend Opened open_as(Bytes bytes, Kind kind);
    std::shared_ptr<Bytes> own_;
    disk::Held held_;
    std::shared_ptr<const Decoded> decoded_;
    Recognition recognition_;
    std::string name_;
};
// The bytes opened as what they are (recognise, with `name`'s extension).
[[nodiscard]] Opened open_recognised(Bytes bytes, std::string_view name = {});
// The bytes opened as `kind`, whatever else they may be.
[[nodiscard]] Opened open_as(Bytes bytes, Kind kind);
// The reading that the extension of `name` names (.scl, .trd, .tap, .$X, .hob, .hbt, in any
// case, folders aside), or unknown.
[[nodiscard]] Kind kind_of_extension(std::string_view name);
// "TRD image", "SCL image", "tape image", "Beta-disk file": what a message calls it.
[[nodiscard]] std::string kind_name(const Recognition& r);
// Why a file of this recognition is not changed in place here ("a TD0 image is read only
// here ..."), or empty.
[[nodiscard]] std::string unchangeable(const Recognition& r);
// What a kind of file can be asked, as its row says:
// - whether it holds files that a command names after it (NAME.T, or a number): a disk image,
//   an SCL, a tape;
// - whether those files stand in a catalogue of entries (a disk image, an SCL; a tape's are
//   its blocks);
// - whether it is one file itself, a Beta-disk file.
[[nodiscard]] bool holds_named_files(const Recognition& r);
[[nodiscard]] bool has_catalogue(const Recognition& r);
[[nodiscard]] bool is_single_file(const Recognition& r);
// Whether anything reads it; whether it is a disk image (sectors on tracks) or a tape (blocks).
[[nodiscard]] bool recognised(const Recognition& r);
[[nodiscard]] bool is_disk_image(const Recognition& r);
[[nodiscard]] bool is_tape(const Recognition& r);
// Whether it is an archive of PC files (a ZIP, a gzip file): read only, its members named by
// their own names.
[[nodiscard]] bool is_archive(const Recognition& r);
// Whether it is a snapshot (SNA, Z80, SZX), and the snapshot it is (read anew each time).
[[nodiscard]] bool is_snapshot(const Recognition& r);
[[nodiscard]] snapshot::Read snapshot_of(const Opened& file);
// Whether a name's extension says it is a single Beta-disk file (.$X, .hob, .hbt, .hobeta).
[[nodiscard]] bool named_single_file(std::string_view name);
// Why it is no image whose catalogue a change can take (a Beta-disk file, a tape, what nothing
// reads), or empty; why it has no label, and no free space to gather, or empty.
[[nodiscard]] std::string not_an_image(const Recognition& r);
[[nodiscard]] std::string no_label(const Recognition& r);
[[nodiscard]] std::string no_free_space(const Recognition& r);

// "a TRD image", "an SCL image", "an FDI image": the article as the first letter's name sounds.
[[nodiscard]] std::string with_article(const std::string& name);

// The catalogue of a disk image or an SCL, deleted entries included; a file's sectors.
[[nodiscard]] std::vector<Entry> entries_of(const Opened& image);
[[nodiscard]] Data file_data(const Opened& image, std::size_t index);
// The disk information of a disk image.
[[nodiscard]] trdos::Trd disk_information(const Opened& image);

// Every problem found, one line each, naming the entry and the values; none for a sound file.
[[nodiscard]] std::vector<std::string> check(const Opened& file, bool cp866 = false);

// An empty disk image (as trdos::new_trd makes its disk) and an empty SCL.
[[nodiscard]] Bytes new_disk(std::string_view label, unsigned tracks = 80, unsigned sides = 2);
[[nodiscard]] Bytes new_container(Kind kind);

// The changes; each returns an empty string when done, or why it was refused, in which case
// the image is as it was. A change is made on a copy and taken only when the copy reads as an
// image of the same kind in which every other file is byte for byte what it was.
[[nodiscard]] std::string add_file(Opened& image, const NewFile& file);
[[nodiscard]] std::string remove_file(Opened& image, std::size_t index);
[[nodiscard]] std::string set_label(Opened& image, std::string_view label);
[[nodiscard]] std::string rename_file(Opened& image, std::size_t index, const Entry& renamed);
[[nodiscard]] trdos::Moved move_files(Opened& image, bool force = false);
[[nodiscard]] Repair repair(Opened& image);
// What a disk image holds besides its live files.
[[nodiscard]] trdos::Unfiled unfiled(const Opened& image);

// The index of the first live file of that name and type, or no_file.
[[nodiscard]] std::size_t find_file(const Opened& image, const Entry& wanted);
// The file TR-DOS runs when it boots the disk: the first live B file named "boot" (no_file:
// none, or no catalogue).
[[nodiscard]] std::size_t boot_file(const Opened& image);
// Why TR-DOS would boot nothing of it: B files, and none named boot (empty: it boots, or
// holds no program).
[[nodiscard]] std::string no_boot(const Opened& image);

// The files of an image in catalogue order, deleted ones left out: for SCL and for convert.
[[nodiscard]] Files live_files(const Opened& image);

// Why `after` is not `before` with the entry `removed` (no_file: none) gone and `added` files
// put at the end of the catalogue; empty when it is. Every other entry, deleted ones on a disk
// included, must keep its fields and its sectors, and `after` must be recognised as `kind`.
[[nodiscard]] std::string kept_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t removed,
                                     std::size_t added);

// A disk image's sectors for a map: its geometry, its catalogue and disk information, what
// each TR-DOS sector is (trdos::places) and its odd tracks; `refusal` when there is no TR-DOS
// file system to map (its sectors are then not read as one).
struct DiskMap {
    unsigned cylinders = 0;
    unsigned heads = 0;
    trdos::Trd information;
    std::vector<trdos::Place> places;  // 16 a track, track = cylinder x heads + head
    std::vector<trdos::OddTrack> odd;
    std::vector<std::vector<disk::Sector>> odd_sectors;  // each odd track's ID fields and marks, no data
    // A TRD cut short: the sectors it holds, the disk its disk information describes drawn
    // whole beyond them (no odd tracks made of its end). All of them elsewhere.
    std::size_t image_sectors = static_cast<std::size_t>(-1);
    std::string refusal;
};
[[nodiscard]] DiskMap disk_map(const Opened& image);

// A file of a disk image, an SCL or a tape as a user names it: NAME.T, or its number as
// betadisk list shows it (two files may share a name); `error` says why there is none.
struct Named {
    Entry entry;
    Bytes sectors;
    std::string error;
    // When more files than the one taken have the name: which, and how to choose another.
    std::string warning = {};
};
[[nodiscard]] Named named_file(const Opened& file, std::string_view name);

// A member of an opened container as a user names it (NAME.T, or its number), opened the same
// way as any file: a file of a disk image, an SCL or a tape is opened as the Beta-disk file of
// its entry and sectors. `error` says why there is none; `warning` as named_file says it.
struct Member {
    Opened opened;
    std::string error;
    std::string warning = {};
    bool crc_failed = false;  // an archive's member came out whole, but its CRC-32 does not hold
};
// A member of an archive is named by its name in the archive, or by its number as list shows it.
[[nodiscard]] Member open_member(const Opened& container, std::string_view name);
// An archive's directory (none of another kind), and its member `index` unpacked and opened
// as any file is, by its own name.
[[nodiscard]] archive::Directory members_of(const Opened& archive);
[[nodiscard]] Member open_archive_member(const Opened& archive, const archive::Directory& directory, std::size_t index);
// A path that names a member: "game.trd:boot.B" is the file "game.trd" and its member
// "boot.B" (the last colon parts them, so that a member of a member is named too); nothing to
// part (no colon, or one at either end) gives an empty member.
struct MemberPath {
    std::string container;
    std::string member;
};
[[nodiscard]] MemberPath member_path(std::string_view path);

// The files of a disk image, an SCL or a tape as disk files, in their order, deleted ones
// left out, for another container to hold: `losses` what it would not carry (a disk's deleted
// files and the data no file holds; what a tape's file cannot keep on a disk), `warnings`
// what is said and no loss ("warning: ..."), `refusal` why its files cannot be had (a damaged
// tape, unless `force` takes its whole files; two of a tape's files of one disk name).
struct Held {
    std::vector<NewFile> files;
    std::vector<std::size_t> numbers;  // each file's number in its catalogue or on its tape, from 1
    std::vector<std::string> losses;
    std::vector<std::string> warnings;
    std::string refusal;
};
[[nodiscard]] Held held_files(const Opened& file, bool force);

// A new disk image, SCL or tape of those files: `losses` what it cannot carry of them (for a
// tape: other types, a loader's code after its program...), `warnings` what is said and no
// loss, `refusal` why it cannot be made ("cannot add NAME: ...").
struct Built {
    Bytes bytes;
    std::vector<std::string> losses;
    std::vector<std::string> warnings;
    std::string refusal;
};
// A disk image is made in the format of the output's extension (TRD when it names none), a
// tape as TAP or, named .tzx, as TZX.
[[nodiscard]] Built built_from(Kind kind, const Held& held, std::string_view output = {});

// A tape in the other tape format: a TAP's blocks as a TZX's standard speed blocks, a TZX's
// ROM-loader data as a TAP, `losses` naming every other block (tones, pulses, recordings,
// information), which a TAP cannot carry.
[[nodiscard]] Built converted_tape(const Opened& tape, std::string_view output);

// What convert makes of a file for an output named `output`: the output's extension names
// its kind. At most one of `usage` (the name names no kind that convert writes), `input_refusal`
// and `output_refusal` says why nothing is made; `input_warnings` are said of the input before
// the output's refusal, `losses` what the output cannot carry (refused unless forced), and
// `warnings` are said after them.
struct Converted {
    std::string usage;
    std::string input_refusal;
    std::string output_refusal;
    std::vector<std::string> input_warnings;
    std::vector<std::string> losses;
    std::vector<std::string> warnings;
    Bytes bytes;
};
[[nodiscard]] Converted converted(const Opened& in, std::string_view output, bool force);

// A disk image's sectors in another image format: all of them, marks and all, where the
// format carries them; a TRD takes the TR-DOS sectors alone, and `losses` names each track
// that holds other data (a protected track), which it drops.
[[nodiscard]] Built converted_disk(const Opened& image, const disk::Format& to);

// The same over bytes, for tests and fuzz targets: each call opens the bytes anew as `kind`
// (a disk image is read again each time), and a change takes its bytes back into `image`.
[[nodiscard]] std::vector<Entry> entries_of(const Bytes& image, Kind kind);
[[nodiscard]] Data file_data(const Bytes& image, Kind kind, std::size_t index);
[[nodiscard]] trdos::Trd disk_information(const Bytes& image);
[[nodiscard]] std::vector<std::string> check(const Bytes& file, Kind kind, bool cp866 = false);
[[nodiscard]] std::string add_file(Bytes& image, Kind kind, const NewFile& file);
[[nodiscard]] std::string remove_file(Bytes& image, Kind kind, std::size_t index);
[[nodiscard]] std::string set_label(Bytes& image, std::string_view label);
[[nodiscard]] std::string rename_file(Bytes& image, Kind kind, std::size_t index, const Entry& renamed);
[[nodiscard]] trdos::Moved move_files(Bytes& image, bool force = false);
[[nodiscard]] Repair repair(Bytes& image, Kind kind);
[[nodiscard]] trdos::Unfiled unfiled(const Bytes& image);
[[nodiscard]] std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted);
[[nodiscard]] Files live_files(const Bytes& image, Kind kind);
[[nodiscard]] DiskMap disk_map(const Bytes& image);
[[nodiscard]] Named named_file(const Bytes& bytes, Kind kind, std::string_view name);
[[nodiscard]] Held held_files(const Bytes& bytes, Kind kind, bool force);
[[nodiscard]] Built converted_tape(const Bytes& tape, std::string_view output);
[[nodiscard]] Built converted_disk(const Bytes& image, const disk::Format& to);

}  // namespace containers
