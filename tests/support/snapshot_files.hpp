// Snapshot files put together byte by byte from their layouts, for the tests: SNA of 48K and
// 128K, Z80 of each version (its memory packed by an encoder written here from the scheme, not
// taken from the reader), SZX with its pages plain or through zlib.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using SnapBytes = std::vector<std::uint8_t>;

// The state the builders write: eight banks (a 48K machine's RAM is banks 5, 2 and 0), the
// registers a reader must give back, the paging.
struct Machine {
    std::array<SnapBytes, 8> banks;
    std::uint16_t pc = 0x8000, sp = 0xFF00, af = 0x1234, bc = 0x5678, de = 0x9ABC, hl = 0xDEF0;
    std::uint16_t ix = 0x1111, iy = 0x5C3A;
    std::uint8_t i = 0x3F, r = 0x45, im = 1;
    bool iff = true;
    std::uint8_t port_7ffd = 0x10;
    unsigned border = 2;
};

inline void snap_put16(SnapBytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

// Banks of memory a reader cannot mistake for each other: each its own pattern, runs of one
// byte, ED bytes alone and in pairs, and the system variables of a BASIC program of two lines
// at PROG (23755, or 23867 with TR-DOS's workspace) with a variable after it.
inline Machine sample_machine(unsigned prog = 23755) {
    Machine m;
    for (unsigned n = 0; n < 8; ++n) {
        SnapBytes& b = m.banks[n];
        b.resize(16384);
        for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(k * (n + 3) + k / 97 + n);
        for (std::size_t k = 1000; k < 1300; ++k) b[k] = static_cast<std::uint8_t>(n);  // a run
        b[2000] = 0xED;
        b[2001] = 0x01;
        b[3000] = 0xED;
        b[3001] = 0xED;
        b[4000] = 0xED;  // ED, then a run of another byte
        for (std::size_t k = 4001; k < 4020; ++k) b[k] = 0x55;
        for (std::size_t k = 5000; k < 5020; ++k) b[k] = 0xED;  // a run of ED
        b[16383] = 0xED;
    }
    // Bank 5 holds the system variables and the program.
    SnapBytes& five = m.banks[5];
    const SnapBytes program = {0x00, 0x0A, 0x02, 0x00, 0xFB, 0x0D,     // 10 CLS
                               0x00, 0x14, 0x02, 0x00, 0xE2, 0x0D};    // 20 STOP
    const SnapBytes variables = {0x61, 0x00, 0x00, 0x05, 0x00, 0x00};  // a = 5
    const unsigned vars = prog + static_cast<unsigned>(program.size());
    const unsigned e_line = vars + static_cast<unsigned>(variables.size()) + 1;
    const auto poke16 = [&](unsigned address, unsigned v) {
        five[address - 0x4000] = static_cast<std::uint8_t>(v & 0xFF);
        five[address - 0x4000 + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    poke16(23627, vars);
    poke16(23635, prog);
    poke16(23641, e_line);
    std::copy(program.begin(), program.end(), five.begin() + (prog - 0x4000));
    std::copy(variables.begin(), variables.end(), five.begin() + (vars - 0x4000));
    five[e_line - 1 - 0x4000] = 0x80;
    return m;
}

// The Z80 scheme as its encoders write it: a run of 5 or more, and any run of 2 or more ED
// bytes, as ED ED n b; a byte after a single ED literally.
inline SnapBytes z80_packed(const SnapBytes& data) {
    SnapBytes out;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 255) ++run;
        if (run >= 5 || (data[i] == 0xED && run >= 2)) {
            out.insert(out.end(), {0xED, 0xED, static_cast<std::uint8_t>(run), data[i]});
            i += run;
        } else if (data[i] == 0xED) {
            out.push_back(0xED);
            if (i + 1 < data.size()) out.push_back(data[i + 1]);
            i += 2;
        } else {
            out.push_back(data[i]);
            ++i;
        }
    }
    return out;
}

inline SnapBytes sna48(const Machine& m) {
    SnapBytes b;
    b.push_back(m.i);
    for (int k = 0; k < 4; ++k) snap_put16(b, 0x0101u * static_cast<unsigned>(k + 1));  // HL' DE' BC' AF'
    snap_put16(b, m.hl);
    snap_put16(b, m.de);
    snap_put16(b, m.bc);
    snap_put16(b, m.iy);
    snap_put16(b, m.ix);
    b.push_back(m.iff ? 0x04 : 0x00);
    b.push_back(m.r);
    snap_put16(b, m.af);
    // The program counter pushed onto the stack, as the snapshot was taken.
    const unsigned sp = m.sp - 2u;
    snap_put16(b, sp);
    b.push_back(m.im);
    b.push_back(static_cast<std::uint8_t>(m.border));
    for (const unsigned n : {5u, 2u, 0u}) b.insert(b.end(), m.banks[n].begin(), m.banks[n].end());
    b[27 + sp - 0x4000] = static_cast<std::uint8_t>(m.pc & 0xFF);
    b[27 + sp - 0x4000 + 1] = static_cast<std::uint8_t>(m.pc >> 8);
    return b;
}

// The memory a 48K SNA of `m` holds: its stack keeps the program counter.
inline Machine as_pushed(Machine m) {
    const unsigned sp = m.sp - 2u;
    SnapBytes& bank = m.banks[sp >= 0xC000 ? 0 : sp >= 0x8000 ? 2 : 5];
    bank[sp % 16384] = static_cast<std::uint8_t>(m.pc & 0xFF);
    bank[sp % 16384 + 1] = static_cast<std::uint8_t>(m.pc >> 8);
    return m;
}

inline SnapBytes sna128(const Machine& m, bool trdos) {
    Machine base = m;
    SnapBytes b = sna48(base);
    // A 128K SNA keeps the program counter on its own: the stack is as it was.
    b[23] = static_cast<std::uint8_t>(m.sp & 0xFF);
    b[24] = static_cast<std::uint8_t>(m.sp >> 8);
    const unsigned paged = m.port_7ffd & 7u;
    std::copy(m.banks[5].begin(), m.banks[5].end(), b.begin() + 27);
    std::copy(m.banks[2].begin(), m.banks[2].end(), b.begin() + 27 + 16384);
    std::copy(m.banks[paged].begin(), m.banks[paged].end(), b.begin() + 27 + 32768);
    snap_put16(b, m.pc);
    b.push_back(m.port_7ffd);
    b.push_back(trdos ? 1 : 0);
    for (unsigned n = 0; n < 8; ++n) {
        if (n == 5 || n == 2 || (n == paged && paged != 5 && paged != 2)) continue;
        b.insert(b.end(), m.banks[n].begin(), m.banks[n].end());
    }
    return b;
}

inline SnapBytes z80_header(const Machine& m, bool v1_packed) {
    SnapBytes b;
    b.push_back(static_cast<std::uint8_t>(m.af >> 8));
    b.push_back(static_cast<std::uint8_t>(m.af & 0xFF));
    snap_put16(b, m.bc);
    snap_put16(b, m.hl);
    snap_put16(b, m.pc);
    snap_put16(b, m.sp);
    b.push_back(m.i);
    b.push_back(m.r & 0x7F);
    b.push_back(static_cast<std::uint8_t>((m.r >> 7) | m.border << 1 | (v1_packed ? 0x20 : 0)));
    snap_put16(b, m.de);
    for (int k = 0; k < 3; ++k) snap_put16(b, 0x0101u * static_cast<unsigned>(k + 1));  // BC' DE' HL'
    b.push_back(0x04);                                                                  // A'
    b.push_back(0x04);                                                                  // F'
    snap_put16(b, m.iy);
    snap_put16(b, m.ix);
    b.push_back(m.iff ? 1 : 0);
    b.push_back(m.iff ? 1 : 0);
    b.push_back(m.im);
    return b;
}

inline SnapBytes z80_v1(const Machine& m, bool packed) {
    SnapBytes b = z80_header(m, packed);
    SnapBytes memory;
    for (const unsigned n : {5u, 2u, 0u}) memory.insert(memory.end(), m.banks[n].begin(), m.banks[n].end());
    const SnapBytes body = packed ? z80_packed(memory) : memory;
    b.insert(b.end(), body.begin(), body.end());
    if (packed) b.insert(b.end(), {0x00, 0xED, 0xED, 0x00});
    return b;
}

// Version 2 (length 23) or 3 (54): `mode` as the version names the machine; the pages of a
// 48K machine (8, 4, 5) or of a 128K one (bank + 3).
inline SnapBytes z80_later(const Machine& m, unsigned length, unsigned mode, bool k128, bool packed) {
    SnapBytes b = z80_header(m, false);
    b[6] = 0;
    b[7] = 0;
    snap_put16(b, length);
    SnapBytes extra(length, 0);
    extra[0] = static_cast<std::uint8_t>(m.pc & 0xFF);
    extra[1] = static_cast<std::uint8_t>(m.pc >> 8);
    extra[2] = static_cast<std::uint8_t>(mode);
    extra[3] = m.port_7ffd;
    b.insert(b.end(), extra.begin(), extra.end());
    const auto block = [&](unsigned page, const SnapBytes& data) {
        if (packed) {
            const SnapBytes p = z80_packed(data);
            snap_put16(b, static_cast<unsigned>(p.size()));
            b.push_back(static_cast<std::uint8_t>(page));
            b.insert(b.end(), p.begin(), p.end());
        } else {
            snap_put16(b, 0xFFFF);
            b.push_back(static_cast<std::uint8_t>(page));
            b.insert(b.end(), data.begin(), data.end());
        }
    };
    if (k128) {
        for (unsigned n = 0; n < 8; ++n) block(n + 3, m.banks[n]);
    } else {
        block(8, m.banks[5]);
        block(4, m.banks[2]);
        block(5, m.banks[0]);
    }
    return b;
}

inline void szx_chunk(SnapBytes& b, const char* id, const SnapBytes& body) {
    b.insert(b.end(), id, id + 4);
    const auto size = static_cast<std::uint32_t>(body.size());
    snap_put16(b, size & 0xFFFF);
    snap_put16(b, size >> 16);
    b.insert(b.end(), body.begin(), body.end());
}

inline SnapBytes zlib_packed(const SnapBytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    SnapBytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// `machine`: SZX's id (1 48K, 2 128K, 7 Pentagon 128); `beta`: a B128 chunk, paged in or not.
inline SnapBytes szx(const Machine& m, unsigned machine, bool packed, int beta = -1) {
    SnapBytes b = {'Z', 'X', 'S', 'T', 1, 4, static_cast<std::uint8_t>(machine), 0};
    szx_chunk(b, "CRTR", SnapBytes(37, 0));
    SnapBytes regs;
    for (const unsigned v : {unsigned{m.af}, unsigned{m.bc}, unsigned{m.de}, unsigned{m.hl}, 0x0404u, 0x0101u, 0x0202u,
                             0x0303u, unsigned{m.ix}, unsigned{m.iy}, unsigned{m.sp}, unsigned{m.pc}}) {
        snap_put16(regs, v);
    }
    regs.insert(regs.end(), {m.i, m.r, static_cast<std::uint8_t>(m.iff), static_cast<std::uint8_t>(m.iff), m.im});
    regs.resize(37, 0);
    szx_chunk(b, "Z80R", regs);
    szx_chunk(b, "SPCR", {static_cast<std::uint8_t>(m.border), m.port_7ffd, 0, 0, 0, 0, 0, 0});
    if (beta >= 0) szx_chunk(b, "B128", {static_cast<std::uint8_t>(beta != 0 ? 5 : 1), 0, 0, 0, 1, 0, 0, 0, 0, 0});
    const std::vector<unsigned> banks =
        machine <= 1 ? std::vector<unsigned>{5, 2, 0} : std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7};
    for (const unsigned n : banks) {
        SnapBytes ramp = {static_cast<std::uint8_t>(packed ? 1 : 0), 0, static_cast<std::uint8_t>(n)};
        const SnapBytes data = packed ? zlib_packed(m.banks[n]) : m.banks[n];
        ramp.insert(ramp.end(), data.begin(), data.end());
        szx_chunk(b, "RAMP", ramp);
    }
    return b;
}

}  // namespace testing_support
