// ASMIN: PC assembler text into HiSoft GENS line records.
#include "convert/gens.hpp"
#include "asmin/profile.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::asmin_profile, converters::asmin, argc, argv);
}
