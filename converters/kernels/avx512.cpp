// The kernels on 512-bit AVX-512 with VBMI2: a block is one register, compared into a mask
// register and compacted by `vpcompressb` into a register that is stored whole (the form that
// stores straight to memory is slow on some processors). Compiled with AVX-512 F, BW and VBMI2
// code generation, and called only on processors that have them.
#include <immintrin.h>

#include "converters/kernels/blocks.hpp"

namespace converters::kernels {
namespace {

struct Avx512 {
    static constexpr bool compacts_in_one_step = true;

    using Block = __m512i;

    static Block load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }

    static Mask equal(Block block, std::uint8_t byte) {
        return _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(static_cast<char>(byte)));
    }

    static void copy(const std::uint8_t* from, std::uint8_t* to) { _mm512_storeu_si512(to, load(from)); }

    static Block replace(Block block, Mask marked, std::uint8_t byte) {
        return _mm512_mask_mov_epi8(block, marked, _mm512_set1_epi8(static_cast<char>(byte)));
    }

    static std::uint8_t* compact(Block block, Mask keep, std::uint8_t* out) {
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, block));
        return out + count_of(keep);
    }
};

}  // namespace

KernelSet avx512_kernels() {
    return {&text_to_gens_blocks<Avx512, false>, &text_to_gens_blocks<Avx512, true>, &records_to_text_blocks<Avx512>,
            &text_to_text_blocks<Avx512>,         &drop_cr_blocks<Avx512>,                &insert_cr_blocks<Avx512>};
}

}  // namespace converters::kernels
