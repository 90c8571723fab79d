// HCOUT's kernel by path. Its block is mostly copied whole, which AVX-512 does no faster than
// AVX2 (and on text with LF line ends slower): the AVX-512 path takes the AVX2 kernel.
#include "kernels/units.hpp"

namespace converters::kernels {

TextToText text_kernel(Path path) {
    switch (runnable(path)) {
#ifdef BETABRIDGE_X86_KERNELS
    case Path::avx512:
    case Path::avx2:
        return text_avx2();
#endif
    case Path::portable:
        return text_portable();
    default:
        return nullptr;
    }
}

}  // namespace converters::kernels
