// BANKVIEW: lists a program-bank catalogue as a box-drawn table in code page 437.
#include "banklist/catalogue.hpp"
#include "converters/profiles.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(converters::bankview_profile, banklist::bankview, argc, argv);
}
