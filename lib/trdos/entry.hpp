// A file as a TR-DOS catalogue describes it, and the files as they move between catalogues:
// the entry that a TRD's catalogue, an SCL's and a Beta-disk file's header share, how a
// message names it, and how a name is typed and shown.
#pragma once

#include <array>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "betafile/header.hpp"

namespace trdos {

using Bytes = std::vector<std::uint8_t>;

using betafile::sector_size;
inline constexpr std::size_t catalogue_entries = 128;
inline constexpr std::size_t entry_size = 14;  // the bytes an entry shares between the catalogues
inline constexpr std::size_t no_file = static_cast<std::size_t>(-1);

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

// The 14 bytes of name, type, start, length and sectors at `at` (zeros past the end), and
// written at `at`.
[[nodiscard]] Entry read_entry(const Bytes& bytes, std::size_t at);
void write_entry(std::uint8_t* at, const Entry& e);

// "file 3 (boot.B)": how a message names the entry at `index` of a catalogue.
[[nodiscard]] std::string entry_label(std::size_t index, const Entry& e, bool cp866 = false);

// A file's data as stored: its whole sectors. Empty and `error` set when the image does not
// hold them.
struct Data {
    Bytes sectors;
    std::string error;
};

// A file to put onto an image: its entry (position left to the image) and its sectors.
struct NewFile {
    Entry entry;
    Bytes sectors;
};

// The files of an image in catalogue order, deleted ones left out.
struct Files {
    std::vector<NewFile> files;
    std::string error;
};

// What a repair changed, one line each with the old and the new value; `refusal`, when set,
// why nothing was changed.
struct Repair {
    std::vector<std::string> changes;
    std::string refusal;
};

// The problems every catalogue shares: each live file that has the name and type of one
// before it; a length that needs more sectors than the file has.
void duplicate_problems(const std::vector<Entry>& entries, bool cp866, std::vector<std::string>& problems);
void length_problems(const std::vector<Entry>& entries, bool cp866, std::vector<std::string>& problems);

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

// The byte and the little-endian word at `at`, zeros past the end; a word written at `at`.
[[nodiscard]] inline std::uint8_t byte_at(const Bytes& b, std::size_t at) { return at < b.size() ? b[at] : 0; }
[[nodiscard]] inline std::uint16_t word_at(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(byte_at(b, at) | byte_at(b, at + 1) << 8);
}
inline void put_word(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// printf into a string, for messages.
[[nodiscard]] std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace trdos
