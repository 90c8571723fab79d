// ASMOUT's and HPOUT's kernel by path. Their plain loops already move each line in one copy,
// which the portable kernel does not beat: the portable path takes the plain loop.
#include "kernels/units.hpp"

namespace converters::kernels {

RecordsToText records_kernel(Path path) {
    switch (runnable(path)) {
#ifdef BETABRIDGE_X86_KERNELS
    case Path::avx512:
        return records_avx512();
    case Path::avx2:
        return records_avx2();
#endif
    default:
        return nullptr;
    }
}

}  // namespace converters::kernels
