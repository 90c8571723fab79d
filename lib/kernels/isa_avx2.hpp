// The block operations on 256-bit AVX2: each 64-byte block as two halves. AVX2 has no byte compaction,
// so `compact` takes the block 8 bytes at a time and gathers the kept ones with one byte
// shuffle from a table of the 256 patterns. Included only by files compiled
// with AVX2, BMI1 and POPCNT code generation, whose kernels run only on processors that have
// them.
#pragma once

#include <immintrin.h>

#include "kernels/blocks.hpp"

namespace converters::kernels {
namespace {

// For each pattern of 8 kept bits: the shuffle that gathers those bytes of an 8-byte group to
// its front, for the group in the low and in the high half of a 16-byte lane.
struct GatherTable {
    std::uint64_t low[256];
    std::uint64_t high[256];
};

constexpr GatherTable gather_table() {
    GatherTable table{};
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        unsigned placed = 0;
        for (unsigned byte = 0; byte < 8; ++byte) {
            if ((pattern >> byte & 1) == 0) continue;
            low |= std::uint64_t{byte} << (8 * placed);
            high |= std::uint64_t{byte + 8} << (8 * placed);
            ++placed;
        }
        table.low[pattern] = low;
        table.high[pattern] = high;
    }
    return table;
}

constexpr GatherTable gather = gather_table();

struct Avx2 {
    static constexpr bool compacts_in_one_step = false;

    struct Block {
        __m256i low;
        __m256i high;
    };

    static Block load(const std::uint8_t* p) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    }

    static Mask equal(const Block& block, std::uint8_t byte) {
        const __m256i wanted = _mm256_set1_epi8(static_cast<char>(byte));
        const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block.low, wanted)));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block.high, wanted)));
        return low | Mask{high} << 32;
    }

    // Each byte of the half set where its bit of the 32 is: the mask's byte for each group of
    // 8 spread over the group, then one bit picked a byte.
    static __m256i byte_mask(std::uint32_t bits) {
        const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                                   _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                                    2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const __m256i picked = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, picked), picked);
    }

    static Block replace(const Block& block, Mask marked, std::uint8_t byte) {
        const __m256i value = _mm256_set1_epi8(static_cast<char>(byte));
        return {_mm256_blendv_epi8(block.low, value, byte_mask(static_cast<std::uint32_t>(marked))),
                _mm256_blendv_epi8(block.high, value, byte_mask(static_cast<std::uint32_t>(marked >> 32)))};
    }

    static void copy(const std::uint8_t* from, std::uint8_t* to) {
        const Block block = load(from);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), block.low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), block.high);
    }

    static std::uint8_t* gather_lane(__m128i lane, unsigned bits, std::uint8_t* out) {
        const unsigned low = bits & 0xFF;
        const unsigned high = bits >> 8 & 0xFF;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(lane, _mm_cvtsi64_si128(static_cast<long long>(gather.low[low]))));
        out += count_of(low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(lane, _mm_cvtsi64_si128(static_cast<long long>(gather.high[high]))));
        return out + count_of(high);
    }

    static std::uint8_t* compact(const Block& block, Mask keep, std::uint8_t* out) {
        out = gather_lane(_mm256_castsi256_si128(block.low), static_cast<unsigned>(keep), out);
        out = gather_lane(_mm256_extracti128_si256(block.low, 1), static_cast<unsigned>(keep >> 16), out);
        out = gather_lane(_mm256_castsi256_si128(block.high), static_cast<unsigned>(keep >> 32), out);
        return gather_lane(_mm256_extracti128_si256(block.high, 1), static_cast<unsigned>(keep >> 48), out);
    }
};

}  // namespace
}  // namespace converters::kernels
