#include "containers/container.hpp"

#include <algorithm>

#include "containers/tap.hpp"
#include "disk/trd.hpp"

namespace containers {

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;

namespace {

// The disk format whose evidence the bytes give (the first row that fits), or null.
const disk::Format* disk_format(const Bytes& image) {
    for (const disk::Format& f : disk::formats()) {
        if (f.evidence(image).empty()) return &f;
    }
    return nullptr;
}

// Why the bytes are none of the disk formats, each format's evidence in turn.
std::string disk_evidence(const Bytes& image) {
    std::string why;
    for (const disk::Format& f : disk::formats()) why += (why.empty() ? "" : "; ") + f.evidence(image);
    return why;
}

// A disk image's format: the one its bytes fit, else the first (a damaged image is read as
// far as it goes).
const disk::Format& format_of(const Bytes& image) {
    const disk::Format* f = disk_format(image);
    return f != nullptr ? *f : disk::formats().front();
}

// The TR-DOS sectors of a disk image, for reading: read into a disk and taken from it, or,
// where the format's bytes are those sectors as they stand, the image itself.
class Volume {
public:
    explicit Volume(const Bytes& image) : bytes_(&image) {
        if (const disk::Format& f = format_of(image); !f.in_place) {
            owned_ = trdos::volume_of(f.read(image));
            bytes_ = &owned_;
        }
    }
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;
    operator const Bytes&() const { return *bytes_; }  // NOLINT: a view is what it is for

private:
    const Bytes* bytes_;
    Bytes owned_;
};
Volume volume(const Bytes& image) { return Volume(image); }

// A change of a disk's TR-DOS sectors, written back into the image in its own format.
template <class Change>
auto on_disk(const Bytes& image, Bytes& changed, Change change) {
    const disk::Format& f = format_of(image);
    disk::Disk d = f.read(image);
    Bytes changed_volume;
    auto result = change(trdos::volume_of(d), changed_volume);
    trdos::put_volume(d, changed_volume);
    changed = f.write(d);
    return result;
}

// What each kind of file can do.
struct Operations {
    std::vector<Entry> (*entries)(const Bytes&);
    Data (*data)(const Bytes&, std::size_t);
    std::vector<std::string> (*check)(const Bytes&, bool cp866);
    std::string (*added)(const Bytes&, const NewFile&, Bytes& changed);
    std::string (*renamed)(const Bytes&, std::size_t, const Entry&, Bytes& changed);
    std::string (*removed)(const Bytes&, std::size_t, Bytes& changed);
    Repair (*repaired)(const Bytes&, Bytes& changed);
};

const Operations disk_operations{
    [](const Bytes& image) { return trdos::read_trd(volume(image)).entries; },
    [](const Bytes& image, std::size_t index) { return trdos::trd_file_data(volume(image), index); },
    [](const Bytes& image, bool cp866) { return trdos::check_trd(volume(image), cp866); },
    [](const Bytes& image, const NewFile& file, Bytes& changed) {
        return on_disk(image, changed, [&](const Bytes& v, Bytes& out) { return trdos::trd_added(v, file, out); });
    },
    [](const Bytes& image, std::size_t index, const Entry& renamed, Bytes& changed) {
        return on_disk(image, changed,
                       [&](const Bytes& v, Bytes& out) { return trdos::trd_renamed(v, index, renamed, out); });
    },
    [](const Bytes& image, std::size_t index, Bytes& changed) {
        return on_disk(image, changed, [&](const Bytes& v, Bytes& out) { return trdos::trd_removed(v, index, out); });
    },
    [](const Bytes& image, Bytes& changed) {
        return on_disk(image, changed, [&](const Bytes& v, Bytes& out) { return trdos::trd_repaired(v, out); });
    },
};

const Operations scl_operations{
    [](const Bytes& image) { return read_scl(image).entries; },
    scl_file_data,
    check_scl,
    scl_added,
    scl_renamed,
    scl_removed,
    scl_repaired,
};

// A single file holds no catalogue to change.
const Operations beta_file_operations{
    [](const Bytes&) { return std::vector<Entry>{}; },
    [](const Bytes&, std::size_t) {
        return Data{{}, "not a disk image"};
    },
    [](const Bytes& file, bool) { return check_beta_file(file); },
    [](const Bytes&, const NewFile&, Bytes&) { return std::string("not a disk image"); },
    [](const Bytes&, std::size_t, const Entry&, Bytes&) { return std::string("not a disk image"); },
    [](const Bytes&, std::size_t, Bytes&) { return std::string("not a disk image"); },
    [](const Bytes&, Bytes&) {
        return Repair{{}, "not a disk image"};
    },
};

// A tape holds no catalogue to change; its files are had through held_files.
const Operations tape_operations{
    beta_file_operations.entries,
    beta_file_operations.data,
    [](const Bytes& bytes, bool) { return tape::check_tape(bytes); },
    beta_file_operations.added,
    beta_file_operations.renamed,
    beta_file_operations.removed,
    beta_file_operations.repaired,
};

const Operations& operations(Kind kind) {
    switch (kind) {
    case Kind::disk:
        return disk_operations;
    case Kind::scl:
        return scl_operations;
    case Kind::tape:
        return tape_operations;
    case Kind::beta_file:
    case Kind::unknown:
        break;
    }
    return beta_file_operations;
}

// Why `after` does not hold `before`'s files with entry `index` changed to `renamed` (no_file:
// none changed), each with its data; empty when it does.
std::string same_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t index, const Entry* renamed) {
    if (recognise(after).kind != kind) return "it would no longer read as the same kind of image";
    const std::vector<Entry> old_entries = entries_of(before, kind);
    const std::vector<Entry> new_entries = entries_of(after, kind);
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
            (kind == Kind::disk && got.linear_start() != expected.linear_start())) {
            return entry_label(i, old_entries[i]) + " would change";
        }
        if (file_data(before, kind, i).sectors != file_data(after, kind, i).sectors) {
            return entry_label(i, old_entries[i]) + " would lose its data";
        }
    }
    return {};
}

}  // namespace

Kind kind_of_extension(std::string_view name) {
    const std::string extension = disk::extension_of(name);
    if (extension == "scl") return Kind::scl;
    if (extension == "tap") return Kind::tape;
    if (disk::format_of_extension(name) != nullptr) return Kind::disk;
    if (extension == "hob" || extension == "hbt" || (extension.size() == 2 && extension[0] == '$')) {
        return Kind::beta_file;
    }
    return Kind::unknown;
}

Recognition recognise(const Bytes& file, std::string_view name) {
    // Each reading that fits, with its rank when the extension does not decide.
    struct Reading {
        Kind kind;
        int rank;
        bool checksum_off;
    };
    std::vector<Reading> fits;
    const bool checksum = beta_checksum_holds(file);
    const bool size = beta_size_agrees(file);
    const std::size_t count = scl_fitting_count(file);
    if (checksum && size) fits.push_back({Kind::beta_file, 0, false});
    if (count != no_file) fits.push_back({Kind::scl, count == file[8] ? 1 : 3, false});
    if (disk_format(file) != nullptr) fits.push_back({Kind::disk, 2, false});
    if (checksum != size) fits.push_back({Kind::beta_file, 3, !checksum});
    if (fits.empty()) {
        const std::string why = "not a TRD or SCL image nor a Beta-disk file: " + scl_evidence(file) + "; " +
                                disk_evidence(file) + "; Beta-disk file: " + beta_file_evidence(file);
        const bool named_tape = tape::named(name);
        if (tape::is_tap(file) || (named_tape && tape::not_a_tape(file).empty())) return {Kind::tape, false, why};
        return {Kind::unknown, false, named_tape ? "not a tape image: " + tape::not_a_tape(file) : why};
    }
    const Kind named = kind_of_extension(name);
    const auto by_name = std::find_if(fits.begin(), fits.end(), [&](const Reading& r) { return r.kind == named; });
    const Reading chosen = by_name != fits.end()
                               ? *by_name
                               : *std::min_element(fits.begin(), fits.end(),
                                                   [](const Reading& a, const Reading& b) { return a.rank < b.rank; });
    return {chosen.kind, chosen.checksum_off, {}, chosen.kind == Kind::disk ? disk_format(file) : nullptr};
}

std::string kind_name(const Recognition& r) {
    switch (r.kind) {
    case Kind::scl:
        return "SCL image";
    case Kind::disk:
        return std::string(r.format != nullptr ? r.format->name : disk::formats().front().name) + " image";
    case Kind::beta_file:
        return "Beta-disk file";
    case Kind::tape:
        return "tape image";
    case Kind::unknown:
        break;
    }
    return "unknown";
}

std::vector<Entry> entries_of(const Bytes& image, Kind kind) { return operations(kind).entries(image); }

Data file_data(const Bytes& image, Kind kind, std::size_t index) { return operations(kind).data(image, index); }

trdos::Trd disk_information(const Bytes& image) { return trdos::read_trd(volume(image)); }

std::vector<std::string> check(const Bytes& file, Kind kind, bool cp866) { return operations(kind).check(file, cp866); }

Bytes new_disk(std::string_view label, unsigned tracks, unsigned sides) {
    disk::Disk d;
    d.heads = sides;
    trdos::put_volume(d, trdos::new_trd(label, tracks, sides));
    return disk::formats().front().write(d);
}

Bytes new_container(Kind kind) { return kind == Kind::scl ? new_scl() : Bytes{}; }

Files live_files(const Bytes& image, Kind kind) {
    Files result;
    const std::vector<Entry> entries = entries_of(image, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        Data data = file_data(image, kind, i);
        if (!data.error.empty()) {
            result.error = trdos::shown(entries[i].display_name()) + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted) {
    const std::vector<Entry> entries = entries_of(image, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted() && entries[i].same_name(wanted)) return i;
    }
    return no_file;
}

std::string kept_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t removed, std::size_t added) {
    if (recognise(after, kind == Kind::disk ? ".trd" : ".scl").kind != kind) {
        return kind == Kind::disk ? "it would no longer read as a TRD image"
                                  : "it would no longer read as an SCL image";
    }
    const std::vector<Entry> old_entries = entries_of(before, kind);
    const std::vector<Entry> new_entries = entries_of(after, kind);
    std::vector<std::size_t> old_kept;
    std::vector<std::size_t> new_kept;
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        if (i != removed) old_kept.push_back(i);
    }
    for (std::size_t i = 0; i < new_entries.size(); ++i) {
        // A TRD keeps a removed file's entry, marked deleted.
        if (kind == Kind::disk && i == removed && new_entries[i].deleted()) continue;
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
        const Data old_data = file_data(before, kind, old_kept[n]);
        const Data new_data = file_data(after, kind, new_kept[n]);
        if (!same_entry || old_data.sectors != new_data.sectors || old_data.error != new_data.error) {
            return format("%s would not stay as it is", entry_label(old_kept[n], a, false).c_str());
        }
    }
    return {};
}

std::string add_file(Bytes& image, Kind kind, const NewFile& file) {
    if (file.sectors.size() != sector_size * file.entry.sectors) return "its sectors do not match its sector count";
    if (file.entry.name[0] <= 0x01) {
        return format("its name begins with byte %u, which a catalogue reads as its end or a deleted file",
                      file.entry.name[0]);
    }
    Bytes changed;
    const std::string refusal = operations(kind).added(image, file, changed);
    if (!refusal.empty()) return refusal;
    if (std::string why = kept_files(image, changed, kind, no_file, 1); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    const std::vector<Entry> entries = entries_of(changed, kind);
    if (entries.empty() || !entries.back().same_name(file.entry) ||
        file_data(changed, kind, entries.size() - 1).sectors != file.sectors) {
        return "the new file would not read back as it was given";
    }
    image = std::move(changed);
    return {};
}

std::string set_label(Bytes& image, std::string_view label) {
    Bytes changed;
    if (std::string why =
            on_disk(image, changed, [&](const Bytes& v, Bytes& out) { return trdos::trd_labelled(v, label, out); });
        !why.empty()) {
        return why;
    }
    if (std::string why = same_files(image, changed, Kind::disk, no_file, nullptr); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(changed);
    return {};
}

std::string rename_file(Bytes& image, Kind kind, std::size_t index, const Entry& renamed) {
    const std::vector<Entry> entries = entries_of(image, kind);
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
    if (std::string why = operations(kind).renamed(image, index, renamed, changed); !why.empty()) return why;
    if (std::string why = same_files(image, changed, kind, index, &renamed); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(changed);
    return {};
}

std::string remove_file(Bytes& image, Kind kind, std::size_t index) {
    Bytes changed;
    if (std::string why = operations(kind).removed(image, index, changed); !why.empty()) return why;
    if (std::string why = kept_files(image, changed, kind, index, 0); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(changed);
    return {};
}

trdos::Moved move_files(Bytes& image, bool force) {
    Bytes changed;
    trdos::Moved moved = on_disk(image, changed, [&](const Bytes& v, Bytes& out) {
        out = v;
        return trdos::move_files(out, force);
    });
    if (moved.refusal.empty() && !moved.nothing) image = std::move(changed);
    return moved;
}

Repair repair(Bytes& image, Kind kind) {
    Bytes changed;
    Repair result = operations(kind).repaired(image, changed);
    if (!result.refusal.empty()) return result;
    if (std::string why = kept_files(image, changed, kind, no_file, 0); !why.empty()) {
        result.changes.clear();
        result.refusal = "the repaired image would lose what it holds: " + why;
        return result;
    }
    image = std::move(changed);
    return result;
}

trdos::Unfiled unfiled(const Bytes& image) { return trdos::unfiled(volume(image)); }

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

Held held_files(const Bytes& bytes, Kind kind, bool force) {
    if (kind == Kind::tape) return held_on_tape(bytes, force);
    Held held;
    Files files = live_files(bytes, kind);
    if (!files.error.empty()) {
        held.refusal = files.error;
        return held;
    }
    const std::vector<Entry> entries = entries_of(bytes, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted()) held.numbers.push_back(i + 1);
    }
    held.files = std::move(files.files);
    if (kind != Kind::disk) return held;
    // What a disk holds besides its live files, which a container of files does not carry:
    // its deleted files and the sectors no live file holds; its label is said.
    const trdos::Unfiled left = unfiled(bytes);
    if (left.deleted != 0) held.losses.push_back(format("its %zu deleted files", left.deleted));
    if (!left.runs.empty()) {
        std::string runs;
        for (std::size_t i = 0; i < left.runs.size() && i < 4; ++i) runs += (i == 0 ? "" : ", ") + left.runs[i];
        if (left.runs.size() > 4) runs += format(" and %zu runs more", left.runs.size() - 4);
        held.losses.push_back(format("%zu sectors that no file holds, which hold data: ", left.sectors) + runs);
    }
    const std::string label = disk_information(bytes).label_text();
    if (label.find_first_not_of(' ') != std::string::npos) {
        held.warnings.push_back("warning: its label \"" + trdos::shown(label) +
                                "\", which the output has no place for");
    }
    return held;
}

Built built_from(Kind kind, const Held& held) {
    Built built;
    if (kind == Kind::scl) {
        built.bytes = build_scl(held.files);
    } else if (kind == Kind::disk) {
        built.bytes = new_disk("");
        for (const NewFile& f : held.files) {
            if (const std::string why = add_file(built.bytes, Kind::disk, f); !why.empty()) {
                built.refusal = "cannot add " + trdos::shown(f.entry.display_name()) + ": " + why;
                return built;
            }
        }
    } else {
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
    }
    return built;
}

}  // namespace containers
