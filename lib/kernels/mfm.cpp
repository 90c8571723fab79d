// The MFM kernels by path. The AVX-512 path takes the AVX2 kernels: the words they skip are
// few enough a track that wider registers gain nothing measurable.
#include "kernels/units.hpp"

namespace converters::kernels {

MfmKernels mfm_kernels(Path path) {
    switch (runnable(path)) {
#ifdef BETABRIDGE_X86_KERNELS
    case Path::avx512:
    case Path::avx2:
        return mfm_avx2();
#endif
    default:
        return {};
    }
}

}  // namespace converters::kernels
