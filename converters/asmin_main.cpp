// ASMIN: PC assembler text into HiSoft GENS line records.
#include "converters/gens.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    using namespace converters;
    return run_frame(
        asmin_profile,
        [](ByteReader& in, ByteWriter& out, RunContext&) {
            return ConversionResult{text_to_gens(in, out)};
        },
        argc, argv);
}
