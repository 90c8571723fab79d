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
#include <bit>
#include <array>
#include <cstring>

#include "disk/track_bytes.hpp"

namespace disk {
namespace {

constexpr std::size_t block = 512;
constexpr std::uint16_t a1_sync = 0x4489;  // the earliest cell the highest bit
constexpr std::uint16_t c2_sync = 0x5224;

// 16 cells the other way round: the earliest the lowest bit, as a file stores them.
constexpr std::uint16_t stored_form(std::uint16_t cells) {
    std::uint16_t reversed = 0;
    for (unsigned k = 0; k < 16; ++k) reversed = static_cast<std::uint16_t>(reversed | (cells >> k & 1) << (15 - k));
    return reversed;
}
constexpr std::uint16_t a1_stored = stored_form(a1_sync);  // 0x9122: 22 91 in the file
constexpr std::uint16_t c2_stored = stored_form(c2_sync);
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

// The 16 cells of a byte in MFM as they are stored (the earliest the lowest bit), after a
// data bit of 0 or of 1: each bit a clock cell (1 only between two 0 bits) and a data cell.
constexpr std::array<std::array<std::uint16_t, 256>, 2> mfm_cells = [] {
    std::array<std::array<std::uint16_t, 256>, 2> table{};
    for (unsigned previous = 0; previous < 2; ++previous) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned cells = 0, last = previous, at = 0;
            for (int k = 7; k >= 0; --k) {
                const unsigned bit = byte >> k & 1;
                cells |= (last == 0 && bit == 0 ? 1u : 0u) << at++;
                cells |= bit << at++;
                last = bit;
            }
            table[previous][byte] = static_cast<std::uint16_t>(cells);
        }
    }
    return table;
}();

// The MFM cells of a track's bytes and marks, a marked A1 or C2 as its sync; stored a side's
// worth (`length` bytes), filled out with the cells of 0x4E. Every byte is 16 cells, so each
// lies in two stored bytes of its own.
Bytes encoded(const TrackWriter& w, std::size_t length) {
    Bytes cells(length, 0);
    unsigned previous = 0;
    std::size_t at = 0;
    const auto put = [&](std::uint16_t sixteen) {
        cells[at] = static_cast<std::uint8_t>(sixteen & 0xFF);
        cells[at + 1] = static_cast<std::uint8_t>(sixteen >> 8);
        at += 2;
    };
    const std::size_t fits = std::min(w.bytes.size(), length / 2);
    for (std::size_t i = 0; i < fits; ++i) {
        const std::uint8_t byte = w.bytes[i];
        if (w.marks[i] && (byte == 0xA1 || byte == 0xC2)) {
            put(byte == 0xA1 ? a1_stored : c2_stored);  // the sync: one clock cell left out
        } else {
            put(mfm_cells[previous][byte]);
        }
        previous = byte & 1;
    }
    while (at + 2 <= length) {
        put(mfm_cells[previous][0x4E]);
        previous = 0;
    }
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
    // The cells as they are stored, the earliest the lowest bit: 64 of them from any cell by one
    // load. Every place where an A1 or a C2 sync ends is found 48 places at a time, the 16
    // cells at each place of a window tested against the sync's cells at once.
    const std::size_t total = count * 8;
    const auto window = [&](std::size_t cell) {
        const std::size_t at = cell / 8;
        std::uint64_t x = 0;
        if (at + 8 <= count) {
            std::memcpy(&x, stored + at, 8);
            if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
        } else {
            for (std::size_t k = 0; at + k < count; ++k) x |= std::uint64_t{stored[at + k]} << (8 * k);
        }
        return x >> (cell % 8);
    };
    const auto matches = [](std::uint64_t x, std::uint16_t sync) {
        std::uint64_t m = ~std::uint64_t{0};
        for (unsigned j = 0; j < 16; ++j) m &= (sync >> j & 1) != 0 ? x >> j : ~(x >> j);
        return m;
    };
    struct Sync {
        std::uint32_t end;
        bool a1;
    };
    std::vector<Sync> syncs;
    for (std::size_t from = 0; from + 16 <= total; from += 48) {
        const std::uint64_t x = window(from);
        // Bit s: the 16 cells from cell from + s; places 0 to 47 here, the next window the rest.
        const std::uint64_t valid =
            from + 48 + 16 <= total ? 0xFFFFFFFFFFFFull : (std::uint64_t{1} << (total - 16 - from + 1)) - 1;
        // The cells an A1 sync has set, 5 of 16, rule out nearly every place at a fifth of
        // the cost; only a window where some place keeps them is tested whole.
        const std::uint64_t ones = x >> 1 & x >> 5 & x >> 8 & x >> 12 & x >> 15 & valid;
        const std::uint64_t a1 = ones != 0 ? matches(x, a1_stored) & valid : 0;
        // An index sync counts only before the first byte, so only before the first A1.
        const std::uint64_t c2 = syncs.empty() || !syncs.front().a1 ? matches(x, c2_stored) & valid & ~a1 : 0;
        std::uint64_t any = a1 | c2;
        while (any != 0) {
            const unsigned s = static_cast<unsigned>(std::countr_zero(any));
            syncs.push_back({static_cast<std::uint32_t>(from + s + 16), (a1 >> s & 1) != 0});
            any &= any - 1;
        }
    }
    // The data bits of 8 stored cells (cells 1, 3, 5, 7 of them) as 4 bits, the earliest highest.
    static constexpr std::array<std::uint8_t, 256> data_cells = [] {
        std::array<std::uint8_t, 256> table{};
        for (unsigned i = 0; i < 256; ++i) {
            table[i] =
                static_cast<std::uint8_t>((i >> 1 & 1) << 3 | (i >> 3 & 1) << 2 | (i >> 5 & 1) << 1 | (i >> 7 & 1));
        }
        return table;
    }();
    // At most a byte each 16 cells, and one more a sync: the buffers are had at once, and cut.
    Decoded d;
    const std::size_t most = total / 16 + syncs.size() + 1;
    d.bytes.resize(most);
    d.marks.assign(most / 8 + 1, 0);
    if (with_ends) d.ends.resize(most);
    std::size_t n = 0;
    long last = -1;  // where the last byte ended; -1 before the first sync
    const auto bytes_to = [&](std::size_t end) {
        std::size_t at = static_cast<std::size_t>(last) + 16;
        // Between two syncs the bytes keep one place in the stored bytes: each 16 cells lie in
        // the same bits of the 3 stored bytes from two on, read without a test of the end.
        const unsigned offset = static_cast<unsigned>((at - 16) % 8);
        for (; at < end && (at - 16) / 8 + 4 <= count; at += 16) {
            std::uint32_t four = 0;
            std::memcpy(&four, stored + (at - 16) / 8, 4);
            if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
            const auto cells = static_cast<std::uint16_t>(four >> offset);
            d.bytes[n] = static_cast<std::uint8_t>(data_cells[cells & 0xFF] << 4 | data_cells[cells >> 8]);
            if (with_ends) d.ends[n] = static_cast<std::uint32_t>(at);
            ++n;
            last = static_cast<long>(at);
        }
        for (; at < end; at += 16) {
            const auto cells = static_cast<std::uint16_t>(window(at - 16));
            d.bytes[n] = static_cast<std::uint8_t>(data_cells[cells & 0xFF] << 4 | data_cells[cells >> 8]);
            if (with_ends) d.ends[n] = static_cast<std::uint32_t>(at);
            ++n;
            last = static_cast<long>(at);
        }
    };
    for (const Sync& s : syncs) {
        if (!s.a1 && last >= 0) continue;  // an index sync inside bytes is data
        if (last >= 0) bytes_to(s.end);
        d.bytes[n] = s.a1 ? 0xA1 : 0xC2;
        d.marks[n / 8] = static_cast<std::uint8_t>(d.marks[n / 8] | 1u << (n % 8));
        if (with_ends) d.ends[n] = s.end;
        ++n;
        last = s.end;
    }
    if (last >= 0) bytes_to(total + 1);
    d.bytes.resize(n);
    d.marks.resize((n + 7) / 8);
    if (with_ends) d.ends.resize(n);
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
            t.bytes = bytes->data();
            t.marks = decoded.marks.data();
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
            for (std::size_t i = 0; i < cells.size(); i += 256) {
                std::memcpy(b.data() + place(first, s, i), cells.data() + i,
                            std::min<std::size_t>(256, cells.size() - i));
            }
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
        // The field's bytes anew, each put in the 16 cells it stood in, the clock of the cell
        // after them made to agree.
        Bytes field = d.bytes;
        const std::size_t m = put_sector(t, found, marks, r.id, r.data, field.data());
        if (m == RawTrack::none) return {};
        const auto set = [&](std::size_t cell, unsigned value) {
            const std::size_t at = place(first, side, cell / 8);
            const auto bit = static_cast<std::uint8_t>(1u << (cell % 8));
            patched[at] = static_cast<std::uint8_t>(value != 0 ? patched[at] | bit : patched[at] & ~bit);
        };
        unsigned previous = field[m] & 1;
        for (std::size_t i = m + 1; i < m + 3 + r.data.size(); ++i) {
            const std::uint16_t cells = mfm_cells[previous][field[i]];
            for (unsigned k = 0; k < 16; ++k) set(d.ends[i] - 16 + k, cells >> k & 1);
            previous = field[i] & 1;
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
