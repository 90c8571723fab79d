// What the rooms of the containers layer share, inside the library: the table of rows (each
// kind of file, what it is and can do), the change of a disk's TR-DOS sectors written back in
// its own format, and what the rows take from the conversions. No header outside
// lib/containers includes it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers/container.hpp"

namespace containers::parts {

// A reading of a file's bytes as a kind: its rank decides when the extension does not.
struct Reading {
    Kind kind;
    int rank;
    bool checksum_off;
};

// Everything one kind of file is and can do: one row each, and nothing else here tells the
// kinds apart.
struct Row {
    Kind kind;
    std::string_view name;                         // "SCL image", for messages
    std::span<const std::string_view> extensions;  // a disk image's are its formats'
    bool fallback;  // read only when no other row reads the bytes (a tape, which holds no signature)
    // The readings of the bytes as this kind that fit, and why the bytes are not of this kind.
    // `named`: the kind the file's name gives by its extension.
    void (*readings)(const Opened&, Kind named, std::vector<Reading>&);
    std::string (*evidence)(const Bytes&);
    // A catalogue whose entries have places on a disk, and which keeps a removed file's entry
    // marked deleted.
    bool places;
    // Files that a command names after it (NAME.T, a number), in a catalogue of entries or not.
    bool named_files;
    bool catalogue;
    // Why it has no label, and no free space to gather; empty where it has them.
    std::string_view no_label;
    std::string_view no_free_space;
    std::vector<Entry> (*entries)(const Opened&);
    Data (*data)(const Opened&, std::size_t);
    std::vector<std::string> (*check)(const Opened&, bool cp866);
    std::string (*added)(const Opened&, const NewFile&, Bytes& changed);
    std::string (*renamed)(const Opened&, std::size_t, const Entry&, Bytes& changed);
    std::string (*removed)(const Opened&, std::size_t, Bytes& changed);
    Repair (*repaired)(const Opened&, Bytes& changed);
    Bytes (*empty)();
    Held (*held)(const Opened&, bool force);
    Built (*built)(const Held&, std::string_view output);  // as the output's name says
    // An archive's directory of members (null for a kind that is no archive), and why its
    // files are not changed here (empty where they are).
    archive::Directory (*directory)(const Opened&) = nullptr;
    std::string_view no_change = {};
    // For a file whose name gives this kind and which no reading fits: the whole of why not
    // (null: the evidence of every row says it).
    std::string (*named_evidence)(const Bytes&, std::string_view extension) = nullptr;
};

// The rows, in the order of the evidence a message gives for a file that nothing reads.
extern const Row disk_row;
extern const Row scl_row;
extern const Row beta_file_row;
extern const Row tape_row;
extern const Row zip_row;
extern const Row gzip_row;
extern const Row snapshot_row;
extern const std::array<const Row*, 7> rows;
[[nodiscard]] const Row& row_of(Kind kind);
// An archive's member as a user names it: by its name, or by its number.
[[nodiscard]] Member archive_member(const Opened& archive, std::string_view name);

// A name with its ASCII letters in lower case: two names that differ only in case are
// suggested for each other.
[[nodiscard]] inline std::string folded(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Why the bytes are none of the disk formats, each format's evidence in turn.
[[nodiscard]] std::string disk_evidence(const Bytes& image);
// Why a disk image of this format is not changed here.
[[nodiscard]] std::string read_only(const disk::Format& f);

// What a container of files is had as, and built of (in the conversions' room).
[[nodiscard]] Held held_on_disk(const Opened& image, bool force);
[[nodiscard]] Held held_on_tape(const Bytes& bytes, bool force);
[[nodiscard]] Held held_in_catalogue(const Opened& image);
[[nodiscard]] Built built_on_disk(const Held& held, std::string_view output);
[[nodiscard]] Built built_on_tape(const Held& held, std::string_view output);

// Runs `change` over a disk's TR-DOS sectors (it sets the changed ones, or leaves them empty
// when it refuses) and writes them back into the image in its own format. Empty, or why they
// cannot be written: the format is read only here, or a changed sector lies where the disk
// holds no TR-DOS sector of its number (a protected track).
template <class Change>
std::string on_disk(const Opened& image, Bytes& changed, Change change) {
    const disk::Format& f = image.format();
    Bytes changed_volume;
    change(image.volume(), changed_volume);
    if (changed_volume.empty()) return {};
    if (f.write == nullptr) return read_only(f);
    if (f.in_place) {
        changed = std::move(changed_volume);
        return {};
    }
    disk::Disk after = image.read_disk();
    trdos::put_volume(after, changed_volume);
    if (trdos::volume_of(after) != changed_volume) {
        return "the change would write sectors that this disk does not hold as TR-DOS sectors "
               "(betadisk check names its odd tracks)";
    }
    if (f.patch == nullptr) {
        changed = f.write(after);
        return {};
    }
    // Only the sectors that change are written, where they stand: the image keeps every other
    // byte it has (an FDI's text, a UDI's gaps and FM tracks).
    std::vector<disk::Replaced> sectors;
    const Bytes& before = image.volume();
    for (std::size_t at = 0; at < changed_volume.size(); at += 256) {
        const auto from = changed_volume.begin() + static_cast<long>(at);
        if (at + 256 <= before.size() && std::equal(from, from + 256, before.begin() + static_cast<long>(at))) continue;
        sectors.push_back({at / 4096, static_cast<std::uint8_t>(at / 256 % 16 + 1), Bytes(from, from + 256)});
    }
    changed = f.patch(image.bytes(), sectors);
    if (changed.empty()) {
        return with_article(std::string(f.name) + " image") + " that cannot take the change where its sectors stand";
    }
    return {};
}

// A disk's sector change, whose own refusal comes first.
template <class Change>
std::string changed_disk(const Opened& image, Bytes& changed, Change change) {
    std::string refusal;
    std::string why = on_disk(image, changed, [&](const Bytes& v, Bytes& out) { refusal = change(v, out); });
    return refusal.empty() ? why : refusal;
}

}  // namespace containers::parts
