#include "containers/container.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "disk/trd.hpp"

namespace containers {

std::string with_article(const std::string& name) {
    const bool vowel = !name.empty() && std::string_view("AEFHILMNORSXaeio").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + name;
}

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;

// A disk image as read when it was opened: its format (the first row whose evidence it
// gives, or null), and, for a format whose bytes are not TR-DOS's sectors as they stand, its
// disk and those sectors.
struct Opened::Decoded {
    const disk::Format* format = nullptr;
    disk::Disk disk;
    disk::Held volume;  // set where the format is read into a disk
};

Opened::Opened() : own_(std::make_shared<Bytes>()), held_(own_), decoded_(std::make_shared<const Decoded>()) {}

const disk::Format* Opened::disk_format() const { return decoded_->format; }

const disk::Format& Opened::format() const {
    return decoded_->format != nullptr ? *decoded_->format : disk::formats().front();
}

bool Opened::decoded() const { return decoded_->format != nullptr && !decoded_->format->in_place; }

disk::Disk Opened::disk() const { return decoded() ? decoded_->disk : format().read(held_); }

const disk::Disk& Opened::read_disk() const { return decoded_->disk; }

const Bytes& Opened::volume() const { return decoded() ? *decoded_->volume : *held_; }

Bytes Opened::release() && {
    // The disk read from the bytes views them: it goes first.
    decoded_.reset();
    held_.reset();
    Bytes bytes;
    if (own_.use_count() == 1) bytes = std::move(*own_);
    own_.reset();
    return bytes;
}

namespace {

// The bytes as a disk image: a format whose bytes are TR-DOS's sectors tells by its evidence
// alone, at once, and is read where it stands; any other is read, which finds it of no tracks
// where its evidence does not hold, and so reads it once.
std::shared_ptr<const Opened::Decoded> decoded_disk(const disk::Held& image) {
    auto d = std::make_shared<Opened::Decoded>();
    for (const disk::Format& f : disk::formats()) {
        if (f.in_place ? f.evidence(*image).empty() : !(d->disk = f.read(image)).tracks.empty()) {
            d->format = &f;
            break;
        }
    }
    if (d->format == nullptr) d->disk = {};
    if (d->format != nullptr && !d->format->in_place) d->volume = trdos::held_volume_of(d->disk);
    return d;
}

// Why the bytes are none of the disk formats, each format's evidence in turn.
std::string disk_evidence(const Bytes& image) {
    std::string why;
    for (const disk::Format& f : disk::formats()) why += (why.empty() ? "" : "; ") + f.evidence(image);
    return why;
}

// Why a disk image of this format is not changed here.
std::string read_only(const disk::Format& f) {
    return with_article(std::string(f.name) + " image") +
           " is read only here (betadisk convert makes a TRD, FDI or UDI image of it)";
}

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
    void (*readings)(const Opened&, std::string_view name, std::vector<Reading>&);
    std::string (*evidence)(const Bytes&, std::string_view name);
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
};

std::string not_a_disk(const Opened&, std::size_t, const Entry&, Bytes&) { return "not a disk image"; }
std::string not_a_disk_to_add(const Opened&, const NewFile&, Bytes&) { return "not a disk image"; }
std::string not_a_disk_to_remove(const Opened&, std::size_t, Bytes&) { return "not a disk image"; }
Repair not_a_disk_to_repair(const Opened&, Bytes&) { return {{}, "not a disk image"}; }
Data no_file_data(const Opened&, std::size_t) { return {{}, "not a disk image"}; }
std::vector<Entry> no_entries(const Opened&) { return {}; }
Built built_by_none(const Held&, std::string_view) { return {{}, {}, {}, "not a disk image"}; }

Held held_on_disk(const Opened& image, bool force);
Held held_on_tape(const Bytes& bytes, bool force);
Held held_in_catalogue(const Opened& image);
Built built_on_disk(const Held& held, std::string_view output);
Built built_on_tape(const Held& held, std::string_view output);

constexpr std::array<std::string_view, 1> scl_extensions{"scl"};
constexpr std::array<std::string_view, 2> tap_extensions{"tap", "tzx"};
constexpr std::array<std::string_view, 3> beta_file_extensions{"hob", "hbt", "hobeta"};  // and .$X

const Row disk_row{
    Kind::disk,
    "disk image",
    {},
    false,
    [](const Opened& image, std::string_view, std::vector<Reading>& fits) {
        if (image.disk_format() != nullptr) fits.push_back({Kind::disk, 2, false});
    },
    [](const Bytes& image, std::string_view) { return disk_evidence(image); },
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
    [](const Opened& opened, std::string_view, std::vector<Reading>& fits) {
        // The count in byte 8 first; another count that gives the size only after a disk.
        const Bytes& image = opened.bytes();
        const std::size_t count = scl_fitting_count(image);
        if (count != no_file) fits.push_back({Kind::scl, count == image[8] ? 1 : 3, false});
    },
    [](const Bytes& image, std::string_view) { return scl_evidence(image); },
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
    [](const Opened& opened, std::string_view, std::vector<Reading>& fits) {
        // A header whose checksum and size agree comes first of all; one that has only one of
        // the two comes last.
        const Bytes& file = opened.bytes();
        const bool checksum = beta_checksum_holds(file);
        const bool size = beta_size_agrees(file);
        if (checksum && size) fits.push_back({Kind::beta_file, 0, false});
        if (checksum != size) fits.push_back({Kind::beta_file, 4, !checksum});
    },
    [](const Bytes& file, std::string_view) { return "Beta-disk file: " + beta_file_evidence(file); },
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
    tap_extensions,
    true,
    [](const Opened& opened, std::string_view name, std::vector<Reading>& fits) {
        const Bytes& bytes = opened.bytes();
        if (tape::is_tap(bytes) || tape::is_tzx(bytes) || (tape::named(name) && tape::not_a_tape(bytes).empty()))
            fits.push_back({Kind::tape, 5, false});
    },
    [](const Bytes& bytes, std::string_view) { return "not a tape image: " + tape::not_a_tape(bytes); },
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
};

// In the order of the evidence a message gives for a file that nothing reads.
const std::array<const Row*, 4> rows{&scl_row, &disk_row, &beta_file_row, &tape_row};

const Row& row_of(Kind kind) {
    for (const Row* row : rows) {
        if (row->kind == kind) return *row;
    }
    return beta_file_row;
}

// Why `after` does not hold `before`'s files with entry `index` changed to `renamed` (no_file:
// none changed), each with its data; empty when it does.
std::string same_files(const Opened& before, const Opened& after, std::size_t index, const Entry* renamed) {
    const Kind kind = before.kind();
    if (after.kind() != kind) return "it would no longer read as the same kind of image";
    const std::vector<Entry> old_entries = entries_of(before);
    const std::vector<Entry> new_entries = entries_of(after);
    if (old_entries.size() != new_entries.size()) return "its catalogue would change its length";
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        Entry expected = old_entries[i];
        if (i == index) {
            expected.name = renamed->name;
            expected.type = renamed->type;
        }
        const Entry& got = new_entries[i];
        if (got.name != expected.name || got.type != expected.type || got.start != expected.start ||
            got.length != expected.length || got.sectors != expected.sectors ||
            (row_of(kind).places && got.linear_start() != expected.linear_start())) {
            return entry_label(i, old_entries[i]) + " would change";
        }
        if (file_data(before, i).sectors != file_data(after, i).sectors) {
            return entry_label(i, old_entries[i]) + " would lose its data";
        }
    }
    return {};
}

}  // namespace

Kind kind_of_extension(std::string_view name) {
    const std::string extension = disk::extension_of(name);
    if (disk::format_of_extension(name) != nullptr) return Kind::disk;
    if (extension.size() == 2 && extension[0] == '$') return Kind::beta_file;  // .$B, .$C...
    for (const Row* row : rows) {
        if (std::find(row->extensions.begin(), row->extensions.end(), extension) != row->extensions.end())
            return row->kind;
    }
    return Kind::unknown;
}

namespace {

// What an opened file is, by all the evidence of each reading.
Recognition recognition_of(const Opened& opened, std::string_view name) {
    const Bytes& file = opened.bytes();
    // Each reading that fits, with its rank when the extension does not decide; a row that
    // reads only what no other row reads is asked last.
    std::vector<Reading> fits;
    for (const bool fallback : {false, true}) {
        if (fallback && !fits.empty()) break;
        for (const Row* row : rows) {
            if (row->fallback == fallback) row->readings(opened, name, fits);
        }
    }
    // Nothing reads it: why not, by each row's evidence (a file named .tap, by its own).
    const auto why_not = [&] {
        std::string why = "not a ";
        for (const disk::Format& f : disk::formats()) why += std::string(f.name) + ", ";
        why.erase(why.size() - 2);
        why += " or SCL image nor a Beta-disk file";
        std::vector<std::string> parts;
        for (const Row* row : rows) {
            if (row->fallback) continue;
            const std::string evidence = row->evidence(file, name);
            for (std::size_t from = 0; from <= evidence.size();) {
                const std::size_t end = std::min(evidence.find("; ", from), evidence.size());
                parts.push_back(evidence.substr(from, end - from));
                from = end + 2;
            }
        }
        // The reason of the format the name's extension gives comes first, then that of a
        // format whose signature the bytes have: that is the one the user meant.
        const disk::Format* by_extension = disk::format_of_extension(name);
        const std::string named = by_extension != nullptr                      ? std::string(by_extension->name)
                                  : kind_of_extension(name) == Kind::scl       ? std::string("SCL")
                                  : kind_of_extension(name) == Kind::beta_file ? std::string("Beta-disk file")
                                                                               : std::string();
        const auto rank = [&](const std::string& part) {
            if (!named.empty() && part.rfind(named + ":", 0) == 0) return 0;
            const bool signed_format = part.rfind("TRD:", 0) != 0 && part.rfind("Beta-disk file:", 0) != 0;
            return signed_format && part.find("signature") == std::string::npos ? 1 : 2;
        };
        std::stable_sort(parts.begin(), parts.end(),
                         [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        const char* separator = ": ";
        for (const std::string& part : parts) {
            why += separator + part;
            separator = "; ";
        }
        return why;
    };
    if (fits.empty())
        return {Kind::unknown, false, tape::named(name) ? tape_row.evidence(file, name) : why_not(), nullptr, {}, {}};
    const Kind named = kind_of_extension(name);
    const auto by_name = std::find_if(fits.begin(), fits.end(), [&](const Reading& r) { return r.kind == named; });
    const Reading chosen = by_name != fits.end()
                               ? *by_name
                               : *std::min_element(fits.begin(), fits.end(),
                                                   [](const Reading& a, const Reading& b) { return a.rank < b.rank; });
    const bool by_fallback = row_of(chosen.kind).fallback;
    Recognition r{chosen.kind,
                  chosen.checksum_off,
                  by_fallback ? why_not() : std::string(),
                  chosen.kind == Kind::disk ? opened.disk_format() : nullptr,
                  {},
                  {}};
    if (chosen.kind == Kind::disk && opened.decoded()) {
        const disk::Disk& d = opened.read_disk();
        r.no_file_system = trdos::file_system_evidence(d);
        r.text = d.text;
        r.damage = d.damage;
    }
    return r;
}

}  // namespace

Opened open(Bytes bytes, std::string_view name) {
    Opened opened;
    opened.own_ = std::make_shared<Bytes>(std::move(bytes));
    opened.held_ = opened.own_;
    opened.decoded_ = decoded_disk(opened.held_);
    opened.recognition_ = recognition_of(opened, name);
    return opened;
}

Opened open_as(Bytes bytes, Kind kind) {
    Opened opened = open(std::move(bytes));
    opened.recognition_.kind = kind;
    return opened;
}

Recognition recognise(const Bytes& file, std::string_view name) { return open(file, name).recognition(); }

std::string unchangeable(const Recognition& r) {
    if (r.format != nullptr && r.format->write == nullptr) return read_only(*r.format);
    // A change written back would make the image's own checks hold again over what is damaged.
    if (!r.damage.empty()) {
        return r.damage.front() + ": a damaged image is not changed (convert --force takes out what is sound)";
    }
    return {};
}

bool holds_named_files(const Recognition& r) { return r.kind != Kind::unknown && row_of(r.kind).named_files; }
bool has_catalogue(const Recognition& r) { return r.kind != Kind::unknown && row_of(r.kind).catalogue; }
bool is_single_file(const Recognition& r) { return r.kind == beta_file_row.kind; }
bool recognised(const Recognition& r) { return r.kind != Kind::unknown; }
bool is_disk_image(const Recognition& r) { return r.kind == disk_row.kind; }
bool is_tape(const Recognition& r) { return r.kind == tape_row.kind; }
bool named_single_file(std::string_view name) { return kind_of_extension(name) == beta_file_row.kind; }

std::string not_an_image(const Recognition& r) {
    if (is_single_file(r)) return "a Beta-disk file, not a disk image";
    if (!recognised(r) || is_tape(r)) return r.why;
    return {};
}
std::string no_label(const Recognition& r) { return recognised(r) ? std::string(row_of(r.kind).no_label) : r.why; }
std::string no_free_space(const Recognition& r) {
    return recognised(r) ? std::string(row_of(r.kind).no_free_space) : r.why;
}

std::string kind_name(const Recognition& r) {
    if (r.kind == Kind::unknown) return "unknown";
    if (r.kind == Kind::disk) {
        return std::string(r.format != nullptr ? r.format->name : disk::formats().front().name) + " image";
    }
    return std::string(row_of(r.kind).name);
}

std::vector<Entry> entries_of(const Opened& image) { return row_of(image.kind()).entries(image); }

Data file_data(const Opened& image, std::size_t index) { return row_of(image.kind()).data(image, index); }

trdos::Trd disk_information(const Opened& image) { return trdos::read_trd(image.volume()); }

std::vector<std::string> check(const Opened& file, bool cp866) { return row_of(file.kind()).check(file, cp866); }

Bytes new_disk(std::string_view label, unsigned tracks, unsigned sides) {
    disk::Disk d;
    d.heads = sides;
    trdos::put_volume(d, trdos::new_trd(label, tracks, sides));
    return disk::formats().front().write(d);
}

Bytes new_container(Kind kind) { return row_of(kind).empty(); }

Files live_files(const Opened& image) {
    Files result;
    const std::vector<Entry> entries = entries_of(image);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        Data data = file_data(image, i);
        if (!data.error.empty()) {
            result.error = trdos::shown(entries[i].display_name()) + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

std::size_t find_file(const Opened& image, const Entry& wanted) {
    const std::vector<Entry> entries = entries_of(image);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted() && entries[i].same_name(wanted)) return i;
    }
    return no_file;
}

namespace {

// The changed bytes of an image opened as what it was: a name of its kind's extension decides
// for them.
Opened reopened(const Opened& was, Bytes changed) {
    const std::span<const std::string_view> extensions =
        was.kind() == Kind::disk ? was.format().extensions : row_of(was.kind()).extensions;
    const std::string named = "." + std::string(extensions.empty() ? std::string_view() : extensions.front());
    return open(std::move(changed), named);
}

std::string kept(const Opened& before, const Opened& after, std::size_t removed, std::size_t added) {
    const Kind kind = before.kind();
    const Recognition was{kind, false, {}, kind == Kind::disk ? &before.format() : nullptr, {}, {}};
    if (after.kind() != kind) return "it would no longer read as " + with_article(kind_name(was));
    const std::vector<Entry> old_entries = entries_of(before);
    const std::vector<Entry> new_entries = entries_of(after);
    std::vector<std::size_t> old_kept;
    std::vector<std::size_t> new_kept;
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        if (i != removed) old_kept.push_back(i);
    }
    for (std::size_t i = 0; i < new_entries.size(); ++i) {
        // A disk keeps a removed file's entry, marked deleted.
        if (row_of(kind).places && i == removed && new_entries[i].deleted()) continue;
        new_kept.push_back(i);
    }
    if (new_kept.size() < added || new_kept.size() - added != old_kept.size()) {
        return format("its catalogue would hold %zu other files, not %zu",
                      new_kept.size() - std::min(new_kept.size(), added), old_kept.size());
    }
    for (std::size_t n = 0; n < old_kept.size(); ++n) {
        const Entry& a = old_entries[old_kept[n]];
        const Entry& b = new_entries[new_kept[n]];
        const bool same_entry = a.same_name(b) && a.start == b.start && a.length == b.length &&
                                a.sectors == b.sectors && a.first_sector == b.first_sector &&
                                a.first_track == b.first_track;
        const Data old_data = file_data(before, old_kept[n]);
        const Data new_data = file_data(after, new_kept[n]);
        if (!same_entry || old_data.sectors != new_data.sectors || old_data.error != new_data.error) {
            return format("%s would not stay as it is", entry_label(old_kept[n], a, false).c_str());
        }
    }
    return {};
}

}  // namespace

std::string kept_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t removed, std::size_t added) {
    const Opened was = open_as(before, kind);
    return kept(was, reopened(was, after), removed, added);
}

std::string add_file(Opened& image, const NewFile& file) {
    if (file.sectors.size() != sector_size * file.entry.sectors) return "its sectors do not match its sector count";
    if (file.entry.name[0] <= 0x01) {
        return format("its name begins with byte %u, which a catalogue reads as its end or a deleted file",
                      file.entry.name[0]);
    }
    Bytes changed;
    const std::string refusal = row_of(image.kind()).added(image, file, changed);
    if (!refusal.empty()) return refusal;
    Opened after = reopened(image, std::move(changed));
    if (std::string why = kept(image, after, no_file, 1); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    const std::vector<Entry> entries = entries_of(after);
    if (entries.empty() || !entries.back().same_name(file.entry) ||
        file_data(after, entries.size() - 1).sectors != file.sectors) {
        return "the new file would not read back as it was given";
    }
    image = std::move(after);
    return {};
}

std::string set_label(Opened& image, std::string_view label) {
    Bytes changed;
    if (std::string why = changed_disk(image, changed,
                                       [&](const Bytes& v, Bytes& out) { return trdos::trd_labelled(v, label, out); });
        !why.empty()) {
        return why;
    }
    Opened after = open(std::move(changed));
    if (std::string why = same_files(image, after, no_file, nullptr); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(after);
    return {};
}

std::string rename_file(Opened& image, std::size_t index, const Entry& renamed) {
    const std::vector<Entry> entries = entries_of(image);
    if (index >= entries.size() || entries[index].deleted()) return "no such file";
    if (renamed.name[0] <= 0x01) {
        return format("a name that begins with byte %u reads as the catalogue's end or a deleted file",
                      renamed.name[0]);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != index && !entries[i].deleted() && entries[i].same_name(renamed)) {
            return entry_label(i, entries[i]) + " has that name and type already";
        }
    }
    Bytes changed;
    if (std::string why = row_of(image.kind()).renamed(image, index, renamed, changed); !why.empty()) return why;
    Opened after = open(std::move(changed));
    if (std::string why = same_files(image, after, index, &renamed); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(after);
    return {};
}

std::string remove_file(Opened& image, std::size_t index) {
    Bytes changed;
    if (std::string why = row_of(image.kind()).removed(image, index, changed); !why.empty()) return why;
    Opened after = reopened(image, std::move(changed));
    if (std::string why = kept(image, after, index, 0); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(after);
    return {};
}

trdos::Moved move_files(Opened& image, bool force) {
    Bytes changed;
    trdos::Moved moved;
    const std::string why = on_disk(image, changed, [&](const Bytes& v, Bytes& out) {
        out = v;
        moved = trdos::move_files(out, force);
        if (!moved.refusal.empty() || moved.nothing) out.clear();
    });
    if (moved.refusal.empty() && !why.empty()) moved.refusal = why;
    if (moved.refusal.empty() && !moved.nothing) image = open_as(std::move(changed), image.kind());
    return moved;
}

Repair repair(Opened& image) {
    Bytes changed;
    Repair result = row_of(image.kind()).repaired(image, changed);
    if (!result.refusal.empty()) return result;
    Opened after = reopened(image, std::move(changed));
    if (std::string why = kept(image, after, no_file, 0); !why.empty()) {
        result.changes.clear();
        result.refusal = "the repaired image would lose what it holds: " + why;
        return result;
    }
    image = std::move(after);
    return result;
}

trdos::Unfiled unfiled(const Opened& image) { return trdos::unfiled(image.volume()); }

namespace {

// A tape's files as disk files: every one whole and with a name no other one has, since a
// disk keeps one file of a name and type.
Held held_on_tape(const Bytes& bytes, bool force) {
    Held held;
    // A damaged tape is refused; with --force its whole files go on, each problem said.
    if (const std::vector<std::string> problems = tape::check_tape(bytes); !problems.empty()) {
        if (!force) {
            held.refusal = problems.front() + " (betadisk check tells more; --force takes its whole files)";
            return held;
        }
        for (const std::string& problem : problems) held.warnings.push_back("warning: " + problem);
    }
    // What a TZX holds besides ROM-loader data (tones, pulses, recordings, information) no
    // disk file carries.
    if (tape::is_tzx(bytes)) {
        for (const std::string& left : tape::not_in_a_tap(tape::read_tzx(bytes))) held.losses.push_back(left);
    }
    for (const tape::File& f : tape::files_of(tape::blocks_of(bytes))) {
        if (!f.has_data) {
            held.losses.push_back(format("block %zu, a header whose data block never came", f.first_block));
            continue;
        }
        tape::ToDisk converted = tape::disk_file_of(f);
        for (const std::string& loss : converted.losses) {
            held.losses.push_back(format("file %zu (", held.files.size() + 1) +
                                  trdos::shown(converted.file.entry.display_name()) + "): " + loss);
        }
        for (std::size_t j = 0; j < held.files.size(); ++j) {
            if (held.files[j].entry.same_name(converted.file.entry)) {
                held.refusal = format("files %zu and %zu would both be ", j + 1, held.files.size() + 1) +
                               trdos::shown(converted.file.entry.display_name()) +
                               " on a disk, which keeps one file of a name";
                return held;
            }
        }
        held.numbers.push_back(held.files.size() + 1);
        held.files.push_back(std::move(converted.file));
    }
    return held;
}

}  // namespace

namespace {

// The live files of a catalogue, each with its number in it.
Held held_in_catalogue(const Opened& image) {
    Held held;
    Files files = live_files(image);
    if (!files.error.empty()) {
        held.refusal = files.error;
        return held;
    }
    const std::vector<Entry> entries = entries_of(image);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted()) held.numbers.push_back(i + 1);
    }
    held.files = std::move(files.files);
    return held;
}

// The warning that what a disk says of itself (its label, its text) has no place in the output.
std::string no_place_for(std::string_view what, const std::string& said) {
    return "warning: its " + std::string(what) + " \"" + trdos::shown(said) + "\", which the output has no place for";
}

// What a disk's text says, for an output that has no place for it; empty for no text.
std::string text_warning(const disk::Format& f, const disk::Disk& d) {
    return d.text.empty() ? std::string() : no_place_for(f.text_name, d.text);
}

// The tracks whose gaps hold bytes other than filler, syncs and marks, one line a track.
std::vector<std::string> gap_losses(const disk::Disk& d) {
    std::vector<std::string> said;
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        if (d.tracks[t].gap_data == 0) continue;
        said.push_back(trdos::track_name(d, t) +
                       format(": %zu bytes in its gaps that are not filler", d.tracks[t].gap_data));
    }
    return said;
}

// The tracks inside a live file that hold no sectors at all (unformatted, or past the image's
// end): a volume has zeros there, which are not the file's bytes. One line a file.
std::vector<std::string> files_over_empty_tracks(const disk::Disk& d, const Bytes& volume) {
    std::vector<std::string> said;
    const trdos::Trd trd = trdos::read_trd(volume);
    for (std::size_t i = 0; i < trd.entries.size(); ++i) {
        const Entry& e = trd.entries[i];
        if (e.deleted() || e.sectors == 0) continue;
        std::string tracks;
        const std::size_t first = e.linear_start() / disk::trd_track_sectors;
        const std::size_t last = (e.linear_start() + e.sectors - 1) / disk::trd_track_sectors;
        for (std::size_t t = first; t <= last; ++t) {
            if (t < d.tracks.size() && !d.tracks[t].sectors.empty()) continue;
            tracks += (tracks.empty() ? "" : ", ") + std::to_string(t);
        }
        if (!tracks.empty()) {
            said.push_back(entry_label(i, e) + ": its sectors on track " + tracks +
                           ", which holds no sectors (they would be zeros)");
        }
    }
    return said;
}

// A disk's live files, and what it holds besides them, which a container of files does not
// carry: its deleted files and the sectors no live file holds; its label and text are said.
Held held_on_disk(const Opened& image, bool) {
    Held held = held_in_catalogue(image);
    if (!held.refusal.empty()) return held;
    const trdos::Unfiled left = unfiled(image);
    for (const std::string& deleted : left.deleted_files) held.losses.push_back(deleted);
    if (!left.runs.empty()) {
        std::string runs;
        for (std::size_t i = 0; i < left.runs.size() && i < 4; ++i) runs += (i == 0 ? "" : ", ") + left.runs[i];
        if (left.runs.size() > 4) runs += format(" and %zu runs more", left.runs.size() - 4);
        held.losses.push_back(format("%zu sectors that no file holds, which hold data: ", left.sectors) + runs);
    }
    // A protected disk's odd tracks hold what no TR-DOS sector does.
    std::string text;
    if (image.decoded()) {
        for (const trdos::OddTrack& odd : trdos::odd_tracks(image.read_disk())) {
            if (odd.holds_data) held.losses.push_back(odd.what);
        }
        for (const std::string& gap : gap_losses(image.read_disk())) held.losses.push_back(gap);
        text = text_warning(image.format(), image.read_disk());
    }
    const std::string label = disk_information(image).label_text();
    if (label.find_first_not_of(' ') != std::string::npos) {
        held.warnings.push_back(no_place_for("label", label));
    }
    if (!text.empty()) held.warnings.push_back(text);
    return held;
}

// A new disk of the files, one after another.
Built built_on_disk(const Held& held, std::string_view output) {
    const disk::Format* format = disk::format_of_extension(output);
    Built built;
    Opened disk = open_as(new_disk(""), Kind::disk);
    for (const NewFile& f : held.files) {
        if (const std::string why = add_file(disk, f); !why.empty()) {
            built.refusal = "cannot add " + trdos::shown(f.entry.display_name()) + ": " + why;
            return built;
        }
    }
    built.bytes = disk.bytes();
    if (format != nullptr && !format->in_place) {
        if (format->write == nullptr) return {{}, {}, {}, read_only(*format)};
        built.bytes = format->write(disk::formats().front().read(disk::hold(std::move(built.bytes))));
        if (built.bytes.empty())
            built.refusal = "its tracks hold more than " + with_article(std::string(format->name) + " image") + " can";
    }
    return built;
}

// A tape of the files, each as a tape holds it.
Built built_on_tape(const Held& held, std::string_view output) {
    Built built;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < held.files.size(); ++i) {
        const tape::ToTape t = tape::tape_file_of(held.files[i]);
        for (const std::string& loss : t.losses) {
            built.losses.push_back(entry_label(held.numbers[i] - 1, held.files[i].entry) + ": " + loss);
        }
        filled += t.filler;
        const Bytes blocks = tape::tape_of(t.file);
        built.bytes.insert(built.bytes.end(), blocks.begin(), blocks.end());
    }
    if (filled != 0) {
        built.warnings.push_back(
            format("warning: the last sectors of %zu files hold bytes after their data (stale filler, as a rule), "
                   "which a tape does not keep",
                   filled));
    }
    if (disk::extension_of(output) == "tzx") built.bytes = tape::tzx_of_tap(built.bytes);
    return built;
}

}  // namespace

Built converted_disk(const Opened& image, const disk::Format& to) {
    const disk::Format& from = image.format();
    if (to.write == nullptr) return {{}, {}, {}, read_only(to)};
    const disk::Disk d = image.disk();
    Built built;
    if (!to.carries_text) {
        if (const std::string said = text_warning(from, d); !said.empty()) built.warnings.push_back(said);
    }
    // Gaps are written anew by every writer: bytes in them other than filler are named.
    for (const std::string& gap : gap_losses(d)) built.losses.push_back(gap);
    if (!to.in_place) {
        // A track recorded in FM where the output cannot say so would come out as MFM.
        if (!to.carries_fm) {
            for (std::size_t t = 0; t < d.tracks.size(); ++t) {
                if (!d.tracks[t].fm) continue;
                built.losses.push_back(trdos::track_name(d, t) + " is recorded in FM, which " +
                                       with_article(std::string(to.name) + " image") + " cannot say: it would be MFM");
            }
        }
        built.bytes = to.write(d);
        if (built.bytes.empty())
            built.refusal = "its tracks hold more than " + with_article(std::string(to.name) + " image") + " can";
        return built;
    }
    // A TRD keeps TR-DOS's sectors alone: a disk of another system has none, and a track
    // that is not a standard one is dropped, named as a loss.
    if (const std::string none = trdos::file_system_evidence(d); !none.empty()) {
        return {{},
                {},
                {},
                "it holds " + none + ", and " + with_article(std::string(to.name) + " image") + " holds a TR-DOS disk"};
    }
    for (const trdos::OddTrack& odd : trdos::odd_tracks(d)) {
        if (odd.holds_data) built.losses.push_back(odd.what);
    }
    const disk::Held volume = trdos::held_volume_of(d);
    for (const std::string& empty : files_over_empty_tracks(d, *volume)) built.losses.push_back(empty);
    built.bytes = to.write(to.read(volume));
    // A TRD ends at 86 cylinders, which betadisk itself reads: the cylinders beyond are named,
    // and go with --force.
    const std::size_t cylinder_bytes = std::size_t{d.heads} * disk::trd_track_sectors * disk::trd_sector_size;
    if (built.bytes.size() > disk::trd_largest && cylinder_bytes != 0) {
        const std::size_t cylinders = (built.bytes.size() + cylinder_bytes - 1) / cylinder_bytes;
        const std::size_t kept = disk::trd_largest / cylinder_bytes;
        built.losses.push_back(format("cylinders %zu to %zu, beyond the %zu that %s holds", kept, cylinders - 1, kept,
                                      with_article(std::string(to.name) + " image").c_str()));
        built.bytes.resize(kept * cylinder_bytes);
    }
    return built;
}

Converted converted(const Opened& in, std::string_view output, bool force) {
    static constexpr std::string_view output_kinds = ".trd, .fdi, .udi, .scl, .tap or .tzx";
    Converted c;
    const Recognition& r = in.recognition();
    const Kind kind = r.kind;
    if (is_single_file(r)) {
        c.input_refusal = "a Beta-disk file, not a disk image";
        return c;
    }
    // The output's extension says what it is to be, and must be another kind than the input's.
    const Kind wanted = kind_of_extension(output);
    if (wanted == Kind::unknown || wanted == Kind::beta_file) {
        c.usage = "name the output " + std::string(output_kinds);
        return c;
    }
    if (wanted == kind && kind == Kind::tape) {
        // Between TAP and TZX, block by block; a tape of the input's own format is refused.
        Built built = converted_tape(in, output);
        if (!built.refusal.empty()) {
            c.output_refusal = "names a tape image, as its input is";
            return c;
        }
        c.losses = std::move(built.losses);
        c.bytes = std::move(built.bytes);
        return c;
    }
    const disk::Format* to = disk::format_of_extension(output);
    if (wanted == kind && to == r.format) {
        c.output_refusal = "names " + with_article(kind_name(r)) + ", as its input is: convert writes another kind (" +
                           std::string(output_kinds) + ")";
        return c;
    }
    if (wanted == Kind::disk && kind == Kind::disk) {
        // From one disk image format to another: sector by sector.
        Built built = converted_disk(in, *to);
        if (!built.refusal.empty()) {
            c.input_refusal = built.refusal;
            return c;
        }
        c.losses = std::move(built.losses);
        c.warnings = std::move(built.warnings);
        c.bytes = std::move(built.bytes);
        return c;
    }
    if (!r.no_file_system.empty()) {
        c.input_refusal =
            kind_name(r) + " with " + r.no_file_system + ": only its sectors convert, to another disk image";
        return c;
    }
    const Held held = held_files(in, force);
    if (!held.refusal.empty()) {
        c.input_refusal = held.refusal;
        return c;
    }
    c.input_warnings = held.warnings;
    Built built = built_from(wanted, held, output);
    if (!built.refusal.empty()) {
        c.output_refusal = built.refusal;
        return c;
    }
    c.losses = held.losses;
    c.losses.insert(c.losses.end(), built.losses.begin(), built.losses.end());
    c.warnings = std::move(built.warnings);
    c.bytes = std::move(built.bytes);
    return c;
}

Held held_files(const Opened& file, bool force) { return row_of(file.kind()).held(file, force); }

DiskMap disk_map(const Opened& opened) {
    DiskMap map;
    const Bytes& image = opened.bytes();
    const disk::Format* f = opened.disk_format();
    if (f == nullptr) {
        map.refusal = "not a disk image: " + disk_evidence(image);
        return map;
    }
    const disk::Disk disk = opened.disk();
    if (const std::string why = trdos::file_system_evidence(disk); !why.empty()) {
        map.refusal = why;
        return map;
    }
    map.cylinders = disk.cylinders;
    map.heads = disk.heads;
    const Bytes& sectors = opened.volume();
    map.information = trdos::read_trd(sectors);
    map.places = trdos::places(sectors);
    map.places.resize(std::size_t{disk.cylinders} * disk.heads * 16);
    map.odd = trdos::odd_tracks(disk);
    const std::size_t whole = trdos::disk_sectors(map.information.disk_type);
    if (f->in_place && (image.size() % (std::size_t{16} * 256 * disk.heads) != 0 || whole > image.size() / 256)) {
        // The tracks at a cut TRD's end are not odd: the image ends there.
        map.image_sectors = image.size() / 256;
        if (whole > map.image_sectors && whole % (std::size_t{16} * disk.heads) == 0) {
            map.cylinders = static_cast<unsigned>(whole / (std::size_t{16} * disk.heads));
        }
        map.places.resize(std::size_t{map.cylinders} * disk.heads * 16);
        std::erase_if(map.odd, [&](const trdos::OddTrack& t) { return (t.track + 1) * 16 > map.image_sectors; });
    }
    for (const trdos::OddTrack& t : map.odd) {
        std::vector<disk::Sector> sectors =
            t.track < disk.tracks.size() ? disk.tracks[t.track].sectors : std::vector<disk::Sector>{};
        for (disk::Sector& sector : sectors) sector.data.clear();
        map.odd_sectors.push_back(std::move(sectors));
    }
    return map;
}

Named named_file(const Opened& file, std::string_view name) {
    const Kind kind = file.kind();
    const Entry wanted = trdos::wanted_entry(name);
    std::size_t number = 0;
    if (!name.empty() && name.size() <= 3 && name.find_first_not_of("0123456789") == std::string_view::npos) {
        number = static_cast<std::size_t>(std::stoul(std::string(name)));
    }
    std::string none = "no file " + trdos::shown(name) + " on it";
    // A name that matches only when case is ignored is suggested.
    const auto folded = [](std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    };
    const auto suggest = [&](const Entry& e) {
        if (!e.deleted() && folded(e.display_name()) == folded(std::string(name)) && none.back() != ')') {
            none += " (" + trdos::shown(e.display_name()) + " differs only in case)";
        }
    };
    if (kind == Kind::tape) {
        const Held held = held_files(file, false);
        if (!held.refusal.empty()) return {{}, {}, held.refusal};
        for (std::size_t i = 0; i < held.files.size(); ++i) {
            if (held.files[i].entry.same_name(wanted)) return {held.files[i].entry, held.files[i].sectors, {}};
        }
        for (std::size_t i = 0; i < held.files.size(); ++i) {
            if (number != 0 && held.numbers[i] == number) return {held.files[i].entry, held.files[i].sectors, {}};
        }
        for (const auto& f : held.files) suggest(f.entry);
        return {{}, {}, none};
    }
    std::size_t index = find_file(file, wanted);
    const bool by_name = index != no_file;
    const std::vector<Entry> entries = entries_of(file);
    if (index == no_file && number > 0 && number <= entries.size() && !entries[number - 1].deleted()) {
        index = number - 1;
    }
    if (index == no_file) {
        for (const Entry& e : entries) suggest(e);
        return {{}, {}, none};
    }
    Data data = file_data(file, index);
    if (!data.error.empty()) return {{}, {}, data.error};
    // A disk may hold two live files of one name: the first is taken, and the others are said.
    std::string others;
    std::size_t named = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted() || !entries[i].same_name(entries[index])) continue;
        ++named;
        others += (others.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    std::string warning;
    if (by_name && named > 1) {
        warning = format("warning: %zu files are named ", named) + trdos::shown(entries[index].display_name()) +
                  " (numbers " + others +
                  format("): file %zu is taken; give a number instead of the name to ", index + 1) + "take another";
    }
    return {entries[index], std::move(data.sectors), {}, warning};
}

Built built_from(Kind kind, const Held& held, std::string_view output) { return row_of(kind).built(held, output); }

Built converted_tape(const Opened& opened, std::string_view output) {
    const Bytes& tape = opened.bytes();
    Built built;
    const bool to_tzx = disk::extension_of(output) == "tzx";
    if (to_tzx && !tape::is_tzx(tape)) {
        built.bytes = tape::tzx_of_tap(tape);
    } else if (!to_tzx && tape::is_tzx(tape)) {
        const tape::Tzx tzx = tape::read_tzx(tape);
        built.bytes = tape::tap_of_tzx(tzx);
        built.losses = tape::not_in_a_tap(tzx);
    } else {
        built.refusal = "the output is of the input's own tape format";
    }
    return built;
}

// The bytes API: each opens the bytes anew as the kind given.
std::vector<Entry> entries_of(const Bytes& image, Kind kind) { return entries_of(open_as(image, kind)); }
Data file_data(const Bytes& image, Kind kind, std::size_t index) { return file_data(open_as(image, kind), index); }
trdos::Trd disk_information(const Bytes& image) { return disk_information(open_as(image, Kind::disk)); }
std::vector<std::string> check(const Bytes& file, Kind kind, bool cp866) { return check(open_as(file, kind), cp866); }
Files live_files(const Bytes& image, Kind kind) { return live_files(open_as(image, kind)); }
std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted) {
    return find_file(open_as(image, kind), wanted);
}
trdos::Unfiled unfiled(const Bytes& image) { return unfiled(open_as(image, Kind::disk)); }
DiskMap disk_map(const Bytes& image) { return disk_map(open_as(image, Kind::disk)); }
Named named_file(const Bytes& bytes, Kind kind, std::string_view name) {
    return named_file(open_as(bytes, kind), name);
}
Held held_files(const Bytes& bytes, Kind kind, bool force) { return held_files(open_as(bytes, kind), force); }
Built converted_disk(const Bytes& image, const disk::Format& to) {
    return converted_disk(open_as(image, Kind::disk), to);
}
Built converted_tape(const Bytes& tape, std::string_view output) {
    return converted_tape(open_as(tape, Kind::tape), output);
}

namespace {

// A change of the bytes API: the bytes opened as the kind, changed, and taken back.
template <class Change>
auto changed_bytes(Bytes& image, Kind kind, Change change) {
    Opened opened = open_as(image, kind);
    auto result = change(opened);
    if (opened.bytes() != image) image = opened.bytes();
    return result;
}

}  // namespace

std::string add_file(Bytes& image, Kind kind, const NewFile& file) {
    return changed_bytes(image, kind, [&](Opened& o) { return add_file(o, file); });
}
std::string remove_file(Bytes& image, Kind kind, std::size_t index) {
    return changed_bytes(image, kind, [&](Opened& o) { return remove_file(o, index); });
}
std::string set_label(Bytes& image, std::string_view label) {
    return changed_bytes(image, Kind::disk, [&](Opened& o) { return set_label(o, label); });
}
std::string rename_file(Bytes& image, Kind kind, std::size_t index, const Entry& renamed) {
    return changed_bytes(image, kind, [&](Opened& o) { return rename_file(o, index, renamed); });
}
trdos::Moved move_files(Bytes& image, bool force) {
    return changed_bytes(image, Kind::disk, [&](Opened& o) { return move_files(o, force); });
}
Repair repair(Bytes& image, Kind kind) {
    return changed_bytes(image, kind, [&](Opened& o) { return repair(o); });
}

}  // namespace containers
