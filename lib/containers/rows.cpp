// The table of the kinds of file: each row says what its kind is (its readings, its evidence,
// its extensions) and what it can do (its catalogue, its changes, what it is had as and built
// of); the disk image's row reads through its format and its TR-DOS sectors.
#include "containers/container.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "containers/parts.hpp"
#include "containers/tape_formats.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "disk/trd.hpp"

namespace containers {

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;
using namespace parts;

namespace parts {

// Why the bytes are none of the disk formats, each format's evidence in turn.
std::string disk_evidence(const Bytes& image) {
    std::string why;
    for (const disk::Format& f : disk::formats()) {
        if (f.evidence != nullptr) why += (why.empty() ? "" : "; ") + f.evidence(image);
    }
    return why;
}

// Why a disk image of this format is not changed here.
std::string read_only(const disk::Format& f) {
    return with_article(std::string(f.name) + " image") +
           " is read only here (betadisk convert makes a TRD, FDI or UDI image of it)";
}

}  // namespace parts

namespace {

// Whether a file's sectors lie in the track, in part or whole.
bool reaches_into(const Entry& e, const trdos::OddTrack& odd) {
    return e.sectors > 0 && e.linear_start() < 16 * (odd.track + 1) && 16 * odd.track < e.linear_start() + e.sectors;
}

// Why a file cannot be had from a disk image: it has no TR-DOS file system, or the file's
// sectors reach into a track that is not a standard one. Empty when it can.
std::string unreadable(const Opened& image, std::size_t index) {
    if (!image.decoded()) return {};
    const disk::Disk& d = image.read_disk();
    const trdos::Trd trd = trdos::read_trd(image.volume());
    if (index >= trd.entries.size()) return {};
    const Entry& e = trd.entries[index];
    for (const trdos::OddTrack& odd : trdos::odd_tracks(d)) {
        if (reaches_into(e, odd)) {
            return format(
                "its sectors reach into track %zu, which is not a standard TR-DOS track "
                "(betadisk check tells more)",
                odd.track);
        }
    }
    return {};
}

// What check finds on a disk image: no file system, or its own problems; each odd track; each
// file that reaches into one.
std::vector<std::string> disk_problems(const Opened& image, bool cp866) {
    if (!image.decoded()) return trdos::check_trd(image.bytes(), cp866);
    const disk::Disk& d = image.read_disk();
    std::vector<std::string> problems;
    const std::string none = trdos::file_system_evidence(d);
    const Bytes& v = image.volume();
    if (!none.empty()) {
        problems.push_back(none);
    } else {
        problems = trdos::check_trd(v, cp866);
    }
    for (const std::string& damage : d.damage) problems.push_back(damage);
    const std::vector<trdos::OddTrack> odd = trdos::odd_tracks(d);
    for (const trdos::OddTrack& o : odd) problems.push_back("odd " + o.what);
    if (!none.empty()) return problems;
    const std::vector<Entry> entries = trdos::read_trd(v).entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        for (const trdos::OddTrack& o : odd) {
            if (reaches_into(e, o)) {
                problems.push_back(entry_label(i, e, cp866) +
                                   format(": its sectors reach into odd track %zu", o.track));
            }
        }
    }
    return problems;
}

std::string not_a_disk(const Opened&, std::size_t, const Entry&, Bytes&) { return "not a disk image"; }
std::string not_a_disk_to_add(const Opened&, const NewFile&, Bytes&) { return "not a disk image"; }
std::string not_a_disk_to_remove(const Opened&, std::size_t, Bytes&) { return "not a disk image"; }
Repair not_a_disk_to_repair(const Opened&, Bytes&) { return {{}, "not a disk image"}; }
Data no_file_data(const Opened&, std::size_t) { return {{}, "not a disk image"}; }
std::vector<Entry> no_entries(const Opened&) { return {}; }
Built built_by_none(const Held&, std::string_view) { return {{}, {}, {}, "not a disk image"}; }

std::string tape_evidence(const Bytes& bytes) { return "not a tape image: " + tape::not_a_tape(bytes); }

}  // namespace

namespace parts {

constexpr std::array<std::string_view, 1> scl_extensions{"scl"};
constexpr std::array<std::string_view, 3> beta_file_extensions{"hob", "hbt", "hobeta"};  // and .$X

const Row disk_row{
    Kind::disk,
    "disk image",
    {},
    false,
    [](const Opened& image, Kind, std::vector<Reading>& fits) {
        if (image.disk_format() != nullptr) fits.push_back({Kind::disk, 2, false});
    },
    [](const Bytes& image) { return disk_evidence(image); },
    true,
    true,
    true,
    "",
    "",
    [](const Opened& image) { return trdos::read_trd(image.volume()).entries; },
    [](const Opened& image, std::size_t index) {
        Data data = trdos::trd_file_data(image.volume(), index);
        if (const std::string why = data.error.empty() ? unreadable(image, index) : std::string(); !why.empty()) {
            return Data{{}, why};
        }
        return data;
    },
    disk_problems,
    [](const Opened& image, const NewFile& file, Bytes& changed) {
        return changed_disk(image, changed, [&](const Bytes& v, Bytes& out) { return trdos::trd_added(v, file, out); });
    },
    [](const Opened& image, std::size_t index, const Entry& renamed, Bytes& changed) {
        return changed_disk(image, changed,
                            [&](const Bytes& v, Bytes& out) { return trdos::trd_renamed(v, index, renamed, out); });
    },
    [](const Opened& image, std::size_t index, Bytes& changed) {
        return changed_disk(image, changed,
                            [&](const Bytes& v, Bytes& out) { return trdos::trd_removed(v, index, out); });
    },
    [](const Opened& image, Bytes& changed) {
        Repair result;
        const std::string why = on_disk(image, changed, [&](const Bytes& v, Bytes& out) {
            result = trdos::trd_repaired(v, out);
            if (!result.refusal.empty()) out.clear();
        });
        if (result.refusal.empty() && !why.empty()) result = {{}, why};
        return result;
    },
    [] { return new_disk(""); },
    held_on_disk,
    built_on_disk,
};

const Row scl_row{
    Kind::scl,
    "SCL image",
    scl_extensions,
    false,
    [](const Opened& opened, Kind, std::vector<Reading>& fits) {
        // The count in byte 8 first; another count that gives the size only after a disk.
        const Bytes& image = opened.bytes();
        const std::size_t count = scl_fitting_count(image);
        if (count != no_file) fits.push_back({Kind::scl, count == image[8] ? 1 : 3, false});
    },
    [](const Bytes& image) { return scl_evidence(image); },
    false,
    true,
    true,
    "an SCL image has no label",
    "an SCL image holds no free space to gather",
    [](const Opened& image) { return read_scl(image.bytes()).entries; },
    [](const Opened& image, std::size_t index) { return scl_file_data(image.bytes(), index); },
    [](const Opened& image, bool cp866) { return check_scl(image.bytes(), cp866); },
    [](const Opened& image, const NewFile& file, Bytes& changed) { return scl_added(image.bytes(), file, changed); },
    [](const Opened& image, std::size_t index, const Entry& renamed, Bytes& changed) {
        return scl_renamed(image.bytes(), index, renamed, changed);
    },
    [](const Opened& image, std::size_t index, Bytes& changed) { return scl_removed(image.bytes(), index, changed); },
    [](const Opened& image, Bytes& changed) { return scl_repaired(image.bytes(), changed); },
    new_scl,
    [](const Opened& image, bool) { return held_in_catalogue(image); },
    [](const Held& held, std::string_view) {
        return Built{build_scl(held.files), {}, {}, {}};
    },
};

// A single file holds no catalogue to change.
const Row beta_file_row{
    Kind::beta_file,
    "Beta-disk file",
    beta_file_extensions,
    false,
    [](const Opened& opened, Kind, std::vector<Reading>& fits) {
        // A header whose checksum and size agree comes first of all; one that has only one of
        // the two comes last.
        const Bytes& file = opened.bytes();
        const bool checksum = beta_checksum_holds(file);
        const bool size = beta_size_agrees(file);
        if (checksum && size) fits.push_back({Kind::beta_file, 0, false});
        if (checksum != size) fits.push_back({Kind::beta_file, 4, !checksum});
    },
    [](const Bytes& file) { return "Beta-disk file: " + beta_file_evidence(file); },
    false,
    false,
    false,
    "a Beta-disk file has no label",
    "a Beta-disk file holds no free space to gather",
    no_entries,
    no_file_data,
    [](const Opened& file, bool) { return check_beta_file(file.bytes()); },
    not_a_disk_to_add,
    not_a_disk,
    not_a_disk_to_remove,
    not_a_disk_to_repair,
    [] { return Bytes{}; },
    [](const Opened& opened, bool) {
        const Bytes& file = opened.bytes();
        Held held;
        const Entry entry = entry_of(read_header(file));
        held.files.push_back(
            {entry, Bytes(file.begin() + static_cast<long>(std::min(file.size(), betafile::header_size)), file.end())});
        held.numbers.push_back(1);
        return held;
    },
    built_by_none,
};

// A tape holds no catalogue to change; its files are had through held_files.
const Row tape_row{
    Kind::tape,
    "tape image",
    tape::extensions(),
    true,
    [](const Opened& opened, Kind named, std::vector<Reading>& fits) {
        const Bytes& bytes = opened.bytes();
        const bool signed_tape = std::any_of(tape::formats().begin(), tape::formats().end(),
                                             [&](const tape::TapeFormat& f) { return f.is(bytes); });
        if (signed_tape || (named == Kind::tape && tape::not_a_tape(bytes).empty()))
            fits.push_back({Kind::tape, 5, false});
    },
    tape_evidence,
    false,
    true,
    false,
    "a tape has no label",
    "a tape holds no free space to gather",
    no_entries,
    no_file_data,
    [](const Opened& tape, bool) { return tape::check_tape(tape.bytes()); },
    not_a_disk_to_add,
    not_a_disk,
    not_a_disk_to_remove,
    not_a_disk_to_repair,
    [] { return Bytes{}; },
    [](const Opened& tape, bool force) { return held_on_tape(tape.bytes(), force); },
    built_on_tape,
    nullptr,
    {},
    [](const Bytes& bytes, std::string_view) { return tape_evidence(bytes); },
};

// In the order of the evidence a message gives for a file that nothing reads.
const std::array<const Row*, 7> rows{&scl_row, &disk_row, &beta_file_row, &tape_row,
                                     &zip_row, &gzip_row, &snapshot_row};

const Row& row_of(Kind kind) {
    for (const Row* row : rows) {
        if (row->kind == kind) return *row;
    }
    return beta_file_row;
}

}  // namespace parts

}  // namespace containers
