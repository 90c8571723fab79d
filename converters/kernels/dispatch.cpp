// Choosing the kernels once a process, from what the processor reports.
#include "converters/kernels/dispatch.hpp"

#include "converters/gens.hpp"
#include "converters/hisoft.hpp"
#include "converters/scan.hpp"
#include "platform/platform.hpp"

namespace converters {
namespace {

// Keeps one set of conversion and filter functions for the process, together with its path, in a
// single object built on first use from the setting or else from what the processor supports.
// active_kernels() and fastest() read that object, so use_path() changes what later calls get. A
// path that can't run here gives way to the next narrower one.
std::uint8_t* plain_drop_cr(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    return scan::copy_without(0x0D, in, in + count, out);
}

std::uint8_t* plain_insert_cr(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    return scan::copy_inserting(0x0A, 0x0D, in, in + count, out);
}

// Both filters are filled in for every path, so they can be called without a null check. The
// conversion kernels may stay null, which fastest() tests for; Path::plain matches no branch and
// gets the filters alone.
kernels::KernelSet kernels_of(Path path) {
    kernels::KernelSet set;
#ifdef BETABRIDGE_X86_KERNELS
    if (path == Path::avx512) set = kernels::avx512_kernels();
    if (path == Path::avx2) set = kernels::avx2_kernels();
#endif
    if (path == Path::portable) set = kernels::portable_kernels();
    if (set.drop_cr == nullptr) set.drop_cr = &plain_drop_cr;
    if (set.insert_cr == nullptr) set.insert_cr = &plain_insert_cr;
    return set;
}

Path widest_here() {
    for (const Path path : {Path::avx512, Path::avx2}) {
        if (path_runs_here(path)) return path;
    }
    return Path::portable;
}

// The path of the setting, or the widest there is when it names none.
Path first_path() {
    const char* asked = platform::setting("BETABRIDGE_KERNELS");
    if (asked != nullptr) {
        // The match is exact: "AVX2" in capitals names no path and leaves the choice to
        // widest_here().
        for (const Path path : every_path) {
            if (path_name(path) == asked) return path;
        }
    }
    return widest_here();
}

struct Active {
    Path path;
    kernels::KernelSet kernels;
};

// Stepping down relies on the order of Path: avx512 asked for where only AVX2 is present becomes
// avx2, and without AVX2 it becomes portable, which runs anywhere, so the loop ends.
Active& active() {
    static Active chosen = [] {
        Path path = first_path();
        while (!path_runs_here(path)) path = static_cast<Path>(static_cast<int>(path) - 1);
        return Active{path, kernels_of(path)};
    }();
    return chosen;
}

}  // namespace

std::string_view path_name(Path path) {
    switch (path) {
    case Path::portable:
        return "portable";
    case Path::avx2:
        return "avx2";
    case Path::avx512:
        return "avx512";
    case Path::plain:
        break;
    }
    return "plain";
}

bool path_runs_here(Path path) {
#ifdef BETABRIDGE_X86_KERNELS
    // The operating system's support for the wider registers is part of what the compiler's
    // processor check reports.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("popcnt");
    if (path == Path::avx2) return avx2;
    if (path == Path::avx512) {
        return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi2");
    }
#endif
    return path == Path::plain || path == Path::portable;
}

void use_path(Path path) {
    while (!path_runs_here(path)) path = static_cast<Path>(static_cast<int>(path) - 1);
    active() = {path, kernels_of(path)};
}

Path active_path() { return active().path; }

const kernels::KernelSet& active_kernels() { return active().kernels; }

// Recognises a conversion by its address. On the portable path records_to_text is null, so
// gens_to_text comes back unchanged.
Conversion fastest(Conversion plain) {
    const kernels::KernelSet& set = active().kernels;
    if (plain == &text_to_gens && set.text_to_gens != nullptr) return &text_to_gens_in_blocks;
    if (plain == &gens_to_text && set.records_to_text != nullptr) return &gens_to_text_in_blocks;
    if (plain == &pascal_to_text && set.records_to_text != nullptr) return &pascal_to_text_in_blocks;
    if (plain == &c_to_text && set.text_to_text != nullptr) return &c_to_text_in_blocks;
    return plain;
}

}  // namespace converters
