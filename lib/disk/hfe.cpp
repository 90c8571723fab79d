// HFE: a 512-byte header ("HXCPICFE", revision 0, cylinders, sides, the encoding, the bit
// rate in kbit/s...), at its track list's block a 4-byte entry a cylinder (the cylinder's first
// 512-byte block and its length in bytes, both sides together), and each cylinder's cells in
// 512-byte blocks of 256 bytes of side 0 and then 256 of side 1. Each stored bit is a cell,
// the lowest bit of a byte the earliest. The cells are MFM: a data bit is a clock cell and a
// data cell, the clock 1 only between two 0 bits; a sync leaves one clock out (A1 as 0x4489,
// C2 as 0x5224), which data never gives, and sets where the bytes begin. What the cells give
// is a track's bytes with its syncs marked, read as a UDI's track is.
#include "disk/hfe.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "disk/track_bytes.hpp"

namespace disk {
namespace {

constexpr std::size_t block = 512;
constexpr std::uint16_t a1_sync = 0x4489;
constexpr std::uint16_t c2_sync = 0x5224;
constexpr unsigned written_rate = 250;                  // kbit/s: a TR-DOS disk's
constexpr std::size_t side_bytes = standard_track * 2;  // one revolution of cells, 12,500 bytes

unsigned word(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// The data bits of 16 cells, the earliest at the top: every second cell from the second.
std::uint8_t data_of(std::uint32_t cells) {
    std::uint8_t byte = 0;
    for (int k = 7; k >= 0; --k) byte = static_cast<std::uint8_t>(byte << 1 | (cells >> (2 * k) & 1));
    return byte;
}

struct Header {
    unsigned cylinders = 0;
    unsigned sides = 0;
    std::size_t list = 0;  // where the track list begins
};

// The header and every cylinder's place, or why not.
std::string header_of(const Bytes& b, Header& h) {
    if (b.size() >= 8 && std::memcmp(b.data(), "HXCHFEV3", 8) == 0) {
        return "HFE: version 3 (HXCHFEV3), whose opcodes are not read here";
    }
    if (b.size() < block || std::memcmp(b.data(), "HXCPICFE", 8) != 0) return "HFE: no HXCPICFE signature";
    if (b[8] != 0) return format("HFE: revision %u, not 0", b[8]);
    h.cylinders = b[9];
    h.sides = b[10];
    if (h.cylinders == 0) return "HFE: no cylinders";
    if (h.sides != 1 && h.sides != 2) return format("HFE: %u sides, not 1 or 2", h.sides);
    if (b[11] != 0 && b[11] != 0xFF) {
        return format("HFE: track encoding %u (%s), which is not read here", b[11],
                      b[11] == 1                 ? "Amiga MFM"
                      : b[11] == 2 || b[11] == 3 ? "FM"
                                                 : "unknown");
    }
    const unsigned rate = word(b, 12);
    if (rate == 0) return "HFE: a bit rate of 0";
    if (rate == 0xFFFF) return "HFE: a bit rate that varies, which is not read here";
    h.list = word(b, 0x12) * block;
    if (h.list < block || h.list + 4 * h.cylinders > b.size()) return "HFE: its track list runs past its end";
    for (unsigned c = 0; c < h.cylinders; ++c) {
        const std::size_t first = word(b, h.list + 4 * c) * block;
        const std::size_t length = word(b, h.list + 4 * c + 2);
        if (length < 2) return format("HFE: cylinder %u holds no cells", c);
        const std::size_t half = length / 2;
        const std::size_t blocks = (half + 255) / 256;
        if (first < block || first + (blocks - 1) * block + 256 + (half - (blocks - 1) * 256) > b.size()) {
            return format("HFE: cylinder %u runs past its end", c);
        }
    }
    return {};
}

// Where byte i of side s of the cylinder that begins at `first` lies.
std::size_t place(std::size_t first, unsigned side, std::size_t i) {
    return first + i / 256 * block + side * 256 + i % 256;
}

// A side's stored bytes, gathered from the blocks they are interleaved in.
Bytes side_of(const Bytes& b, std::size_t first, std::size_t half, unsigned side) {
    Bytes cells(half);
    for (std::size_t i = 0; i < half; i += 256) {
        const std::size_t n = std::min<std::size_t>(256, half - i);
        std::memcpy(cells.data() + i, b.data() + place(first, side, i), n);
    }
    return cells;
}

void emit(Decoded& d, std::uint8_t byte, bool mark, std::uint32_t end, bool with_ends) {
    if (d.bytes.size() % 8 == 0) d.marks.push_back(0);
    if (mark) d.marks.back() = static_cast<std::uint8_t>(d.marks.back() | 1u << (d.bytes.size() % 8));
    d.bytes.push_back(byte);
    if (with_ends) d.ends.push_back(end);
}

constexpr std::array<std::uint8_t, 256> reversed = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned k = 0; k < 8; ++k) r |= (i >> k & 1) << (7 - k);
        table[i] = static_cast<std::uint8_t>(r);
    }
    return table;
}();

// The data bits of 8 cells (cells 1, 3, 5, 7 from the top) as 4 bits.
constexpr std::array<std::uint8_t, 256> data_nibble = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        table[i] = static_cast<std::uint8_t>((i >> 6 & 1) << 3 | (i >> 4 & 1) << 2 | (i >> 2 & 1) << 1 | (i & 1));
    }
    return table;
}();

// The 16 cells from cell `at` on, the earliest at the top, of cells stored MSB first.
std::uint32_t cells_at(const Bytes& msb_first, std::size_t at) {
    const std::size_t byte = at / 8;
    std::uint32_t window = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        window = window << 8 | (byte + k < msb_first.size() ? msb_first[byte + k] : 0);
    }
    return window >> (8 - at % 8) & 0xFFFF;
}

// The MFM cells of a track's bytes and marks, each data bit a clock cell and a data cell, a
// marked A1 or C2 as its sync; stored a side's worth, the lowest bit of a byte the earliest,
// filled out with the cells of 0x4E.
Bytes encoded(const TrackWriter& w, std::size_t length) {
    Bytes cells(length, 0);
    std::size_t at = 0;
    unsigned previous = 0;
    const auto put = [&](unsigned cell) {
        if (at / 8 < length && cell != 0) cells[at / 8] = static_cast<std::uint8_t>(cells[at / 8] | 1u << (at % 8));
        ++at;
    };
    const auto put_byte = [&](std::uint8_t byte, bool mark) {
        if (mark && (byte == 0xA1 || byte == 0xC2)) {
            const std::uint16_t sync = byte == 0xA1 ? a1_sync : c2_sync;
            for (int k = 15; k >= 0; --k) put(sync >> k & 1);
            previous = byte & 1;
            return;
        }
        for (int k = 7; k >= 0; --k) {
            const unsigned bit = byte >> k & 1;
            put(previous == 0 && bit == 0 ? 1 : 0);
            put(bit);
            previous = bit;
        }
    };
    for (std::size_t i = 0; i < w.bytes.size(); ++i) put_byte(w.bytes[i], w.marks[i]);
    while (at < length * 8) put_byte(0x4E, false);
    return cells;
}

}  // namespace

Decoded decode_mfm_plain(const std::uint8_t* stored, std::size_t count, bool with_ends) {
    Decoded d;
    std::uint32_t shift = 0;
    int bits = -1;  // cells since the last byte; -1 before the first sync
    for (std::size_t i = 0; i < count; ++i) {
        for (unsigned k = 0; k < 8; ++k) {
            shift = (shift << 1 | (stored[i] >> k & 1)) & 0xFFFF;
            const auto end = static_cast<std::uint32_t>(i * 8 + k + 1);
            // An index sync only where no byte has begun: inside bytes its cells can be data.
            if (end >= 16 && (shift == a1_sync || (shift == c2_sync && bits < 0))) {
                emit(d, shift == a1_sync ? 0xA1 : 0xC2, true, end, with_ends);
                bits = 0;
                continue;
            }
            if (bits >= 0 && ++bits == 16) {
                emit(d, data_of(shift), false, end, with_ends);
                bits = 0;
            }
        }
    }
    return d;
}

Decoded decode_mfm(const std::uint8_t* stored, std::size_t count, bool with_ends) {
    // The cells MSB first, then every place where an A1 or a C2 sync ends, found 48 places at a
    // time: the 16 cells at each place of a 64-bit window are tested against a sync at once.
    Bytes cells(count + 8, 0);
    for (std::size_t i = 0; i < count; ++i) cells[i] = reversed[stored[i]];
    const std::size_t total = count * 8;
    struct Sync {
        std::uint32_t end;
        bool a1;
    };
    std::vector<Sync> syncs;
    for (std::size_t from = 0; from + 16 <= total; from += 48) {
        std::uint64_t x = 0;
        for (std::size_t k = 0; k < 8; ++k) x = x << 8 | cells[from / 8 + k];
        std::uint64_t a1 = ~std::uint64_t{0};
        std::uint64_t c2 = ~std::uint64_t{0};
        for (unsigned j = 0; j < 16; ++j) {
            const std::uint64_t bit = x >> j;
            a1 &= (a1_sync >> j & 1) != 0 ? bit : ~bit;
            c2 &= (c2_sync >> j & 1) != 0 ? bit : ~bit;
        }
        // Bit s of each: the 16 cells that end 48 - s cells after `from` (s = 0 is the last).
        for (int s = 48; s >= 0; --s) {
            const std::size_t end = from + 64 - static_cast<std::size_t>(s);
            if (end > total || end < from + 16 || (s == 0 && from + 48 + 16 <= total)) continue;
            if ((a1 >> s & 1) != 0)
                syncs.push_back({static_cast<std::uint32_t>(end), true});
            else if ((c2 >> s & 1) != 0)
                syncs.push_back({static_cast<std::uint32_t>(end), false});
        }
    }
    Decoded d;
    d.bytes.reserve(total / 16);
    d.marks.reserve(total / 128 + 1);
    long last = -1;  // where the last byte ended; -1 before the first sync
    const auto bytes_to = [&](std::size_t end) {
        for (std::size_t at = static_cast<std::size_t>(last) + 16; at < end; at += 16) {
            const std::uint32_t window = cells_at(cells, at - 16);
            emit(d, static_cast<std::uint8_t>(data_nibble[window >> 8] << 4 | data_nibble[window & 0xFF]), false,
                 static_cast<std::uint32_t>(at), with_ends);
            last = static_cast<long>(at);
        }
    };
    for (const Sync& s : syncs) {
        if (!s.a1 && last >= 0) continue;  // an index sync inside bytes is data
        if (last >= 0) bytes_to(s.end);
        emit(d, s.a1 ? 0xA1 : 0xC2, true, s.end, with_ends);
        last = s.end;
    }
    if (last >= 0) bytes_to(total + 1);
    return d;
}

std::string hfe_evidence(const Bytes& bytes) {
    Header h;
    return header_of(bytes, h);
}

Disk read_hfe(const Held& held) {
    const Bytes& b = *held;
    Header h;
    if (!header_of(b, h).empty()) return {};
    Disk disk;
    disk.cylinders = h.cylinders;
    disk.heads = h.sides;
    disk.tracks.resize(std::size_t{h.cylinders} * h.sides);
    for (unsigned c = 0; c < h.cylinders; ++c) {
        const std::size_t first = word(b, h.list + 4 * c) * block;
        const std::size_t half = word(b, h.list + 4 * c + 2) / 2;
        for (unsigned s = 0; s < h.sides; ++s) {
            const Bytes stored = side_of(b, first, half, s);
            Decoded decoded = decode_mfm(stored.data(), stored.size());
            RawTrack t;
            t.length = decoded.bytes.size();
            const Held bytes = hold(std::move(decoded.bytes));
            auto marks = std::make_shared<const Bytes>(std::move(decoded.marks));
            t.bytes = bytes->data();
            t.marks = marks->data();
            disk.tracks[std::size_t{c} * h.sides + s].sectors = sectors_of(t, &bytes);
        }
    }
    return disk;
}

Bytes write_hfe(const Disk& disk) {
    if (disk.cylinders == 0 || disk.cylinders > 255) return {};
    const unsigned heads = disk.heads == 0 ? 1 : disk.heads;
    if (heads > 2) return {};
    const std::size_t blocks = (side_bytes + 255) / 256;
    Bytes b(block, 0xFF);
    std::memcpy(b.data(), "HXCPICFE", 8);
    b[8] = 0;
    b[9] = static_cast<std::uint8_t>(disk.cylinders);
    b[10] = static_cast<std::uint8_t>(heads);
    b[11] = 0;  // ISO MFM
    b[12] = written_rate & 0xFF;
    b[13] = written_rate >> 8;
    b[14] = 0;
    b[15] = 0;
    b[16] = 7;  // a generic Shugart drive
    b[17] = 1;
    b[18] = 1;  // the track list at block 1
    b[19] = 0;
    const std::size_t list_blocks = (4 * std::size_t{disk.cylinders} + block - 1) / block;
    b.resize(block * (1 + list_blocks), 0xFF);
    for (unsigned c = 0; c < disk.cylinders; ++c) {
        const std::size_t first = 1 + list_blocks + c * blocks;
        b[block + 4 * c] = static_cast<std::uint8_t>(first & 0xFF);
        b[block + 4 * c + 1] = static_cast<std::uint8_t>(first >> 8);
        b[block + 4 * c + 2] = static_cast<std::uint8_t>((2 * side_bytes) & 0xFF);
        b[block + 4 * c + 3] = static_cast<std::uint8_t>((2 * side_bytes) >> 8);
    }
    b.resize(block * (1 + list_blocks + std::size_t{disk.cylinders} * blocks), 0);
    for (unsigned c = 0; c < disk.cylinders; ++c) {
        const std::size_t first = block * (1 + list_blocks + c * blocks);
        for (unsigned s = 0; s < 2; ++s) {
            const std::size_t t = std::size_t{c} * heads + s;
            // A track recorded in FM is written in MFM (a conversion names that as a loss).
            Track track = s < heads && t < disk.tracks.size() ? disk.tracks[t] : Track{};
            track.fm = false;
            const TrackWriter w = formatted_track(track, standard_track);
            if (w.bytes.size() > standard_track) return {};  // more than one revolution holds
            // Side 1 of a one-sided disk is a blank track; the last block's rest, more gap.
            const Bytes cells = encoded(w, blocks * 256);
            for (std::size_t i = 0; i < cells.size(); ++i) b[place(first, s, i)] = cells[i];
        }
    }
    return b;
}

Bytes patch_hfe(const Bytes& bytes, const std::vector<Replaced>& sectors) {
    Header h;
    if (!header_of(bytes, h).empty()) return {};
    Bytes patched = bytes;
    for (const Replaced& r : sectors) {
        const unsigned c = static_cast<unsigned>(r.track / h.sides);
        const unsigned side = static_cast<unsigned>(r.track % h.sides);
        if (c >= h.cylinders) return {};
        const std::size_t first = word(bytes, h.list + 4 * c) * block;
        const std::size_t half = word(bytes, h.list + 4 * c + 2) / 2;
        const Bytes stored = side_of(patched, first, half, side);
        const Decoded d = decode_mfm(stored.data(), stored.size(), true);
        RawTrack t;
        t.bytes = d.bytes.data();
        t.marks = d.marks.data();
        t.length = d.bytes.size();
        std::vector<std::size_t> marks;
        const std::vector<Sector> found = sectors_of(t, nullptr, &marks);
        // The first of its number is the one a reader takes.
        std::size_t k = 0;
        while (k < found.size() && found[k].id != r.id) ++k;
        if (k == found.size() || found[k].data_missing || found[k].size() != r.data.size()) return {};
        const std::size_t m = marks[k];
        // The field's bytes anew: the data, its CRC (spoilt again where it was), each put in the
        // 16 cells it stood in, the clock of the cell after it made to agree.
        Bytes field = d.bytes;
        std::copy(r.data.begin(), r.data.end(), field.begin() + static_cast<long>(m + 1));
        std::uint16_t crc = floppy_crc(field.data() + t.crc_start(m), m + 1 + r.data.size() - t.crc_start(m));
        if (found[k].bad_crc) crc = static_cast<std::uint16_t>(crc ^ 0xFFFF);
        field[m + 1 + r.data.size()] = static_cast<std::uint8_t>(crc >> 8);
        field[m + 2 + r.data.size()] = static_cast<std::uint8_t>(crc & 0xFF);
        const auto set = [&](std::size_t cell, unsigned value) {
            const std::size_t at = place(first, side, cell / 8);
            const auto bit = static_cast<std::uint8_t>(1u << (cell % 8));
            patched[at] = static_cast<std::uint8_t>(value != 0 ? patched[at] | bit : patched[at] & ~bit);
        };
        unsigned previous = field[m] & 1;
        for (std::size_t i = m + 1; i < m + 3 + r.data.size(); ++i) {
            const std::size_t start = d.ends[i] - 16;
            for (int bit = 7; bit >= 0; --bit) {
                const unsigned value = field[i] >> bit & 1;
                const std::size_t cell = start + static_cast<std::size_t>(7 - bit) * 2;
                set(cell, previous == 0 && value == 0 ? 1 : 0);
                set(cell + 1, value);
                previous = value;
            }
        }
        const std::size_t next = d.ends[m + 2 + r.data.size()];
        if (next + 1 < half * 8) {
            const unsigned following = stored[(next + 1) / 8] >> ((next + 1) % 8) & 1;
            set(next, previous == 0 && following == 0 ? 1 : 0);
        }
    }
    return patched;
}

Bytes write_img(const Disk& disk) {
    Bytes b;
    for (const Track& t : disk.tracks) {
        if (t.sectors.empty()) return {};
        std::vector<const Sector*> order;
        for (const Sector& s : t.sectors) order.push_back(&s);
        std::sort(order.begin(), order.end(), [](const Sector* a, const Sector* c) { return a->id < c->id; });
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && order[i]->id == order[i - 1]->id) return {};
            const Bytes data = order[i]->data.copy(order[i]->size());
            b.insert(b.end(), data.begin(), data.end());
        }
    }
    return b;
}

}  // namespace disk
