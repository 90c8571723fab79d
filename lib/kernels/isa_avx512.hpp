// The block operations on 512-bit AVX-512 with VBMI2: a block is one register, compared into a mask
// register and compacted by `vpcompressb` into a register that is stored whole (the form that
// stores straight to memory is slow on some processors). Included only by files compiled
// with AVX-512 F, BW and VBMI2 code generation, whose kernels run only on processors that
// have them.
#pragma once

#include <immintrin.h>

#include "kernels/blocks.hpp"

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
}  // namespace converters::kernels
