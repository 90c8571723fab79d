// What the fuzz targets share: the reference statement of every conversion over a plain byte
// vector, the run of the real conversion over memory in chunks of a size taken from the
// input, and stopping the process loudly when a property fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/frame.hpp"
#include "tests/memory/memory_io.hpp"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// A read size from 1 byte to 64 KiB taken from the input, spread evenly over the powers of
// two, so that refills fall anywhere: inside the header, a line number or a run of blanks.
inline std::size_t chunk_for(const Bytes& input) {
    if (input.empty()) return 1;
    const unsigned seed = input[input.size() / 2] * 131u + static_cast<unsigned>(input.size());
    const unsigned bits = seed % 17u;  // 2^0 to 2^16
    return 1 + (seed * 2654435761u >> 7) % (std::size_t{1} << bits);
}

// The input with the Beta file header's checksum in bytes 15 and 16, in its closed form
// (257 * sum of bytes 0 to 14 + 105) mod 65536, or with one that fails (`valid` false).
inline Bytes with_checksum(const Bytes& input, bool valid) {
    Bytes sealed = input;
    if (sealed.size() < 17) return sealed;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 15; ++i) sum += sealed[i];
    const unsigned a = (257 * sum + 105 + (valid ? 0 : 1)) % 65536;
    sealed[15] = static_cast<std::uint8_t>(a & 0xFF);
    sealed[16] = static_cast<std::uint8_t>(a >> 8);
    return sealed;
}

// The reference: each program's steps written out over a whole byte vector, independently of
// the buffered reader and writer and of the conversions' own code.
namespace reference {

// What a program's reader delivers of a file: a Beta-disk file's header as bytes, the data up
// to its length when the checksum holds, and in text mode no CR and nothing from Ctrl-Z on.
inline Bytes delivered(const Bytes& file, const converters::Profile& profile) {
    std::size_t header = 0;
    std::size_t end = file.size();
    if (profile.input_framing == converters::Framing::beta_file) {
        header = std::min<std::size_t>(17, file.size());
        if (file.size() >= 17 && with_checksum(file, true) == file) {
            end = std::min<std::size_t>(end, 17 + (file[11] | file[12] << 8));
        }
    }
    Bytes data(file.begin(), file.begin() + static_cast<long>(header));
    for (std::size_t i = header; i < end; ++i) {
        if (profile.input_mode == converters::Mode::text) {
            if (file[i] == 0x1A) break;
            if (file[i] == 0x0D) continue;
        }
        data.push_back(file[i]);
    }
    return data;
}

// What reaches the file of the bytes a program writes: in text mode each LF as CR LF.
inline Bytes written(const Bytes& bytes, const converters::Profile& profile) {
    if (profile.output_mode == converters::Mode::binary) return bytes;
    Bytes file;
    for (const auto b : bytes) {
        if (b == 0x0A) file.push_back(0x0D);
        file.push_back(b);
    }
    return file;
}

struct Result {
    Bytes output;
    std::uint64_t cut_at_line = 0;
};

// ASMIN, line by line: the text up to the first 0xFF, cut at every LF; each line becomes a
// record whose blanks up to the first quote or semicolon are runs of one TAB each.
inline Result text_to_gens(const Bytes& text) {
    Result r;
    const auto ff = std::find(text.begin(), text.end(), std::uint8_t{0xFF});
    if (ff != text.end() && ff + 1 != text.end()) {
        r.cut_at_line = 1 + static_cast<std::uint64_t>(std::count(text.begin(), ff, std::uint8_t{0x0A}));
    }
    std::uint16_t number = 1;
    auto line = text.begin();
    for (;;) {
        const auto line_end = std::find(line, ff, std::uint8_t{0x0A});
        r.output.push_back(static_cast<std::uint8_t>(number & 0xFF));
        r.output.push_back(static_cast<std::uint8_t>(number >> 8));
        ++number;
        const auto kept = std::find_if(line, line_end, [](std::uint8_t b) { return b == '"' || b == ';'; });
        for (auto p = line; p != kept; ++p) {
            if (*p != ' ') {
                r.output.push_back(*p);
            } else if (p == line || p[-1] != ' ') {
                r.output.push_back('\t');
            }
        }
        r.output.insert(r.output.end(), kept, line_end);
        r.output.push_back(0x0D);
        if (line_end == ff) break;
        line = line_end + 1;
    }
    return r;
}

// ASMOUT and HPOUT: after `skip` bytes, each record's text up to its CR, written with CR LF,
// then `prefix` bytes dropped; `tested` says whether a 0xFF among them ends the text.
inline Result records_to_text(const Bytes& data, std::size_t skip, std::size_t prefix, bool tested) {
    Result r;
    std::size_t p = skip;
    for (;;) {
        while (p < data.size() && data[p] != 0x0D && data[p] != 0xFF) r.output.push_back(data[p++]);
        if (p >= data.size() || data[p] == 0xFF) return r;
        r.output.push_back(0x0D);
        r.output.push_back(0x0A);
        for (std::size_t i = 0; i < prefix; ++i) {
            if (tested && (p + 1 + i >= data.size() || data[p + 1 + i] == 0xFF)) return r;
        }
        p += 1 + prefix;
    }
}

inline Result gens_to_text(const Bytes& data) { return records_to_text(data, 19, 2, false); }

inline Result pascal_to_text(const Bytes& data) {
    if (data.size() < 20 || data[19] == 0xFF) return {};
    return records_to_text(data, 20, 3, true);
}

// HCOUT: everything after the header up to the first 0xFF.
inline Result c_to_text(const Bytes& data) {
    Result r;
    for (std::size_t p = 17; p < data.size() && data[p] != 0xFF; ++p) r.output.push_back(data[p]);
    return r;
}

}  // namespace reference

// The conversion of `input` as its program runs it, read in whole buffers and in chunks taken
// from the input, against the reference; then the same with a valid header, so that the
// header's length bounds the data. On every path that runs here: the plain loop and each
// set of block kernels, which must give the plain loop's bytes for any split of the input.
inline void check_against_reference(const converters::Profile& profile, converters::ConversionOnPath convert,
                                    reference::Result (*expected)(const Bytes&), const Bytes& input) {
    for (const Bytes& file : {input, with_checksum(input, true)}) {
        const reference::Result want = expected(reference::delivered(file, profile));
        const Bytes want_file = reference::written(want.output, profile);
        for (const converters::kernels::Path path : converters::kernels::every_path) {
            if (!converters::kernels::runs_here(path)) continue;
            for (const std::size_t chunk : {converters::io_buffer_size, chunk_for(file)}) {
                const converters::InMemory got =
                    converters::run_in_memory(converters::on_path(convert, path), profile.input_mode,
                                              profile.output_mode, file, chunk, profile.input_framing);
                FUZZ_CHECK(got.output == want_file);
                FUZZ_CHECK(got.result.cut_at_line == want.cut_at_line);
            }
        }
    }
}

}  // namespace fuzz
