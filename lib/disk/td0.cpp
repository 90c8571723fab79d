// TD0, the images of Teledisk: a 12-byte header ("TD", or "td" for advanced compression, where
// everything after it is one LZSS stream with adaptive Huffman codes), an optional comment
// block, then each track: a 4-byte header (its sector count, cylinder, head and a CRC byte)
// and each sector: a 6-byte header (C H R N, flags, the CRC byte of its data) and, unless the
// flags say it has none, a data block of one of three encodings: the bytes as they are, a
// repeated 2-byte pattern, or runs. A sector count of 0xFF ends the image.
#include "disk/td0.hpp"

#include <algorithm>
#include <array>

#include "disk/crc16.hpp"
#include "disk/trd.hpp"

namespace disk {
namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t largest_stream = 8u << 20;  // far more than any floppy's tracks

// Teledisk's CRC-16, preset 0.
std::uint16_t td0_crc(const std::uint8_t* bytes, std::size_t count) {
    return crc16<teledisk_polynomial>(bytes, count, 0);
}

// The advanced compression's decoder: LZSS over a 4096-byte ring with matches of 3 to 60
// bytes, literals and lengths coded by an adaptive Huffman tree of 314 symbols, distances by
// a fixed prefix code for their upper 6 bits and 6 bits as they are.
class Lzhuf {
public:
    explicit Lzhuf(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {
        ring_.fill(0x20);
        for (std::size_t s = 0; s < chars; ++s) {
            freq_[s] = 1;
            son_[s] = static_cast<std::uint16_t>(s + table);
            parent_[s + table] = static_cast<std::uint16_t>(s);
        }
        for (std::size_t i = 0, j = chars; j <= root; i += 2, ++j) {
            freq_[j] = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            son_[j] = static_cast<std::uint16_t>(i);
            parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
        }
        freq_[table] = 0xFFFF;
        parent_[root] = 0;
    }

    // Everything the stream decodes to, until its bits are spent.
    Bytes all() {
        Bytes out;
        while (bit_ < 8 * size_ && out.size() < largest_stream) {
            const unsigned s = symbol();
            if (s < 256) {
                put(out, static_cast<std::uint8_t>(s));
                continue;
            }
            const std::size_t start = (r_ - distance() - 1) & (ring - 1);
            for (std::size_t k = 0; k < s - 253; ++k) put(out, ring_[(start + k) & (ring - 1)]);
        }
        return out;
    }

private:
    static constexpr std::size_t ring = 4096;
    static constexpr std::size_t chars = 314;
    static constexpr std::size_t table = 2 * chars - 1;  // 627 slots
    static constexpr std::size_t root = table - 1;
    static constexpr std::uint16_t max_freq = 0x8000;

    void put(Bytes& out, std::uint8_t x) {
        out.push_back(x);
        ring_[r_] = x;
        r_ = (r_ + 1) & (ring - 1);
    }

    unsigned bit() {
        const std::size_t at = bit_ / 8;
        const unsigned b = at < size_ ? (in_[at] >> (7 - bit_ % 8)) & 1u : 0u;
        ++bit_;
        return b;
    }

    unsigned symbol() {
        std::size_t x = son_[root];
        while (x < table) x = son_[x + bit()];
        const unsigned s = static_cast<unsigned>(x - table);
        update(s);
        return s;
    }

    std::size_t distance() {
        unsigned b = 0;
        for (int k = 0; k < 8; ++k) b = b << 1 | bit();
        const unsigned u = code(b);
        static constexpr std::array<unsigned, 16> lengths{3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8};
        const unsigned length = lengths[b >> 4];
        for (unsigned k = 2; k < length; ++k) b = (b << 1 | bit()) & 0xFF;
        return std::size_t{u} * 64 + (b & 0x3F);
    }

    // The upper 6 bits of a distance from the first byte of its code: 32 bytes give 0, then 16
    // each for 1 to 3, 8 each for 4 to 11, 4 each for 12 to 23, 2 each for 24 to 47, 1 each
    // for 48 to 63.
    static unsigned code(unsigned b) {
        if (b < 0x20) return 0;
        if (b < 0x50) return 1 + (b - 0x20) / 16;
        if (b < 0x90) return 4 + (b - 0x50) / 8;
        if (b < 0xC0) return 12 + (b - 0x90) / 4;
        if (b < 0xF0) return 24 + (b - 0xC0) / 2;
        return 48 + (b - 0xF0);
    }

    void update(unsigned s) {
        if (freq_[root] == max_freq) reconstruct();
        std::size_t c = parent_[s + table];
        do {
            const std::uint16_t k = ++freq_[c];
            if (k > freq_[c + 1]) {
                std::size_t l = c + 1;
                while (k > freq_[l + 1]) ++l;
                freq_[c] = freq_[l];
                freq_[l] = k;
                const std::size_t i = son_[c];
                parent_[i] = static_cast<std::uint16_t>(l);
                if (i < table) parent_[i + 1] = static_cast<std::uint16_t>(l);
                const std::size_t j = son_[l];
                son_[l] = static_cast<std::uint16_t>(i);
                parent_[j] = static_cast<std::uint16_t>(c);
                if (j < table) parent_[j + 1] = static_cast<std::uint16_t>(c);
                son_[c] = static_cast<std::uint16_t>(j);
                c = l;
            }
            c = parent_[c];
        } while (c != 0);
    }

    void reconstruct() {
        std::size_t j = 0;
        for (std::size_t i = 0; i < table; ++i) {
            if (son_[i] >= table) {
                freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
                son_[j] = son_[i];
                ++j;
            }
        }
        for (std::size_t i = 0, k = chars; k < table; i += 2, ++k) {
            const std::uint16_t f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            std::size_t l = k - 1;
            while (f < freq_[l]) --l;
            ++l;
            for (std::size_t m = k; m > l; --m) {
                freq_[m] = freq_[m - 1];
                son_[m] = son_[m - 1];
            }
            freq_[l] = f;
            son_[l] = static_cast<std::uint16_t>(i);
        }
        for (std::size_t i = 0; i < table; ++i) {
            const std::size_t k = son_[i];
            parent_[k] = static_cast<std::uint16_t>(i);
            if (k < table) parent_[k + 1] = static_cast<std::uint16_t>(i);
        }
    }

    const std::uint8_t* in_;
    std::size_t size_;
    std::size_t bit_ = 0;
    std::array<std::uint8_t, ring> ring_{};
    std::size_t r_ = ring - 60;
    std::array<std::uint16_t, table + 1> freq_{};
    std::array<std::uint16_t, table> son_{};
    std::array<std::uint16_t, table + chars> parent_{};
};

// A sector's data block decoded to its `size` bytes; empty, or why not.
std::string decode(const std::uint8_t* p, std::size_t length, unsigned method, std::size_t size, Bytes& out) {
    out.clear();
    if (method == 0) {
        out.assign(p, p + std::min(length, size));
    } else if (method == 1) {
        for (std::size_t at = 0; at + 4 <= length && out.size() < size; at += 4) {
            const std::size_t count = static_cast<std::size_t>(p[at] | p[at + 1] << 8);
            for (std::size_t k = 0; k < count && out.size() < size; ++k) {
                out.push_back(p[at + 2]);
                out.push_back(p[at + 3]);
            }
        }
    } else if (method == 2) {
        for (std::size_t at = 0; at + 2 <= length && out.size() < size;) {
            const std::size_t k = p[at];
            const std::size_t n = p[at + 1];
            if (k == 0) {
                if (at + 2 + n > length) return "a run of bytes runs past its block";
                out.insert(out.end(), p + at + 2, p + at + 2 + n);
                at += 2 + n;
            } else {
                const std::size_t block = 2 * k;
                if (at + 2 + block > length) return "a repeated block runs past its block";
                for (std::size_t r = 0; r < n; ++r) out.insert(out.end(), p + at + 2, p + at + 2 + block);
                at += 2 + block;
            }
        }
    } else {
        return format("encoding %u is none of 0, 1 and 2", method);
    }
    if (out.size() != size) return format("its data decode to %zu bytes, not %zu", out.size(), size);
    return {};
}

// Reads the image; each sector is given to `take` with its cylinder and head and its data
// (the sector's own left to the taker). Empty, or why the bytes are no TD0 read here.
template <class Take>
std::string walk(const Bytes& b, Take take, std::string* comment = nullptr) {
    if (b.size() < header_size || !((b[0] == 'T' && b[1] == 'D') || (b[0] == 't' && b[1] == 'd'))) {
        return "TD0: no TD or td signature";
    }
    const std::uint16_t stored = static_cast<std::uint16_t>(b[10] | b[11] << 8);
    if (td0_crc(b.data(), 10) != stored) return format("TD0: its header's CRC 0x%04X does not hold", stored);
    if (b[2] != 0) return format("TD0: volume %u of a set, not the first", b[2]);
    Bytes unpacked;
    const std::uint8_t* p = b.data() + header_size;
    std::size_t size = b.size() - header_size;
    if (b[0] == 't') {
        unpacked = Lzhuf(p, size).all();
        p = unpacked.data();
        size = unpacked.size();
    }
    std::size_t at = 0;
    if ((b[7] & 0x80) != 0) {  // the comment block
        if (at + 10 > size) return "TD0: its comment block runs past its end";
        const std::size_t length = static_cast<std::size_t>(p[at + 2] | p[at + 3] << 8);
        if (comment != nullptr) {
            // Its lines, each ended by a NUL; the NULs at its end end it.
            std::string text(p + at + 10, p + std::min(size, at + 10 + length));
            text.erase(text.find_last_not_of('\0') + 1);
            std::replace(text.begin(), text.end(), '\0', '\n');
            *comment = std::move(text);
        }
        at += 10 + length;
    }
    for (std::size_t track = 0;; ++track) {
        if (at + 1 > size) return "TD0: its tracks end without the end marker";
        const std::size_t count = p[at];
        if (count == 0xFF) return track == 0 ? "TD0: no tracks" : std::string();
        if (at + 4 > size) return "TD0: a track header runs past its end";
        const unsigned cylinder = p[at + 1];
        const unsigned head = p[at + 2] & 1u;
        if ((td0_crc(p + at, 3) & 0xFF) != p[at + 3]) {
            return format("TD0: the header of track %zu (cylinder %u head %u) fails its CRC", track, cylinder, head);
        }
        at += 4;
        Bytes data;
        for (std::size_t n = 0; n < count; ++n) {
            if (at + 6 > size) return "TD0: a sector header runs past its end";
            Sector s;
            s.cylinder = p[at];
            s.head = p[at + 1];
            s.id = p[at + 2];
            s.size_code = p[at + 3];
            const std::uint8_t flags = p[at + 4];
            const std::uint8_t crc = p[at + 5];
            at += 6;
            s.bad_crc = (flags & 0x02) != 0;
            s.deleted_mark = (flags & 0x04) != 0;
            if ((flags & 0x30) != 0 || s.size_code >= 8) {
                // No data block: an ID without data, or data the DOS did not allocate, which
                // Teledisk left out (read back as the E5 a format writes).
                s.data_missing = (flags & 0x20) != 0 || s.size_code >= 8;
                data.clear();
                if (!s.data_missing) data.assign(s.size(), 0xE5);
            } else {
                if (at + 3 > size) return "TD0: a data block runs past its end";
                const std::size_t length = static_cast<std::size_t>(p[at] | p[at + 1] << 8);
                if (length == 0 || at + 2 + length > size) return "TD0: a data block runs past its end";
                if (const std::string why = decode(p + at + 3, length - 1, p[at + 2], s.size(), data); !why.empty()) {
                    return format("TD0: sector %u of cylinder %u head %u: ", s.id, cylinder, head) + why;
                }
                if ((td0_crc(data.data(), data.size()) & 0xFF) != crc) {
                    return format("TD0: the data of sector %u of cylinder %u head %u fail their CRC", s.id, cylinder,
                                  head);
                }
                at += 2 + length;
            }
            take(cylinder, head, std::move(s), data);
        }
    }
}

}  // namespace

std::string td0_evidence(const Bytes& bytes) {
    return walk(bytes, [](unsigned, unsigned, Sector&&, const Bytes&) {});
}

namespace {

// Reads the image as a disk of `heads` sides into `disk`; false when a sector lies on a side
// past them. A sector that a TRD carries (numbered 1 to 16, of 256 bytes, with data; the first
// of its number on its track) is decoded straight into its place in one block laid out as a
// TRD, which is then the disk's TR-DOS sectors as they stand; any other into a block of its own.
bool read_laid_out(const Bytes& bytes, unsigned heads, Disk& disk) {
    constexpr std::size_t track_bytes = trd_track_sectors * trd_sector_size;
    struct Found {
        std::size_t track;
        Sector sector;
        bool laid_out;
        std::size_t at;
        std::size_t count;
    };
    std::vector<Found> found;
    Bytes laid_out;
    laid_out.reserve(256 * heads * track_bytes);  // every cylinder a TD0 can name; untouched room costs nothing
    Bytes other;
    std::vector<std::array<bool, trd_track_sectors + 1>> taken;
    bool within = true;
    const std::string why = walk(
        bytes,
        [&](unsigned cylinder, unsigned head, Sector&& s, const Bytes& data) {
            if (head >= heads) within = false;
            if (!within) return;
            const std::size_t track = std::size_t{cylinder} * heads + head;
            disk.cylinders = std::max(disk.cylinders, cylinder + 1);
            if (taken.size() <= track) taken.resize(track + 1);
            if (s.id >= 1 && s.id <= trd_track_sectors && s.size_code == 1 && !s.data_missing && !taken[track][s.id]) {
                taken[track][s.id] = true;
                const std::size_t at = (track * trd_track_sectors + s.id - 1) * trd_sector_size;
                if (laid_out.size() < at + trd_sector_size) laid_out.resize(at + trd_sector_size, 0);
                std::copy(data.begin(), data.end(), laid_out.begin() + static_cast<long>(at));
                found.push_back({track, std::move(s), true, at, data.size()});
            } else {
                found.push_back({track, std::move(s), false, other.size(), data.size()});
                other.insert(other.end(), data.begin(), data.end());
            }
        },
        &disk.text);
    if (!why.empty()) {
        disk = {};
        return true;
    }
    if (!within) return false;
    disk.heads = heads;
    disk.tracks.resize(std::size_t{disk.cylinders} * heads);
    const Held trd = hold(std::move(laid_out));
    const Held rest = hold(std::move(other));
    for (Found& f : found) {
        f.sector.data = SectorBytes(f.laid_out ? trd : rest, f.at, f.count);
        disk.tracks[f.track].sectors.push_back(std::move(f.sector));
    }
    return true;
}

}  // namespace

Disk read_td0(const Held& held) {
    const Bytes& bytes = *held;
    Disk disk;
    if (bytes.size() < header_size) return disk;
    // The sides its header gives, or two where a sector lies on the second.
    if (!read_laid_out(bytes, bytes[9] == 1 ? 1 : 2, disk)) {
        disk = {};
        read_laid_out(bytes, 2, disk);
    }
    return disk;
}

}  // namespace disk
