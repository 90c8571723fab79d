// HPOUT: a HiSoft Pascal source held in a Beta-disk file into PC text.
#include "converters/hisoft.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::hpout_profile, converters::pascal_to_text, argc, argv);
}
