// ASMOUT: a HiSoft GENS source held in a Beta-disk file into PC text.
#include "convert/gens.hpp"
#include "asmout/profile.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::asmout_profile, converters::asmout, argc, argv);
}
