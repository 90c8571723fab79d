// ASMIN: PC assembler text into HiSoft GENS line records.
#include "converters/gens.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::asmin_profile, converters::text_to_gens, argc, argv);
}
