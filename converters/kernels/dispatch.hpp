// The one place that chooses the kernels: the widest vector unit the processor has, unless
// the BETABRIDGE_KERNELS setting (plain, avx2 or avx512) asks for a narrower one; the tests
// and benchmarks choose one with use_path().
#pragma once

#include <string_view>

#include "converters/conversion.hpp"
#include "converters/kernels/kernels.hpp"

namespace converters {

// plain: the conversions' own loops, and the reader's and writer's filters with 16-byte SSE2
// scans on x86-64 (byte by byte elsewhere). portable: the block kernels in plain C++, for any
// processor, where they are faster. The others: the block kernels on that vector unit.
enum class Path { plain, portable, avx2, avx512 };
inline constexpr Path every_path[] = {Path::plain, Path::portable, Path::avx2, Path::avx512};

[[nodiscard]] std::string_view path_name(Path path);
// Whether this build and this processor can take the path (plain always can).
[[nodiscard]] bool path_runs_here(Path path);

// The path that readers, writers and fastest() take from now on: the one asked for, or the
// widest below it that runs here.
void use_path(Path path);
[[nodiscard]] Path active_path();
[[nodiscard]] const kernels::KernelSet& active_kernels();

// The conversion that does what `plain` does over the kernels of the active path: `plain`
// itself where the path has none for it.
[[nodiscard]] Conversion fastest(Conversion plain);

}  // namespace converters
