// ASMIN's kernels over AVX-512, in a file of its own so that a program links the kernels of
// its own conversion alone.
#include "kernels/isa_avx512.hpp"
#include "kernels/units.hpp"

namespace converters::kernels {

GensKernels gens_avx512() { return {&text_to_gens_blocks<Avx512, false>, &text_to_gens_blocks<Avx512, true>}; }

}  // namespace converters::kernels
