// The kernels on 256-bit AVX2: each 64-byte block as two halves. AVX2 has no byte compaction,
// so `compact` copies the block and then, for each gap of dropped bytes, copies the rest of
// the block again over the gap; text has a few gaps a block (line ends, runs of blanks).
// Compiled with AVX2, BMI1 and POPCNT code generation, and called only on processors that
// have them.
#include <immintrin.h>

#include "converters/kernels/blocks.hpp"

namespace converters::kernels {
namespace {

struct Avx2 {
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

    static void copy(const std::uint8_t* from, std::uint8_t* to) {
        const Block block = load(from);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), block.low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), block.high);
    }

    static std::uint8_t* compact(const std::uint8_t* p, const Block&, Mask keep, std::uint8_t* out) {
        if (keep == 0) return out;
        Mask gaps = ~keep & first_bits(highest(keep) + 1);
        copy(p, out);
        std::uint8_t* to = out;  // where byte `from` of the block belongs
        unsigned from = 0;
        while (gaps != 0) {
            const unsigned gap = lowest(gaps);
            to += gap - from;
            from = gap + lowest(~(gaps >> gap));
            copy(p + from, to);
            gaps &= ~first_bits(from);
        }
        return out + count_of(keep);
    }
};

}  // namespace

KernelSet avx2_kernels() {
    return {&text_to_gens_blocks<Avx2>, &records_to_text_blocks<Avx2>, &drop_cr_blocks<Avx2>,
            &insert_cr_blocks<Avx2>};
}

}  // namespace converters::kernels
