// The kernels of each conversion on each instruction set it keeps, for the functions that
// choose among them by path; nothing outside this folder calls them.
#pragma once

#include "kernels/kernels.hpp"

namespace converters::kernels {

GensKernels gens_portable();
TextToText text_portable();
#ifdef BETABRIDGE_X86_KERNELS
GensKernels gens_avx2();
GensKernels gens_avx512();
RecordsToText records_avx2();
RecordsToText records_avx512();
TextToText text_avx2();
MfmKernels mfm_avx2();
#endif

}  // namespace converters::kernels
