// The changes of a TR-DOS volume: a file added, labelled, renamed, removed, and the disk
// information repaired from the catalogue.
#include "trdos/filesystem.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/trd.hpp"
#include "trdos/filesystem_parts.hpp"

namespace trdos {

using namespace parts;

namespace {

// Why a TRD has no place for one more file of `sectors` sectors: its disk information, its
// catalogue or its free space do not hold together. Empty when it has one, at `start`.
std::string trd_place_refusal(const Bytes& image, const Trd& trd, unsigned sectors, std::size_t& start) {
    const std::size_t total = disk_sectors(trd.disk_type);
    if (total == 0) {
        return format("disk type 0x%02X is unknown (betadisk repair sets it from the image's size)", trd.disk_type);
    }
    // The new entry goes to slot "number of files": where that is not the catalogue's end, it
    // would overwrite a file or stand where no one reads it.
    if (trd.files != trd.entries.size()) {
        return format("the disk says %u files, its catalogue holds %zu (betadisk check tells more)", trd.files,
                      trd.entries.size());
    }
    if (trd.files >= catalogue_entries) {
        return format("the catalogue is full: %u files, %zu at most", trd.files, catalogue_entries);
    }
    if (trd.files + 1u < catalogue_entries && byte_at(image, 16u * (trd.files + 1u)) != 0x00) {
        return format(
            "entry %u, after the catalogue's end, is not empty: the new file would bring it back "
            "(betadisk check tells more)",
            trd.files + 2u);
    }
    start = trd.first_free();
    if (trd.first_free_sector > 15 || start < 16 || start > total) {
        return format("the first free sector, track %u sector %u, is not on the disk", trd.first_free_track,
                      trd.first_free_sector);
    }
    // Free space that files still occupy would overwrite them, and the catalogue written anew
    // would overwrite a file that claims the system track.
    for (const Entry& e : trd.entries) {
        if (e.sectors > 0 && e.linear_start() < 16) {
            return format("%s lies in track 0, the system track (betadisk check tells more)",
                          shown(e.display_name()).c_str());
        }
        if (e.sectors > 0 && e.linear_start() + e.sectors > start) {
            return format("the first free sector, track %u sector %u, lies inside %s (betadisk check tells more)",
                          trd.first_free_track, trd.first_free_sector, shown(e.display_name()).c_str());
        }
    }
    const std::size_t room = std::min<std::size_t>(trd.free_sectors, total - start);
    if (sectors > room) return format("too few free sectors: %u needed, %zu free", sectors, room);
    return {};
}

}  // namespace

std::string trd_added(const Bytes& image, const NewFile& file, Bytes& changed) {
    Trd trd = read_trd(image);
    std::size_t start = 0;
    if (std::string why = trd_place_refusal(image, trd, file.entry.sectors, start); !why.empty()) return why;
    const std::size_t end = start + file.entry.sectors;
    changed = image;
    if (changed.size() < sector_size * end) changed.resize(sector_size * end, 0);
    std::copy(file.sectors.begin(), file.sectors.end(), changed.begin() + static_cast<long>(sector_size * start));
    std::uint8_t* slot = changed.data() + 16 * trd.files;
    write_entry(slot, file.entry);
    slot[14] = static_cast<std::uint8_t>(start % 16);
    slot[15] = static_cast<std::uint8_t>(start / 16);
    trd.first_free_sector = static_cast<std::uint8_t>(end % 16);
    trd.first_free_track = static_cast<std::uint8_t>(end / 16);
    trd.free_sectors = static_cast<std::uint16_t>(trd.free_sectors - file.entry.sectors);
    trd.files = static_cast<std::uint8_t>(trd.files + 1);
    write_disk_info(changed, trd);
    return {};
}

std::string trd_labelled(const Bytes& image, std::string_view label, Bytes& changed) {
    if (label.size() > 8) return format("a label has at most 8 bytes, not %zu", label.size());
    changed = image;
    if (changed.size() < info_offset + sector_size) return "the image has no disk information";
    std::memset(changed.data() + info_offset + 0xF5, ' ', 8);
    std::memcpy(changed.data() + info_offset + 0xF5, label.data(), label.size());
    return {};
}

std::string trd_renamed(const Bytes& image, std::size_t index, const Entry& renamed, Bytes& changed) {
    changed = image;
    std::memcpy(changed.data() + 16 * index, renamed.name.data(), 8);
    changed[16 * index + 8] = renamed.type;
    return {};
}

std::string trd_removed(const Bytes& image, std::size_t index, Bytes& changed) {
    Trd trd = read_trd(image);
    if (index >= trd.entries.size()) return "no such file";
    const Entry& e = trd.entries[index];
    if (e.deleted()) return "deleted already";
    changed = image;
    std::uint8_t* slot = changed.data() + 16 * index;
    const bool last = index + 1 == trd.entries.size() && index + 1 == trd.files &&
                      e.linear_start() + e.sectors == trd.first_free() && e.linear_start() >= 16;
    if (last) {
        // The last file on the disk is taken back entirely: its sectors are free again.
        slot[0] = 0x00;
        trd.first_free_sector = e.first_sector;
        trd.first_free_track = e.first_track;
        trd.free_sectors = static_cast<std::uint16_t>(trd.free_sectors + e.sectors);
        trd.files = static_cast<std::uint8_t>(trd.files - 1);
    } else {
        slot[0] = 0x01;
        trd.deleted = static_cast<std::uint8_t>(trd.deleted + 1);
    }
    write_disk_info(changed, trd);
    return {};
}

namespace {

// The disk type an image of this size is: the stored one when its disk has that size, else
// the one of that size (40 tracks two-sided for 1280 sectors, which 80 one-sided shares);
// an image trimmed after its last used track keeps a stored type it fits in, or else is
// taken for the usual 80-track two-sided disk.
std::uint8_t type_for_size(std::size_t size, std::uint8_t stored) {
    const std::size_t sectors = size / sector_size;
    if (disk_sectors(stored) == sectors) return stored;
    if (sectors == 160 * 16) return 0x16;
    if (sectors == 80 * 16) return 0x17;
    if (sectors == 40 * 16) return 0x19;
    if (disk_sectors(stored) >= sectors) return stored;
    return 0x16;
}

std::string place(std::size_t linear) { return format("track %zu sector %zu", linear / 16, linear % 16); }

}  // namespace

Repair trd_repaired(const Bytes& image, Bytes& changed) {
    Repair result;
    changed = image;
    const Trd trd = read_trd(image);
    Trd fixed = trd;
    fixed.disk_type = type_for_size(image.size(), trd.disk_type);
    const std::size_t total = disk_sectors(fixed.disk_type);
    const std::vector<std::string> problems = trd_file_problems(trd, total, image.size(), false);
    if (!problems.empty()) {
        result.refusal = "its catalogue itself is inconsistent: " + problems.front() + " (betadisk check tells more)";
        return result;
    }
    const std::size_t end = used_end(trd);
    fixed.files = static_cast<std::uint8_t>(trd.entries.size());
    fixed.deleted = static_cast<std::uint8_t>(deleted_count(trd));
    fixed.first_free_sector = static_cast<std::uint8_t>(end % 16);
    fixed.first_free_track = static_cast<std::uint8_t>(end / 16);
    fixed.free_sectors = static_cast<std::uint16_t>(total - end);
    if (fixed.disk_type != trd.disk_type) {
        result.changes.push_back(format("disk type 0x%02X, now 0x%02X", trd.disk_type, fixed.disk_type));
    }
    if (fixed.files != trd.files)
        result.changes.push_back(format("number of files %u, now %u", trd.files, fixed.files));
    if (fixed.deleted != trd.deleted) {
        result.changes.push_back(format("deleted files %u, now %u", trd.deleted, fixed.deleted));
    }
    if (fixed.first_free() != trd.first_free() || trd.first_free_sector > 15) {
        result.changes.push_back(format("first free sector track %u sector %u, now %s", trd.first_free_track,
                                        trd.first_free_sector, place(end).c_str()));
    }
    if (fixed.free_sectors != trd.free_sectors) {
        result.changes.push_back(format("free sectors %u, now %u", trd.free_sectors, fixed.free_sectors));
    }
    write_disk_info(changed, fixed);
    return result;
}

}  // namespace trdos
