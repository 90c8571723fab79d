// ASMOUT's and HPOUT's kernel over AVX2, in a file of its own so that a program links the kernels of
// its own conversion alone.
#include "kernels/isa_avx2.hpp"
#include "kernels/units.hpp"

namespace converters::kernels {

RecordsToText records_avx2() { return &records_to_text_blocks<Avx2>; }

}  // namespace converters::kernels
