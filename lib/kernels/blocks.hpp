// The steps of each kernel over one 64-byte block, written once over an instruction set `Isa`
// that supplies these operations (the vector units' take no branch on the data; the portable
// `compact` tests each 8-byte word for kept whole or not at all, which text mostly is):
//   Isa::Block Isa::load(p)             the 64 bytes at p
//   uint64_t Isa::equal(block, byte)    bit i set where byte i of the block is `byte`
//   Isa::Block Isa::replace(block, marked, byte)
//                                       the block with `byte` in place of each marked byte
//   uint8_t* Isa::compact(block, keep, out)
//                                       the bytes of the block whose bit is set in `keep`, in
//                                       order, at out; returns out + their count
//   bool Isa::compacts_in_one_step      whether compact is one instruction
//   void Isa::copy(from, to)            64 bytes from `from` to `to`
// Each kernel file includes this one and compiles its own private copy (hence the unnamed
// namespace), with its instruction set's code generation, so that no function compiled for a wider
// unit can stand in for one that the plain build calls. For the same reason the helpers use
// the compiler's builtins rather than the library's inline functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/kernels.hpp"

namespace converters::kernels {
namespace {

using Mask = std::uint64_t;

inline unsigned count_of(Mask m) { return static_cast<unsigned>(__builtin_popcountll(m)); }
inline unsigned lowest(Mask m) { return static_cast<unsigned>(__builtin_ctzll(m)); }
inline unsigned highest(Mask m) { return 63 - static_cast<unsigned>(__builtin_clzll(m)); }
// Bits 0 to n - 1, for n from 0 to 64.
inline Mask first_bits(std::size_t n) { return n >= 64 ? ~Mask{0} : (Mask{1} << n) - 1; }
// Bits below the lowest set bit of m (m not 0).
inline Mask below_lowest(Mask m) { return (m & (0 - m)) - 1; }
// Bits up to and with the lowest set bit of m; all of them when m is 0.
inline Mask through_lowest(Mask m) { return m ^ (m - 1); }

// ASMIN's output of one block whose TABs and CRs are in place: the bytes of `keep`, line by
// line at the line ends `lines`, each line followed by the next line number after `line`: in one
// compaction a line where that is one step, else copied from one compaction of the block. Three
// lines a block take no branch; a fourth and more take a loop (blocks of short lines).
template <class Isa>
[[gnu::always_inline]] inline std::uint8_t* put_lines(const typename Isa::Block& block, Mask keep, Mask lines,
                                                      std::uint16_t line, std::uint8_t* out) {
    std::uint16_t next_line = line;
    // The next line number, low byte first; written also when there is no line end left,
    // where the next bytes go over it.
    const auto put_number = [&](bool there) {
        ++next_line;
        const std::uint8_t number[2] = {static_cast<std::uint8_t>(next_line & 0xFF),
                                        static_cast<std::uint8_t>(next_line >> 8)};
        __builtin_memcpy(out, number, 2);
        out += there ? 2 : 0;
        lines &= lines - 1;
    };
    if constexpr (Isa::compacts_in_one_step) {
        // A compaction for each line.
        Mask rest = keep;
        const auto put_line = [&] {
            const Mask through = through_lowest(lines);
            out = Isa::compact(block, rest & through, out);
            rest &= ~through;
            put_number(lines != 0);
        };
        put_line();
        put_line();
        put_line();
        while (lines != 0) put_line();
        return Isa::compact(block, rest, out);
    } else {
        // One compaction to the side, and the lines copied from there.
        alignas(64) std::uint8_t side[2 * block_size];
        const auto kept = static_cast<std::size_t>(Isa::compact(block, keep, side) - side);
        std::size_t from = 0;
        const auto put_line = [&] {
            const bool there = lines != 0;
            const std::size_t to = there ? count_of(keep & below_lowest(lines)) + 1 : from;
            Isa::copy(side + from, out);
            out += to - from;
            from = to;
            put_number(there);
        };
        put_line();
        put_line();
        put_line();
        while (lines != 0) put_line();
        Isa::copy(side + from, out);
        return out + (kept - from);
    }
}

// ASMIN. The plain loop goes byte by byte: a '"' or ';' switches compression off and an LF
// switches it on again; a blank while compression is on starts a run, and the whole run of
// blanks becomes one TAB; an LF becomes CR and the next record's line number; 0xFF ends.
// Over a block the same holds as masks:
//   - compression is off at byte i when the last '"', ';' or LF at or before i (or, with
//     none, the state carried in) is a quote. One addition finds that for all 64 bytes: in
//     `not_lf + quotes + carry`, a quote (or the carry from the block before) flips the run of
//     non-LF bytes above it to zeros up to the next LF, so those bytes are the ones that are
//     non-LF and zero in the sum, plus the quotes themselves.
//   - a squeezed blank is a blank with compression on; the first of each run of them becomes
//     the TAB and the others are dropped; the run goes on across the block boundary when the
//     block before ended inside one.
//   - over text as read (`as_read`), CRs are dropped, and a run of blanks goes on across
//     them, since the reader's text mode drops them before the loop sees the text. A blank
//     goes on a run when the last byte before it that is no CR is a squeezed blank: that is
//     the carry into it of the sum (squeezed | CRs) + squeezed, whose squeezed blanks start a
//     carry and whose CRs pass it on (with no CRs, simply the squeezed blank before it).
//   - the TABs and CRs are put in place in the block, and the kept bytes go out line by line,
//     each line followed by the next line number (put_lines).
template <class Isa, bool as_read>
Outcome text_to_gens_blocks(const std::uint8_t* in, std::size_t count, std::uint8_t* out, GensState& carried) {
    // The state in locals: the stores to the output could otherwise alias it.
    GensState state = carried;
    for (std::size_t at = 0; at < count; at += block_size) {
        const std::uint8_t* p = in + at;
        auto block = Isa::load(p);
        Mask valid = first_bits(count - at);
        const Mask end = Isa::equal(block, 0xFF) & valid;
        if (end != 0) valid &= below_lowest(end);
        if (valid != 0) {
            const Mask lf = Isa::equal(block, 0x0A) & valid;
            const Mask quotes = (Isa::equal(block, '"') | Isa::equal(block, ';')) & valid;
            const Mask blanks = Isa::equal(block, ' ') & valid;
            const Mask not_lf = ~lf;
            const Mask uncompressed = (not_lf & ~(not_lf + quotes + (state.compress ? 0 : 1))) | quotes;
            const Mask cr = as_read ? Isa::equal(block, 0x0D) & valid : 0;
            const Mask squeezed = blanks & ~uncompressed;
            const Mask on_a_run = ((squeezed | cr) + squeezed + (state.in_blank_run ? 1 : 0)) ^ cr;
            const Mask run_starts = squeezed & ~on_a_run;
            const Mask last = Mask{1} << highest(valid);
            state.compress = (uncompressed & last) == 0;
            state.in_blank_run = ((squeezed | (cr & on_a_run)) & last) != 0;
            block = Isa::replace(Isa::replace(block, run_starts, 0x09), lf, 0x0D);

            out = put_lines<Isa>(block, valid & ~cr & ~(squeezed & ~run_starts), lf, state.line, out);
            state.line = static_cast<std::uint16_t>(state.line + count_of(lf));
            state.text_line += count_of(lf);
        }
        if (end != 0) {
            carried = state;
            return {at + lowest(end), out, true};
        }
    }
    carried = state;
    return {count, out, false};
}

// ASMOUT and HPOUT. The plain loop copies bytes up to a CR; at a CR it writes CR LF and drops
// the `field` bytes after it (the next line number or prefix) whatever they are, and a 0xFF
// ends the text, inside the field too when `field_may_end`. Over a block: the real CRs are
// found in order (a CR inside a field is none), a few a block, each one marking its field;
// the first byte of each field is kept and replaced by the LF, so that the block goes out in
// one compaction. When no CR lies inside another's field (text, as against line numbers that
// hold 0x0D) every CR is a real one, and that is found without a loop. A field that runs past the block is carried as `pending`; when a CR is
// the last byte there is no byte for its LF in the block, and the LF is written after it.
template <class Isa>
[[gnu::always_inline]] inline Outcome records_blocks(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                                                     RecordState& carried, unsigned field, bool field_may_end) {
    const Mask field_bits = first_bits(field);
    RecordState state = carried;  // in a local, which the stores to the output cannot alias
    for (std::size_t at = 0; at < count; at += block_size) {
        const std::uint8_t* p = in + at;
        const auto block = Isa::load(p);
        const std::size_t length = count - at < block_size ? count - at : block_size;
        Mask valid = first_bits(length);
        Mask dropped = first_bits(state.pending) & valid;
        Mask real_crs = Isa::equal(block, 0x0D) & valid & ~dropped;
        Mask fields = 0;
        for (unsigned k = 1; k <= field; ++k) fields |= real_crs << k;
        if ((fields & real_crs) == 0) {
            dropped |= fields;
        } else {
            Mask crs = real_crs;
            real_crs = 0;
            while (crs != 0) {
                const unsigned i = lowest(crs);
                const Mask cr = Mask{1} << i;
                const Mask its_field = (field_bits << i) << 1;
                real_crs |= cr;
                dropped |= its_field;
                crs &= ~(cr | its_field);
            }
        }
        const Mask lf_slots = real_crs << 1;
        const Mask ff = Isa::equal(block, 0xFF) & valid;
        const Mask end = field_may_end ? ff : ff & ~dropped;
        if (end != 0) valid &= below_lowest(end);
        const Mask keep = valid & ~(dropped & ~lf_slots);
        out = Isa::compact(Isa::replace(block, lf_slots & keep, 0x0A), keep, out);
        if (valid != 0 && (real_crs >> highest(valid) & 1) != 0) *out++ = 0x0A;
        if (end != 0) {
            carried = state;
            return {at + lowest(end), out, true};
        }
        if (real_crs != 0) {
            const std::size_t reach = highest(real_crs) + field + 1;  // one past its field
            state.pending = reach > length ? static_cast<unsigned>(reach - length) : 0;
        } else {
            state.pending = state.pending > length ? static_cast<unsigned>(state.pending - length) : 0;
        }
    }
    carried = state;
    return {count, out, false};
}

// The same, compiled apart for ASMOUT's and HPOUT's fields, so that each loop is unrolled.
template <class Isa>
Outcome records_to_text_blocks(const std::uint8_t* in, std::size_t count, std::uint8_t* out, RecordState& carried,
                               unsigned field, bool field_may_end) {
    if (field == 2 && !field_may_end) return records_blocks<Isa>(in, count, out, carried, 2, false);
    if (field == 3 && field_may_end) return records_blocks<Isa>(in, count, out, carried, 3, true);
    return records_blocks<Isa>(in, count, out, carried, field, field_may_end);
}

// A CR before each LF of one block of `length` bytes whose LFs are `lf`, as HCOUT writes it: the block
// copied whole, and from each LF on copied again one byte further on, behind the CR put in
// front of it. Three LFs take no branch: for one that is not there the CR goes where the copy
// goes over it again; a fourth and more take a loop.
template <class Isa>
std::uint8_t* insert_cr_block(const std::uint8_t* p, std::size_t length, Mask lf, std::uint8_t* out) {
    std::size_t copied = 0;  // bytes of the block placed, up to the LF being handled
    Isa::copy(p, out);
    const auto put_cr = [&] {
        const std::size_t there = lf != 0 ? 1 : 0;
        const std::size_t i = there != 0 ? lowest(lf) : copied;
        out += i - copied;
        *out = 0x0D;
        out += there;
        Isa::copy(p + i, out);
        copied = i;
        lf &= lf - 1;
    };
    put_cr();
    put_cr();
    put_cr();
    while (lf != 0) put_cr();
    return out + (length - copied);
}

// HCOUT over text as read. A block whose CRs are exactly the bytes before its LFs is its own
// output. Else its CRs are dropped (in a compaction to the side, when it has any) and a CR
// goes before each LF.
template <class Isa>
Outcome text_to_text_blocks(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    for (std::size_t at = 0; at < count; at += block_size) {
        const std::uint8_t* p = in + at;
        const auto block = Isa::load(p);
        Mask valid = first_bits(count - at);
        const Mask end = Isa::equal(block, 0xFF) & valid;
        if (end != 0) valid &= below_lowest(end);
        const Mask cr = Isa::equal(block, 0x0D) & valid;
        const Mask lf = Isa::equal(block, 0x0A) & valid;
        const std::size_t length = count_of(valid);
        if (cr << 1 == lf && (cr >> 63) == 0) {
            Isa::copy(p, out);
            out += length;
        } else if (cr == 0) {
            out = insert_cr_block<Isa>(p, length, lf, out);
        } else {
            alignas(64) std::uint8_t side[2 * block_size] = {};
            const std::size_t kept = static_cast<std::size_t>(Isa::compact(block, valid & ~cr, side) - side);
            out = insert_cr_block<Isa>(side, kept, Isa::equal(Isa::load(side), 0x0A) & first_bits(kept), out);
        }
        if (end != 0) return {at + lowest(end), out, true};
    }
    return {count, out, false};
}

}  // namespace
}  // namespace converters::kernels
