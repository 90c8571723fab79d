// DISKWRAP: wraps any PC file into a Beta-disk file.
#include "betapack/diskwrap.hpp"

int main(int argc, char** argv) { return betapack::diskwrap(argc, argv); }
