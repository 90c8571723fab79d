// ASMIN's conversion on any input, against the line-by-line reference, in whole buffers and in
// chunks of any size.
#include "convert/gens.hpp"
#include "asmin/profile.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_against_reference(converters::asmin_profile, converters::asmin, fuzz::reference::text_to_gens,
                                  fuzz::Bytes(data, data + size));
    return 0;
}
