// In-memory throughput of each conversion over its reader and writer, beside a memcpy of the
// same bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "banklist/catalogue.hpp"
#include "bench/assembler_text.hpp"
#include "converters/gens.hpp"
#include "converters/hisoft.hpp"
#include "converters/profiles.hpp"
#include "tests/memory/memory_io.hpp"

namespace {

using namespace converters;

constexpr std::size_t input_size = 16 << 20;

// The same kind of text as bench/run's inputs, behind room for a 17-byte header, each line
// after `line_number_bytes` bytes of line number or prefix.
Bytes assembler_text(const std::string& line_end, std::size_t line_number_bytes) {
    bench::Random random;
    Bytes bytes(17, 0);
    std::uint16_t line = 1;
    while (bytes.size() < input_size) {
        for (std::size_t b = 0; b < line_number_bytes; ++b) bytes.push_back(static_cast<std::uint8_t>(1 + line % 200));
        const std::string text = bench::assembler_line(random) + line_end;
        bytes.insert(bytes.end(), text.begin(), text.end());
        ++line;
    }
    return bytes;
}

template <Conversion Convert>
void run(benchmark::State& state, const Bytes& input, const Profile& profile) {
    Bytes output;
    output.reserve(2 * input.size());
    for (auto _ : state) {
        output.clear();
        // Read in whole buffers as from a file, with the modes of the program's profile.
        benchmark::DoNotOptimize(convert_into(output, Convert, profile.input_mode, profile.output_mode, input,
                                              io_buffer_size, profile.input_framing));
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Memcpy(benchmark::State& state) {
    const Bytes input = assembler_text("\r\n", 0);
    Bytes output(input.size());
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), input.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Asmin(benchmark::State& state) {
    static const Bytes input = assembler_text("\r\n", 0);
    run<text_to_gens>(state, input, asmin_profile);
}

void Asmout(benchmark::State& state) {
    static const Bytes input = assembler_text("\r", 2);
    run<gens_to_text>(state, input, asmout_profile);
}

void Hpout(benchmark::State& state) {
    static const Bytes input = assembler_text("\r", 3);
    run<pascal_to_text>(state, input, hpout_profile);
}

void Hcout(benchmark::State& state) {
    static const Bytes input = assembler_text("\r\n", 0);
    run<c_to_text>(state, input, hcout_profile);
}

ConversionResult list_with_type(ByteReader& in, ByteWriter& out) { return banklist::list_catalogue(in, out, {true}); }

void Bankview(benchmark::State& state) {
    static const Bytes input = [] {
        Bytes bytes(22, 0);
        const std::string count = "32767           ";
        bytes.insert(bytes.end(), count.begin(), count.end());
        bytes.push_back(' ');
        for (int i = 0; i < 32767; ++i) {
            const std::string record = "GAME NAME 01x385A";
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        return bytes;
    }();
    run<list_with_type>(state, input, banklist::bankview_program.profile);
}

BENCHMARK(Memcpy);
BENCHMARK(Asmin);
BENCHMARK(Asmout);
BENCHMARK(Hpout);
BENCHMARK(Hcout);
BENCHMARK(Bankview);

}  // namespace

BENCHMARK_MAIN();
