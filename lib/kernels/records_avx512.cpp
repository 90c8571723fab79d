// ASMOUT's and HPOUT's kernel over AVX-512, in a file of its own so that a program links the kernels of
// its own conversion alone.
#include "kernels/isa_avx512.hpp"
#include "kernels/units.hpp"

namespace converters::kernels {

RecordsToText records_avx512() { return &records_to_text_blocks<Avx512>; }

}  // namespace converters::kernels
