// The block operations in plain C++ for any processor: a block as eight 64-bit words, each compared
// eight bytes at once (the carry of an addition cannot cross from one byte into the next when
// each byte's top bit is kept out of it), or 16 bytes at once with SSE2, which every x86-64
// has. Their kernels take over from the plain loops where the processor has no vector unit
// with kernels of its own, for the conversions where they are faster than the plain loop.
#pragma once

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "kernels/blocks.hpp"

namespace converters::kernels {
namespace {

constexpr std::uint64_t low_bits = 0x0101010101010101ULL;
constexpr std::uint64_t seven_bits = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t top_bits = 0x8080808080808080ULL;

struct Portable {
    static constexpr bool compacts_in_one_step = false;

    struct Block {
        std::uint64_t word[8];  // byte k of a word in bits 8k to 8k + 7, whatever the byte order
    };

    static std::uint64_t in_order(std::uint64_t word) {
        if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
        return word;
    }

    static Block load(const std::uint8_t* p) {
        Block block;
        __builtin_memcpy(block.word, p, sizeof block.word);
        for (std::uint64_t& word : block.word) word = in_order(word);
        return block;
    }

    // The top bit of each byte that is zero: a byte of x & 0x7F..7F plus 0x7F reaches its top
    // bit unless it is zero, and x's own top bit covers the rest.
    static constexpr std::uint64_t zero_bytes(std::uint64_t x) {
        return ~(((x & seven_bits) + seven_bits) | x | seven_bits);
    }

    // The top bits of the bytes, gathered into the 8 bits of a byte in order.
    static constexpr Mask gathered(std::uint64_t tops) { return ((tops >> 7) * 0x0102040810204080ULL) >> 56; }

    // Bit k set where byte k of the word is `byte`.
    static constexpr Mask word_equal(std::uint64_t word, std::uint8_t byte) {
        return gathered(zero_bytes(word ^ (byte * low_bits)));
    }

    // The 8 bits of `bits` spread over the bytes of a word: 0xFF where the bit is set.
    static std::uint64_t spread(unsigned bits) {
        const std::uint64_t picked = (bits * low_bits) & 0x8040201008040201ULL;
        return ((((picked + seven_bits) | picked) & top_bits) >> 7) * 0xFF;
    }

    static Mask equal(const Block& block, std::uint8_t byte) {
        Mask mask = 0;
#if defined(__SSE2__) || defined(_M_X64)
        // Where every processor of the kind has SSE2 (x86-64), 16 bytes a compare.
        if constexpr (std::endian::native == std::endian::little) {
            const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
            for (unsigned q = 0; q < 4; ++q) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.word + 2 * q));
                mask |= Mask{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))} << (16 * q);
            }
            return mask;
        }
#endif
        for (unsigned w = 0; w < 8; ++w) mask |= word_equal(block.word[w], byte) << (8 * w);
        return mask;
    }

    static Block replace(Block block, Mask marked, std::uint8_t byte) {
        for (unsigned w = 0; w < 8; ++w) {
            const std::uint64_t where = spread(static_cast<unsigned>(marked >> (8 * w)) & 0xFF);
            block.word[w] = (block.word[w] & ~where) | ((byte * low_bits) & where);
        }
        return block;
    }

    static void copy(const std::uint8_t* from, std::uint8_t* to) { __builtin_memcpy(to, from, 64); }

    // Words kept whole (most of them, in text) go out in one store, words kept not at all are
    // passed over, and the others go byte by byte.
    static std::uint8_t* compact(const Block& block, Mask keep, std::uint8_t* out) {
        for (unsigned w = 0; w < 8; ++w) {
            const auto kept = static_cast<unsigned>(keep >> (8 * w)) & 0xFF;
            const std::uint64_t word = block.word[w];
            if (kept == 0xFF) {
                const std::uint64_t stored = in_order(word);
                __builtin_memcpy(out, &stored, 8);
                out += 8;
                continue;
            }
            if (kept == 0) continue;
            for (unsigned b = 0; b < 8; ++b) {
                *out = static_cast<std::uint8_t>(word >> (8 * b));
                out += kept >> b & 1;
            }
        }
        return out;
    }
};

// The word compare is what processors without SSE2 run, and the build of this file on x86-64
// never does: it is checked here, on every build, with bytes that differ in the top bit alone.
constexpr std::uint64_t sample = 0x0D8D0D000A0A8A0DULL;  // bytes 0 to 7: 0D 8A 0A 0A 00 0D 8D 0D
static_assert(Portable::word_equal(sample, 0x0D) == 0xA1);
static_assert(Portable::word_equal(sample, 0x0A) == 0x0C);
static_assert(Portable::word_equal(sample, 0x00) == 0x10);
static_assert(Portable::word_equal(sample, 0x8D) == 0x40);
static_assert(Portable::word_equal(sample, 0x8A) == 0x02);
static_assert(Portable::word_equal(sample, 0xFF) == 0x00);
static_assert(Portable::word_equal(~std::uint64_t{0}, 0xFF) == 0xFF);

}  // namespace
}  // namespace converters::kernels
