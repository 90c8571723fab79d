// The catalogue and the disk information of a TR-DOS volume: read, checked, and made new.
#include "trdos/filesystem.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/trd.hpp"
#include "trdos/filesystem_parts.hpp"

namespace trdos {

using namespace parts;

namespace parts {

// Puts six fields of `trd` into the information sector. The identifier at 0xE7 and the label at
// 0xF5 are not among them, so they stay as the image has them.
void write_disk_info(Bytes& image, const Trd& trd) {
    // An image trimmed inside its system sector gets the whole of it.
    if (image.size() < info_offset + sector_size) image.resize(info_offset + sector_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = trd.first_free_sector;
    info[0xE2] = trd.first_free_track;
    info[0xE3] = trd.disk_type;
    info[0xE4] = trd.files;
    // Low byte first: 2544 free sectors (0x09F0) become 0xF0 at 0xE5 and 0x09 at 0xE6.
    put_word(info + 0xE5, trd.free_sectors);
    info[0xF4] = trd.deleted;
}

// Relies on `on_trd`, which read_trd sets on its entries; without it an entry does not count as
// deleted, whatever its first byte.
std::size_t deleted_count(const Trd& trd) {
    return static_cast<std::size_t>(
        std::count_if(trd.entries.begin(), trd.entries.end(), [](const Entry& e) { return e.deleted(); }));
}

// The linear sector after the last one a catalogue's files use (deleted ones included, as
// TR-DOS does not free their sectors); track 0 is the system's.
std::size_t used_end(const Trd& trd) {
    // Starting at 16 makes an empty catalogue end at track 1 sector 0. One file of 5 sectors at
    // track 1 sector 0 gives 21. The maximum is needed because catalogue order need not be disk
    // order.
    std::size_t end = 16;
    for (const Entry& e : trd.entries) end = std::max(end, e.linear_start() + e.sectors);
    return end;
}

// The live files in catalogue order, each with its sectors.
Files trd_live_files(const Bytes& image) {
    Files result;
    const std::vector<Entry> entries = read_trd(image).entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        // `i` counts deleted entries too, as trd_file_data takes the index in the whole catalogue
        // and not among the live files.
        Data data = trd_file_data(image, i);
        if (!data.error.empty()) {
            // The files gathered before the failing one stay in the result, so a caller has to
            // look at `error` before it uses `files`.
            result.error = shown(entries[i].display_name()) + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

}  // namespace parts

// An unknown type gives 0, which callers take as "size not known": check_trd then leaves out its
// comparisons with the disk's end. 0x17 and 0x18 both give 1280 sectors, so a size alone does not
// tell them apart.
std::size_t disk_sectors(std::uint8_t disk_type) {
    switch (disk_type) {
    case 0x16:
        return 160 * 16;
    case 0x17:
        return 80 * 16;
    case 0x18:
        return 80 * 16;
    case 0x19:
        return 40 * 16;
    default:
        return 0;
    }
}

// byte_at and word_at give zeros past the end, so a short image reads as an empty catalogue with
// zeroed disk information and does not fail here.
Trd read_trd(const Bytes& image) {
    Trd trd;
    std::size_t i = 0;
    for (; i < catalogue_entries; ++i) {
        const std::size_t at = 16 * i;
        // A zero first byte ends the catalogue. A deleted file has 0x01 there instead, so it is
        // read as an entry and keeps its index.
        if (byte_at(image, at) == 0x00) break;
        Entry e = read_entry(image, at);
        e.first_sector = byte_at(image, at + 14);
        e.first_track = byte_at(image, at + 15);
        e.on_trd = true;
        trd.entries.push_back(e);
    }
    // A slot after the end whose first byte is not 0 becomes a file as soon as the slots
    // before it are filled.
    for (++i; i < catalogue_entries; ++i) {
        if (byte_at(image, 16 * i) != 0x00) trd.after_end.push_back(i);
    }
    trd.first_free_sector = byte_at(image, info_offset + 0xE1);
    trd.first_free_track = byte_at(image, info_offset + 0xE2);
    trd.disk_type = byte_at(image, info_offset + 0xE3);
    trd.files = byte_at(image, info_offset + 0xE4);
    trd.free_sectors = word_at(image, info_offset + 0xE5);
    trd.identifier = byte_at(image, info_offset + 0xE7);
    trd.deleted = byte_at(image, info_offset + 0xF4);
    for (std::size_t j = 0; j < 8; ++j) trd.label[j] = byte_at(image, info_offset + 0xF5 + j);
    return trd;
}

// Reads the catalogue again from `image`, so `index` must be a position in that same catalogue,
// deleted entries counted.
Data trd_file_data(const Bytes& image, std::size_t index) {
    const Trd trd = read_trd(image);
    if (index >= trd.entries.size()) return {{}, "no such file"};
    const Entry& e = trd.entries[index];
    // A larger sector number would spill into the next track unnoticed: track 2 sector 20 gives
    // linear sector 52, the same as track 3 sector 4.
    if (e.first_sector > 15) return {{}, format("first sector %u is not 0 to 15", e.first_sector)};
    const std::size_t at = sector_size * e.linear_start();
    const std::size_t count = sector_size * e.sectors;
    // A file that ends exactly at the image's end still passes.
    if (at + count > image.size()) {
        return {{}, format("its sectors end at byte %zu, past the image's end at %zu", at + count, image.size())};
    }
    Data data;
    data.sectors.assign(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
    return data;
}

namespace parts {

// The problems of the catalogue's files themselves, which no rewrite of the disk information
// mends: positions, overlaps, files past the disk or the image.
std::vector<std::string> trd_file_problems(const Trd& trd, std::size_t total, std::size_t image_size, bool cp866) {
    // A `total` of 0 stands for an unknown disk size and skips that one comparison; the image's
    // size is compared in either case. Deleted entries are examined as well, since their sectors
    // are not freed.
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < trd.entries.size(); ++i) {
        const Entry& e = trd.entries[i];
        const std::string name = entry_label(i, e, cp866);
        const std::size_t begin = e.linear_start();
        const std::size_t end = begin + e.sectors;
        if (e.first_sector > 15)
            problems.push_back(format("%s: first sector %u is not 0 to 15", name.c_str(), e.first_sector));
        if (begin < 16) {
            problems.push_back(format("%s: starts at track %u sector %u, in track 0, the system track", name.c_str(),
                                      e.first_track, e.first_sector));
        }
        if (total != 0 && end > total) {
            problems.push_back(format("%s: ends at sector %zu, past the disk's %zu", name.c_str(), end, total));
        }
        if (sector_size * end > image_size) {
            problems.push_back(format("%s: ends at byte %zu, past the image's end at %zu", name.c_str(),
                                      sector_size * end, image_size));
        }
        // Looking at earlier entries alone reports a pair once, under the later file.
        for (std::size_t j = 0; j < i; ++j) {
            const Entry& other = trd.entries[j];
            const std::size_t other_begin = other.linear_start();
            const std::size_t other_end = other_begin + other.sectors;
            // The ends are exclusive: sectors 16 to 19 and 20 to 23 have 20 as end and begin, and
            // do not overlap. Files without sectors occupy nothing and are left out.
            if (e.sectors > 0 && other.sectors > 0 && begin < other_end && other_begin < end) {
                problems.push_back(format("%s: sectors %zu to %zu overlap %s at %zu to %zu", name.c_str(), begin,
                                          end - 1, entry_label(j, other, cp866).c_str(), other_begin, other_end - 1));
            }
        }
    }
    return problems;
}

}  // namespace parts

// Collects the problems without stopping at the first one; an empty result means that none was
// found. The stored numbers are compared with what the catalogue itself gives through
// deleted_count and used_end.
std::vector<std::string> check_trd(const Bytes& file, bool cp866) {
    std::vector<std::string> problems;
    const Trd trd = read_trd(file);
    const std::size_t total = disk_sectors(trd.disk_type);
    if (trd.identifier != 0x10) problems.push_back(format("identifier 0x%02X, not 0x10", trd.identifier));
    if (total == 0) problems.push_back(format("disk type 0x%02X is none of 0x16 to 0x19", trd.disk_type));
    if (trd.files != trd.entries.size()) {
        problems.push_back(format("the disk says %u files, its catalogue holds %zu", trd.files, trd.entries.size()));
    }
    const std::size_t deleted = deleted_count(trd);
    if (trd.deleted != deleted) {
        problems.push_back(format("the disk says %u deleted files, its catalogue holds %zu", trd.deleted, deleted));
    }
    for (const std::size_t slot : trd.after_end) {
        Entry ghost = read_entry(file, 16 * slot);
        problems.push_back(
            format("entry %zu (%s) stands after the catalogue's end at entry %zu: adding a file would "
                   "bring it back",
                   slot + 1, shown(ghost.display_name(), cp866).c_str(), trd.entries.size() + 1));
    }
    length_problems(trd.entries, cp866, problems);
    const std::vector<std::string> files = trd_file_problems(trd, total, file.size(), cp866);
    problems.insert(problems.end(), files.begin(), files.end());
    duplicate_problems(trd.entries, cp866, problems);
    const std::size_t end = used_end(trd);
    if (trd.first_free_sector > 15)
        problems.push_back(format("first free sector %u is not 0 to 15", trd.first_free_sector));
    // Equal to `total` is allowed: that is where the free space starts on a full disk.
    if (total != 0 && trd.first_free() > total) {
        problems.push_back(format("first free sector at track %u sector %u is off the disk's %zu sectors",
                                  trd.first_free_track, trd.first_free_sector, total));
    }
    if (trd.first_free() != end) {
        problems.push_back(format("first free sector at track %u sector %u, but the files end at track %zu sector %zu",
                                  trd.first_free_track, trd.first_free_sector, end / 16, end % 16));
    }
    // The minimum keeps the subtraction from wrapping when files run past the disk. With 2560
    // sectors and files ending at 21, 2539 must be free.
    if (total != 0 && trd.free_sectors != total - std::min(total, end)) {
        problems.push_back(format("%u free sectors, but %zu of %zu are free after the files", trd.free_sectors,
                                  total - std::min(total, end), total));
    }
    return problems;
}

// Any number of tracks but 40 is taken as 80, and any number of sides but 1 as two.
Bytes new_trd(std::string_view label, unsigned tracks, unsigned sides) {
    const std::uint8_t type = tracks == 40 ? (sides == 1 ? 0x19 : 0x17) : (sides == 1 ? 0x18 : 0x16);
    const std::size_t total = disk_sectors(type);
    Bytes image(total * sector_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    // Track 1 sector 0 is linear sector 16, the end used_end finds for an empty catalogue, so
    // check_trd finds the new disk consistent here.
    info[0xE1] = 0;
    info[0xE2] = 1;
    info[0xE3] = type;
    info[0xE4] = 0;
    put_word(info + 0xE5, static_cast<std::uint16_t>(total - 16));
    info[0xE7] = 0x10;
    std::memset(info + 0xEA, ' ', 9);
    info[0xF4] = 0;
    // The blanks go first, so that a label shorter than 8 bytes is padded; a longer one is cut to
    // 8 without a message.
    std::memset(info + 0xF5, ' ', 8);
    std::memcpy(info + 0xF5, label.data(), std::min<std::size_t>(label.size(), 8));
    return image;
}

}  // namespace trdos
