// The snapshot readers: each format's header and memory into the one value, the Z80 files'
// run-length scheme (a plain loop, and a faster one that copies the bytes between two ED
// bytes at once), and what the processor saw of the memory: its screen, its BASIC program.
#include "containers/snapshot.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "containers/archive.hpp"

namespace snapshot {
namespace {

// Words are stored low byte first: 34 12 is 0x1234. Neither reader checks bounds, so callers test
// the size before asking.
unsigned u16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) {
    // The top byte is made unsigned before its shift, as a value of 0x80 or more moved up 24 bits
    // would not fit an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Goes through C varargs, so values must be plain C types: a string is passed by c_str(), a
// string_view by its length and data for %.*s. A message past 255 characters is cut.
std::string text(const char* pattern, auto... values) {
    char out[256];
    std::snprintf(out, sizeof out, pattern, values...);
    return out;
}

Read refused(std::string why) {
    Read r;
    r.error = std::move(why);
    return r;
}

// The bank `n`, made room for.
Bytes& bank(Snapshot& s, unsigned n) {
    // Banks skipped over by the resize stay empty, and an empty bank is one the file did not hold.
    // The reference holds until the next call that grows the list.
    if (s.banks.size() <= n) s.banks.resize(n + 1);
    return s.banks[n];
}

void put_bank(Snapshot& s, unsigned n, const std::uint8_t* from) { bank(s, n).assign(from, from + bank_size); }

// The banks the processor saw must all be there.
std::string missing_seen(const Snapshot& s, std::string_view format) {
    // Looks through bank_at, so machine, paging and port must be set by now. A 16K machine has RAM
    // in the quarter at 0x4000 alone; on the others the three RAM quarters are looked for. Banks
    // not paged in may be absent.
    const unsigned last = s.machine == "16K" ? 1 : 3;
    for (unsigned quarter = 1; quarter <= last; ++quarter) {
        const unsigned n = bank_at(s, quarter);
        if (n >= s.banks.size() || s.banks[n].empty()) {
            return text("%.*s: bank %u, which the processor saw at 0x%04X, is not in the file",
                        static_cast<int>(format.size()), format.data(), n, quarter * 0x4000);
        }
    }
    return {};
}

}  // namespace

bool sna_sized(const Bytes& b) { return b.size() == sna48_size || b.size() == 131103 || b.size() == 147487; }

// Holds for versions 2 and 3: a zero where version 1 has its program counter, then a known length
// of the second header. A version 1 file has no such mark, so read_z80 needs its name.
bool z80_marked(const Bytes& b) {
    if (b.size() < 34 || u16(b, 6) != 0) return false;
    const unsigned more = u16(b, 30);
    return more == 23 || more == 54 || more == 55;
}

bool szx_signed(const Bytes& b) { return b.size() >= 8 && std::memcmp(b.data(), "ZXST", 4) == 0; }

// ---- SNA ----

Read read_sna(const Bytes& b) {
    if (!sna_sized(b)) {
        return refused(text("SNA: %zu bytes, not 49,179 (48K) or 131,103 or 147,487 (128K)", b.size()));
    }
    Read r;
    Snapshot& s = r.snapshot;
    s.format = "SNA";
    Registers& g = s.registers;
    g.i = b[0];
    g.hl2 = static_cast<std::uint16_t>(u16(b, 1));
    g.de2 = static_cast<std::uint16_t>(u16(b, 3));
    g.bc2 = static_cast<std::uint16_t>(u16(b, 5));
    g.af2 = static_cast<std::uint16_t>(u16(b, 7));
    g.hl = static_cast<std::uint16_t>(u16(b, 9));
    g.de = static_cast<std::uint16_t>(u16(b, 11));
    g.bc = static_cast<std::uint16_t>(u16(b, 13));
    g.iy = static_cast<std::uint16_t>(u16(b, 15));
    g.ix = static_cast<std::uint16_t>(u16(b, 17));
    g.iff2 = (b[19] & 0x04) != 0;
    g.iff1 = g.iff2;
    g.r = b[20];
    g.af = static_cast<std::uint16_t>(u16(b, 21));
    g.sp = static_cast<std::uint16_t>(u16(b, 23));
    g.im = b[25];
    s.border = b[26] & 7;
    const std::uint8_t* ram = b.data() + 27;
    if (b.size() == sna48_size) {
        s.machine = "48K";
        put_bank(s, 5, ram);
        put_bank(s, 2, ram + bank_size);
        put_bank(s, 0, ram + 2 * bank_size);
        // The program counter was pushed as an interrupt pushes it: it is the word on the
        // stack, which lies in RAM or is not there.
        if (g.sp >= 0x4000 && g.sp <= 0xFFFE) {
            // The three banks lie in address order from 0x4000, so an address less 0x4000 is an
            // offset into `ram`: SP 0xFF00 takes the word at offset 0xBF00 and becomes 0xFF02, as
            // a return would leave it. The memory itself is not changed.
            g.pc = static_cast<std::uint16_t>(ram[g.sp - 0x4000] | ram[g.sp - 0x4000 + 1] << 8);
            g.sp = static_cast<std::uint16_t>(g.sp + 2);
        } else {
            s.pc_known = false;
            s.problems.push_back(
                text("SNA: its stack pointer 0x%04X lies in ROM, where no program counter can be "
                     "kept: the program counter is unknown",
                     g.sp));
        }
        return r;
    }
    s.machine = "128K";
    s.paged = true;
    g.pc = static_cast<std::uint16_t>(u16(b, 49179));
    s.port_7ffd = b[49181];
    s.trdos = b[49182] != 0 ? TrDos::in : TrDos::out;
    const unsigned paged = s.port_7ffd & 7;
    const bool twice = paged == 5 || paged == 2;
    // Banks 5 and 2 are stored already, for 0x4000 and 0x8000. With one of them paged at 0xC000
    // too, six banks remain to follow: 49,183 + 6 * 16,384 = 147,487. With any other bank there,
    // that one is stored as well and five remain: 131,103.
    if (twice != (b.size() == 147487)) {
        return refused(twice ? text("SNA: 131,103 bytes with bank %u paged at 0xC000, which needs 147,487 (the bank "
                                    "stored twice)",
                                    paged)
                             : text("SNA: 147,487 bytes with bank %u paged at 0xC000, which needs 131,103", paged));
    }
    put_bank(s, 5, ram);
    put_bank(s, 2, ram + bank_size);
    const std::uint8_t* at_c000 = ram + 2 * bank_size;
    const std::uint8_t* rest = b.data() + 49183;
    for (unsigned n = 0; n < 8; ++n) {
        // The remaining banks follow in rising order without their numbers, so skipping the right
        // ones keeps each in step: with bank 3 paged, `rest` gives 0, 1, 4, 6 and 7.
        if (n == 5 || n == 2 || (n == paged && !twice)) continue;
        put_bank(s, n, rest);
        rest += bank_size;
    }
    if (twice) {
        if (!std::equal(at_c000, at_c000 + bank_size, s.banks[paged].begin())) {
            s.problems.push_back(
                text("SNA: bank %u is stored twice, at 0xC000 and in its own place, and the two "
                     "differ: its own place is taken",
                     paged));
        }
    } else {
        put_bank(s, paged, at_c000);
    }
    return r;
}

// ---- Z80 ----

Unpacked z80_unpacked_plain(const std::uint8_t* in, std::size_t count, std::size_t size, bool marked) {
    // Takes one byte or one run at a time. A run is ED ED, count, value: ED ED 05 41 is five bytes
    // of 0x41. A single ED stands for itself. The size is tested after each step, so the output
    // passes `size` by at most 255 bytes before it is refused.
    Unpacked u;
    std::size_t i = 0;
    while (i < count) {
        // Tested before the run, at the 00 that begins the marker: were that 00 copied as data,
        // the ED ED 00 after it would pass for a run, cut short or of length 0.
        if (marked && i + 4 <= count && in[i] == 0x00 && in[i + 1] == 0xED && in[i + 2] == 0xED && in[i + 3] == 0x00) {
            break;
        }
        if (i + 1 < count && in[i] == 0xED && in[i + 1] == 0xED) {
            if (i + 4 > count) {
                u.error = "its packed data ends inside a run";
                return u;
            }
            u.bytes.insert(u.bytes.end(), in[i + 2], in[i + 3]);
            i += 4;
        } else {
            u.bytes.push_back(in[i]);
            ++i;
        }
        if (u.bytes.size() > size) {
            u.error = text("its packed data unpacks past %zu bytes", size);
            return u;
        }
    }
    if (u.bytes.size() != size) u.error = text("its packed data unpacks to %zu bytes, not %zu", u.bytes.size(), size);
    return u;
}

// Follows the rules of z80_unpacked_plain, but tests the size before each copy, so the output does
// not grow beyond `size`.
Unpacked z80_unpacked(const std::uint8_t* in, std::size_t count, std::size_t size, bool marked) {
    Unpacked u;
    u.bytes.reserve(size);
    const auto past = [&] { u.error = text("its packed data unpacks past %zu bytes", size); };
    std::size_t i = 0;
    while (i < count) {
        // The bytes up to the next ED are themselves: copied at once. The end marker 00 ED ED
        // 00 begins with the last of them.
        const void* found = std::memchr(in + i, 0xED, count - i);
        const std::size_t ed =
            found == nullptr ? count : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - in);
        // The 00 must lie in the stretch being copied (ed > i). In ED ED 05 00 ED ED 00 the 00
        // before the second ED pair is the value of a run, already used, so this is no end marker.
        const bool end =
            marked && ed > i && in[ed - 1] == 0x00 && ed + 3 <= count && in[ed + 1] == 0xED && in[ed + 2] == 0x00;
        const std::size_t literal = ed - i - (end ? 1 : 0);
        if (u.bytes.size() + literal > size) {
            past();
            return u;
        }
        u.bytes.insert(u.bytes.end(), in + i, in + i + literal);
        if (end || ed == count) break;
        i = ed;
        if (i + 1 < count && in[i + 1] == 0xED) {
            if (i + 4 > count) {
                u.error = "its packed data ends inside a run";
                return u;
            }
            if (u.bytes.size() + in[i + 2] > size) {
                past();
                return u;
            }
            u.bytes.insert(u.bytes.end(), in[i + 2], in[i + 3]);
            i += 4;
        } else {
            if (u.bytes.size() + 1 > size) {
                past();
                return u;
            }
            u.bytes.push_back(0xED);
            ++i;
        }
    }
    if (u.bytes.size() != size) u.error = text("its packed data unpacks to %zu bytes, not %zu", u.bytes.size(), size);
    return u;
}

namespace {

struct Hardware {
    std::string machine;  // empty: not read here
    bool paged = false;
    std::string why = {};
};

// A Z80's hardware mode, by its version's table.
Hardware hardware(unsigned mode, unsigned version) {
    // The same number can mean different machines by version: mode 3 is a 128K in version 2 and a
    // 48K in version 3.
    if (version == 2) {
        switch (mode) {
        case 0:
        case 1:
            return {"48K"};
        case 3:
        case 4:
            return {"128K", true};
        case 2:
            return {{}, false, "hardware mode 2 (SamRam), whose memory is not read here"};
        default:
            return {{}, false, text("hardware mode %u, which a version 2 file does not name", mode)};
        }
    }
    switch (mode) {
    case 0:
    case 1:
    case 3:
        return {"48K"};
    case 4:
    case 5:
    case 6:
        return {"128K", true};
    case 7:
    case 8:
        return {"+3", true};
    case 9:
        return {"Pentagon 128K", true};
    case 10:
        return {"Scorpion 256K", true};
    case 12:
        return {"+2", true};
    case 13:
        return {"+2A", true};
    case 2:
        return {{}, false, "hardware mode 2 (SamRam), whose memory is not read here"};
    case 11:
        return {{}, false, "hardware mode 11 (Didaktik Kompakt), which is not read here"};
    case 14:
    case 15:
    case 128:
        return {{},
                false,
                text("hardware mode %u (%s), a Timex machine, which is not read here", mode,
                     mode == 14   ? "TC2048"
                     : mode == 15 ? "TC2068"
                                  : "TS2068")};
    default:
        return {{}, false, text("hardware mode %u, which a version 3 file does not name", mode)};
    }
}

}  // namespace

// Two shapes share the first 30 bytes. Version 1 goes on with one 48K body; versions 2 and 3 have
// a second header with the true program counter, the machine and the port, then blocks of memory,
// each with its page number.
Read read_z80(const Bytes& b, bool named_z80) {
    if (b.size() < 30) return refused(text("Z80: %zu bytes, shorter than its 30-byte header", b.size()));
    const bool later = u16(b, 6) == 0;
    if (later && !z80_marked(b)) {
        return refused(b.size() < 32 ? std::string("Z80: its second header is cut short")
                                     : text("Z80: a second header of %u bytes, not 23 or 54 or 55", u16(b, 30)));
    }
    if (!later && !named_z80) return refused("Z80: a version 1 file, known only by its name (.z80)");
    Read r;
    Snapshot& s = r.snapshot;
    s.format = "Z80";
    Registers& g = s.registers;
    // A flags byte of 0xFF is read as 1, which leaves R's top bit set, the border 0 and the memory
    // not packed.
    const unsigned flags = b[12] == 0xFF ? 1 : b[12];
    // A comes before F here and in the second pair below, unlike the other pairs, which are low
    // byte first.
    g.af = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    g.bc = static_cast<std::uint16_t>(u16(b, 2));
    g.hl = static_cast<std::uint16_t>(u16(b, 4));
    g.pc = static_cast<std::uint16_t>(u16(b, 6));
    g.sp = static_cast<std::uint16_t>(u16(b, 8));
    g.i = b[10];
    // Bit 7 of R lives in bit 0 of the flags: 0x25 with flags 1 gives 0xA5. The border is in bits
    // 1 to 3.
    g.r = static_cast<std::uint8_t>((b[11] & 0x7F) | (flags & 1) << 7);
    s.border = flags >> 1 & 7;
    g.de = static_cast<std::uint16_t>(u16(b, 13));
    g.bc2 = static_cast<std::uint16_t>(u16(b, 15));
    g.de2 = static_cast<std::uint16_t>(u16(b, 17));
    g.hl2 = static_cast<std::uint16_t>(u16(b, 19));
    g.af2 = static_cast<std::uint16_t>(b[21] << 8 | b[22]);
    g.iy = static_cast<std::uint16_t>(u16(b, 23));
    g.ix = static_cast<std::uint16_t>(u16(b, 25));
    g.iff1 = b[27] != 0;
    g.iff2 = b[28] != 0;
    g.im = b[29] & 3;
    if (!later) {
        s.version = 1;
        s.machine = "48K";
        Unpacked body;
        // Bit 5 tells that the body is packed. Its length is not stored, so the unpacker is told
        // to look for the end marker.
        if ((flags & 0x20) != 0) {
            body = z80_unpacked(b.data() + 30, b.size() - 30, 3 * bank_size, true);
        } else if (b.size() - 30 >= 3 * bank_size) {
            body.bytes.assign(b.begin() + 30, b.begin() + 30 + 3 * bank_size);
            if (b.size() - 30 > 3 * bank_size) {
                s.problems.push_back(
                    text("Z80: %zu bytes after its memory, which are not read", b.size() - 30 - 3 * bank_size));
            }
        } else {
            body.error = text("its memory is %zu bytes, not 49,152", b.size() - 30);
        }
        if (!body.error.empty()) return refused("Z80: " + body.error);
        put_bank(s, 5, body.bytes.data());
        put_bank(s, 2, body.bytes.data() + bank_size);
        put_bank(s, 0, body.bytes.data() + 2 * bank_size);
        return r;
    }
    const unsigned length = u16(b, 30);
    s.version = length == 23 ? 2 : 3;
    const std::size_t blocks = 32 + length;
    // Tested before bytes 32 to 37 are used: even the shortest second header runs up to byte 55,
    // which covers them.
    if (b.size() < blocks) return refused("Z80: its second header runs past the end of the file");
    g.pc = static_cast<std::uint16_t>(u16(b, 32));
    Hardware h = hardware(b[34], s.version);
    if (h.machine.empty()) return refused("Z80: " + h.why);
    // With bit 7 of byte 37 set the mode means a sister machine. The name changes but `paged` does
    // not, so a 48K turned 16K stays unpaged and the others stay paged.
    if ((b[37] & 0x80) != 0) {
        if (h.machine == "48K") h.machine = "16K";
        if (h.machine == "128K") h.machine = "+2";
        if (h.machine == "+3") h.machine = "+2A";
    }
    s.machine = h.machine;
    s.paged = h.paged;
    if (s.paged) s.port_7ffd = b[35];
    // On paged machines page n is bank n - 3, so 10 is bank 7 and 18 is bank 15.
    const unsigned highest_page = s.machine == "Scorpion 256K" ? 18 : 10;
    std::vector<bool> seen(19, false);
    for (std::size_t at = blocks; at < b.size();) {
        if (at + 3 > b.size()) return refused(text("Z80: a memory block's header at byte %zu is cut short", at));
        const unsigned packed = u16(b, at);
        const unsigned page = b[at + 2];
        const std::size_t data = at + 3;
        // A length of 0xFFFF means a block stored as it is, 16,384 bytes; other lengths count
        // packed bytes.
        const std::size_t stored = packed == 0xFFFF ? bank_size : packed;
        if (data + stored > b.size()) {
            return refused(text("Z80: the block of page %u at byte %zu runs past the end of the file", page, at));
        }
        at = data + stored;
        // Pages of ROM (0, 1, 2, 11) are kept by no reading here; a page no machine of the
        // file's has is named.
        int n = -1;
        if (!s.paged) {
            // Unpaged machines number their pages differently: page 5 is bank 0 here, but bank 2
            // on a paged one.
            n = page == 8 ? 5 : page == 4 ? 2 : page == 5 ? 0 : -1;
        } else if (page >= 3 && page <= highest_page) {
            // Page 11 becomes bank 8 on a Scorpion, whose range runs to 18; on other machines it
            // falls past 10 and is passed over.
            n = static_cast<int>(page) - 3;
        }
        if (n < 0) {
            if (page != 0 && page != 1 && page != 2 && page != 11) {
                s.problems.push_back(
                    text("Z80: a block of page %u, which a %s has not: left out", page, s.machine.c_str()));
            }
            continue;
        }
        Unpacked u;
        if (packed == 0xFFFF) {
            u.bytes.assign(b.begin() + static_cast<long>(data), b.begin() + static_cast<long>(data + bank_size));
        } else {
            // A block has its length, so no end marker is looked for, and 00 ED ED 00 in it is
            // read as data.
            u = z80_unpacked(b.data() + data, stored, bank_size, false);
        }
        if (!u.error.empty()) return refused(text("Z80: the block of page %u: ", page) + u.error);
        if (seen[page]) s.problems.push_back(text("Z80: page %u is stored twice: the later block is taken", page));
        seen[page] = true;
        bank(s, static_cast<unsigned>(n)) = std::move(u.bytes);
    }
    if (const std::string why = missing_seen(s, "Z80"); !why.empty()) return refused(why);
    return r;
}

// ---- SZX ----

namespace {

struct Machine {
    const char* name;  // null: not read here
    bool paged;
};

Machine szx_machine(unsigned id) {
    switch (id) {
    case 0:
        return {"16K", false};
    case 1:
    case 15:
        return {"48K", false};
    case 2:
    case 16:
        return {"128K", true};
    case 3:
        return {"+2", true};
    case 4:
        return {"+2A", true};
    case 5:
    case 6:
        return {"+3", true};
    case 7:
        return {"Pentagon 128K", true};
    case 10:
        return {"Scorpion 256K", true};
    case 13:
        return {"Pentagon 512K", true};
    case 14:
        return {"Pentagon 1024K", true};
    default:
        return {nullptr, false};
    }
}

}  // namespace

// A header of 8 bytes, with the machine in byte 6, then chunks: a 4-byte name, a 4-byte size that
// leaves these 8 bytes out, and the body. The machine is settled before the chunks, as the port is
// kept, and the memory judged at the end, according to `paged`.
Read read_szx(const Bytes& b) {
    if (!szx_signed(b)) return refused("SZX: no ZXST signature");
    const Machine m = szx_machine(b[6]);
    if (m.name == nullptr) {
        const char* which = b[6] == 8    ? " (TC2048)"
                            : b[6] == 9  ? " (TC2068)"
                            : b[6] == 12 ? " (TS2068)"
                            : b[6] == 11 ? " (Spectrum SE)"
                                         : "";
        return refused(text("SZX: machine %u%s, which is not read here", b[6], which));
    }
    Read r;
    Snapshot& s = r.snapshot;
    s.format = "SZX";
    s.machine = m.name;
    s.paged = m.paged;
    s.trdos = TrDos::out;  // without a Beta 128 interface's chunk TR-DOS is not there to page in
    bool registers = false;
    std::vector<bool> seen;
    for (std::size_t at = 8; at < b.size();) {
        if (at + 8 > b.size()) return refused(text("SZX: a chunk's header at byte %zu is cut short", at));
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 4));
        const std::uint32_t size = u32(b, at + 4);
        const std::size_t body = at + 8;
        const std::string shown_id = id.find('\0') == std::string::npos ? id : id.substr(0, id.find('\0'));
        // Compared with what is left after the chunk's header, which the test above has shown to
        // be there, so a huge size cannot wrap round.
        if (size > b.size() - body) {
            return refused(
                text("SZX: chunk %s at byte %zu runs past the end of the file (%u bytes)", shown_id.c_str(), at, size));
        }
        // Moved on before the name is looked at, so a chunk with a name not known below is
        // skipped.
        at = body + size;
        if (id == "Z80R") {
            if (size < 29) return refused(text("SZX: its Z80R chunk is %u bytes, fewer than its registers", size));
            Registers& g = s.registers;
            std::uint16_t* words[] = {&g.af,  &g.bc,  &g.de, &g.hl, &g.af2, &g.bc2,
                                      &g.de2, &g.hl2, &g.ix, &g.iy, &g.sp,  &g.pc};
            for (std::size_t k = 0; k < std::size(words); ++k)
                *words[k] = static_cast<std::uint16_t>(u16(b, body + 2 * k));
            g.i = b[body + 24];
            g.r = b[body + 25];
            g.iff1 = b[body + 26] != 0;
            g.iff2 = b[body + 27] != 0;
            g.im = b[body + 28];
            registers = true;
        } else if (id == "SPCR") {
            if (size < 2) return refused(text("SZX: its SPCR chunk is %u bytes, fewer than its ports", size));
            s.border = b[body] & 7;
            if (s.paged) s.port_7ffd = b[body + 1];
        } else if (id == "B128") {
            if (size < 4) return refused(text("SZX: its B128 chunk is %u bytes, fewer than its flags", size));
            s.trdos = (u32(b, body) & 0x04) != 0 ? TrDos::in : TrDos::out;
        } else if (id == "RAMP") {
            if (size < 3) return refused(text("SZX: a RAMP chunk of %u bytes, fewer than its header", size));
            const unsigned flags = u16(b, body);
            const unsigned page = b[body + 2];
            const std::uint8_t* data = b.data() + body + 3;
            const std::size_t stored = size - 3;
            Bytes memory;
            if ((flags & 1) != 0) {
                const archive::Unpacked u = archive::inflated_zlib(data, stored, bank_size);
                if (!u.error.empty()) return refused(text("SZX: page %u's zlib data: ", page) + u.error);
                memory = u.bytes;
            } else {
                memory.assign(data, data + stored);
            }
            // Guards the rule that a bank is empty or exactly bank_size long, on which memory()
            // and screen() rely.
            if (memory.size() != bank_size) {
                return refused(text("SZX: page %u holds %zu bytes, not 16,384", page, memory.size()));
            }
            if (seen.size() <= page) seen.resize(page + 1, false);
            if (seen[page]) s.problems.push_back(text("SZX: page %u is stored twice: the later chunk is taken", page));
            seen[page] = true;
            bank(s, page) = std::move(memory);
        }
    }
    if (!registers) return refused("SZX: no Z80R chunk, which holds the registers");
    if (const std::string why = missing_seen(s, "SZX"); !why.empty()) return refused(why);
    return r;
}

// ---- what the processor saw ----

unsigned bank_at(const Snapshot& s, unsigned quarter) {
    if (quarter == 1) return 5;
    if (quarter == 2) return 2;
    return s.paged ? s.port_7ffd & 7u : 0u;
}

// Bit 3 of the port picks bank 7 for the picture, whether or not that bank is paged at 0xC000.
unsigned screen_bank(const Snapshot& s) { return s.paged && (s.port_7ffd & 0x08) != 0 ? 7 : 5; }

std::vector<unsigned> held_banks(const Snapshot& s) {
    std::vector<unsigned> held;
    for (unsigned n = 0; n < s.banks.size(); ++n) {
        if (!s.banks[n].empty()) held.push_back(n);
    }
    return held;
}

// Copies across bank borders piece by piece: 32 bytes from 0x7FF0 are 16 from the end of bank 5
// and 16 from the start of bank 2. Banks are indexed without a test, which rests on the readers
// refusing a file that lacks one the processor saw.
Block memory(const Snapshot& s, std::size_t from, std::size_t length) {
    Block block;
    if (from < 0x4000) {
        block.error = "0x0000-0x3FFF is ROM, which a snapshot does not hold";
        return block;
    }
    if (from + length > 0x10000) {
        block.error = text("0x%04zX and %zu bytes run past 0xFFFF", from, length);
        return block;
    }
    const std::size_t last = s.machine == "16K" ? 0x8000 : 0x10000;
    if (from + length > last) {
        block.error = "0x8000-0xFFFF is no RAM on a 16K machine";
        return block;
    }
    for (std::size_t at = from; at < from + length;) {
        const unsigned quarter = static_cast<unsigned>(at / bank_size);
        const Bytes& b = s.banks[bank_at(s, quarter)];
        const std::size_t in = at % bank_size;
        const std::size_t n = std::min(bank_size - in, from + length - at);
        block.bytes.insert(block.bytes.end(), b.begin() + static_cast<long>(in), b.begin() + static_cast<long>(in + n));
        at += n;
    }
    return block;
}

Bytes screen(const Snapshot& s) {
    const unsigned n = screen_bank(s);
    // Bank 7 can be missing, as missing_seen does not look for a screen that is not paged in; the
    // answer is then empty.
    if (n >= s.banks.size() || s.banks[n].empty()) return {};
    return Bytes(s.banks[n].begin(), s.banks[n].begin() + 6912);
}

// Blank is no pixel set and one colour throughout, whatever that colour is. Less than a full
// screen counts as blank, so the empty answer of screen() does too.
bool screen_blank(const Bytes& scr) {
    if (scr.size() < 6912) return true;
    const bool pixels = std::any_of(scr.begin(), scr.begin() + 6144, [](std::uint8_t v) { return v != 0; });
    const bool colours = std::any_of(scr.begin() + 6144, scr.end(), [&](std::uint8_t v) { return v != scr[6144]; });
    return !pixels && !colours;
}

Program basic_program(const Snapshot& s) {
    Program p;
    // One read of 16 bytes covers the three system variables: VARS at offset 0, PROG at 8, E_LINE
    // at 14, the last word in it.
    const Block vars = memory(s, 0x5C4B, 16);
    p.vars = u16(vars.bytes, 0);
    p.prog = u16(vars.bytes, 0x5C53 - 0x5C4B);
    p.e_line = u16(vars.bytes, 0x5C59 - 0x5C4B);
    const std::size_t top = s.machine == "16K" ? 0x8000 : 0x10000;
    // The areas stand in the order PROG, VARS, E_LINE. PROG may equal VARS, an empty program, but
    // VARS must lie below E_LINE, as at least the 0x80 that ends the variables is between them.
    // After this the lengths below cannot wrap and the area is not empty.
    if (p.prog < 0x5CB6 || p.prog > p.vars || p.vars >= p.e_line || p.e_line > top) {
        p.problem =
            text("the system variables give no program area: PROG %u, VARS %u, E_LINE %u", p.prog, p.vars, p.e_line);
        return p;
    }
    const Block area = memory(s, p.prog, p.e_line - p.prog);
    const Bytes& m = area.bytes;
    const std::size_t program = p.vars - p.prog;
    std::size_t at = 0;
    while (at < program) {
        if (at + 4 > program) {
            p.problem = text("a line at %zu is cut short by VARS (%u)", p.prog + at, p.vars);
            return p;
        }
        const unsigned number = m[at] << 8 | m[at + 1];
        const unsigned length = m[at + 2] | m[at + 3] << 8;
        if (number > 16383) {
            p.problem = text("the line at %zu has the number %u, past 16383", p.prog + at, number);
            return p;
        }
        if (at + 4 + length > program) {
            p.problem = text("line %u at %zu runs past VARS (%u)", number, p.prog + at, p.vars);
            return p;
        }
        at += 4 + length;
        ++p.lines;
    }
    if (m.back() != 0x80) {
        p.problem = text("the variables do not end with 0x80 at E_LINE - 1 (%u)", p.e_line - 1);
        return p;
    }
    // The closing 0x80 is dropped. Program and variables stay together, and program_length tells
    // where the variables begin.
    p.data.assign(m.begin(), m.end() - 1);
    p.program_length = program;
    return p;
}

}  // namespace snapshot
