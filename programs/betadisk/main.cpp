// betadisk: inspects and checks Beta-disk files and moves files in and out of TRD and SCL images.
#include "betadisk/commands.hpp"

int main(int argc, char** argv) { return betadisk::run(argc, argv); }
