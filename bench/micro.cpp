// In-memory throughput of each conversion over its reader and writer on every path this
// processor has (the plain loops and each unit's kernels), beside a memcpy of the same bytes
// measured in the same run; and the TD0 advanced compression's loop beside its fast decoder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bankview/options.hpp"
#include "bench/assembler_text.hpp"
#include "convert/gens.hpp"
#include "convert/hisoft.hpp"
#include "disk/lzhuf.hpp"
#include "asmin/profile.hpp"
#include "asmout/profile.hpp"
#include "hcout/profile.hpp"
#include "hpout/profile.hpp"
#include "tests/memory/memory_io.hpp"

namespace {

using namespace converters;
using kernels::Path;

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

void run(benchmark::State& state, const Bytes& input, const Profile& profile, const Converter& convert) {
    Bytes output;
    output.reserve(2 * input.size());
    for (auto _ : state) {
        output.clear();
        // Read in whole buffers as from a file, with the modes of the program's profile.
        benchmark::DoNotOptimize(convert_into(output, convert, profile.input_mode, profile.output_mode, input,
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

void Asmin(benchmark::State& state, Path path) {
    static const Bytes input = assembler_text("\r\n", 0);
    run(state, input, asmin_profile, on_path(asmin, path));
}

void Asmout(benchmark::State& state, Path path) {
    static const Bytes input = assembler_text("\r", 2);
    run(state, input, asmout_profile, on_path(asmout, path));
}

void Hpout(benchmark::State& state, Path path) {
    static const Bytes input = assembler_text("\r", 3);
    run(state, input, hpout_profile, on_path(hpout, path));
}

// On CR LF text, which comes out as it went in, and on LF-only text, which gains a CR a line.
void Hcout(benchmark::State& state, Path path) {
    static const Bytes input = assembler_text("\r\n", 0);
    run(state, input, hcout_profile, on_path(hcout, path));
}

void HcoutLf(benchmark::State& state, Path path) {
    static const Bytes input = assembler_text("\n", 0);
    run(state, input, hcout_profile, on_path(hcout, path));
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
    run(state, input, banklist::bankview_program.profile, list_with_type);
}

// The compressed stream of the real advanced TD0 when it is here (BETABRIDGE_REALDISKS, or
// ../shared/realdisks from the checkout), else 100 KB of noise.
Bytes td0_stream() {
    const char* dir = std::getenv("BETABRIDGE_REALDISKS");
    const std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "../shared/realdisks") + "/formats/UFO1-advanced.td0";
    Bytes bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    if (bytes.size() > 12) return Bytes(bytes.begin() + 12, bytes.end());
    bench::Random random;
    Bytes noise(100000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random.next(256));
    return noise;
}

void Td0Stream(benchmark::State& state, bool fast) {
    static const Bytes input = td0_stream();
    std::size_t decoded = 0;
    for (auto _ : state) {
        const Bytes out =
            fast ? disk::lzhuf(input.data(), input.size()) : disk::lzhuf_plain(input.data(), input.size());
        decoded += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(decoded));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Memcpy", Memcpy);
    const struct {
        const char* name;
        void (*measure)(benchmark::State&, Path);
    } conversions[] = {{"Asmin", Asmin}, {"Asmout", Asmout}, {"Hpout", Hpout}, {"Hcout", Hcout}, {"HcoutLf", HcoutLf}};
    for (const auto& conversion : conversions) {
        for (const Path path : kernels::every_path) {
            if (!kernels::runs_here(path)) continue;
            const std::string name = std::string(conversion.name) + "/" + std::string(kernels::path_name(path));
            benchmark::RegisterBenchmark(name.c_str(), conversion.measure, path);
        }
    }
    benchmark::RegisterBenchmark("Bankview", Bankview);
    benchmark::RegisterBenchmark("Td0Stream/plain", Td0Stream, false);
    benchmark::RegisterBenchmark("Td0Stream/fast", Td0Stream, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
