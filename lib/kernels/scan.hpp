// Scans over a buffer that look at 16 bytes at a time where the processor has SSE2 (every
// x86-64), and at one byte at a time elsewhere. They keep the per-line cost of the text-mode
// rules and of the converters' runs low: PC text has a line end every few dozen bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BETABRIDGE_SSE2 1
#endif

namespace converters::scan {

// The index of the first byte of [p, p + n) that is `a` or `b`; n when there is none.
inline std::size_t find_either(const std::uint8_t* p, std::size_t n, std::uint8_t a, std::uint8_t b) {
    std::size_t i = 0;
#ifdef BETABRIDGE_SSE2
    const __m128i wanted_a = _mm_set1_epi8(static_cast<char>(a));
    const __m128i wanted_b = _mm_set1_epi8(static_cast<char>(b));
    for (; n - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, wanted_a), _mm_cmpeq_epi8(block, wanted_b))));
        if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b) return i;
    }
    return n;
}

// Copies [in, end) to `out`, writing in place of every `mark` byte what `replace(out)` writes
// (and advances `out` past); returns the end of what was written. `out` must not overlap the
// input; both need 16 bytes of room beyond their end, as they are read and written in whole
// 16-byte blocks.
template <class Replace>
std::uint8_t* copy_replacing(std::uint8_t mark, const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                             Replace replace) {
    const auto step = [&](std::uint8_t byte) {
        if (byte == mark) {
            replace(out);
        } else {
            *out++ = byte;
        }
    };
#ifdef BETABRIDGE_SSE2
    // The blocks follow each other at a fixed stride, so that no load waits for the last one.
    const __m128i marked = _mm_set1_epi8(static_cast<char>(mark));
    for (; end - in >= 16; in += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, marked)));
        // The whole block goes out; only the bytes before the first mark count.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        if (hits == 0) {
            out += 16;
            continue;
        }
        const int first = std::countr_zero(hits);
        out += first;
        replace(out);
        hits &= hits - 1;
        if (hits == 0) {  // the usual case: one line end in the block
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first + 1)));
            out += 15 - first;
            continue;
        }
        for (int i = first + 1; i < 16; ++i) step(in[i]);
    }
#endif
    for (; in != end; ++in) step(*in);
    return out;
}

// Copies [in, end) to `out` without its `drop` bytes; see copy_replacing.
inline std::uint8_t* copy_without(std::uint8_t drop, const std::uint8_t* in, const std::uint8_t* end,
                                  std::uint8_t* out) {
    return copy_replacing(drop, in, end, out, [](std::uint8_t*&) {});
}

// Copies [in, end) to `out` with `before` written in front of every `mark` byte; see
// copy_replacing.
inline std::uint8_t* copy_inserting(std::uint8_t mark, std::uint8_t before, const std::uint8_t* in,
                                    const std::uint8_t* end, std::uint8_t* out) {
    return copy_replacing(mark, in, end, out, [mark, before](std::uint8_t*& o) {
        *o++ = before;
        *o++ = mark;
    });
}

}  // namespace converters::scan
