// ASMOUT's conversion on any input, with and without a valid header, against the reference, in
// whole buffers and in chunks of any size.
#include "convert/gens.hpp"
#include "asmout/profile.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_against_reference(converters::asmout_profile, converters::asmout, fuzz::reference::gens_to_text,
                                  fuzz::Bytes(data, data + size));
    return 0;
}
