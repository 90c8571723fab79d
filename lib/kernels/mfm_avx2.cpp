// The MFM kernels on AVX2: four stored words of cells at once for the cells that break the
// clock rule, and 16 bytes' cells at once into their data bits.
#include <immintrin.h>

#include <bit>

#include "kernels/units.hpp"

namespace converters::kernels {
namespace {

__m256i load(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// Each 64-bit lane: the cells of x that differ from what the clock rule makes of their
// neighbours, the cell before the first the top one of `before`, after the last the lowest of
// `after`.
__m256i broken(__m256i before, __m256i x, __m256i after) {
    const __m256i around = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi64(x, 1), _mm256_srli_epi64(before, 63)),
                                           _mm256_or_si256(_mm256_srli_epi64(x, 1), _mm256_slli_epi64(after, 63)));
    return _mm256_xor_si256(_mm256_xor_si256(x, around), _mm256_set1_epi64x(-1));
}

std::size_t quiet(const std::uint8_t* stored, std::size_t w, std::size_t end) {
    for (; w + 4 <= end; w += 4) {
        const std::uint8_t* at = stored + 8 * w;
        const __m256i before = load(at - 8), x = load(at), after = load(at + 8), later = load(at + 16);
        const __m256i here = broken(before, x, after), next = broken(x, after, later);
        // Bit p of a word: cells p + 3 and p + 10 broken.
        const __m256i a1 = _mm256_and_si256(_mm256_or_si256(_mm256_srli_epi64(here, 3), _mm256_slli_epi64(next, 61)),
                                            _mm256_or_si256(_mm256_srli_epi64(here, 10), _mm256_slli_epi64(next, 54)));
        if (_mm256_testz_si256(a1, a1) == 0) {
            const auto none = static_cast<unsigned>(
                _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(a1, _mm256_setzero_si256()))));
            return w + static_cast<unsigned>(std::countr_zero(~none & 0xFu));
        }
    }
    return w;
}

std::size_t bytes(const std::uint8_t* stored, std::size_t cell, std::size_t count, std::uint8_t* out) {
    const std::uint8_t* from = stored + cell / 8;
    const auto offset = static_cast<int>(cell % 8);
    const __m128i down = _mm_cvtsi32_si128(offset), up = _mm_cvtsi32_si128(16 - offset);
    // A nibble's cells 1 and 3 as two bits, the earlier the higher: for the low nibble of a
    // stored byte placed two higher.
    const __m256i low_table = _mm256_setr_epi8(0, 0, 8, 8, 0, 0, 8, 8, 4, 4, 12, 12, 4, 4, 12, 12, 0, 0, 8, 8, 0, 0, 8,
                                               8, 4, 4, 12, 12, 4, 4, 12, 12);
    const __m256i high_table = _mm256_setr_epi8(0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 3, 3, 1, 1, 3, 3, 0, 0, 2, 2, 0, 0, 2, 2,
                                                1, 1, 3, 3, 1, 1, 3, 3);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const std::uint8_t* at = from + 2 * done;
        // Each 16-bit lane: one byte's 16 cells.
        const __m256i cells = _mm256_or_si256(_mm256_srl_epi16(load(at), down), _mm256_sll_epi16(load(at + 2), up));
        // Each stored byte's four data cells as 4 bits, the earliest the highest.
        const __m256i four =
            _mm256_or_si256(_mm256_shuffle_epi8(low_table, _mm256_and_si256(cells, nibble)),
                            _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(cells, 4), nibble)));
        // A lane's byte: its first stored byte's 4 bits above its second's.
        const __m256i byte = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(four, 4), _mm256_set1_epi16(0xF0)),
                                             _mm256_srli_epi16(four, 8));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(byte, byte), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm256_castsi256_si128(packed));
    }
    return done;
}

}  // namespace

MfmKernels mfm_avx2() { return {&quiet, &bytes}; }

}  // namespace converters::kernels
