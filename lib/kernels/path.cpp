// The paths by name, and what this processor can run.
#include "kernels/kernels.hpp"

namespace converters::kernels {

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

bool path_named(std::string_view name, Path& path) {
    for (const Path each : every_path) {
        if (path_name(each) == name) {
            path = each;
            return true;
        }
    }
    return false;
}

bool runs_here(Path path) {
#ifdef BETABRIDGE_X86_KERNELS
    // The operating system's support for the wider registers is part of what the compiler's
    // processor check reports.
    __builtin_cpu_init();
    const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    if (path == Path::avx2) return avx2;
    if (path == Path::avx512) {
        return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi2");
    }
#endif
    return path == Path::plain || path == Path::portable;
}

Path runnable(Path asked) {
    while (!runs_here(asked)) asked = static_cast<Path>(static_cast<int>(asked) - 1);
    return asked;
}

}  // namespace converters::kernels
