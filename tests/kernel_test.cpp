// Every path of block kernels (portable and each vector unit's) gives the plain loops' bytes on the cases where a block kernel could go wrong: each pattern at every place of a
// 64-byte block, read in chunks that cut blocks anywhere.
#include <gtest/gtest.h>

#include "convert/gens.hpp"
#include "convert/hisoft.hpp"
#include "asmin/profile.hpp"
#include "asmout/profile.hpp"
#include "hcout/profile.hpp"
#include "hpout/profile.hpp"
#include "tests/memory/memory_io.hpp"

#include <string>

namespace converters::kernels {
void PrintTo(Path path, std::ostream* os) { *os << path_name(path); }
}  // namespace converters::kernels

namespace {

using namespace converters;
using kernels::Path;

struct Program {
    const char* name;
    const Profile& profile;
    ConversionOnPath convert;
    std::string before;  // what comes before the text: a header with no valid checksum, a field
};

const std::string no_header(17, '\0');
const Program programs[] = {
    {"asmin", asmin_profile, asmin, ""},
    {"asmout", asmout_profile, asmout, no_header + "\x01\x00"},
    {"hpout", hpout_profile, hpout, no_header + "\x01\x00\x20"},
    {"hcout", hcout_profile, hcout, no_header},
};

// Patterns that go on after themselves: blank runs, quotes, CR and LF in every order, line
// ends whose line-number or prefix bytes are CR, LF, blank or 0xFF, and bytes that differ from
// CR, LF, blank, Ctrl-Z and the quotes in their top bit alone.
const char* const patterns[] = {
    " ",       "  ",       "       ",  "\"  a  \" ", "; x  y",   "\n",      "\r",         "\r\n",
    "\n\r",    "\r\r\n\n", " \r \r  ", "\r\r\r\r",   "\r\xff\x01", "\r\x01\xff", "\r\r\xff\r", "\n  \n ",
    "a\"\n  ", " ;\r\n  ", "\r\n\r\n", "\x8d\x8a\xa0\x9a\xa2\xbb\x7f",
};

// Patterns that end the text: 0xFF (ASMIN reports the line when text follows it) and Ctrl-Z
// (the end of a text read in text mode).
const char* const endings[] = {"\xff", "\xff" "more\n", "  \xff", "\r\xff", "\x1a", "\r\x1a\n", "\"\xff"};

// Bytes of `before`, then for each place 0 to 64 a filler of that length and the pattern.
Bytes spread(const std::string& before, const std::string& pattern) {
    std::string text = before;
    for (std::size_t place = 0; place <= 64; ++place) {
        text += std::string(place, place % 3 == 0 ? ' ' : 'a');
        text += pattern;
    }
    return Bytes(text.begin(), text.end());
}

Bytes ended(const std::string& before, std::size_t place, const std::string& pattern) {
    std::string text = before + std::string(place, place % 2 == 0 ? ' ' : 'b') + pattern + "tail  end\r\n";
    return Bytes(text.begin(), text.end());
}

struct Paths : ::testing::TestWithParam<Path> {};

void expect_plain_bytes(const Program& program, const Bytes& input, const std::string& label, Path path,
                        std::initializer_list<std::size_t> chunks) {
    for (const std::size_t chunk : chunks) {
        const InMemory want = run_in_memory(on_path(program.convert, Path::plain), program.profile.input_mode,
                                            program.profile.output_mode, input, chunk, program.profile.input_framing);
        const InMemory got = run_in_memory(on_path(program.convert, path), program.profile.input_mode,
                                           program.profile.output_mode, input, chunk, program.profile.input_framing);
        EXPECT_EQ(got.output, want.output) << program.name << ", " << label << ", chunks of " << chunk;
        EXPECT_EQ(got.result.cut_at_line, want.result.cut_at_line) << program.name << ", " << label;
    }
}

TEST_P(Paths, GiveThePlainLoopsBytes) {
    const Path path = GetParam();
    if (!kernels::runs_here(path)) GTEST_SKIP() << "this processor has no " << path_name(path);
    for (const Program& program : programs) {
        for (const char* pattern : patterns) {
            expect_plain_bytes(program, spread(program.before, pattern), testing::PrintToString(pattern), path,
                               {1, 7, 63, 64, 65, 4093, io_buffer_size});
        }
        for (const char* pattern : endings) {
            for (std::size_t place = 0; place <= 130; ++place) {
                expect_plain_bytes(program, ended(program.before, place, pattern),
                                   testing::PrintToString(pattern) + " at " + std::to_string(place), path,
                                   {5, io_buffer_size});
            }
        }
    }
}

// Long texts cross refills and the writer's carried rest: a text of random lines with every
// kind of byte that matters, long enough to fill several buffers.
TEST_P(Paths, GiveThePlainLoopsBytesOverManyBuffers) {
    const Path path = GetParam();
    if (!kernels::runs_here(path)) GTEST_SKIP() << "this processor has no " << path_name(path);
    const char alphabet[] = "  \t\r\n\"';abcXYZ019 \r\n     \x01\x0d\x0a\x8d\x8a\xa0\xfe";
    std::uint32_t seed = 12345;
    std::string text;
    while (text.size() < 3 * io_buffer_size + 1000) {
        seed = seed * 1103515245 + 12345;
        text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    for (const Program& program : programs) {
        const std::string whole = program.before + text;
        expect_plain_bytes(program, Bytes(whole.begin(), whole.end()), "random text", path,
                           {777, 65537, io_buffer_size});
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Paths, ::testing::Values(Path::portable, Path::avx2, Path::avx512),
                         [](const auto& info) { return std::string(kernels::path_name(info.param)); });

}  // namespace
