// ASMIN's kernels over AVX2, in a file of its own so that a program links the kernels of
// its own conversion alone.
#include "kernels/isa_avx2.hpp"
#include "kernels/units.hpp"

namespace converters::kernels {

GensKernels gens_avx2() { return {&text_to_gens_blocks<Avx2, false>, &text_to_gens_blocks<Avx2, true>}; }

}  // namespace converters::kernels
