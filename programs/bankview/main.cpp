// BANKVIEW: lists a program-bank catalogue as a box-drawn table in code page 437.
#include "bankview/options.hpp"

int main(int argc, char** argv) {
    return converters::run_frame(banklist::bankview_program, banklist::list_catalogue, argc, argv);
}
