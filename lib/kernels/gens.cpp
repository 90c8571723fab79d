// ASMIN's kernels by path: every path pays for it, AVX-512 most, since its compaction is one
// instruction.
#include "kernels/units.hpp"

namespace converters::kernels {

GensKernels gens_kernels(Path path) {
    switch (runnable(path)) {
#ifdef BETABRIDGE_X86_KERNELS
    case Path::avx512:
        return gens_avx512();
    case Path::avx2:
        return gens_avx2();
#endif
    case Path::portable:
        return gens_portable();
    default:
        return {};
    }
}

}  // namespace converters::kernels
