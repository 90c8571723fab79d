// HCOUT's kernel over the portable operations, in a file of its own so that a program links the kernels of
// its own conversion alone.
#include "kernels/isa_portable.hpp"
#include "kernels/units.hpp"

namespace converters::kernels {

TextToText text_portable() { return &text_to_text_blocks<Portable>; }

}  // namespace converters::kernels
