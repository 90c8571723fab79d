// HCOUT: a HiSoft C source held in a Beta-disk file into PC text.
#include "converters/hisoft.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    using namespace converters;
    return run_frame(
        hcout_profile, [](ByteReader& in, ByteWriter& out, RunContext&) {
            c_to_text(in, out);
            return ConversionResult{};
        },
        argc, argv);
}
