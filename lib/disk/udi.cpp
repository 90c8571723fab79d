// UDI: "UDI!", the file's size less 4, a version (0), the last cylinder and the last side, a
// zero, the length of an extended header; then each track (c0s0, c0s1, c1s0...) as the bytes
// read off the surface, MFM (type 0) or FM (type 1): a type byte, the track's length, its
// bytes (gaps, syncs, marks, ID fields, data fields, CRCs) and a bitmap, one bit a byte from
// the lowest, of the bytes written with a missing clock (the sync marks); at the end a CRC-32.
// The sectors are found in the track's bytes as a controller finds them: an ID address mark
// (MFM: three marked A1 and FE; FM: a marked FE), C H R N and a CRC that holds, then the next
// data address mark (FB, or F8 for deleted data) before another ID, 128 << N bytes and a CRC.
#include "disk/udi.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "disk/crc16.hpp"

namespace disk {
namespace {

constexpr std::size_t header_size = 16;
constexpr std::size_t standard_track = 6250;  // the bytes of a double-density track at 300 rpm

std::uint32_t dword(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<std::uint32_t>(b[at + 3])
                                                                                      << 24;
}
void put_dword(Bytes& b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint32_t udi_crc_plain(const Bytes& b, std::size_t end) {
    std::uint32_t reg = 0xFFFFFFFF;
    for (std::size_t i = 0; i < end; ++i) {
        reg ^= 0xFFFFFFFF ^ b[i];
        for (int k = 0; k < 8; ++k) {
            const bool low = (reg & 1) != 0;
            reg = (reg >> 1) | (reg & 0x80000000);
            if (low) reg ^= 0xEDB88320;
        }
        reg ^= 0xFFFFFFFF;
    }
    return reg;
}

std::uint32_t udi_crc(const Bytes& b, std::size_t end) {
    // The eight steps of a byte are a linear map f of the register, and so is the CRC: with
    // s = the register inverted, each byte gives s = f(s ^ byte), from s = 0. Sixteen bytes at
    // a time: s = f^16(s ^ b0) ^ f^15(b1) ^ ... ^ f(b15), each term looked up by bytes in
    // tables built from the steps themselves; the terms do not wait on each other.
    constexpr std::size_t step = 16;
    struct Tables {
        std::array<std::array<std::uint32_t, 256>, 4> whole;   // f^16 of a byte in each place
        std::array<std::array<std::uint32_t, 256>, step> low;  // f^j of a low byte, j = 0 to 15
    };
    static const Tables t = [] {
        const auto bit = [](std::uint32_t reg) {
            return ((reg >> 1) | (reg & 0x80000000)) ^ ((reg & 1) != 0 ? 0xEDB88320 : 0);
        };
        const auto f = [&](std::uint32_t reg, std::size_t times) {
            for (std::size_t k = 0; k < 8 * times; ++k) reg = bit(reg);
            return reg;
        };
        Tables made{};
        for (std::uint32_t v = 0; v < 256; ++v) {
            for (std::size_t k = 0; k < 4; ++k) made.whole[k][v] = f(v << (8 * k), step);
            for (std::size_t j = 0; j < step; ++j) made.low[j][v] = f(v, j);
        }
        return made;
    }();
    std::uint32_t s = 0;
    std::size_t i = 0;
    const std::uint8_t* p = b.data();
    for (; i + step <= end; i += step) {
        const std::uint32_t x = s ^ p[i];
        std::uint32_t rest = 0;
        for (std::size_t k = 1; k < step; ++k) rest ^= t.low[step - k][p[i + k]];
        s = t.whole[0][x & 0xFF] ^ t.whole[1][x >> 8 & 0xFF] ^ t.whole[2][x >> 16 & 0xFF] ^ t.whole[3][x >> 24] ^ rest;
    }
    for (; i < end; ++i) {
        // One byte: the high part only shifts, its top bit copied down; the low byte looked up.
        const std::uint32_t x = s ^ p[i];
        const std::uint32_t high = x & 0xFFFFFF00;
        s = ((high >> 8) | ((high & 0x80000000) != 0 ? 0xFF000000 : 0)) ^ t.low[1][x & 0xFF];
    }
    return s ^ 0xFFFFFFFF;
}

namespace {

// The floppy controller's CRC-16, preset 0xFFFF, over the sync bytes, the mark and the field.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count) {
    return disk::crc16<floppy_polynomial>(bytes, count, 0xFFFF);
}

struct RawTrack {
    std::uint8_t type = 0;
    const std::uint8_t* bytes = nullptr;
    const std::uint8_t* marks = nullptr;
    std::size_t length = 0;

    [[nodiscard]] bool marked(std::size_t i) const { return (marks[i >> 3] >> (i & 7) & 1) != 0; }
    // The first marked byte from i on (a mark can stand only there), or the track's length.
    [[nodiscard]] std::size_t next_marked(std::size_t i) const {
        // 64 bits of the map at a time, the lowest first.
        const std::size_t map = (length + 7) / 8;
        while (i < length) {
            const std::size_t byte = i >> 3;
            const std::size_t count = std::min<std::size_t>(8, map - byte);
            std::uint64_t word = 0;
            for (std::size_t k = 0; k < count; ++k) word |= std::uint64_t{marks[byte + k]} << (8 * k);
            word >>= i & 7;
            if (word != 0) return std::min(i + static_cast<std::size_t>(std::countr_zero(word)), length);
            i = (byte + count) * 8;
        }
        return length;
    }
    // Where the address mark `mark` (or `other`) that stands at i lies: MFM, three marked A1
    // and the mark, which lies 3 on; FM, the marked mark itself. `none` when none stands there.
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    [[nodiscard]] std::size_t mark_at(std::size_t i, std::uint8_t mark, std::uint8_t other) const {
        if (type == 0) {
            if (i + 3 >= length) return none;
            for (std::size_t k = 0; k < 3; ++k) {
                if (bytes[i + k] != 0xA1 || !marked(i + k)) return none;
            }
            return bytes[i + 3] == mark || bytes[i + 3] == other ? i + 3 : none;
        }
        return i < length && marked(i) && (bytes[i] == mark || bytes[i] == other) ? i : none;
    }
    // The bytes the CRC covers before a field whose mark is at `m`.
    [[nodiscard]] std::size_t crc_start(std::size_t m) const { return type == 0 ? m - 3 : m; }
};

// The sectors of a track in their order, their data viewing `held` (the image the track lies
// in) when given; `data_marks`, when given, the place of each one's data mark in the track
// (RawTrack::none for a sector without data).
// `fields`, when given: where each ID and data field lies (from its sync's marks to its CRC's
// end), in the order of the track.
using Span = std::pair<std::size_t, std::size_t>;
std::vector<Sector> sectors_of(const RawTrack& t, const Held* held, std::vector<std::size_t>* data_marks = nullptr,
                               std::vector<Span>* fields = nullptr) {
    const auto cover = [&](std::size_t from, std::size_t to) {
        if (fields != nullptr) fields->emplace_back(from, std::min(to, t.length));
    };
    std::vector<Sector> found;
    for (std::size_t i = t.next_marked(0); i < t.length; i = t.next_marked(i + 1)) {
        const std::size_t m = t.mark_at(i, 0xFE, 0xFE);
        if (m == RawTrack::none) continue;
        if (m + 7 > t.length) break;
        const std::uint16_t id_crc = static_cast<std::uint16_t>(t.bytes[m + 5] << 8 | t.bytes[m + 6]);
        if (crc16(t.bytes + t.crc_start(m), m + 5 - t.crc_start(m)) != id_crc) continue;  // no ID a controller takes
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
            if (t.mark_at(j, 0xFE, 0xFE) != RawTrack::none) break;
            const std::size_t d = t.mark_at(j, 0xFB, 0xF8);
            if (d == RawTrack::none) continue;
            if (d + 1 + s.size() + 2 > t.length) break;
            s.data_missing = false;
            data_mark = d;
            s.deleted_mark = t.bytes[d] == 0xF8;
            if (held != nullptr) {
                s.data = SectorBytes(*held, static_cast<std::size_t>(t.bytes - (*held)->data()) + d + 1, s.size());
            }
            const std::uint16_t data_crc =
                static_cast<std::uint16_t>(t.bytes[d + 1 + s.size()] << 8 | t.bytes[d + 2 + s.size()]);
            s.bad_crc = crc16(t.bytes + t.crc_start(d), d + 1 + s.size() - t.crc_start(d)) != data_crc;
            cover(t.crc_start(d), d + 3 + s.size());
            break;
        }
        found.push_back(std::move(s));
        if (data_marks != nullptr) data_marks->push_back(data_mark);
        i = m + 5;  // on after the ID field and its CRC
    }
    return found;
}

// Walks the tracks; each is given to `take`. Empty, or why the bytes are no UDI read here.
// `damage`, when given: a CRC-32 that does not hold is said there and the tracks are walked
// all the same (each sector's own CRC tells which of them are sound).
template <class Take>
std::string walk(const Bytes& b, Take take, std::vector<std::string>* damage = nullptr) {
    if (b.size() >= 4 && std::memcmp(b.data(), "udi!", 4) == 0)
        return "UDI: a compressed UDI (its signature udi!), which is not read here";
    if (b.size() < header_size + 4 || std::memcmp(b.data(), "UDI!", 4) != 0) return "UDI: no UDI! signature";
    if (dword(b, 4) != b.size() - 4) {
        return format("UDI: its size field says %u bytes and a CRC, it has %zu", static_cast<unsigned>(dword(b, 4)),
                      b.size());
    }
    if (b[8] != 0) return format("UDI: version %u, not 0", b[8]);
    if (b[10] > 1) return format("UDI: last side %u, not 0 or 1", b[10]);
    const std::uint32_t stored = dword(b, b.size() - 4);
    const std::uint32_t sum = udi_crc(b, b.size() - 4);
    if (stored != sum) {
        const std::string said = format("its CRC-32 0x%08X does not hold (its bytes give 0x%08X)",
                                        static_cast<unsigned>(stored), static_cast<unsigned>(sum));
        if (damage == nullptr) return "UDI: " + said;
        damage->push_back(said);
    }
    const std::size_t tracks = (std::size_t{b[9]} + 1) * (std::size_t{b[10]} + 1);
    const std::size_t end = b.size() - 4;
    std::size_t at = header_size + dword(b, 12);
    for (std::size_t track = 0; track < tracks; ++track) {
        if (at + 3 > end) return format("UDI: track %zu runs past its end", track);
        RawTrack t;
        t.type = b[at];
        if (t.type > 1)
            return format("UDI: track %zu is of type 0x%02X, which is read here no more than MFM or FM", track, t.type);
        t.length = static_cast<std::size_t>(b[at + 1] | b[at + 2] << 8);
        const std::size_t map = (t.length + 7) / 8;
        if (at + 3 + t.length + map > end) return format("UDI: track %zu runs past its end", track);
        t.bytes = b.data() + at + 3;
        t.marks = t.bytes + t.length;
        take(track, t);
        at += 3 + t.length + map;
    }
    return {};
}

// The bytes of a track as a TR-DOS drive formats it, and their marks.
struct Writer {
    Bytes bytes;
    std::vector<bool> marks;

    void put(std::uint8_t value, std::size_t count = 1, bool mark = false) {
        bytes.insert(bytes.end(), count, value);
        marks.insert(marks.end(), count, mark);
    }
    void put(const Bytes& field) {
        bytes.insert(bytes.end(), field.begin(), field.end());
        marks.insert(marks.end(), field.size(), false);
    }
    // A sync, a mark, the field and its CRC (spoilt where the sector's CRC did not hold): in
    // MFM 12 zeros, three marked A1 and the mark; in FM 6 zeros and the marked mark.
    void field(std::uint8_t mark, const Bytes& body, bool spoil, bool fm = false) {
        put(0x00, fm ? 6 : 12);
        if (!fm) put(0xA1, 3, true);
        put(mark, 1, fm);
        put(body);
        const std::size_t covered = body.size() + (fm ? 1 : 4);
        std::uint16_t crc = crc16(bytes.data() + bytes.size() - covered, covered);
        if (spoil) crc = static_cast<std::uint16_t>(crc ^ 0xFFFF);
        put(static_cast<std::uint8_t>(crc >> 8));
        put(static_cast<std::uint8_t>(crc & 0xFF));
    }
};

}  // namespace

std::string udi_evidence(const Bytes& bytes) {
    return walk(bytes, [](std::size_t, const RawTrack&) {});
}

Disk read_udi(const Held& held) {
    const Bytes& bytes = *held;
    Disk disk;
    const std::string why = walk(
        bytes,
        [&](std::size_t track, const RawTrack& t) {
            if (disk.tracks.empty()) {
                disk.cylinders = bytes[9] + 1u;
                disk.heads = bytes[10] + 1u;
                disk.tracks.resize(std::size_t{disk.cylinders} * disk.heads);
            }
            std::vector<Span> fields;
            disk.tracks[track].sectors = sectors_of(t, &held, nullptr, &fields);
            disk.tracks[track].fm = t.type == 1;
            // What the gaps between the fields hold besides their filler (0x4E in MFM, 0xFF in
            // FM, and the 0xFF a controller writes after a sector it wrote), the zeros of the
            // syncs and the marked bytes of the marks (and the index mark's FC after them):
            // bytes a track written anew does not have. A gap of filler and syncs alone, as
            // nearly all are, is told by its values in one pass; only another calls for the map.
            std::size_t gap_data = 0;
            const auto count_gap = [&](std::size_t from, std::size_t to) {
                std::size_t others = 0;
                for (std::size_t i = from; i < to; ++i) {
                    const std::uint8_t byte = t.bytes[i];
                    others += static_cast<std::size_t>((byte != 0x4E) & (byte != 0x00) & (byte != 0xFF));
                }
                if (others == 0) return;
                for (std::size_t i = from; i < to; ++i) {
                    const std::uint8_t byte = t.bytes[i];
                    if (byte == 0x4E || byte == 0x00 || byte == 0xFF || t.marked(i)) continue;
                    if (byte == 0xFC && i > 0 && t.marked(i - 1)) continue;
                    ++gap_data;
                }
            };
            std::size_t at = 0;
            for (const auto& [from, to] : fields) {
                if (from > at) count_gap(at, from);
                at = std::max(at, to);
            }
            count_gap(at, t.length);
            disk.tracks[track].gap_data = gap_data;
        },
        &disk.damage);
    if (!why.empty()) return {};
    return disk;
}

Bytes patch_udi(const Bytes& bytes, const std::vector<Replaced>& sectors) {
    Bytes patched = bytes;
    std::size_t done = 0;
    bool fits = true;
    const std::string why = walk(bytes, [&](std::size_t track, const RawTrack& t) {
        std::vector<std::size_t> marks;
        const std::vector<Sector> found = sectors_of(t, nullptr, &marks);
        const std::size_t start = static_cast<std::size_t>(t.bytes - bytes.data());
        for (const Replaced& r : sectors) {
            if (r.track != track) continue;
            ++done;
            // The first of its number is the one a reader takes.
            std::size_t k = 0;
            while (k < found.size() && found[k].id != r.id) ++k;
            if (k == found.size() || found[k].data_missing || found[k].size() != r.data.size()) {
                fits = false;
                continue;
            }
            const std::size_t d = marks[k];
            std::copy(r.data.begin(), r.data.end(), patched.begin() + static_cast<long>(start + d + 1));
            // The data field's CRC anew, over its sync and mark too; spoilt again where it was.
            const std::size_t from = start + t.crc_start(d);
            std::uint16_t crc = crc16(patched.data() + from, start + d + 1 + r.data.size() - from);
            if (found[k].bad_crc) crc = static_cast<std::uint16_t>(crc ^ 0xFFFF);
            patched[start + d + 1 + r.data.size()] = static_cast<std::uint8_t>(crc >> 8);
            patched[start + d + 2 + r.data.size()] = static_cast<std::uint8_t>(crc & 0xFF);
        }
    });
    if (!why.empty() || !fits || done != sectors.size()) return {};
    put_dword(patched, patched.size() - 4, udi_crc(patched, patched.size() - 4));
    return patched;
}

Bytes write_udi(const Disk& disk) {
    if (disk.cylinders == 0) return {};
    const unsigned heads = disk.heads == 0 ? 1 : disk.heads;
    Bytes b(header_size, 0);
    std::memcpy(b.data(), "UDI!", 4);
    b[9] = static_cast<std::uint8_t>(disk.cylinders == 0 ? 0 : disk.cylinders - 1);
    b[10] = static_cast<std::uint8_t>(heads - 1);
    for (std::size_t t = 0; t < std::size_t{disk.cylinders} * heads; ++t) {
        const bool fm = t < disk.tracks.size() && disk.tracks[t].fm;
        const std::uint8_t filler = fm ? 0xFF : 0x4E;
        // A track as a controller formats it, in one revolution at 300 rpm (250 kbit/s: 6250
        // bytes in MFM, 3125 in FM): the gap after each data field is the usual one where the
        // sectors leave room for it, less where they do not (at least one byte).
        const std::size_t revolution = fm ? standard_track / 2 : standard_track;
        const std::size_t lead = fm ? 16 : 10, id_gap = fm ? 11 : 22;
        std::size_t fixed = lead, count = 0;
        if (t < disk.tracks.size()) {
            for (const Sector& s : disk.tracks[t].sectors) {
                const std::size_t field = fm ? 9 : 18;  // sync, marks and CRC
                fixed += field + 4 + id_gap + (s.data_missing ? 0 : field + s.size());
                ++count;
            }
        }
        const std::size_t usual = fm ? 27 : 70;
        const std::size_t room = revolution > fixed && count != 0 ? (revolution - fixed) / count : 1;
        const std::size_t gap = std::clamp<std::size_t>(room, 1, usual);
        Writer w;
        w.put(filler, lead);
        if (t < disk.tracks.size()) {
            for (const Sector& s : disk.tracks[t].sectors) {
                w.field(0xFE, {s.cylinder, s.head, s.id, s.size_code}, false, fm);
                w.put(filler, id_gap);
                if (!s.data_missing) {
                    const Bytes data = s.data.copy(s.size());
                    w.field(s.deleted_mark ? 0xF8 : 0xFB, data, s.bad_crc, fm);
                }
                w.put(filler, gap);
            }
        }
        if (w.bytes.size() < revolution) w.put(filler, revolution - w.bytes.size());
        const std::size_t length = w.bytes.size();
        if (length > 0xFFFF) return {};  // a track's length has 16 bits
        b.push_back(fm ? 0x01 : 0x00);   // FM or MFM
        b.push_back(static_cast<std::uint8_t>(length & 0xFF));
        b.push_back(static_cast<std::uint8_t>(length >> 8));
        b.insert(b.end(), w.bytes.begin(), w.bytes.end());
        Bytes map((length + 7) / 8, 0);
        for (std::size_t i = 0; i < length; ++i) {
            if (w.marks[i]) map[i >> 3] = static_cast<std::uint8_t>(map[i >> 3] | 1u << (i & 7));
        }
        b.insert(b.end(), map.begin(), map.end());
    }
    put_dword(b, 4, static_cast<std::uint32_t>(b.size()));
    b.resize(b.size() + 4, 0);
    put_dword(b, b.size() - 4, udi_crc(b, b.size() - 4));
    return b;
}

}  // namespace disk
