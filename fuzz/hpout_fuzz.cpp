// HPOUT's conversion on any input, with and without a valid header, against the reference, in
// whole buffers and in chunks of any size.
#include "convert/hisoft.hpp"
#include "hpout/profile.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_against_reference(converters::hpout_profile, converters::hpout, fuzz::reference::pascal_to_text,
                                  fuzz::Bytes(data, data + size));
    return 0;
}
