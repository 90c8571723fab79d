// HPOUT: a HiSoft Pascal source held in a Beta-disk file into PC text.
#include "convert/hisoft.hpp"
#include "hpout/profile.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::hpout_profile, converters::hpout, argc, argv);
}
