// HCOUT: a HiSoft C source held in a Beta-disk file into PC text.
#include "converters/hisoft.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::hcout_profile, converters::c_to_text, argc, argv);
}
