// DISKWRAP: wraps any PC file into a Beta-disk file.
#include "diskwrap/diskwrap.hpp"

int main(int argc, char** argv) { return diskwrap::run(argc, argv); }
