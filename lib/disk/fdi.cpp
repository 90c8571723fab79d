// FDI: a 14-byte header ("FDI", write protection, cylinders, heads, the offsets of the text and
// of the data area, the length of an extra header), a track header for each track (c0h0,
// c0h1, c1h0...: the offset of its data, two bytes, its sector count, and 7 bytes a sector:
// C H R N, flags, the offset of its data in the track's), a NUL-ended text, and the data.
// Flags: bit 7 a deleted-data mark, bit 6 an ID field with no data field, bits 0 to 5 "the CRC
// holds when read as 128 << n bytes" (all of them clear: a data CRC error). Every offset is
// sought, never assumed: the areas need not be adjacent.
#include "disk/fdi.hpp"

#include <algorithm>
#include <cstring>

namespace disk {
namespace {

constexpr std::size_t header_size = 14;
constexpr std::size_t track_header_size = 7;
constexpr std::size_t sector_descriptor_size = 7;
constexpr std::uint8_t flag_deleted = 0x80;
constexpr std::uint8_t flag_no_data = 0x40;
constexpr std::uint8_t crc_bits = 0x3F;

std::uint16_t word(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t dword(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(word(b, at)) | static_cast<std::uint32_t>(word(b, at + 2)) << 16;
}
void put_word(Bytes& b, std::size_t at, std::size_t value) {
    b[at] = static_cast<std::uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}
void put_dword(Bytes& b, std::size_t at, std::size_t value) {
    put_word(b, at, value & 0xFFFF);
    put_word(b, at + 2, value >> 16 & 0xFFFF);
}

// Walks the track headers; each sector found is given to `take`, with where its data lie (its
// data left to the taker). Empty, or why the bytes are no FDI this reader can read.
template <class Take>
std::string walk(const Bytes& b, Take take) {
    if (b.size() < header_size || std::memcmp(b.data(), "FDI", 3) != 0) return "FDI: no FDI signature";
    const std::size_t cylinders = word(b, 4);
    const std::size_t heads = word(b, 6);
    const std::size_t data = word(b, 10);
    if (heads < 1 || heads > 2) return format("FDI: %zu heads, not 1 or 2", heads);
    if (cylinders < 1 || cylinders > 255) return format("FDI: %zu cylinders", cylinders);
    if (data > b.size()) return format("FDI: its data area at byte %zu lies past its end", data);
    std::size_t at = header_size + word(b, 12);
    for (std::size_t track = 0; track < cylinders * heads; ++track) {
        if (at + track_header_size > b.size()) return format("FDI: the header of track %zu runs past its end", track);
        const std::size_t track_data = data + dword(b, at);
        const std::size_t count = b[at + 6];
        at += track_header_size;
        if (at + sector_descriptor_size * count > b.size()) {
            return format("FDI: the sectors of track %zu run past its end", track);
        }
        for (std::size_t n = 0; n < count; ++n, at += sector_descriptor_size) {
            Sector s;
            s.cylinder = b[at];
            s.head = b[at + 1];
            s.id = b[at + 2];
            s.size_code = b[at + 3];
            const std::uint8_t flags = b[at + 4];
            s.deleted_mark = (flags & flag_deleted) != 0;
            s.data_missing = (flags & flag_no_data) != 0;
            std::size_t data_at = 0;
            if (!s.data_missing) {
                if (s.size_code > 7) {
                    return format("FDI: sector %u of track %zu has size code %u", s.id, track, s.size_code);
                }
                const std::size_t from = track_data + word(b, at + 5);
                data_at = from;
                if (from + s.size() > b.size()) {
                    return format("FDI: the data of sector %u of track %zu run past its end", s.id, track);
                }
                s.bad_crc = (flags & crc_bits) == 0;
            }
            take(track, std::move(s), data_at);
        }
    }
    return {};
}

}  // namespace

std::string fdi_evidence(const Bytes& bytes) {
    return walk(bytes, [](std::size_t, Sector&&, std::size_t) {});
}

Disk read_fdi(const Held& held) {
    const Bytes& bytes = *held;
    std::vector<std::pair<std::size_t, Sector>> found;
    if (!walk(bytes, [&](std::size_t track, Sector&& s, std::size_t at) {
             if (!s.data_missing) s.data = SectorBytes(held, at, s.size());
             found.emplace_back(track, std::move(s));
         }).empty())
        return {};
    Disk disk;
    disk.cylinders = word(bytes, 4);
    disk.heads = word(bytes, 6);
    // The text: from its offset to its NUL, within the bytes; where it stands before the data,
    // never into them, so that a text whose NUL is missing does not take the sectors' bytes.
    const std::size_t text_at = word(bytes, 8);
    const std::size_t data_at = word(bytes, 10);
    const std::size_t text_end = text_at < data_at ? std::min(data_at, bytes.size()) : bytes.size();
    for (std::size_t at = text_at; at < text_end && bytes[at] != 0; ++at) {
        disk.text.push_back(static_cast<char>(bytes[at]));
    }
    disk.tracks.resize(std::size_t{disk.cylinders} * disk.heads);
    for (auto& [track, s] : found) disk.tracks[track].sectors.push_back(std::move(s));
    return disk;
}

Bytes patch_fdi(const Bytes& bytes, const std::vector<Replaced>& sectors) {
    Bytes patched = bytes;
    std::vector<bool> done(sectors.size(), false);
    bool fits = true;
    const std::string why = walk(bytes, [&](std::size_t track, Sector&& s, std::size_t at) {
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            const Replaced& r = sectors[i];
            if (done[i] || r.track != track || r.id != s.id) continue;
            done[i] = true;  // the first of its number is the one a reader takes
            if (s.data_missing || s.size() != r.data.size()) {
                fits = false;
                return;
            }
            std::copy(r.data.begin(), r.data.end(), patched.begin() + static_cast<long>(at));
        }
    });
    if (!why.empty() || !fits || std::find(done.begin(), done.end(), false) != done.end()) return {};
    return patched;
}

Bytes write_fdi(const Disk& disk) {
    if (disk.cylinders == 0) return {};
    const unsigned heads = disk.heads == 0 ? 1 : disk.heads;
    const std::size_t tracks = std::size_t{disk.cylinders} * heads;
    std::size_t headers = 0;
    for (std::size_t t = 0; t < tracks; ++t) {
        headers +=
            track_header_size + sector_descriptor_size * (t < disk.tracks.size() ? disk.tracks[t].sectors.size() : 0);
    }
    const std::size_t text = header_size + headers;
    // The disk's text, to its first NUL (which would end it), and the NUL that ends it.
    const std::string said = disk.text.substr(0, disk.text.find('\0'));
    const std::size_t data = text + said.size() + 1;
    if (data > 0xFFFF) return {};  // the offsets of the text and the data have 16 bits
    Bytes b(data, 0);
    std::copy(said.begin(), said.end(), b.begin() + static_cast<long>(text));
    std::memcpy(b.data(), "FDI", 3);
    put_word(b, 4, disk.cylinders);
    put_word(b, 6, heads);
    put_word(b, 8, text);
    put_word(b, 10, data);
    std::size_t at = header_size;
    std::size_t track_data = 0;
    Bytes area;
    for (std::size_t t = 0; t < tracks; ++t) {
        static const Track none;
        const Track& track = t < disk.tracks.size() ? disk.tracks[t] : none;
        put_dword(b, at, track_data);
        b[at + 6] = static_cast<std::uint8_t>(track.sectors.size());
        at += track_header_size;
        std::size_t offset = 0;
        for (const Sector& s : track.sectors) {
            b[at] = s.cylinder;
            b[at + 1] = s.head;
            b[at + 2] = s.id;
            b[at + 3] = s.size_code;
            std::uint8_t flags = s.deleted_mark ? flag_deleted : 0;
            if (s.data_missing) {
                flags |= flag_no_data;
            } else if (!s.bad_crc) {
                // The bit of its size; past 4096 bytes, the bit of the largest.
                flags |= static_cast<std::uint8_t>(1u << std::min<unsigned>(s.size_code, 5));
            }
            b[at + 4] = flags;
            if (offset > 0xFFFF) return {};  // a sector's offset in its track has 16 bits
            put_word(b, at + 5, offset);
            at += sector_descriptor_size;
            if (!s.data_missing) {
                const Bytes bytes = s.data.copy(s.size());
                area.insert(area.end(), bytes.begin(), bytes.end());
                offset += s.size();
            }
        }
        track_data += offset;
    }
    b.insert(b.end(), area.begin(), area.end());
    return b;
}

}  // namespace disk
