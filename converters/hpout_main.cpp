// HPOUT: a HiSoft Pascal source held in a Beta-disk file into PC text.
#include "converters/hisoft.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    using namespace converters;
    return run_frame(
        hpout_profile, [](ByteReader& in, ByteWriter& out, RunContext&) {
            pascal_to_text(in, out);
            return ConversionResult{};
        },
        argc, argv);
}
