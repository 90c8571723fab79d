// ASMOUT: a HiSoft GENS source held in a Beta-disk file into PC text.
#include "converters/gens.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::asmout_profile, converters::gens_to_text, argc, argv);
}
