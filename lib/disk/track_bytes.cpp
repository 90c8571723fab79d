// The sectors of a track's bytes, and a track's bytes as a drive formats it.
#include "disk/track_bytes.hpp"

#include <algorithm>
#include <bit>

#include "disk/crc16.hpp"

namespace disk {

// Turns a track's bytes and their marks into sectors and back. Reading goes through next_marked
// and mark_at: sectors_of hops from one marked byte to the next, takes the ID fields whose CRC
// holds and pairs each with the data field after it. put_sector writes new data over such a field,
// and needs the sector list and mark positions of a sectors_of run on the same track. The other
// way, formatted_track sizes the gaps and has TrackWriter append each field with its CRC.
std::uint16_t floppy_crc(const std::uint8_t* bytes, std::size_t count) {
    return disk::crc16<floppy_polynomial>(bytes, count, 0xFFFF);
}

// Gives length when no mark is left, so callers loop while the result is below it.
std::size_t RawTrack::next_marked(std::size_t i) const {
    // 64 bits of the map at a time, the lowest first.
    const std::size_t map = (length + 7) / 8;
    while (i < length) {
        const std::size_t byte = i >> 3;
        const std::size_t count = std::min<std::size_t>(8, map - byte);
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < count; ++k) word |= std::uint64_t{marks[byte + k]} << (8 * k);
        // Drops the bits below i, so that the count of trailing zeros starts at i: for i = 10 the
        // load starts at byte 1 and shifts by 2.
        word >>= i & 7;
        // The map's last byte can have bits past the track's end; a hit there becomes length.
        if (word != 0) return std::min(i + static_cast<std::size_t>(std::countr_zero(word)), length);
        i = (byte + count) * 8;
    }
    return length;
}

// Gives the position of the mark byte itself, which is i + 3 for type 0. Started on the second A1
// of a sync it gives none, so a field is found from its first A1 alone.
std::size_t RawTrack::mark_at(std::size_t i, std::uint8_t mark, std::uint8_t other) const {
    if (type == 0) {
        if (i + 3 >= length) return none;
        for (std::size_t k = 0; k < 3; ++k) {
            if (bytes[i + k] != 0xA1 || !marked(i + k)) return none;
        }
        return bytes[i + 3] == mark || bytes[i + 3] == other ? i + 3 : none;
    }
    return i < length && marked(i) && (bytes[i] == mark || bytes[i] == other) ? i : none;
}

std::vector<Sector> sectors_of(const RawTrack& t, const Held* held, std::vector<std::size_t>* data_marks,
                               std::vector<Span>* fields) {
    const auto cover = [&](std::size_t from, std::size_t to) {
        if (fields != nullptr) fields->emplace_back(from, std::min(to, t.length));
    };
    std::vector<Sector> found;
    for (std::size_t i = t.next_marked(0); i < t.length; i = t.next_marked(i + 1)) {
        const std::size_t m = t.mark_at(i, 0xFE, 0xFE);
        if (m == RawTrack::none) continue;
        // The mark, four ID bytes and two CRC bytes take m to m + 6.
        if (m + 7 > t.length) break;
        const std::uint16_t id_crc = static_cast<std::uint16_t>(t.bytes[m + 5] << 8 | t.bytes[m + 6]);
        if (floppy_crc(t.bytes + t.crc_start(m), m + 5 - t.crc_start(m)) != id_crc)
            continue;  // no ID a controller takes
        cover(t.crc_start(m), m + 7);
        Sector s;
        s.cylinder = t.bytes[m + 1];
        s.head = t.bytes[m + 2];
        s.id = t.bytes[m + 3];
        s.size_code = t.bytes[m + 4];  // as the ID field holds it; the size takes its low 3 bits
        // The data field: the next data mark before another ID mark.
        s.data_missing = true;
        std::size_t data_mark = RawTrack::none;
        for (std::size_t j = t.next_marked(m + 7); j < t.length; j = t.next_marked(j + 1)) {
            // Another ID mark ends the search even if that ID's own CRC fails.
            if (t.mark_at(j, 0xFE, 0xFE) != RawTrack::none) break;
            const std::size_t d = t.mark_at(j, 0xFB, 0xF8);
            if (d == RawTrack::none) continue;
            // A data field cut off by the track's end leaves the sector listed as having no data.
            if (d + 1 + s.size() + 2 > t.length) break;
            s.data_missing = false;
            data_mark = d;
            s.deleted_mark = t.bytes[d] == 0xF8;
            if (held != nullptr) {
                // The offset is taken within the held buffer, so t.bytes must point into it when
                // `held` is given.
                s.data = SectorBytes(*held, static_cast<std::size_t>(t.bytes - (*held)->data()) + d + 1, s.size());
            }
            const std::uint16_t data_crc =
                static_cast<std::uint16_t>(t.bytes[d + 1 + s.size()] << 8 | t.bytes[d + 2 + s.size()]);
            s.bad_crc = floppy_crc(t.bytes + t.crc_start(d), d + 1 + s.size() - t.crc_start(d)) != data_crc;
            cover(t.crc_start(d), d + 3 + s.size());
            break;
        }
        found.push_back(std::move(s));
        // One entry a sector, none included, keeps this list in step with `found`.
        if (data_marks != nullptr) data_marks->push_back(data_mark);
        i = m + 5;  // on after the ID field and its CRC
    }
    return found;
}

std::size_t put_sector(const RawTrack& t, const std::vector<Sector>& found, const std::vector<std::size_t>& data_marks,
                       std::uint8_t id, const Bytes& data, std::uint8_t* out) {
    // The first of its number is the one a reader takes.
    std::size_t k = 0;
    while (k < found.size() && found[k].id != id) ++k;
    if (k == found.size() || found[k].data_missing || found[k].size() != data.size()) return RawTrack::none;
    const std::size_t d = data_marks[k];
    std::copy(data.begin(), data.end(), out + d + 1);
    // Read from `out`, which must already hold the track's sync and mark bytes before d + 1.
    std::uint16_t crc = floppy_crc(out + t.crc_start(d), d + 1 + data.size() - t.crc_start(d));
    // A sector that had a bad CRC keeps one: the inverted value can't match.
    if (found[k].bad_crc) crc = static_cast<std::uint16_t>(crc ^ 0xFFFF);
    out[d + 1 + data.size()] = static_cast<std::uint8_t>(crc >> 8);
    out[d + 2 + data.size()] = static_cast<std::uint8_t>(crc & 0xFF);
    return d;
}

void TrackWriter::put(std::uint8_t value, std::size_t count, bool mark) {
    bytes.insert(bytes.end(), count, value);
    marks.insert(marks.end(), count, mark ? 1 : 0);
}

void TrackWriter::put(const Bytes& field) {
    bytes.insert(bytes.end(), field.begin(), field.end());
    marks.insert(marks.end(), field.size(), 0);
}

void TrackWriter::field(std::uint8_t mark, const Bytes& body, bool spoil, bool fm) {
    put(0x00, fm ? 6 : 12);
    if (!fm) put(0xA1, 3, true);
    put(mark, 1, fm);
    put(body);
    // In MFM the CRC takes in the three A1 bytes and the mark: 8 bytes for an ID's body of 4,
    // against 5 in FM.
    const std::size_t covered = body.size() + (fm ? 1 : 4);
    std::uint16_t crc = floppy_crc(bytes.data() + bytes.size() - covered, covered);
    if (spoil) crc = static_cast<std::uint16_t>(crc ^ 0xFFFF);
    put(static_cast<std::uint8_t>(crc >> 8));
    put(static_cast<std::uint8_t>(crc & 0xFF));
}

TrackWriter formatted_track(const Track& track, std::size_t mfm_revolution) {
    const bool fm = track.fm;
    const std::uint8_t filler = fm ? 0xFF : 0x4E;
    const std::size_t revolution = fm ? mfm_revolution / 2 : mfm_revolution;
    const std::size_t lead = fm ? 16 : 10, id_gap = fm ? 11 : 22;
    std::size_t fixed = lead, count = 0;
    for (const Sector& s : track.sectors) {
        const std::size_t field = fm ? 9 : 18;  // sync, marks and CRC
        fixed += field + 4 + id_gap + (s.data_missing ? 0 : field + s.size());
        ++count;
    }
    const std::size_t usual = fm ? 27 : 70;
    // With a revolution of 6250, 16 MFM sectors of 256 bytes fix 10 + 16 * 318 = 5098 bytes,
    // leaving 72 each, cut to 70. Where the fields alone overfill the revolution the gap is 1 and
    // the track comes out longer than it.
    const std::size_t room = revolution > fixed && count != 0 ? (revolution - fixed) / count : 1;
    const std::size_t gap = std::clamp<std::size_t>(room, 1, usual);
    TrackWriter w;
    w.bytes.reserve(std::max(fixed + count * usual, revolution));
    w.marks.reserve(w.bytes.capacity());
    w.put(filler, lead);
    for (const Sector& s : track.sectors) {
        w.field(0xFE, {s.cylinder, s.head, s.id, s.size_code}, false, fm);
        w.put(filler, id_gap);
        if (!s.data_missing) {
            const Bytes data = s.data.copy(s.size());
            w.field(s.deleted_mark ? 0xF8 : 0xFB, data, s.bad_crc, fm);
        }
        w.put(filler, gap);
    }
    if (w.bytes.size() < revolution) w.put(filler, revolution - w.bytes.size());
    return w;
}

}  // namespace disk
