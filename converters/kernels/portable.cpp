// The kernels in plain C++ for any processor: a block as eight 64-bit words, each compared
// eight bytes at once (the carry of an addition cannot cross from one byte into the next when
// each byte's top bit is kept out of it). They take over from the plain loops where the
// processor has no vector unit with kernels of its own.
#include <bit>

#include "converters/kernels/blocks.hpp"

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
    static std::uint64_t zero_bytes(std::uint64_t x) { return ~(((x & seven_bits) + seven_bits) | x | seven_bits); }

    // The top bits of the bytes, gathered into the 8 bits of a byte in order.
    static Mask gathered(std::uint64_t tops) { return ((tops >> 7) * 0x0102040810204080ULL) >> 56; }

    // The 8 bits of `bits` spread over the bytes of a word: 0xFF where the bit is set.
    static std::uint64_t spread(unsigned bits) {
        const std::uint64_t picked = (bits * low_bits) & 0x8040201008040201ULL;
        return ((((picked + seven_bits) | picked) & top_bits) >> 7) * 0xFF;
    }

    static Mask equal(const Block& block, std::uint8_t byte) {
        Mask mask = 0;
        for (unsigned w = 0; w < 8; ++w) mask |= gathered(zero_bytes(block.word[w] ^ (byte * low_bits))) << (8 * w);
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

}  // namespace

// Only where they beat the plain loops and the filters' 16-byte scans: ASMOUT's and HPOUT's
// loops already move each line in one copy.
KernelSet portable_kernels() {
    return {&text_to_gens_blocks<Portable, false>, &text_to_gens_blocks<Portable, true>, nullptr,
            &text_to_text_blocks<Portable>, nullptr, nullptr};
}

}  // namespace converters::kernels
