// ASMIN's kernels over the portable operations, in a file of its own so that a program links the kernels of
// its own conversion alone.
#include "kernels/isa_portable.hpp"
#include "kernels/units.hpp"

namespace converters::kernels {

GensKernels gens_portable() { return {&text_to_gens_blocks<Portable, false>, &text_to_gens_blocks<Portable, true>}; }

}  // namespace converters::kernels
