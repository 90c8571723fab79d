// ASMOUT's conversion on any input: CR only in CR LF, no end byte written, nothing converted
// after the end, and independence from where the buffer refills fall.
#include "converters/gens.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The header and the first line number.
    fuzz::check_record_conversion(converters::gens_to_text, 17 + 2, fuzz::Bytes(data, data + size));
    return 0;
}
