// Where a volume's sectors go: what no file holds, what each sector is for a map, and
// TR-DOS's MOVE, which packs the files.
#include "trdos/filesystem.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/trd.hpp"
#include "trdos/filesystem_parts.hpp"

namespace trdos {

using namespace parts;

namespace parts {

// "track 2 sector 13 to track 3 sector 12": a run of linear sectors, for a message.
std::string sector_run(std::size_t first, std::size_t last) {
    // Sixteen sectors a track, both numbers counted from 0: linear sector 45 is track 2 sector 13,
    // and 32 to 45 reads "track 2 sector 0 to track 2 sector 13".
    if (first == last) return format("track %zu sector %zu", first / 16, first % 16);
    return format("track %zu sector %zu to track %zu sector %zu", first / 16, first % 16, last / 16, last % 16);
}

// The runs of sectors in `wanted` (one flag a linear sector), for a message.
std::vector<std::string> sector_runs(const std::vector<bool>& wanted) {
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!wanted[i]) continue;
        std::size_t last = i;
        while (last + 1 < wanted.size() && wanted[last + 1]) ++last;
        runs.push_back(sector_run(i, last));
        // Skips the run just named; the loop's own step then goes past its last sector. Flags 0 1
        // 1 0 1 give two runs, 1 to 2 and 4 alone.
        i = last;
    }
    return runs;
}

bool sector_is_blank(const Bytes& image, std::size_t linear) {
    const std::size_t at = sector_size * linear;
    // Has to come before the iterators are formed, as a start beyond the end would be invalid.
    if (at >= image.size()) return true;
    const auto begin = image.begin() + static_cast<long>(at);
    // A last sector that the image cuts short is judged by the bytes it has.
    const auto end = image.begin() + static_cast<long>(std::min(image.size(), at + sector_size));
    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
}

}  // namespace parts

// Works by elimination: live files mark their sectors first, deleted files then take what is left
// of theirs, and whatever still has data belongs to no entry. The second pass relies on `held`
// being complete, so the two loops over the entries cannot be merged.
Unfiled unfiled(const Bytes& image) {
    Unfiled result;
    const Trd trd = read_trd(image);
    // Rounds down, so a partial sector at the end is not looked at.
    const std::size_t count = image.size() / sector_size;
    std::vector<bool> held(count, false);
    for (const Entry& e : trd.entries) {
        if (e.deleted()) continue;
        // The bound on `count` keeps an entry that points past the image from writing outside the
        // flags; it marks just the sectors that exist.
        for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < count; ++n) held[e.linear_start() + n] = true;
    }
    // A deleted file's sectors that no live file took since are that file's, not nobody's.
    std::vector<bool> deleted_held(count, false);
    for (std::size_t i = 0; i < trd.entries.size(); ++i) {
        const Entry& e = trd.entries[i];
        if (!e.deleted()) continue;
        ++result.deleted;
        std::vector<bool> its(count, false);
        std::size_t with_data = 0;
        for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < count; ++n) {
            const std::size_t linear = e.linear_start() + n;
            if (linear < system_sectors || held[linear]) continue;
            // Set before the blank test: the flag records whose sector it is, while `its` and
            // `with_data` take only those with something in them.
            deleted_held[linear] = true;
            if (sector_is_blank(image, linear)) continue;
            its[linear] = true;
            ++with_data;
        }
        // Deleting a file puts 0x01 over its name's first byte, which lists as '?', as TR-DOS shows it.
        Entry shown_entry = e;
        shown_entry.name[0] = '?';
        std::string line = entry_label(i, shown_entry) + ", deleted";
        if (with_data != 0) {
            const std::vector<std::string> runs = sector_runs(its);
            std::string where;
            // Names four runs at most, to keep the line readable: with six, the first four are
            // followed by " and 2 runs more".
            for (std::size_t r = 0; r < runs.size() && r < 4; ++r) where += (r == 0 ? "" : ", ") + runs[r];
            if (runs.size() > 4) where += format(" and %zu runs more", runs.size() - 4);
            line += format(", with its %zu sectors that hold data: ", with_data) + where;
        }
        result.deleted_files.push_back(line);
    }
    std::vector<bool> outside(count, false);
    for (std::size_t linear = system_sectors; linear < count; ++linear) {
        outside[linear] = !held[linear] && !deleted_held[linear] && !sector_is_blank(image, linear);
        // A true flag adds 1, so this is the total length of the runs built below.
        result.sectors += outside[linear];
    }
    result.runs = sector_runs(outside);
    return result;
}

std::vector<Place> places(const Bytes& image) {
    const std::size_t count = image.size() / sector_size;
    std::vector<Place> result(count);
    const Trd trd = read_trd(image);
    std::vector<bool> claimed(count, false);
    // Two rounds over the catalogue, live entries first, so a deleted file gets only sectors that
    // no live one claimed. Within a round the lower index wins.
    for (const bool live : {true, false}) {
        for (std::size_t i = 0; i < trd.entries.size(); ++i) {
            const Entry& e = trd.entries[i];
            // Skips deleted entries in the live round and live ones in the other.
            if (e.deleted() == live) continue;
            for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < count; ++n) {
                const std::size_t linear = e.linear_start() + n;
                if (claimed[linear]) continue;
                claimed[linear] = true;
                // `n` counts from the file's own start, so the offset stays right even where
                // another entry has claimed earlier sectors of it.
                result[linear] = {live ? Place::file : Place::deleted, i, n};
            }
        }
    }
    for (std::size_t linear = 0; linear < count; ++linear) {
        if (claimed[linear]) continue;
        // Reached only by unclaimed sectors: an entry whose position falls within the first nine
        // shows there as a file.
        if (linear < system_sectors - 1) {
            result[linear].kind = Place::catalogue;
        } else if (linear == system_sectors - 1) {
            result[linear].kind = Place::information;
        } else {
            result[linear].kind = sector_is_blank(image, linear) ? Place::free : Place::unfiled;
        }
    }
    return result;
}

// Plans the targets, looks for data that would be lost, builds the result in a copy, then reads
// that copy back and compares. `image` is assigned only at the very end, so each refusal leaves it
// as it was.
Moved move_files(Bytes& image, bool force) {
    Moved result;
    const Trd trd = read_trd(image);
    const Files files = trd_live_files(image);
    if (!files.error.empty()) {
        result.refusal = files.error;
        return result;
    }
    const std::size_t total = disk_sectors(trd.disk_type);
    if (total == 0) {
        result.refusal =
            format("disk type 0x%02X is unknown (betadisk repair sets it from the image's size)", trd.disk_type);
        return result;
    }
    // Where each live file goes: one after another from track 1 on, in catalogue order.
    std::vector<std::size_t> targets;
    // Track 1 sector 0, since track 0 is the system's. Files of 5 and 20 sectors get targets 16
    // and 21, and `at` ends at 41.
    std::size_t at = 16;
    bool moves = deleted_count(trd) != 0;
    for (std::size_t i = 0, live = 0; i < trd.entries.size(); ++i) {
        if (trd.entries[i].deleted()) continue;
        targets.push_back(at);
        moves = moves || trd.entries[i].linear_start() != at || i != live;
        // `live` counts live entries only, which matches the order of `files.files`; `i` counts
        // the deleted ones too.
        at += files.files[live++].entry.sectors;
    }
    // `at` is the sector after the last file, so equality is a full disk and is allowed.
    if (at > total) {
        result.refusal = "its files do not fit on its disk";
        return result;
    }
    if (!moves) {
        result.nothing = true;
        return result;
    }
    // The sectors an entry holds, live or deleted: MOVE may write over those of deleted files.
    std::vector<bool> held(std::max(total, image.size() / sector_size), false);
    for (const Entry& e : trd.entries) {
        for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < held.size(); ++n)
            held[e.linear_start() + n] = true;
    }
    // The sectors a moved file lands on that no entry holds and that hold something: data the
    // catalogue does not describe, which the move would destroy.
    std::vector<bool> lost(held.size(), false);
    bool any_lost = false;
    for (std::size_t f = 0; f < files.files.size(); ++f) {
        for (std::size_t n = 0; n < files.files[f].entry.sectors; ++n) {
            const std::size_t linear = targets[f] + n;
            if (linear < held.size() && !held[linear] && !sector_is_blank(image, linear)) {
                lost[linear] = true;
                any_lost = true;
            }
        }
    }
    if (any_lost) {
        // Filled before the refusal, so the caller gets the runs with or without `force`.
        result.overwritten = sector_runs(lost);
        if (!force) {
            std::string runs;
            for (const std::string& run : result.overwritten) runs += (runs.empty() ? "" : ", ") + run;
            result.refusal = "the files would be moved over sectors that belong to no file and hold data: " + runs +
                             " (--force moves them all the same)";
            return result;
        }
    }
    Bytes changed = image;
    Trd moved = trd;
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        const NewFile& f = files.files[i];
        const std::size_t to = targets[i];
        if (changed.size() < sector_size * (to + f.entry.sectors))
            changed.resize(sector_size * (to + f.entry.sectors), 0);
        // The data comes from `files`, read before anything was written, so a target that overlaps
        // a file's old place, or that of a later file, does no harm.
        std::copy(f.sectors.begin(), f.sectors.end(), changed.begin() + static_cast<long>(sector_size * to));
        // Taken anew for each file, after the resize, which may move the buffer. Slot `i` counts
        // live files, so the catalogue closes up over deleted entries.
        std::uint8_t* slot = changed.data() + 16 * i;
        write_entry(slot, f.entry);
        // `f.entry` still has the old position, so these two bytes must be set after write_entry:
        // target 21 becomes sector 5, track 1.
        slot[14] = static_cast<std::uint8_t>(to % 16);
        slot[15] = static_cast<std::uint8_t>(to / 16);
    }
    // The slots the old catalogue used after the live entries: the first one is the new end.
    for (std::size_t i = files.files.size(); i < trd.entries.size(); ++i) std::fill_n(changed.begin() + 16 * i, 16, 0);
    moved.files = static_cast<std::uint8_t>(files.files.size());
    moved.deleted = 0;
    moved.first_free_sector = static_cast<std::uint8_t>(at % 16);
    moved.first_free_track = static_cast<std::uint8_t>(at / 16);
    // Cannot wrap, as `at` above `total` was refused earlier. With `at` 41 on a disk of 2560
    // sectors, 2519 are free and the first is track 2 sector 9.
    moved.free_sectors = static_cast<std::uint16_t>(total - at);
    write_disk_info(changed, moved);
    // Every live file, in its order, with its data; every sector that no moved file lands on
    // as it was.
    const Files after = trd_live_files(changed);
    if (!after.error.empty() || after.files.size() != files.files.size() || !disk::trd_evidence(changed).empty()) {
        result.refusal = "the moved image would not read back";
        return result;
    }
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        // Position is left out of the comparison, since it is what the move changes.
        if (!after.files[i].entry.same_name(files.files[i].entry) || after.files[i].sectors != files.files[i].sectors ||
            after.files[i].entry.start != files.files[i].entry.start ||
            after.files[i].entry.length != files.files[i].entry.length) {
            result.refusal = "the moved image would lose " + shown(files.files[i].entry.display_name());
            return result;
        }
    }
    // One more flag than there are whole sectors, to cover a partial one at the end.
    std::vector<bool> landed(changed.size() / sector_size + 1, false);
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        for (std::size_t n = 0; n < files.files[i].entry.sectors; ++n) landed[targets[i] + n] = true;
    }
    // Starts after the catalogue and the disk information, which were rewritten on purpose.
    for (std::size_t linear = system_sectors; linear < landed.size(); ++linear) {
        const std::size_t from = sector_size * linear;
        // Sectors that exist only because the copy grew have no earlier content to compare.
        if (landed[linear] || from >= image.size()) continue;
        if (!std::equal(image.begin() + static_cast<long>(from),
                        image.begin() + static_cast<long>(std::min(image.size(), from + sector_size)),
                        changed.begin() + static_cast<long>(from))) {
            result.refusal = "the move would change " + sector_run(linear, linear) + ", which no file lands on";
            return result;
        }
    }
    image = std::move(changed);
    return result;
}

}  // namespace trdos
