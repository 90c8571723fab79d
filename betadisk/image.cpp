// The formats of TR-DOS disk images and Beta-disk files, in memory.
#include "betadisk/image.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "betapack/header.hpp"

namespace betadisk {
namespace {

// The catalogue fills the sectors before this one: 128 entries of 16 bytes end at byte 2048,
// exactly where this sector begins.
constexpr std::size_t info_offset = 8 * sector_size;  // the disk information, sector 8
constexpr std::size_t scl_signature_size = 8;
constexpr std::size_t scl_entry_size = 14;
constexpr std::uint16_t new_disk_free = 2544;  // 160 tracks of 16 sectors, track 0 aside

// Reading past the end gives 0 instead of failing, so the header and catalogue readers need no
// length tests for single fields. A missing byte cannot be told from a stored 0; where that
// matters, the caller compares sizes.
std::uint8_t byte_at(const Bytes& b, std::size_t at) { return at < b.size() ? b[at] : 0; }
std::uint16_t word_at(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(byte_at(b, at) | byte_at(b, at + 1) << 8);
}
void put_word(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Text beyond 255 characters is cut off. The values go through C varargs unchecked, so each must
// match its conversion: %zu for size_t, %u for the small unsigned fields, c_str() for strings.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The 14 bytes an entry shares between the catalogues: name, type, start, length, sectors.
Entry read_entry(const Bytes& b, std::size_t at) {
    // The position and on_trd keep their defaults here, and read_trd fills them in; an entry read
    // from an SCL image therefore never counts as deleted.
    Entry e;
    for (std::size_t i = 0; i < 8; ++i) e.name[i] = byte_at(b, at + i);
    e.type = byte_at(b, at + 8);
    e.start = word_at(b, at + 9);
    e.length = word_at(b, at + 11);
    e.sectors = byte_at(b, at + 13);
    return e;
}
void write_entry(std::uint8_t* at, const Entry& e) {
    std::memcpy(at, e.name.data(), 8);
    at[8] = e.type;
    put_word(at + 9, e.start);
    put_word(at + 11, e.length);
    at[13] = e.sectors;
}

std::uint32_t sum_of(const Bytes& b, std::size_t end) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < end; ++i) sum += b[i];
    return sum;
}

bool scl_checksum_holds(const Bytes& image) {
    // The smallest SCL is signature, count byte and checksum, 13 bytes; a size below 4 would also
    // make the subtraction that follows wrap around.
    if (image.size() < scl_signature_size + 1 + 4) return false;
    const std::size_t end = image.size() - 4;
    const std::uint32_t stored = static_cast<std::uint32_t>(image[end]) | static_cast<std::uint32_t>(image[end + 1]) << 8 |
                                 static_cast<std::uint32_t>(image[end + 2]) << 16 |
                                 static_cast<std::uint32_t>(image[end + 3]) << 24;
    return stored == sum_of(image, end);
}

// Call this once, after everything else is in place. The sum is taken before the first push_back,
// so the four checksum bytes, low byte first, do not count themselves. An empty SCL sums to 597,
// or 0x255, and ends in 55 02 00 00.
void seal_scl(Bytes& image) {
    const std::uint32_t sum = sum_of(image, image.size());
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
}

// The offset of each SCL file's sectors; the last element is where the checksum should stand.
std::vector<std::size_t> scl_offsets(const Scl& scl) {
    std::vector<std::size_t> offsets;
    // The start depends on the declared count, not on the entries read. With two entries of 3 and
    // 1 sectors the data begins at 9 + 28 = 37, the second file at 37 + 768 = 805, and the last
    // element is 1061. Without entries that one element is still there, so back() is valid.
    std::size_t at = scl_signature_size + 1 + scl_entry_size * scl.declared;
    for (const Entry& e : scl.entries) {
        offsets.push_back(at);
        at += sector_size * e.sectors;
    }
    offsets.push_back(at);
    return offsets;
}

// Only the fields that adding or removing a file changes go back; disk type, identifier and label
// stay as the image has them. The resize may move the buffer, so pointers into the image taken
// earlier must not be used after this call.
void write_disk_info(Bytes& image, const Trd& trd) {
    // An image trimmed inside its system sector gets the whole of it.
    if (image.size() < info_offset + sector_size) image.resize(info_offset + sector_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = trd.first_free_sector;
    info[0xE2] = trd.first_free_track;
    info[0xE4] = trd.files;
    put_word(info + 0xE5, trd.free_sectors);
    info[0xF4] = trd.deleted;
}

}  // namespace

std::string Entry::display_name() const {
    std::size_t n = 8;
    while (n > 0 && name[n - 1] == ' ') --n;
    std::string text(name.begin(), name.begin() + static_cast<long>(n));
    text += '.';
    text += static_cast<char>(type);
    return text;
}

Kind recognise(const Bytes& file) {
    if (file.size() >= scl_signature_size && std::memcmp(file.data(), "SINCLAIR", scl_signature_size) == 0) {
        return Kind::scl;
    }
    // The identifier sits at byte 2279, so an image trimmed within sector 8 is accepted as long as
    // it reaches that byte; fields behind the end are then read as 0.
    if (file.size() <= trd_full_size && file.size() > info_offset + 0xE7 && file[info_offset + 0xE7] == 0x10) {
        return Kind::trd;
    }
    if (file.size() >= 17 && betapack::header_checksum_holds(file.data())) return Kind::beta_file;
    return Kind::unknown;
}

BetaHeader read_beta_header(const Bytes& file) {
    BetaHeader h;
    h.entry = read_entry(file, 0);
    h.byte13 = byte_at(file, 13);
    // read_entry took byte 13 for the sector count, as the catalogues place it. This header has an
    // extra byte there, so the count follows at 14 and replaces the first reading.
    h.entry.sectors = byte_at(file, 14);
    h.checksum = word_at(file, 15);
    betapack::HeaderBytes info{};
    for (std::size_t i = 0; i < info.size(); ++i) info[i] = byte_at(file, i);
    h.computed = betapack::checksum(info);
    return h;
}

// The sector count in the header comes from the entry, not from the size of the data, so the two
// must agree at 256 bytes a sector; otherwise check reports the file as truncated or too long.
Bytes beta_file(const Entry& entry, const Bytes& sectors) {
    betapack::BETAHEADER header;
    header.INFO.FNAME = entry.name;
    header.INFO.EXT = entry.type;
    header.INFO.STADR = entry.start;
    header.INFO.SIZE = entry.length;
    header.INFO.NULL_ = 0;
    header.INFO.SECT = entry.sectors;
    header.A = betapack::checksum(header.CONT());
    const auto info = header.CONT();
    const auto a = header.A_bytes();
    Bytes file(17 + sectors.size());
    std::memcpy(file.data(), info.data(), info.size());
    file[15] = a[0];
    file[16] = a[1];
    std::copy(sectors.begin(), sectors.end(), file.begin() + 17);
    return file;
}

// The full capacity, track 0 included. On 0, check leaves out its tests against the capacity and
// add_file refuses the image.
std::size_t disk_sectors(std::uint8_t disk_type) {
    switch (disk_type) {
        case 0x16: return 160 * 16;
        case 0x17: return 80 * 16;
        case 0x18: return 80 * 16;
        case 0x19: return 40 * 16;
        default: return 0;
    }
}

Trd read_trd(const Bytes& image) {
    Trd trd;
    for (std::size_t i = 0; i < catalogue_entries; ++i) {
        const std::size_t at = 16 * i;
        // A first byte of 0 ends the catalogue, and byte_at gives 0 past the end, so an image cut
        // inside its catalogue stops here too. Deleted entries, marked 0x01, are kept: their
        // sectors stay occupied and their slots still count.
        if (byte_at(image, at) == 0x00) break;
        Entry e = read_entry(image, at);
        e.first_sector = byte_at(image, at + 14);
        e.first_track = byte_at(image, at + 15);
        e.on_trd = true;
        trd.entries.push_back(e);
    }
    trd.first_free_sector = byte_at(image, info_offset + 0xE1);
    trd.first_free_track = byte_at(image, info_offset + 0xE2);
    trd.disk_type = byte_at(image, info_offset + 0xE3);
    trd.files = byte_at(image, info_offset + 0xE4);
    trd.free_sectors = word_at(image, info_offset + 0xE5);
    trd.identifier = byte_at(image, info_offset + 0xE7);
    trd.deleted = byte_at(image, info_offset + 0xF4);
    for (std::size_t i = 0; i < 8; ++i) trd.label[i] = byte_at(image, info_offset + 0xF5 + i);
    return trd;
}

Scl read_scl(const Bytes& image) {
    Scl scl;
    scl.declared = byte_at(image, scl_signature_size);
    for (std::size_t i = 0; i < scl.declared; ++i) {
        const std::size_t at = scl_signature_size + 1 + scl_entry_size * i;
        // The count byte can declare up to 255 entries, so each must fit before it is read. With
        // two declared, the second spans bytes 23 to 36 and needs an image of at least 37. Without
        // this test byte_at would turn the missing bytes into zeros.
        if (at + scl_entry_size > image.size()) {
            scl.entries_complete = false;
            break;
        }
        scl.entries.push_back(read_entry(image, at));
    }
    return scl;
}

std::vector<Entry> entries_of(const Bytes& image, Kind kind) {
    return kind == Kind::trd ? read_trd(image).entries : read_scl(image).entries;
}

Data file_data(const Bytes& image, Kind kind, std::size_t index) {
    Data data;
    std::size_t at = 0;
    std::size_t count = 0;
    if (kind == Kind::trd) {
        const Trd trd = read_trd(image);
        if (index >= trd.entries.size()) return {{}, "no such file"};
        const Entry& e = trd.entries[index];
        if (e.first_sector > 15) return {{}, format("first sector %u is not 0 to 15", e.first_sector)};
        // Track 1, sector 5 is linear sector 21 and byte 5376. A sector above 15 is refused first,
        // since it would run into the next track.
        at = sector_size * e.linear_start();
        count = sector_size * e.sectors;
    } else if (kind == Kind::scl) {
        const Scl scl = read_scl(image);
        if (index >= scl.entries.size()) return {{}, "no such file"};
        // The list has one element more than there are entries, so a valid index has its offset.
        // If entries are missing, the offsets still count all declared ones and lie past the
        // image's end, so the size test further down refuses the file.
        at = scl_offsets(scl)[index];
        count = sector_size * scl.entries[index].sectors;
    } else {
        return {{}, "not a disk image"};
    }
    if (at + count > image.size()) {
        return {{}, format("its sectors end at byte %zu, past the image's end at %zu", at + count, image.size())};
    }
    data.sectors.assign(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
    return data;
}

std::vector<std::string> check(const Bytes& file, Kind kind) {
    std::vector<std::string> problems;
    if (kind == Kind::beta_file || kind == Kind::unknown) {
        if (file.size() < 17) return {format("only %zu bytes, shorter than a 17-byte header", file.size())};
        const BetaHeader h = read_beta_header(file);
        if (h.checksum != h.computed) {
            problems.push_back(format("checksum 0x%04X, but the header's bytes give 0x%04X", h.checksum, h.computed));
        }
        if (h.byte13 != 0) problems.push_back(format("byte 13 is %u, not 0", h.byte13));
        // Rounded up to whole sectors: 256 needs 1, 257 needs 2, 0 needs none. A length above
        // 65280 needs 256, which the one-byte count cannot hold, so such a header is reported
        // whatever its count.
        const unsigned needed = (h.entry.length + 255u) / 256u;
        if (h.entry.sectors != needed) {
            problems.push_back(format("%u sectors, but a length of %u needs %u", h.entry.sectors, h.entry.length, needed));
        }
        const std::size_t size = 17 + sector_size * h.entry.sectors;
        if (file.size() < size) {
            problems.push_back(format("truncated: %zu bytes, 17 + 256 x %u = %zu expected", file.size(),
                                      h.entry.sectors, size));
        } else if (file.size() > size) {
            problems.push_back(format("%zu extra bytes after 17 + 256 x %u = %zu", file.size() - size,
                                      h.entry.sectors, size));
        }
        return problems;
    }
    if (kind == Kind::scl) {
        const Scl scl = read_scl(file);
        if (!scl.entries_complete) {
            return {format("%zu files declared, but the image ends inside their entries (%zu bytes)", scl.declared,
                           file.size())};
        }
        const std::size_t expected = scl_offsets(scl).back() + 4;
        if (file.size() != expected) {
            problems.push_back(format("%zu bytes, but its %zu entries imply %zu", file.size(), scl.declared, expected));
        }
        if (file.size() >= 13 && !scl_checksum_holds(file)) {
            // The checksum is taken from the last four bytes actually there, even when the size is
            // wrong, so a truncated or padded image can report both problems.
            const std::size_t end = file.size() - 4;
            problems.push_back(format("checksum 0x%08X, but the bytes before it sum to 0x%08X",
                                      static_cast<unsigned>(word_at(file, end) | word_at(file, end + 2) << 16),
                                      static_cast<unsigned>(sum_of(file, end))));
        }
        return problems;
    }
    const Trd trd = read_trd(file);
    const std::size_t total = disk_sectors(trd.disk_type);
    if (trd.identifier != 0x10) problems.push_back(format("identifier 0x%02X, not 0x10", trd.identifier));
    if (total == 0) problems.push_back(format("disk type 0x%02X is none of 0x16 to 0x19", trd.disk_type));
    if (trd.files != trd.entries.size()) {
        problems.push_back(format("the disk says %u files, its catalogue holds %zu", trd.files, trd.entries.size()));
    }
    const auto deleted = static_cast<std::size_t>(
        std::count_if(trd.entries.begin(), trd.entries.end(), [](const Entry& e) { return e.deleted(); }));
    if (trd.deleted != deleted) {
        problems.push_back(format("the disk says %u deleted files, its catalogue holds %zu", trd.deleted, deleted));
    }
    // The highest sector end over all entries, deleted ones included, since their sectors are not
    // reused; without files it stays at the first sector of track 1.
    std::size_t used_end = 16;  // track 0 holds the system sectors
    for (std::size_t i = 0; i < trd.entries.size(); ++i) {
        const Entry& e = trd.entries[i];
        const std::string name = format("file %zu (%s)", i + 1, e.display_name().c_str());
        const std::size_t begin = e.linear_start();
        const std::size_t end = begin + e.sectors;
        if (e.first_sector > 15) problems.push_back(format("%s: first sector %u is not 0 to 15", name.c_str(), e.first_sector));
        if (begin < 16) problems.push_back(format("%s: starts in track 0, the system track", name.c_str()));
        // Ends are exclusive: a file of 10 sectors at 2550 ends at 2560 and just fits a disk of
        // type 0x16. The test against the image's size is separate, because a trimmed image may be
        // shorter than its disk.
        if (total != 0 && end > total) {
            problems.push_back(format("%s: ends at sector %zu, past the disk's %zu", name.c_str(), end, total));
        }
        if (sector_size * end > file.size()) {
            problems.push_back(format("%s: ends at byte %zu, past the image's end at %zu", name.c_str(), sector_size * end,
                                      file.size()));
        }
        if (e.type != 'B' && e.length > sector_size * e.sectors) {
            problems.push_back(format("%s: a length of %u does not fit in %u sectors", name.c_str(), e.length, e.sectors));
        }
        // Comparing only with earlier entries reports each pair once. The ranges 16 to 20 and 20
        // to 24 touch without overlapping, and files without sectors occupy nothing.
        for (std::size_t j = 0; j < i; ++j) {
            const Entry& other = trd.entries[j];
            const std::size_t other_begin = other.linear_start();
            const std::size_t other_end = other_begin + other.sectors;
            if (e.sectors > 0 && other.sectors > 0 && begin < other_end && other_begin < end) {
                problems.push_back(format("%s overlaps file %zu (%s)", name.c_str(), j + 1, other.display_name().c_str()));
            }
        }
        used_end = std::max(used_end, end);
    }
    if (trd.first_free_sector > 15) problems.push_back(format("first free sector %u is not 0 to 15", trd.first_free_sector));
    if (trd.first_free() != used_end) {
        problems.push_back(format("first free sector at track %u sector %u, but the files end at track %zu sector %zu",
                                  trd.first_free_track, trd.first_free_sector, used_end / 16, used_end % 16));
    }
    // Free sectors are counted from the first free one to the disk's end, so those of deleted
    // files before it are not among them. A new disk has 2560 - 16 = 2544. The min keeps the
    // subtraction from wrapping when the first free sector lies beyond the disk.
    if (total != 0 && trd.free_sectors != total - std::min(total, trd.first_free())) {
        problems.push_back(format("%u free sectors, but %zu of %zu are free after the first free one",
                                  trd.free_sectors, total - std::min(total, trd.first_free()), total));
    }
    return problems;
}

// The zero fill already makes an empty catalogue, as its first byte is the end marker; only the
// system sector needs values. Label bytes beyond eight are dropped.
Bytes new_trd(std::string_view label) {
    Bytes image(trd_full_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = 0;
    info[0xE2] = 1;
    info[0xE3] = 0x16;
    info[0xE4] = 0;
    put_word(info + 0xE5, new_disk_free);
    info[0xE7] = 0x10;
    std::memset(info + 0xEA, ' ', 9);
    info[0xF4] = 0;
    std::memset(info + 0xF5, ' ', 8);
    std::memcpy(info + 0xF5, label.data(), std::min<std::size_t>(label.size(), 8));
    return image;
}

Bytes new_scl() {
    Bytes image(reinterpret_cast<const std::uint8_t*>("SINCLAIR"), reinterpret_cast<const std::uint8_t*>("SINCLAIR") + 8);
    image.push_back(0);
    seal_scl(image);
    return image;
}

// The count is stored in one byte, so at most 255 files can be passed. Each file's data must be
// 256 bytes times its entry's sector count and follow in entry order, since readers find a file by
// adding up the counts before it.
Bytes build_scl(const std::vector<NewFile>& files) {
    Bytes image = new_scl();
    image.resize(scl_signature_size);
    image.push_back(static_cast<std::uint8_t>(files.size()));
    for (const NewFile& f : files) {
        std::uint8_t entry[scl_entry_size];
        write_entry(entry, f.entry);
        image.insert(image.end(), entry, entry + scl_entry_size);
    }
    for (const NewFile& f : files) image.insert(image.end(), f.sectors.begin(), f.sectors.end());
    seal_scl(image);
    return image;
}

// One unreadable file fails the whole call. `files` then holds only those before it, so look at
// `error` first.
Files live_files(const Bytes& image, Kind kind) {
    Files result;
    const std::vector<Entry> entries = entries_of(image, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        Data data = file_data(image, kind, i);
        if (!data.error.empty()) {
            result.error = entries[i].display_name() + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

// The first match wins if a name and type occur twice. All eight name bytes are compared, so
// `wanted` must be padded as the catalogue's names are.
std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted) {
    const std::vector<Entry> entries = entries_of(image, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted() && entries[i].same_name(wanted)) return i;
    }
    return static_cast<std::size_t>(-1);
}

// The refusals all come before the first change to the image. A file of the same name and type is
// not looked for here; find_file tells whether there is one.
std::string add_file(Bytes& image, Kind kind, const NewFile& file) {
    if (file.sectors.size() != sector_size * file.entry.sectors) return "its sectors do not match its sector count";
    if (file.entry.name[0] <= 0x01) {
        return format("its name begins with byte %u, which a catalogue reads as its end or a deleted file",
                      file.entry.name[0]);
    }
    if (kind == Kind::scl) {
        const Scl scl = read_scl(image);
        if (!scl.entries_complete || scl.entries.size() >= catalogue_entries) {
            return format("the catalogue is full: %zu files, %zu at most", scl.entries.size(), catalogue_entries);
        }
        // The image is rebuilt from its files, which gives it new offsets and a new checksum, and
        // is replaced only once the rebuilt one is complete.
        Files files = live_files(image, kind);
        if (!files.error.empty()) return files.error;
        files.files.push_back(file);
        image = build_scl(files.files);
        return {};
    }
    Trd trd = read_trd(image);
    const std::size_t total = disk_sectors(trd.disk_type);
    if (total == 0) return format("disk type 0x%02X is unknown", trd.disk_type);
    // The new entry goes to slot "number of files": where that is not the catalogue's end, it
    // would overwrite a file or stand where no one reads it.
    if (trd.files != trd.entries.size()) {
        return format("the disk says %u files, its catalogue holds %zu (betadisk check tells more)", trd.files,
                      trd.entries.size());
    }
    if (trd.files >= catalogue_entries) {
        return format("the catalogue is full: %u files, %zu at most", trd.files, catalogue_entries);
    }
    // `start` may equal `total`: a full disk of type 0x16 has its first free sector at track 160,
    // sector 0. It has no room, yet a file without sectors still fits.
    const std::size_t start = trd.first_free();
    if (trd.first_free_sector > 15 || start < 16 || start > total) {
        return format("the first free sector, track %u sector %u, is not on the disk", trd.first_free_track,
                      trd.first_free_sector);
    }
    // Free space that files still occupy would overwrite them, and the catalogue written anew
    // would overwrite a file that claims the system track.
    for (const Entry& e : trd.entries) {
        if (e.sectors > 0 && e.linear_start() < 16) {
            return format("%s lies in track 0, the system track (betadisk check tells more)", e.display_name().c_str());
        }
        if (e.sectors > 0 && e.linear_start() + e.sectors > start) {
            return format("the first free sector, track %u sector %u, lies inside %s (betadisk check tells more)",
                          trd.first_free_track, trd.first_free_sector, e.display_name().c_str());
        }
    }
    // The smaller of what the disk claims and what lies behind `start`, so a free count that is
    // too high cannot lead past the disk's end.
    const std::size_t room = std::min<std::size_t>(trd.free_sectors, total - start);
    if (file.entry.sectors > room) {
        return format("too few free sectors: %u needed, %zu free", file.entry.sectors, room);
    }
    const std::size_t end = start + file.entry.sectors;
    // A trimmed image grows only as far as the new file needs. As `end` is at least 16, the image
    // then covers all of track 0, so the slot exists and write_disk_info does not resize.
    if (image.size() < sector_size * end) image.resize(sector_size * end, 0);
    std::copy(file.sectors.begin(), file.sectors.end(), image.begin() + static_cast<long>(sector_size * start));
    std::uint8_t* slot = image.data() + 16 * trd.files;
    write_entry(slot, file.entry);
    slot[14] = static_cast<std::uint8_t>(start % 16);
    slot[15] = static_cast<std::uint8_t>(start / 16);
    // `end` becomes the next first free sector: 3 sectors from sector 20 end at 23, which is track
    // 1, sector 7.
    trd.first_free_sector = static_cast<std::uint8_t>(end % 16);
    trd.first_free_track = static_cast<std::uint8_t>(end / 16);
    trd.free_sectors = static_cast<std::uint16_t>(trd.free_sectors - file.entry.sectors);
    trd.files = static_cast<std::uint8_t>(trd.files + 1);
    write_disk_info(image, trd);
    return {};
}

std::string remove_file(Bytes& image, Kind kind, std::size_t index) {
    if (kind == Kind::scl) {
        Files files = live_files(image, kind);
        if (!files.error.empty()) return files.error;
        // SCL entries never count as deleted, so a position in this list is also the catalogue
        // index.
        if (index >= files.files.size()) return "no such file";
        files.files.erase(files.files.begin() + static_cast<long>(index));
        image = build_scl(files.files);
        return {};
    }
    Trd trd = read_trd(image);
    if (index >= trd.entries.size()) return "no such file";
    const Entry& e = trd.entries[index];
    std::uint8_t* slot = image.data() + 16 * index;
    // Sectors can be given back only at the end of the used area: the entry must be last in the
    // catalogue, agree with the disk's count and end at the first free sector. A start in track 0
    // is excluded, because free space would then begin among the system sectors.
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
        // The entry keeps its slot and its sectors, and the disk's number of files still includes
        // it; only the mark and the deleted count change.
        slot[0] = 0x01;
        trd.deleted = static_cast<std::uint8_t>(trd.deleted + 1);
    }
    write_disk_info(image, trd);
    return {};
}

}  // namespace betadisk
