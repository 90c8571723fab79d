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
#include "disk/track_bytes.hpp"

namespace disk {
namespace {

constexpr std::size_t header_size = 16;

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
            if (put_sector(t, found, marks, r.id, r.data, patched.data() + start) == RawTrack::none) fits = false;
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
        const TrackWriter w = formatted_track(t < disk.tracks.size() ? disk.tracks[t] : Track{}, standard_track);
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
