/*
 * Works on a TR-DOS volume as one flat run of bytes, and converts between such a volume and a disk
 * made of tracks and sectors. volume_of and held_volume_of lay a disk's sectors out by track and
 * ID, and put_volume puts a volume back into them. The checks and changes start from read_trd,
 * which decodes the catalogue and the disk information, and count in linear sectors, 16 a track,
 * with track 0 kept for the system. Changes are made on a copy and write_disk_info stores the new
 * totals at the end; a refusal comes back as text. No state is kept between calls.
 */
#include "trdos/filesystem.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/trd.hpp"

namespace trdos {
namespace {

// Sector 8 counts from 0. On a disk, where IDs count from 1, the same sector has ID 9, which is
// the one file_system_evidence looks for.
constexpr std::size_t info_offset = 8 * sector_size;  // the disk information, sector 8
// Linear sectors 0 to 8. The rest of track 0, sectors 9 to 15, is outside this count, so unfiled
// and places examine it for stray data, although files start at track 1.
constexpr std::size_t system_sectors = 9;             // the catalogue and the disk information

// Stores the counts, the type and the free position, but neither the identifier at 0xE7 nor the
// label at 0xF5. The image may be resized here, so pointers into it taken before the call must not
// be used after it.
void write_disk_info(Bytes& image, const Trd& trd) {
    // An image trimmed inside its system sector gets the whole of it.
    if (image.size() < info_offset + sector_size) image.resize(info_offset + sector_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = trd.first_free_sector;
    info[0xE2] = trd.first_free_track;
    info[0xE3] = trd.disk_type;
    info[0xE4] = trd.files;
    // Stored low byte first: 2539 (0x09EB) becomes 0xEB, then 0x09.
    put_word(info + 0xE5, trd.free_sectors);
    info[0xF4] = trd.deleted;
}

// Counts entries marked 0x01, which works on entries from read_trd because that sets `on_trd`.
std::size_t deleted_count(const Trd& trd) {
    return static_cast<std::size_t>(
        std::count_if(trd.entries.begin(), trd.entries.end(), [](const Entry& e) { return e.deleted(); }));
}

// The linear sector after the last one a catalogue's files use (deleted ones included, as
// TR-DOS does not free their sectors); track 0 is the system's.
std::size_t used_end(const Trd& trd) {
    // The first sector after the system track, and so the answer for an empty catalogue. Files of
    // 5 sectors at 16 and 3 sectors at 21 give 24, in whichever order they are listed.
    std::size_t end = 16;
    for (const Entry& e : trd.entries) end = std::max(end, e.linear_start() + e.sectors);
    return end;
}

// A sector TR-DOS reads by its number: 1 to 16, of 256 bytes, with its data. Where a track
// holds two of one number, the first one found is taken.
bool tr_dos_sector(const disk::Sector& s) { return s.id >= 1 && s.id <= 16 && s.size_code == 1 && !s.data_missing; }

// A sector as TR-DOS formats it on that cylinder, marks and all.
bool standard_sector(const disk::Sector& s, unsigned cylinder) {
    // The cylinder in the sector's ID must agree with the place where it was found; the head in
    // the ID is not compared.
    return tr_dos_sector(s) && !s.bad_crc && !s.deleted_mark && s.cylinder == cylinder;
}

// The live files in catalogue order, each with its sectors.
Files trd_live_files(const Bytes& image) {
    Files result;
    const std::vector<Entry> entries = read_trd(image).entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        // The index is the one in the whole catalogue, with the deleted entries counted.
        Data data = trd_file_data(image, i);
        if (!data.error.empty()) {
            // One unreadable file ends the reading, with the files before it left in the result.
            // move_files therefore tests `error` first and refuses to go on with a partial list.
            result.error = shown(entries[i].display_name()) + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

}  // namespace

// Describes a track in short form when its sectors share one size, carry no marks and have
// consecutive IDs, as in "16 sectors of 256 bytes (IDs 1 to 16)". Otherwise it lists the sectors
// one by one with their peculiarities.
std::string track_contents(const disk::Track& track, unsigned cylinder) {
    const std::vector<disk::Sector>& sectors = track.sectors;
    if (sectors.empty()) return "no sectors";
    const bool one_size = std::all_of(sectors.begin(), sectors.end(),
                                      [&](const disk::Sector& s) { return s.size_code == sectors[0].size_code; });
    const bool plain = std::all_of(sectors.begin(), sectors.end(), [&](const disk::Sector& s) {
        return !s.data_missing && !s.bad_crc && !s.deleted_mark && s.cylinder == cylinder;
    });
    std::vector<unsigned> ids;
    for (const disk::Sector& s : sectors) ids.push_back(s.id);
    // Sorted in a copy, so that sectors interleaved on the track, such as 1, 9, 2, 10, still count
    // as a run; the long form below keeps the order found.
    std::sort(ids.begin(), ids.end());
    // Looks for a neighbour that is not one higher. Two sectors with the same ID break the run as
    // well as a gap does.
    const bool run =
        std::adjacent_find(ids.begin(), ids.end(), [](unsigned a, unsigned b) { return b != a + 1; }) == ids.end();
    std::string text = format("%zu sector%s", sectors.size(), sectors.size() == 1 ? "" : "s");
    if (one_size) text += format(" of %zu bytes", sectors[0].size());
    if (one_size && plain && run) {
        return text +
               (ids.size() == 1 ? format(" (ID %u)", ids[0]) : format(" (IDs %u to %u)", ids.front(), ids.back()));
    }
    // Each sector in the order found, with what sets it apart.
    text += ":";
    for (const disk::Sector& s : sectors) {
        std::string marks;
        if (!one_size) marks += format(", %zu bytes", s.size());
        if (s.data_missing) marks += ", no data";
        if (s.bad_crc) marks += ", a bad CRC";
        if (s.deleted_mark) marks += ", deleted data";
        if (s.cylinder != cylinder) marks += format(", cylinder %u in its ID", s.cylinder);
        // Each mark begins with a comma and a blank; substr(2) drops those of the first one.
        text += format(" %u", s.id) + (marks.empty() ? "" : " (" + marks.substr(2) + ")");
    }
    return text;
}

// With two heads, track 5 is cylinder 2 side 1. A disk that gives no heads is counted as
// one-sided, which also avoids a division by zero.
std::string track_name(const disk::Disk& d, std::size_t track) {
    const std::size_t heads = d.heads == 0 ? 1 : d.heads;
    return format("track %zu (cylinder %zu side %zu)", track, track / heads, track % heads);
}

std::vector<OddTrack> odd_tracks(const disk::Disk& d) {
    std::vector<OddTrack> odd;
    const unsigned heads = d.heads == 0 ? 1 : d.heads;
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        const unsigned cylinder = static_cast<unsigned>(t / heads);
        const std::vector<disk::Sector>& sectors = d.tracks[t].sectors;
        // 17 places, so that an ID from 1 to 16 can be the index itself.
        std::array<bool, 17> seen{};
        // TR-DOS formats its tracks in MFM: one in FM is a protected disk's.
        bool standard = sectors.size() == 16 && !d.tracks[t].fm;
        for (const disk::Sector& s : sectors) {
            // The order of the conditions matters: standard_sector has limited the ID to 16 before
            // `seen` is read with it. Sectors that fail still reach the next line, which therefore
            // tests the ID for itself.
            standard = standard && standard_sector(s, cylinder) && !seen[s.id];
            if (s.id <= 16) seen[s.id] = true;
        }
        // Sixteen sectors with different IDs from 1 to 16 must be exactly the full set, so no
        // separate test for a missing number is needed.
        if (standard) continue;
        OddTrack o;
        o.track = t;
        o.what = track_name(d, t) + ": " + (d.tracks[t].fm ? "FM, " : "") + track_contents(d.tracks[t], cylinder);
        // Any sector with data counts here, even one that TR-DOS could not read by its number or
        // size.
        o.holds_data =
            std::any_of(sectors.begin(), sectors.end(), [](const disk::Sector& s) { return !s.data_missing; });
        odd.push_back(std::move(o));
    }
    return odd;
}

// Empty when the identifier 0x10 stands in the information sector, else the reason in words. The
// size is compared before the byte is read, since a sector's data can be shorter than its size
// code says.
std::string file_system_evidence(const disk::Disk& d) {
    if (const disk::Sector* info = d.find(0, 9);
        info != nullptr && tr_dos_sector(*info) && info->data.size() > 0xE7 && info->data[0xE7] == 0x10) {
        return {};
    }
    return "no TR-DOS file system: its track 0 holds " +
           (d.tracks.empty() ? std::string("nothing") : track_contents(d.tracks[0], 0));
}

// Goes over the disk twice: first to find how long the volume must be, then to copy the sectors
// into it. Places for which the disk has no readable sector stay zero.
Bytes volume_of(const disk::Disk& d) {
    constexpr std::size_t per_track = disk::trd_track_sectors;
    std::size_t end = 0;
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        for (const disk::Sector& s : d.tracks[t].sectors) {
            // IDs count from 1, so the linear end needs no extra 1: ID 5 on track 2 gives 37
            // sectors, which are linear 0 to 36.
            if (tr_dos_sector(s)) end = std::max(end, t * per_track + s.id);
        }
    }
    Bytes volume(end * sector_size, 0);
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        std::array<bool, 17> taken{};
        for (const disk::Sector& s : d.tracks[t].sectors) {
            // Marked as taken only once it passes, so an unreadable sector does not keep a later
            // readable one of the same number out.
            if (!tr_dos_sector(s) || taken[s.id]) continue;
            taken[s.id] = true;
            const std::size_t at = (t * per_track + s.id - 1) * sector_size;
            // At most one sector's worth is copied, so longer data cannot run into the next
            // sector's place; shorter data leaves zeros behind it.
            std::copy_n(s.data.begin(), std::min(s.data.size(), sector_size), volume.begin() + static_cast<long>(at));
        }
    }
    return volume;
}

// Gives the same bytes as volume_of, but without a copy when the sectors already are views of one
// block laid out like the volume. `views` stays true as long as that holds; once it fails, the
// volume is built anew.
disk::Held held_volume_of(const disk::Disk& d) {
    constexpr std::size_t per_track = disk::trd_track_sectors;
    disk::Held block;
    bool views = true;
    std::size_t end = 0;
    std::vector<bool> placed;
    for (std::size_t t = 0; t < d.tracks.size() && views; ++t) {
        std::array<bool, 17> taken{};
        for (const disk::Sector& s : d.tracks[t].sectors) {
            // The same choice of sectors as in volume_of. If the two differed, the shared block
            // and the built volume could hold different data for the same disk.
            if (!tr_dos_sector(s) || taken[s.id]) continue;
            taken[s.id] = true;
            const std::size_t linear = t * per_track + s.id - 1;
            // The first sector found proposes its block. The others must view that very block, at
            // the offset their track and ID call for.
            if (block == nullptr) block = s.data.held();
            views =
                views && block != nullptr && s.data.size() == sector_size && s.data.views(block, linear * sector_size);
            end = std::max(end, linear + 1);
            // Sectors come in the order they lie on the track, so the flags grow to the highest
            // one met, and the gaps below it stay false.
            if (placed.size() <= linear) placed.resize(linear + 1, false);
            placed[linear] = true;
        }
    }
    // The block is the volume when it is as long and holds nothing but zeros where no sector is.
    views = views && block != nullptr && block->size() == end * sector_size;
    // volume_of leaves zeros where no sector was found. The block has to hold zeros there too, or
    // returning it would show bytes that the disk does not have.
    for (std::size_t linear = 0; views && linear < end; ++linear) {
        if (placed[linear]) continue;
        const auto from = block->begin() + static_cast<long>(linear * sector_size);
        views = std::all_of(from, from + sector_size, [](std::uint8_t b) { return b == 0; });
    }
    return views ? block : disk::hold(volume_of(d));
}

// Writes a volume into a disk and makes the tracks and sectors that are wanting. Tracks past the
// volume's end are left alone.
void put_volume(disk::Disk& d, const Bytes& volume) {
    constexpr std::size_t per_track = disk::trd_track_sectors;
    // Set before the divisions by `heads` below.
    if (d.heads == 0) d.heads = 2;
    // Both counts round up: 257 bytes need 2 sectors, and 17 sectors need 2 tracks.
    const std::size_t sectors = (volume.size() + sector_size - 1) / sector_size;
    const std::size_t tracks = (sectors + per_track - 1) / per_track;
    if (d.tracks.size() < tracks) d.tracks.resize(tracks);
    // Rounds up and does not shrink: 5 tracks on 2 heads make 3 cylinders, unless the disk already
    // has more.
    d.cylinders = std::max<unsigned>(d.cylinders, static_cast<unsigned>((d.tracks.size() + d.heads - 1) / d.heads));
    const disk::Held held = disk::hold(volume);  // one copy, which the sectors view
    for (std::size_t linear = 0; linear < sectors; ++linear) {
        const std::size_t t = linear / per_track;
        const unsigned id = static_cast<unsigned>(linear % per_track + 1);
        std::vector<disk::Sector>& found = d.tracks[t].sectors;
        // Finds the first readable sector of that number, the one volume_of takes, so that what is
        // written here is what is read back.
        auto s = std::find_if(found.begin(), found.end(),
                              [&](const disk::Sector& x) { return x.id == id && tr_dos_sector(x); });
        if (s == found.end()) {
            // A sector of that number that TR-DOS cannot write (another size, no data) stays.
            if (std::any_of(found.begin(), found.end(), [&](const disk::Sector& x) { return x.id == id; })) continue;
            // Linear sector 37 on a two-sided disk becomes ID 6 on track 2, which is cylinder 1,
            // head 0.
            disk::Sector made;
            made.cylinder = static_cast<std::uint8_t>(t / d.heads);
            made.head = static_cast<std::uint8_t>(t % d.heads);
            made.id = static_cast<std::uint8_t>(id);
            made.size_code = 1;
            found.push_back(std::move(made));
            // push_back may move the sectors in memory, so the iterator is taken again after it.
            s = found.end() - 1;
        }
        const std::size_t at = linear * sector_size;
        // Replaces the data alone: a sector that had a bad CRC or a deleted mark keeps it.
        s->data = disk::padded(held, at, sector_size);
    }
}

// 0 means that the type is not known. Adding and moving files refuse to work then, while the
// checks skip what they would compare with the disk's size.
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

// Does not fail on a short image: bytes past its end read as 0, which ends the catalogue and
// empties the disk information. The values are taken as stored, and judging them is left to
// check_trd.
Trd read_trd(const Bytes& image) {
    Trd trd;
    std::size_t i = 0;
    for (; i < catalogue_entries; ++i) {
        const std::size_t at = 16 * i;
        // The end is the first slot that begins with 0x00, whatever the stored number of files
        // says; the two are compared elsewhere.
        if (byte_at(image, at) == 0x00) break;
        Entry e = read_entry(image, at);
        e.first_sector = byte_at(image, at + 14);
        e.first_track = byte_at(image, at + 15);
        // Makes a first byte of 0x01 mean "deleted" for this entry.
        e.on_trd = true;
        trd.entries.push_back(e);
    }
    // A slot after the end whose first byte is not 0 becomes a file as soon as the slots
    // before it are filled.
    for (++i; i < catalogue_entries; ++i) {
        // The search began one slot behind the end, since the end slot itself is empty by
        // definition. With 128 entries there is no slot left and the loop does not run.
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

Data trd_file_data(const Bytes& image, std::size_t index) {
    const Trd trd = read_trd(image);
    if (index >= trd.entries.size()) return {{}, "no such file"};
    const Entry& e = trd.entries[index];
    // Refused because the linear number would hide it: track 1 sector 17 gives 33, the same as
    // track 2 sector 1.
    if (e.first_sector > 15) return {{}, format("first sector %u is not 0 to 15", e.first_sector)};
    const std::size_t at = sector_size * e.linear_start();
    const std::size_t count = sector_size * e.sectors;
    // Tested before the iterators are formed, which must not go past the image's end. Trimmed
    // images are fine as long as the file itself is whole.
    if (at + count > image.size()) {
        return {{}, format("its sectors end at byte %zu, past the image's end at %zu", at + count, image.size())};
    }
    Data data;
    data.sectors.assign(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
    return data;
}

namespace {

// The problems of the catalogue's files themselves, which no rewrite of the disk information
// mends: positions, overlaps, files past the disk or the image.
std::vector<std::string> trd_file_problems(const Trd& trd, std::size_t total, std::size_t image_size, bool cp866) {
    // Used by check_trd to report and by trd_repaired to refuse, so a new test here also makes a
    // repair turn down the images that fail it.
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
        for (std::size_t j = 0; j < i; ++j) {
            const Entry& other = trd.entries[j];
            const std::size_t other_begin = other.linear_start();
            const std::size_t other_end = other_begin + other.sectors;
            // Two ranges overlap when each begins before the other ends. Files at 16 to 21 and 20
            // to 24, ends exclusive, share sector 20; the message shows inclusive ends, hence the
            // minus 1.
            if (e.sectors > 0 && other.sectors > 0 && begin < other_end && other_begin < end) {
                problems.push_back(format("%s: sectors %zu to %zu overlap %s at %zu to %zu", name.c_str(), begin,
                                          end - 1, entry_label(j, other, cp866).c_str(), other_begin, other_end - 1));
            }
        }
    }
    return problems;
}

}  // namespace

// Each test adds its own message and the rest still run, so one wrong number can show up in
// several lines. The tests of the disk's size need a known type.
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
        // Read without `on_trd`, since it is wanted for its name in the message and is no file of
        // the catalogue.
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
    if (total != 0 && trd.first_free() > total) {
        problems.push_back(format("first free sector at track %u sector %u is off the disk's %zu sectors",
                                  trd.first_free_track, trd.first_free_sector, total));
    }
    // Compared with the end over deleted files as well, because their sectors are not given back
    // by deleting them.
    if (trd.first_free() != end) {
        problems.push_back(format("first free sector at track %u sector %u, but the files end at track %zu sector %zu",
                                  trd.first_free_track, trd.first_free_sector, end / 16, end % 16));
    }
    // Files that run past the disk leave 0 free sectors, where a plain subtraction of unsigned
    // numbers would wrap.
    if (total != 0 && trd.free_sectors != total - std::min(total, end)) {
        problems.push_back(format("%u free sectors, but %zu of %zu are free after the files", trd.free_sectors,
                                  total - std::min(total, end), total));
    }
    return problems;
}

Bytes new_trd(std::string_view label, unsigned tracks, unsigned sides) {
    // 40 tracks give 0x19 or 0x17, other numbers 0x18 or 0x16, the first of each pair for one
    // side.
    const std::uint8_t type = tracks == 40 ? (sides == 1 ? 0x19 : 0x17) : (sides == 1 ? 0x18 : 0x16);
    const std::size_t total = disk_sectors(type);
    Bytes image(total * sector_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = 0;
    info[0xE2] = 1;
    info[0xE3] = type;
    info[0xE4] = 0;
    // Track 0 is not free space: a disk of 2560 sectors starts with 2544 free, one of 640 with
    // 624.
    put_word(info + 0xE5, static_cast<std::uint16_t>(total - 16));
    info[0xE7] = 0x10;
    std::memset(info + 0xEA, ' ', 9);
    info[0xF4] = 0;
    std::memset(info + 0xF5, ' ', 8);
    std::memcpy(info + 0xF5, label.data(), std::min<std::size_t>(label.size(), 8));
    return image;
}

namespace {

// Why a TRD has no place for one more file of `sectors` sectors: its disk information, its
// catalogue or its free space do not hold together. Empty when it has one, at `start`.
std::string trd_place_refusal(const Bytes& image, const Trd& trd, unsigned sectors, std::size_t& start) {
    // The tests build on each other: the number of files must be right before it can serve as a
    // slot number, and `start` must lie on the disk before the room behind it is worked out.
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
    // The slot behind the new entry must be empty to end the catalogue. With 127 files the new one
    // takes the last slot and the next 16 bytes already belong to the disk information, hence the
    // first condition.
    if (trd.files + 1u < catalogue_entries && byte_at(image, 16u * (trd.files + 1u)) != 0x00) {
        return format(
            "entry %u, after the catalogue's end, is not empty: the new file would bring it back "
            "(betadisk check tells more)",
            trd.files + 2u);
    }
    start = trd.first_free();
    // A `start` equal to `total` passes, as on a full disk; the room then comes out as 0 and the
    // last test refuses.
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
        // Deleted files are tested too, so a new file does not go over their sectors.
        if (e.sectors > 0 && e.linear_start() + e.sectors > start) {
            return format("the first free sector, track %u sector %u, lies inside %s (betadisk check tells more)",
                          trd.first_free_track, trd.first_free_sector, shown(e.display_name()).c_str());
        }
    }
    // Neither number is enough alone. If the disk says 100 free sectors but 60 remain behind
    // `start`, the room is 60.
    const std::size_t room = std::min<std::size_t>(trd.free_sectors, total - start);
    if (sectors > room) return format("too few free sectors: %u needed, %zu free", sectors, room);
    return {};
}

}  // namespace

std::string trd_added(const Bytes& image, const NewFile& file, Bytes& changed) {
    Trd trd = read_trd(image);
    std::size_t start = 0;
    // `changed` is not touched before this test passes, so it is left as it was on a refusal.
    if (std::string why = trd_place_refusal(image, trd, file.entry.sectors, start); !why.empty()) return why;
    const std::size_t end = start + file.entry.sectors;
    changed = image;
    // An image trimmed after its last file grows just as far as the new file needs, not to the
    // disk's full size.
    if (changed.size() < sector_size * end) changed.resize(sector_size * end, 0);
    // Copies the data as given, so `file.sectors` must be no longer than the number of sectors in
    // its entry.
    std::copy(file.sectors.begin(), file.sectors.end(), changed.begin() + static_cast<long>(sector_size * start));
    // The number of files is the first empty slot, as trd_place_refusal has made sure. The pointer
    // is taken after the resize, which may move the bytes.
    std::uint8_t* slot = changed.data() + 16 * trd.files;
    write_entry(slot, file.entry);
    // Sector first, then track: linear sector 37 is stored as 5 and 2.
    slot[14] = static_cast<std::uint8_t>(start % 16);
    slot[15] = static_cast<std::uint8_t>(start / 16);
    trd.first_free_sector = static_cast<std::uint8_t>(end % 16);
    trd.first_free_track = static_cast<std::uint8_t>(end / 16);
    // Cannot go below zero, since the file's sectors were found to be no more than the free ones.
    trd.free_sectors = static_cast<std::uint16_t>(trd.free_sectors - file.entry.sectors);
    trd.files = static_cast<std::uint8_t>(trd.files + 1);
    write_disk_info(changed, trd);
    return {};
}

std::string trd_labelled(const Bytes& image, std::string_view label, Bytes& changed) {
    if (label.size() > 8) return format("a label has at most 8 bytes, not %zu", label.size());
    // Copied before the next test, so `changed` holds the unchanged image when the information
    // sector is missing.
    changed = image;
    if (changed.size() < info_offset + sector_size) return "the image has no disk information";
    // Blanks first, so that nothing of a longer old label is left behind a shorter new one.
    std::memset(changed.data() + info_offset + 0xF5, ' ', 8);
    std::memcpy(changed.data() + info_offset + 0xF5, label.data(), label.size());
    return {};
}

// Takes the name and the type from `renamed` and ignores its other fields. The index is not tested
// here: the caller must have it from this image's catalogue. Whether the new name is already in
// use is not looked at either.
std::string trd_renamed(const Bytes& image, std::size_t index, const Entry& renamed, Bytes& changed) {
    changed = image;
    std::memcpy(changed.data() + 16 * index, renamed.name.data(), 8);
    changed[16 * index + 8] = renamed.type;
    return {};
}

namespace {

// "track 2 sector 13 to track 3 sector 12": a run of linear sectors, for a message.
std::string sector_run(std::size_t first, std::size_t last) {
    if (first == last) return format("track %zu sector %zu", first / 16, first % 16);
    return format("track %zu sector %zu to track %zu sector %zu", first / 16, first % 16, last / 16, last % 16);
}

// The runs of sectors in `wanted` (one flag a linear sector), for a message.
std::vector<std::string> sector_runs(const std::vector<bool>& wanted) {
    // Flags set at 16, 17 and 20 give two runs, 16 to 17 and 20 alone.
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!wanted[i]) continue;
        std::size_t last = i;
        while (last + 1 < wanted.size() && wanted[last + 1]) ++last;
        runs.push_back(sector_run(i, last));
        // The loop's own step then goes on behind the run.
        i = last;
    }
    return runs;
}

bool sector_is_blank(const Bytes& image, std::size_t linear) {
    const std::size_t at = sector_size * linear;
    // A trimmed image has lost its empty end, so sectors past it count as blank. One cut in the
    // middle is judged by the bytes that are there.
    if (at >= image.size()) return true;
    const auto begin = image.begin() + static_cast<long>(at);
    const auto end = image.begin() + static_cast<long>(std::min(image.size(), at + sector_size));
    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

// Finds sectors with data that no catalogue entry accounts for, and tells what is left of the
// deleted files. Live files are marked first, because the sectors they hold now are no longer a
// deleted file's.
Unfiled unfiled(const Bytes& image) {
    Unfiled result;
    const Trd trd = read_trd(image);
    // Whole sectors alone; a rest shorter than a sector is not examined.
    const std::size_t count = image.size() / sector_size;
    std::vector<bool> held(count, false);
    for (const Entry& e : trd.entries) {
        if (e.deleted()) continue;
        // The bound keeps an entry that points past the image from writing outside the flags.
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
            // Set before the test for blanks, and kept apart from `held`: two deleted files that
            // claim the same sector both list it.
            deleted_held[linear] = true;
            if (sector_is_blank(image, linear)) continue;
            its[linear] = true;
            ++with_data;
        }
        // Deleting a file puts 0x01 over its name's first byte, which lists as '?', as TR-DOS shows it.
        Entry shown_entry = e;
        // Done on a copy, so the entry keeps the 0x01 by which it is known as deleted.
        shown_entry.name[0] = '?';
        std::string line = entry_label(i, shown_entry) + ", deleted";
        if (with_data != 0) {
            const std::vector<std::string> runs = sector_runs(its);
            std::string where;
            // Names at most four runs: with 6 of them, the line ends in "and 2 runs more".
            for (std::size_t r = 0; r < runs.size() && r < 4; ++r) where += (r == 0 ? "" : ", ") + runs[r];
            if (runs.size() > 4) where += format(" and %zu runs more", runs.size() - 4);
            line += format(", with its %zu sectors that hold data: ", with_data) + where;
        }
        result.deleted_files.push_back(line);
    }
    std::vector<bool> outside(count, false);
    for (std::size_t linear = system_sectors; linear < count; ++linear) {
        outside[linear] = !held[linear] && !deleted_held[linear] && !sector_is_blank(image, linear);
        // Adds the flag as 0 or 1.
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
    // Two passes, live files first, so that a sector claimed by both a live and a deleted file
    // goes to the live one. Within a pass the earlier entry wins.
    for (const bool live : {true, false}) {
        for (std::size_t i = 0; i < trd.entries.size(); ++i) {
            const Entry& e = trd.entries[i];
            // Skips the deleted entries in the first pass and the live ones in the second.
            if (e.deleted() == live) continue;
            for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < count; ++n) {
                const std::size_t linear = e.linear_start() + n;
                if (claimed[linear]) continue;
                claimed[linear] = true;
                // Keeps which entry it is and the how-manieth of its sectors this one is, both
                // from 0.
                result[linear] = {live ? Place::file : Place::deleted, i, n};
            }
        }
    }
    for (std::size_t linear = 0; linear < count; ++linear) {
        if (claimed[linear]) continue;
        // Sectors 0 to 7 are the catalogue and 8 is the information. This is reached for unclaimed
        // sectors alone, so an entry that points into the system track shows up as the file there.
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

// Closes the gaps that deleted files leave by packing the live ones from track 1 on. `image` is
// assigned in one place, after the result has been read back and compared, so a refusal leaves it
// as it was.
Moved move_files(Bytes& image, bool force) {
    Moved result;
    const Trd trd = read_trd(image);
    // Holds copies of the files' sectors, so a file written to its new place cannot spoil one that
    // has yet to be moved.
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
    std::size_t at = 16;
    // A deleted entry is reason enough to go on, even if no file has to change its sectors: its
    // slot is still to be cleared.
    bool moves = deleted_count(trd) != 0;
    for (std::size_t i = 0, live = 0; i < trd.entries.size(); ++i) {
        if (trd.entries[i].deleted()) continue;
        targets.push_back(at);
        moves = moves || trd.entries[i].linear_start() != at || i != live;
        // `live` steps through the list in parallel, which works because trd_live_files skips the
        // same entries. Files of 5 and 3 sectors get the targets 16 and 21.
        at += files.files[live++].entry.sectors;
    }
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
        // Filled in with `force` as well, so the caller can tell what was overwritten.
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
        // A target can lie past the end of a trimmed image.
        if (changed.size() < sector_size * (to + f.entry.sectors))
            changed.resize(sector_size * (to + f.entry.sectors), 0);
        std::copy(f.sectors.begin(), f.sectors.end(), changed.begin() + static_cast<long>(sector_size * to));
        // Live files take the first slots without gaps, so the slot is the place in the list and
        // not the old index.
        std::uint8_t* slot = changed.data() + 16 * i;
        write_entry(slot, f.entry);
        slot[14] = static_cast<std::uint8_t>(to % 16);
        slot[15] = static_cast<std::uint8_t>(to / 16);
    }
    // The slots the old catalogue used after the live entries: the first one is the new end.
    for (std::size_t i = files.files.size(); i < trd.entries.size(); ++i) std::fill_n(changed.begin() + 16 * i, 16, 0);
    // `at` is now the sector behind the last file and at most `total`, so the free count cannot
    // wrap. Sectors behind it keep their old bytes and merely count as free.
    moved.files = static_cast<std::uint8_t>(files.files.size());
    moved.deleted = 0;
    moved.first_free_sector = static_cast<std::uint8_t>(at % 16);
    moved.first_free_track = static_cast<std::uint8_t>(at / 16);
    moved.free_sectors = static_cast<std::uint16_t>(total - at);
    write_disk_info(changed, moved);
    // Every live file, in its order, with its data; every sector that no moved file lands on
    // as it was.
    const Files after = trd_live_files(changed);
    // Reads the result with the same code that read the original, so a wrong slot, position or
    // count shows up before the image is replaced.
    if (!after.error.empty() || after.files.size() != files.files.size() || !disk::trd_evidence(changed).empty()) {
        result.refusal = "the moved image would not read back";
        return result;
    }
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        // same_name covers the name and type alone, so the start and length need their own
        // comparisons.
        if (!after.files[i].entry.same_name(files.files[i].entry) || after.files[i].sectors != files.files[i].sectors ||
            after.files[i].entry.start != files.files[i].entry.start ||
            after.files[i].entry.length != files.files[i].entry.length) {
            result.refusal = "the moved image would lose " + shown(files.files[i].entry.display_name());
            return result;
        }
    }
    // One more than the whole sectors, to cover a rest at the image's end.
    std::vector<bool> landed(changed.size() / sector_size + 1, false);
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        for (std::size_t n = 0; n < files.files[i].entry.sectors; ++n) landed[targets[i] + n] = true;
    }
    // Begins behind the catalogue and the disk information, which were rewritten on purpose.
    for (std::size_t linear = system_sectors; linear < landed.size(); ++linear) {
        const std::size_t from = sector_size * linear;
        // What lies past the old image was added by the resize and has nothing to be compared
        // with.
        if (landed[linear] || from >= image.size()) continue;
        if (!std::equal(image.begin() + static_cast<long>(from),
                        image.begin() + static_cast<long>(std::min(image.size(), from + sector_size)),
                        changed.begin() + static_cast<long>(from))) {
            result.refusal = "the move would change " + sector_run(linear, linear) + ", which no file lands on";
            return result;
        }
    }
    // From here on the caller sees the moved volume; the paths that return earlier leave `image`
    // untouched.
    image = std::move(changed);
    return result;
}

std::string trd_removed(const Bytes& image, std::size_t index, Bytes& changed) {
    Trd trd = read_trd(image);
    if (index >= trd.entries.size()) return "no such file";
    // Refers to the entry in `trd`, whose stored numbers change below while its entries do not, so
    // `e` keeps the old position.
    const Entry& e = trd.entries[index];
    if (e.deleted()) return "deleted already";
    changed = image;
    std::uint8_t* slot = changed.data() + 16 * index;
    // Sectors can be given back only if the file is last in the catalogue and on the disk, and the
    // stored count agrees. With 5 sectors at linear 40 and free space from 45, the free space then
    // starts at 40 again.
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
        // The slot must not become 0x00 here, as that would end the catalogue before the files
        // behind it. The number of files and the free sectors stay, because the entry still
        // occupies both.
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
    // Tested first so that a one-sided 80-track disk keeps 0x18; by size alone its 1280 sectors
    // would make it 0x17.
    if (disk_sectors(stored) == sectors) return stored;
    if (sectors == 160 * 16) return 0x16;
    if (sectors == 80 * 16) return 0x17;
    if (sectors == 40 * 16) return 0x19;
    // An image of 1000 sectors keeps a stored 0x18, which has room for 1280, but not 0x19 with its
    // 640, and becomes 0x16.
    if (disk_sectors(stored) >= sectors) return stored;
    return 0x16;
}

std::string place(std::size_t linear) { return format("track %zu sector %zu", linear / 16, linear % 16); }

}  // namespace

// Works the disk information out anew from the catalogue, which it takes as the truth and does not
// alter. If the files themselves contradict each other or the disk, there is nothing to go by and
// it refuses.
Repair trd_repaired(const Bytes& image, Bytes& changed) {
    Repair result;
    changed = image;
    const Trd trd = read_trd(image);
    // Starts from the stored values, so that old and new can be compared field by field below.
    Trd fixed = trd;
    fixed.disk_type = type_for_size(image.size(), trd.disk_type);
    const std::size_t total = disk_sectors(fixed.disk_type);
    // Judged by the corrected type's size: a wrong stored type must not make good files look as if
    // they ran past the disk.
    const std::vector<std::string> problems = trd_file_problems(trd, total, image.size(), false);
    if (!problems.empty()) {
        result.refusal = "its catalogue itself is inconsistent: " + problems.front() + " (betadisk check tells more)";
        return result;
    }
    const std::size_t end = used_end(trd);
    fixed.files = static_cast<std::uint8_t>(trd.entries.size());
    fixed.deleted = static_cast<std::uint8_t>(deleted_count(trd));
    // Files ending at linear sector 21 on a disk of 2560 give track 1 sector 5 and 2539 free
    // sectors.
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
    // The linear numbers can agree while the stored pair is still wrong: track 1 sector 20 and
    // track 2 sector 4 are both 36. The second test reports that change too.
    if (fixed.first_free() != trd.first_free() || trd.first_free_sector > 15) {
        result.changes.push_back(format("first free sector track %u sector %u, now %s", trd.first_free_track,
                                        trd.first_free_sector, place(end).c_str()));
    }
    if (fixed.free_sectors != trd.free_sectors) {
        result.changes.push_back(format("free sectors %u, now %u", trd.free_sectors, fixed.free_sectors));
    }
    // Written even when `changes` is empty, in which case the same values go back.
    write_disk_info(changed, fixed);
    return result;
}

}  // namespace trdos
