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
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, wanted_a), _mm_cmpeq_epi8(block, wanted_b))));
        if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b) return i;
    }
    return n;
}

// Copies [in, end) to `out` without its `drop` bytes; returns the end of what was written.
// `out` must not overlap the input; both need 16 bytes of room beyond their end (the input is
// read, and the output written, in whole 16-byte blocks).
inline std::uint8_t* copy_without(std::uint8_t drop, const std::uint8_t* in, const std::uint8_t* end,
                                  std::uint8_t* out) {
#ifdef BETABRIDGE_SSE2
    // The blocks follow each other at a fixed stride, so that no load waits for the last one.
    const __m128i dropped = _mm_set1_epi8(static_cast<char>(drop));
    for (; end - in >= 16; in += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, dropped)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        if (hits == 0) {
            out += 16;
            continue;
        }
        const int first = std::countr_zero(hits);
        out += first;
        hits &= hits - 1;
        if (hits == 0) {  // the usual case: one line end in the block
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first + 1)));
            out += 15 - first;
            continue;
        }
        for (int i = first + 1; i < 16; ++i) {
            *out = in[i];
            out += in[i] != drop ? 1 : 0;
        }
    }
#endif
    for (; in != end; ++in) {
        *out = *in;
        out += *in != drop ? 1 : 0;
    }
    return out;
}

// Copies [in, end) to `out` with `before` written in front of every `mark` byte; returns the
// end of what was written. `out` must not overlap the input and needs 16 bytes of room beyond
// what is written; the input is read in whole 16-byte blocks.
inline std::uint8_t* copy_inserting(std::uint8_t mark, std::uint8_t before, const std::uint8_t* in,
                                    const std::uint8_t* end, std::uint8_t* out) {
#ifdef BETABRIDGE_SSE2
    const __m128i marked = _mm_set1_epi8(static_cast<char>(mark));
    for (; end - in >= 16; in += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, marked)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        if (hits == 0) {
            out += 16;
            continue;
        }
        const int first = std::countr_zero(hits);
        out += first;
        *out++ = before;
        hits &= hits - 1;
        if (hits == 0) {  // the usual case: one line end in the block
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first)));
            out += 16 - first;
            continue;
        }
        for (int i = first; i < 16; ++i) {
            if (in[i] == mark && i != first) *out++ = before;
            *out++ = in[i];
        }
    }
#endif
    for (; in != end; ++in) {
        if (*in == mark) *out++ = before;
        *out++ = *in;
    }
    return out;
}

}  // namespace converters::scan
