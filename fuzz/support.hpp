// What the fuzz targets share: running a conversion over bytes in chunks of a given size, and
// stopping the process loudly when a property fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "converters/byte_io.hpp"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;
using Convert = void (*)(converters::ByteReader&, converters::ByteWriter&);

inline Bytes convert(Convert f, converters::Mode in_mode, converters::Mode out_mode, const Bytes& input,
                     std::size_t chunk = converters::io_buffer_size,
                     converters::Framing framing = converters::Framing::none) {
    Bytes output;
    converters::MemorySource source(input, chunk);
    converters::MemorySink sink(output);
    converters::ByteReader in(source, in_mode, framing);
    converters::ByteWriter out(sink, out_mode);
    f(in, out);
    if (!out.flush()) std::abort();
    return output;
}

#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                                  \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

// Every CR in `bytes` is followed by LF: CR is written only as part of a line end.
inline bool cr_only_in_line_ends(const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0x0D && (i + 1 == bytes.size() || bytes[i + 1] != 0x0A)) return false;
    }
    return true;
}

inline bool holds(const Bytes& bytes, std::uint8_t value) {
    for (const auto b : bytes) {
        if (b == value) return true;
    }
    return false;
}

// The input with an end byte and more after it: if the conversion had already ended, or ends
// at that 0xFF, nothing after it may change the output. Three 0xFF, because a line number or a
// line prefix left open at the end of the input takes up to three bytes unexamined or tested.
inline Bytes with_tail(const Bytes& input) {
    Bytes longer = input;
    longer.insert(longer.end(), {0xFF, 0xFF, 0xFF, 'T', 'A', 'I', 'L', 0x0D, 0x0A, 0x20});
    return longer;
}

// A chunk size from 1 to 64 KiB taken from the input, to move the refills around.
inline std::size_t chunk_for(const Bytes& input) {
    if (input.empty()) return 1;
    return 1 + (input[0] * 131u + input.size()) % 97u;
}

// The Beta file header's checksum in its closed form, (257 * sum of bytes 0 to 14 + 105) mod
// 65536, and the same input with that checksum written into bytes 15 and 16 (`valid`) or with
// one that fails.
inline Bytes with_checksum(const Bytes& input, bool valid) {
    Bytes sealed = input;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 15; ++i) sum += sealed[i];
    const unsigned a = (257 * sum + 105 + (valid ? 0 : 1)) % 65536;
    sealed[15] = static_cast<std::uint8_t>(a & 0xFF);
    sealed[16] = static_cast<std::uint8_t>(a >> 8);
    return sealed;
}

// A reader of Beta-disk files, given the input with a valid header, converts exactly what it
// converts of the input cut 17 + SIZE bytes in with no valid header: the length field ends the
// data, and nothing else about the header matters.
inline void check_header_bound(Convert f, converters::Mode in_mode, converters::Mode out_mode, const Bytes& input) {
    if (input.size() < 17) return;
    const Bytes valid = with_checksum(input, true);
    const std::size_t end = std::min<std::size_t>(valid.size(), 17 + (valid[11] | valid[12] << 8));
    const Bytes cut = with_checksum(Bytes(valid.begin(), valid.begin() + static_cast<long>(end)), false);
    using converters::Framing;
    const Bytes bounded = convert(f, in_mode, out_mode, valid, chunk_for(input), Framing::beta_file);
    FUZZ_CHECK(bounded == convert(f, in_mode, out_mode, cut, converters::io_buffer_size, Framing::beta_file));
}

// The properties of ASMOUT and HPOUT, which skip `skip` bytes and then write each record's
// text with CR LF: CR only in CR LF, no 0xFF, no more output than input (each record end takes
// at least three bytes and writes two; only the last may lack what follows its CR), and
// nothing converted after the end.
inline void check_record_conversion(Convert f, std::size_t skip, const Bytes& input) {
    using converters::Framing;
    using converters::Mode;
    constexpr std::size_t whole = converters::io_buffer_size;
    const Bytes out = convert(f, Mode::binary, Mode::binary, input, whole, Framing::beta_file);
    FUZZ_CHECK(out == convert(f, Mode::binary, Mode::binary, input, chunk_for(input), Framing::beta_file));
    FUZZ_CHECK(cr_only_in_line_ends(out));
    FUZZ_CHECK(!holds(out, 0xFF));
    if (input.size() <= skip) {
        FUZZ_CHECK(out.empty());
    } else {
        FUZZ_CHECK(out.size() <= input.size() - skip + 1);
        // A tail behind a header's length would never be read, so the header is broken first.
        const Bytes unbounded = input.size() >= 17 ? with_checksum(input, false) : input;
        FUZZ_CHECK(convert(f, Mode::binary, Mode::binary, unbounded, whole, Framing::beta_file) ==
                   convert(f, Mode::binary, Mode::binary, with_tail(unbounded), whole, Framing::beta_file));
    }
    check_header_bound(f, Mode::binary, Mode::binary, input);
}

}  // namespace fuzz
