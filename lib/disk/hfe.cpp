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
#include "disk/trd.hpp"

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

// A side's stored bytes, gathered into `cells` from the blocks they are interleaved in.
void side_of(const Bytes& b, std::size_t first, std::size_t half, unsigned side, Bytes& cells) {
    cells.resize(half);
    for (std::size_t i = 0; i < half; i += 256) {
        const std::size_t n = std::min<std::size_t>(256, half - i);
        std::memcpy(cells.data() + i, b.data() + place(first, side, i), n);
    }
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

// The MFM cells of a track's bytes and marks, a marked A1 or C2 as its sync, into `cells`: a
// side's worth of stored bytes, filled out with the cells of 0x4E. Every byte is 16 cells, so
// each lies in two stored bytes of its own.
void encode(const TrackWriter& w, Bytes& cells) {
    const std::size_t length = cells.size();
    std::uint8_t* out = cells.data();
    const std::uint8_t* bytes = w.bytes.data();
    const std::uint8_t* marks = w.marks.data();
    const auto put = [&out](std::uint16_t sixteen) {
        out[0] = static_cast<std::uint8_t>(sixteen & 0xFF);
        out[1] = static_cast<std::uint8_t>(sixteen >> 8);
        out += 2;
    };
    // A byte's clock cells depend on the data bit before it, the last bit of the byte before
    // (a sync's too): taken from the bytes, so that no byte waits on the one before.
    const std::size_t fits = std::min(w.bytes.size(), length / 2);
    for (std::size_t i = 0; i < fits; ++i) {
        const std::uint8_t byte = bytes[i];
        const unsigned previous = i == 0 ? 0 : bytes[i - 1] & 1u;
        if ((byte == 0xA1 || byte == 0xC2) && marks[i] != 0) {
            put(byte == 0xA1 ? a1_stored : c2_stored);  // the sync: one clock cell left out
        } else {
            put(mfm_cells[previous][byte]);
        }
    }
    unsigned previous = fits == 0 ? 0 : bytes[fits - 1] & 1u;
    for (std::size_t at = 2 * fits; at + 2 <= length; at += 2) {
        put(mfm_cells[previous][0x4E]);
        previous = 0;
    }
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

namespace {

// The stored cells from cell `cell` on, the earliest the lowest bit: 64 of them by one load,
// none past the end.
std::uint64_t cells_from(const std::uint8_t* stored, std::size_t count, std::size_t cell) {
    const std::size_t at = cell / 8;
    std::uint64_t x = 0;
    if (at + 8 <= count) {
        std::memcpy(&x, stored + at, 8);
        if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    } else {
        for (std::size_t k = 0; at + k < count; ++k) x |= std::uint64_t{stored[at + k]} << (8 * k);
    }
    return x >> (cell % 8);
}

struct Sync {
    std::uint32_t end;
    bool a1;
};

// The syncs that begin at the places of word w given by the bits of `places`, in order; an
// index sync only while no sync is had.
void match(const std::uint8_t* stored, std::size_t count, std::size_t w, std::uint64_t places,
           std::vector<Sync>& syncs) {
    while (places != 0) {
        const std::size_t from = w * 64 + static_cast<unsigned>(std::countr_zero(places));
        places &= places - 1;
        if (from + 16 > count * 8) break;
        const auto cells = static_cast<std::uint16_t>(cells_from(stored, count, from));
        if (cells == a1_stored || (cells == c2_stored && syncs.empty())) {
            syncs.push_back({static_cast<std::uint32_t>(from + 16), cells == a1_stored});
        }
    }
}

// Every place where an A1 or a C2 sync ends, in order. MFM sets a clock cell exactly where the
// data cells on both sides are clear, and a sync breaks that rule: an A1 at its cells 3 and 10
// (one of them a clock cell whichever parity the clocks have), a C2 at its cell 8. So the
// cells are looked at 64 at a time, a stored word, for the cells that break the rule, and
// only a place with a broken cell 3 and 10 on (8 on for an index sync, which counts only
// before the first sync) is matched: in sound MFM the broken cells are data cells, of one
// parity, never 7 apart.
std::vector<Sync> syncs_of(const std::uint8_t* stored, std::size_t count, const converters::kernels::MfmKernels& k) {
    std::vector<Sync> syncs;
    const std::size_t words = (count + 7) / 8, whole = count / 8;
    const auto word = [stored, count](std::size_t w) {
        return w * 8 < count ? cells_from(stored, count, w * 64) : std::uint64_t{0};
    };
    // The cells that break the rule; past the end, where the cells are none, a few that are not
    // there, which only the matching looks at.
    const auto broken = [](std::uint64_t before, std::uint64_t x, std::uint64_t after) {
        return ~(x ^ (x << 1 | before >> 63 | x >> 1 | after << 63));
    };
    std::uint64_t x = word(0), after = word(1);
    std::uint64_t here = broken(0, x, after);
    bool index = true;  // an index sync counts until the first sync
    for (std::size_t w = 0; w < words; ++w) {
        // Once the index sync is past, the kernel passes over the words where no A1 can begin,
        // and the loop takes up again at the word it stops at.
        if (!index && k.quiet != nullptr && w >= 1 && w + 4 + 2 <= whole) {
            const std::size_t to = k.quiet(stored, w, whole - 2);
            if (to != w) {
                w = to;
                x = word(w);
                after = word(w + 1);
                here = broken(word(w - 1), x, after);
            }
        }
        const std::uint64_t later = word(w + 2);
        const std::uint64_t next = broken(x, after, later);
        // Bit p: cells p + 3 and p + 10 of the word broken (an A1 can begin there); cell p + 8
        // (a C2 can).
        const std::uint64_t a1 = (here >> 3 | next << 61) & (here >> 10 | next << 54);
        const std::uint64_t places = index ? a1 | here >> 8 | next << 56 : a1;
        if (places != 0) {
            match(stored, count, w, places, syncs);
            index = syncs.empty();
        }
        x = after;
        after = later;
        here = next;
    }
    return syncs;
}

// The byte of 16 stored cells: its bits the odd cells, the earliest the highest. One table of
// every 16 cells, so that a byte costs one look; made when the first track is decoded (as a
// constant it would take the compiler longer than some allow).
using CellTable = std::array<std::uint8_t, 65536>;
const CellTable& data_of_cells() {
    static const CellTable table = [] {
        // Each stored byte's 4 data cells (1, 3, 5, 7), the earliest the highest.
        std::array<std::uint8_t, 256> four{};
        for (unsigned i = 0; i < 256; ++i) {
            four[i] =
                static_cast<std::uint8_t>((i >> 1 & 1) << 3 | (i >> 3 & 1) << 2 | (i >> 5 & 1) << 1 | (i >> 7 & 1));
        }
        CellTable made{};
        for (unsigned cells = 0; cells < 65536; ++cells) {
            made[cells] = static_cast<std::uint8_t>(four[cells & 0xFF] << 4 | four[cells >> 8]);
        }
        return made;
    }();
    return table;
}

// The bytes whose cells end at `at`, at + 16 and on, before `end`, into `out` (and where each
// ends into `ends`, when given); how many. Between two syncs the bytes keep one place in the
// stored bytes: each 16 cells lie in the same bits of the stored bytes from two on, three
// bytes' cells in one load of 8, read without a test of the end.
std::size_t bytes_between(const std::uint8_t* stored, std::size_t count, std::size_t at, std::size_t end,
                          std::uint8_t* out, std::uint32_t* ends, const converters::kernels::MfmKernels& k) {
    const CellTable& table = data_of_cells();
    const auto byte_of = [&table](std::uint64_t cells) { return table[cells & 0xFFFF]; };
    std::uint8_t* const first = out;
    // The kernel takes what it can of the bytes it may read the cells of.
    if (k.bytes != nullptr && at < end && (at - 16) / 8 + 2 < count) {
        const std::size_t wanted = (end - at + 15) / 16, readable = (count - (at - 16) / 8 - 2) / 2;
        const std::size_t done = k.bytes(stored, at - 16, std::min(wanted, readable), out);
        out += done;
        for (std::size_t i = 0; ends != nullptr && i < done; ++i) *ends++ = static_cast<std::uint32_t>(at + 16 * i);
        at += 16 * done;
    }
    for (; at + 32 < end && (at - 16) / 8 + 8 <= count; at += 48) {
        const std::uint64_t cells = cells_from(stored, count, at - 16);
        out[0] = byte_of(cells);
        out[1] = byte_of(cells >> 16);
        out[2] = byte_of(cells >> 32);
        out += 3;
        if (ends != nullptr) {
            for (unsigned k = 0; k < 3; ++k) *ends++ = static_cast<std::uint32_t>(at + 16 * k);
        }
    }
    for (; at < end; at += 16) {
        *out++ = byte_of(cells_from(stored, count, at - 16));
        if (ends != nullptr) *ends++ = static_cast<std::uint32_t>(at);
    }
    return static_cast<std::size_t>(out - first);
}

}  // namespace

Decoded decode_mfm(const std::uint8_t* stored, std::size_t count, bool with_ends, Decoded reuse,
                   converters::kernels::Path path) {
    const std::size_t total = count * 8;
    // Each path's kernels are learnt once: the processor is asked only the first time.
    static const auto by_path = [] {
        std::array<converters::kernels::MfmKernels, std::size(converters::kernels::every_path)> kernels{};
        for (const converters::kernels::Path each : converters::kernels::every_path) {
            kernels[static_cast<std::size_t>(each)] = converters::kernels::mfm_kernels(each);
        }
        return kernels;
    }();
    const converters::kernels::MfmKernels& kernels = by_path[static_cast<std::size_t>(path)];
    const std::vector<Sync> syncs = syncs_of(stored, count, kernels);
    // At most a byte each 16 cells, and one more a sync: the buffers are had at once, and cut.
    Decoded d = std::move(reuse);
    const std::size_t most = total / 16 + syncs.size() + 1;
    d.bytes.resize(most);
    d.marks.assign(most / 8 + 1, 0);
    if (with_ends) {
        d.ends.resize(most);
    } else {
        d.ends.clear();
    }
    std::uint8_t* const bytes = d.bytes.data();
    std::uint32_t* const ends = with_ends ? d.ends.data() : nullptr;
    std::size_t n = 0;
    long last = -1;  // where the last byte ended; -1 before the first sync
    const auto bytes_to = [&](std::size_t end) {
        const std::size_t got = bytes_between(stored, count, static_cast<std::size_t>(last) + 16, end, bytes + n,
                                              ends != nullptr ? ends + n : nullptr, kernels);
        n += got;
        last += static_cast<long>(16 * got);
    };
    for (const Sync& s : syncs) {
        if (!s.a1 && last >= 0) continue;  // an index sync inside bytes is data
        if (last >= 0) bytes_to(s.end);
        bytes[n] = s.a1 ? 0xA1 : 0xC2;
        d.marks[n / 8] = static_cast<std::uint8_t>(d.marks[n / 8] | 1u << (n % 8));
        if (with_ends) ends[n] = s.end;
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
    // One side's cells and its decoding are had once and used again; the sectors' data is
    // gathered as a TRD's.
    LaidOut blocks(disk.tracks.size());
    Bytes stored;
    Decoded side;
    std::vector<std::size_t> data_marks;
    for (unsigned c = 0; c < h.cylinders; ++c) {
        const std::size_t first = word(b, h.list + 4 * c) * block;
        const std::size_t half = word(b, h.list + 4 * c + 2) / 2;
        for (unsigned s = 0; s < h.sides; ++s) {
            side_of(b, first, half, s, stored);
            side = decode_mfm(stored.data(), stored.size(), false, std::move(side));
            RawTrack track;
            track.bytes = side.bytes.data();
            track.marks = side.marks.data();
            track.length = side.bytes.size();
            data_marks.clear();
            std::vector<Sector> found = sectors_of(track, nullptr, &data_marks);
            for (std::size_t k = 0; k < found.size(); ++k) {
                const std::size_t d = data_marks[k];
                const bool data = d != RawTrack::none;
                const std::size_t count = data ? found[k].size() : 0;
                blocks.add(std::size_t{c} * h.sides + s, std::move(found[k]), data ? track.bytes + d + 1 : nullptr,
                           count);
            }
        }
    }
    std::move(blocks).put_into(disk);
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
    Bytes cells(blocks * 256);  // a side's; the last block's rest, more gap
    for (unsigned c = 0; c < disk.cylinders; ++c) {
        const std::size_t first = block * (1 + list_blocks + c * blocks);
        for (unsigned s = 0; s < 2; ++s) {
            const std::size_t t = std::size_t{c} * heads + s;
            // A track recorded in FM is written in MFM (a conversion names that as a loss).
            Track track = s < heads && t < disk.tracks.size() ? disk.tracks[t] : Track{};
            track.fm = false;
            const TrackWriter w = formatted_track(track, standard_track);
            if (w.bytes.size() > standard_track) return {};  // more than one revolution holds
            // Side 1 of a one-sided disk is a blank track.
            encode(w, cells);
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
        Bytes stored;
        side_of(patched, first, half, side, stored);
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
