// TR-DOS disk images (TRD and SCL) and Beta-disk files in memory: recognising them, reading
// their catalogues, checking them, and the changes betadisk makes. Nothing here touches a file;
// every offset and count taken from the bytes is checked before it is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace betadisk {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t sector_size = 256;
inline constexpr std::size_t trd_full_size = 160 * 16 * sector_size;  // 80 tracks, two sides
inline constexpr std::size_t catalogue_entries = 128;

enum class Kind { scl, trd, beta_file, unknown };

// By content: "SINCLAIR" first is SCL; a file of at most 655360 bytes whose sector 8 holds the
// TR-DOS identifier 0x10 at 0xE7 is TRD; a valid header checksum is a Beta-disk file.
[[nodiscard]] Kind recognise(const Bytes& file);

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
    // "NAME.T": the name without its trailing blanks, a dot and the type letter.
    [[nodiscard]] std::string display_name() const;
    [[nodiscard]] bool same_name(const Entry& other) const { return name == other.name && type == other.type; }
};

// The fields of a Beta-disk file's header.
struct BetaHeader {
    Entry entry;
    std::uint8_t byte13 = 0;
    std::uint16_t checksum = 0;   // as stored
    std::uint16_t computed = 0;   // over bytes 0 to 14
};
[[nodiscard]] BetaHeader read_beta_header(const Bytes& file);  // at least 17 bytes
[[nodiscard]] Bytes beta_file(const Entry& entry, const Bytes& sectors);

// The disk information of a TRD image (sector 8), with the catalogue before it.
struct Trd {
    std::vector<Entry> entries;  // up to the end marker, at most 128
    std::uint8_t first_free_sector = 0;
    std::uint8_t first_free_track = 0;
    std::uint8_t disk_type = 0;
    std::uint8_t files = 0;
    std::uint16_t free_sectors = 0;
    std::uint8_t identifier = 0;
    std::uint8_t deleted = 0;
    std::array<std::uint8_t, 8> label{};

    [[nodiscard]] std::size_t first_free() const { return 16u * first_free_track + first_free_sector; }
};
[[nodiscard]] Trd read_trd(const Bytes& image);  // a recognised TRD image
// The sectors of a disk of that type (0 for an unknown type).
[[nodiscard]] std::size_t disk_sectors(std::uint8_t disk_type);

// The files of an SCL image, as far as its bytes hold them.
struct Scl {
    std::vector<Entry> entries;
    std::size_t declared = 0;  // the count in byte 8
    bool entries_complete = true;
};
[[nodiscard]] Scl read_scl(const Bytes& image);

// The catalogue of a TRD or an SCL image.
[[nodiscard]] std::vector<Entry> entries_of(const Bytes& image, Kind kind);

// A file's data as stored: its whole sectors. Empty and `error` set when the image does not
// hold them.
struct Data {
    Bytes sectors;
    std::string error;
};
[[nodiscard]] Data file_data(const Bytes& image, Kind kind, std::size_t index);

// Every problem found, one line each, with the values concerned; none for a sound file.
[[nodiscard]] std::vector<std::string> check(const Bytes& file, Kind kind);

// An empty 80-track two-sided TRD with the label (at most 8 bytes, blank-padded).
[[nodiscard]] Bytes new_trd(std::string_view label);
// An empty SCL.
[[nodiscard]] Bytes new_scl();

// A file to put onto an image: its entry (position left to the image) and its sectors.
struct NewFile {
    Entry entry;
    Bytes sectors;
};

// The changes; each returns an empty string when done, or why it was refused, in which case
// the image is as it was.
[[nodiscard]] std::string add_file(Bytes& image, Kind kind, const NewFile& file);
[[nodiscard]] std::string remove_file(Bytes& image, Kind kind, std::size_t index);
// The index of the live file of that name and type, or npos.
[[nodiscard]] std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted);

// The files of an image in catalogue order, deleted ones left out: for SCL and for convert.
struct Files {
    std::vector<NewFile> files;
    std::string error;
};
[[nodiscard]] Files live_files(const Bytes& image, Kind kind);
[[nodiscard]] Bytes build_scl(const std::vector<NewFile>& files);

}  // namespace betadisk
