// HCOUT: a HiSoft C source held in a Beta-disk file into PC text.
#include "convert/hisoft.hpp"
#include "hcout/profile.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::hcout_profile, converters::hcout, argc, argv);
}
