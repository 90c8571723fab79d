// ASMOUT: a HiSoft GENS source held in a Beta-disk file into PC text.
#include "converters/gens.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    using namespace converters;
    return run_frame(
        asmout_profile, [](ByteReader& in, ByteWriter& out, RunContext&) {
            gens_to_text(in, out);
            return ConversionResult{};
        },
        argc, argv);
}
