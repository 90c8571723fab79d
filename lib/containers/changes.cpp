// The changes of an image: each made on a copy and taken only when the copy, opened anew,
// reads as an image of the same kind in which every other file is byte for byte what it was.
#include "containers/container.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "containers/parts.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "disk/trd.hpp"

namespace containers {

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;
using namespace parts;

namespace {

// Why `after` does not hold `before`'s files with entry `index` changed to `renamed` (no_file:
// none changed), each with its data; empty when it does.
std::string same_files(const Opened& before, const Opened& after, std::size_t index, const Entry* renamed) {
    const Kind kind = before.kind();
    if (after.kind() != kind) return "it would no longer read as the same kind of image";
    const std::vector<Entry> old_entries = entries_of(before);
    const std::vector<Entry> new_entries = entries_of(after);
    // The loop below indexes both lists with one counter, so their lengths must agree first.
    if (old_entries.size() != new_entries.size()) return "its catalogue would change its length";
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        Entry expected = old_entries[i];
        // With no_file no entry matches, which is why set_label may pass a null `renamed`. Only
        // name and type are taken from it; start, length and sectors must stay those of the old
        // entry.
        if (i == index) {
            expected.name = renamed->name;
            expected.type = renamed->type;
        }
        const Entry& got = new_entries[i];
        // Places are compared only for kinds that have them; for the others the starting sector is
        // no property of the file.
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

Bytes new_disk(std::string_view label, unsigned tracks, unsigned sides) {
    disk::Disk d;
    // The heads are set before the sectors are put in, and the first row of formats() writes the
    // result.
    d.heads = sides;
    trdos::put_volume(d, trdos::new_trd(label, tracks, sides));
    return disk::formats().front().write(d);
}

// Kinds that cannot be started empty, such as a tape or a single Beta-disk file, give no bytes at
// all.
Bytes new_container(Kind kind) { return row_of(kind).empty(); }

Files live_files(const Opened& image) {
    Files result;
    const std::vector<Entry> entries = entries_of(image);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        Data data = file_data(image, i);
        if (!data.error.empty()) {
            // Stops at the first live file that cannot be read. The files before it are still in
            // the result, so a caller must look at the error before using them.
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
        // Deleted entries are passed over, so an old entry with the same name does not hide a live
        // file behind it. Of two live files with one name the first is found.
        if (!entries[i].deleted() && entries[i].same_name(wanted)) return i;
    }
    return no_file;
}

namespace {

// The changed bytes of an image opened as what it was: a name of its kind's extension decides
// for them.
Opened reopened(const Opened& was, Bytes changed) {
    // The disk row has no extensions of its own, so a disk takes those of its format. An SCL image
    // is reopened as ".scl": changed bytes may fit several kinds, and without a name the rank
    // would choose between them.
    const std::span<const std::string_view> extensions =
        was.kind() == Kind::disk ? was.format().extensions : row_of(was.kind()).extensions;
    const std::string named = "." + std::string(extensions.empty() ? std::string_view() : extensions.front());
    return open_recognised(std::move(changed), named);
}

std::string kept(const Opened& before, const Opened& after, std::size_t removed, std::size_t added) {
    const Kind kind = before.kind();
    // Made only so that kind_name can word the message: for a disk it names the format, not just
    // "disk image".
    const Recognition was{kind, false, {}, kind == Kind::disk ? &before.format() : nullptr, {}, {}};
    if (after.kind() != kind) return "it would no longer read as " + with_article(kind_name(was));
    const std::vector<Entry> old_entries = entries_of(before);
    const std::vector<Entry> new_entries = entries_of(after);
    // Indices of the files that must survive, old and new, which are then compared pair by pair.
    // Removing index 1 of 3 gives old {0, 2}; an SCL image, which drops the entry, gives new {0,
    // 1}, and a disk, which marks it deleted, gives new {0, 2}.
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
    // The first test guards the unsigned subtraction in the second. Adding one file to three gives
    // 4 - 1 = 3, which agrees.
    if (new_kept.size() < added || new_kept.size() - added != old_kept.size()) {
        return format("its catalogue would hold %zu other files, not %zu",
                      new_kept.size() - std::min(new_kept.size(), added), old_kept.size());
    }
    // Runs over the old files only, so an added file has to come after all of them; anywhere else
    // it would shift the pairs and be refused.
    for (std::size_t n = 0; n < old_kept.size(); ++n) {
        const Entry& a = old_entries[old_kept[n]];
        const Entry& b = new_entries[new_kept[n]];
        const bool same_entry = a.same_name(b) && a.start == b.start && a.length == b.length &&
                                a.sectors == b.sectors && a.first_sector == b.first_sector &&
                                a.first_track == b.first_track;
        const Data old_data = file_data(before, old_kept[n]);
        const Data new_data = file_data(after, new_kept[n]);
        // Errors are compared too: a file that could not be read before does not block a change,
        // as long as it still fails in the same way.
        if (!same_entry || old_data.sectors != new_data.sectors || old_data.error != new_data.error) {
            return format("%s would not stay as it is", entry_label(old_kept[n], a, false).c_str());
        }
    }
    return {};
}

}  // namespace

std::string kept_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t removed, std::size_t added) {
    // Only the old bytes are forced to be of the kind; the new ones have to be recognised as it
    // again.
    const Opened was = open_as(before, kind);
    return kept(was, reopened(was, after), removed, added);
}

std::string add_file(Opened& image, const NewFile& file) {
    // Checked before the row is asked, so each kind's own function can rely on the data and the
    // count agreeing.
    if (file.sectors.size() != sector_size * file.entry.sectors) return "its sectors do not match its sector count";
    if (file.entry.name[0] <= 0x01) {
        return format("its name begins with byte %u, which a catalogue reads as its end or a deleted file",
                      file.entry.name[0]);
    }
    Bytes changed;
    const std::string refusal = row_of(image.kind()).added(image, file, changed);
    if (!refusal.empty()) return refusal;
    Opened after = reopened(image, std::move(changed));
    // No file removed and one added: every old entry has to keep its name, place and data.
    if (std::string why = kept(image, after, no_file, 1); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    const std::vector<Entry> entries = entries_of(after);
    // The new file is expected as the last entry, and its sectors are read back from the reopened
    // image. The test for an empty catalogue must come first, since back() needs an entry.
    if (entries.empty() || !entries.back().same_name(file.entry) ||
        file_data(after, entries.size() - 1).sectors != file.sectors) {
        return "the new file would not read back as it was given";
    }
    // The one place where the image changes: every return above leaves the caller with what it
    // had.
    image = std::move(after);
    return {};
}

std::string set_label(Opened& image, std::string_view label) {
    Bytes changed;
    // Goes to the disk's sectors directly, as the row table has no function for labels. A refusal
    // of the label itself comes before a reason why the sectors cannot be written.
    if (std::string why = changed_disk(image, changed,
                                       [&](const Bytes& v, Bytes& out) { return trdos::trd_labelled(v, label, out); });
        !why.empty()) {
        return why;
    }
    Opened after = open_recognised(std::move(changed));
    // A label touches no file, so all the entries are compared as they stand.
    if (std::string why = same_files(image, after, no_file, nullptr); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(after);
    return {};
}

std::string rename_file(Opened& image, std::size_t index, const Entry& renamed) {
    const std::vector<Entry> entries = entries_of(image);
    // A deleted entry keeps its place in a disk's catalogue, so an index within range is not
    // enough.
    if (index >= entries.size() || entries[index].deleted()) return "no such file";
    if (renamed.name[0] <= 0x01) {
        return format("a name that begins with byte %u reads as the catalogue's end or a deleted file",
                      renamed.name[0]);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The entry itself is left out, so giving a file the name it already has is no clash, and
        // deleted files do not reserve their names.
        if (i != index && !entries[i].deleted() && entries[i].same_name(renamed)) {
            return entry_label(i, entries[i]) + " has that name and type already";
        }
    }
    Bytes changed;
    if (std::string why = row_of(image.kind()).renamed(image, index, renamed, changed); !why.empty()) return why;
    Opened after = open_recognised(std::move(changed));
    // The renamed entry must differ in name and type alone, and its data is compared like that of
    // the others.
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
    // Nothing is added, and only the entry at this index may be missing or marked deleted.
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
        // trdos::move_files works in place, so it is given a copy of the sectors.
        out = v;
        moved = trdos::move_files(out, force);
        // Empty output tells on_disk that there is nothing to write. Otherwise a disk in a
        // read-only format with nothing to move would be refused for its format.
        if (!moved.refusal.empty() || moved.nothing) out.clear();
    });
    // The move's own refusal comes first; the reason from writing back fills in only where there
    // is none.
    if (moved.refusal.empty() && !why.empty()) moved.refusal = why;
    // Opened as the kind it was, so the moved bytes are not left to recognition to name.
    if (moved.refusal.empty() && !moved.nothing) image = open_as(std::move(changed), image.kind());
    return moved;
}

Repair repair(Opened& image) {
    Bytes changed;
    Repair result = row_of(image.kind()).repaired(image, changed);
    if (!result.refusal.empty()) return result;
    Opened after = reopened(image, std::move(changed));
    // A repair may neither add nor remove files, so the counts must agree and each file must read
    // back the same.
    if (std::string why = kept(image, after, no_file, 0); !why.empty()) {
        // The list of changes is emptied, since none of them was taken and a caller would
        // otherwise report them as done.
        result.changes.clear();
        result.refusal = "the repaired image would lose what it holds: " + why;
        return result;
    }
    image = std::move(after);
    return result;
}

}  // namespace containers
