// DISKWRAP's main sequence: wraps a PC file into a Beta-disk file.
#pragma once

namespace diskwrap {

// Runs DISKWRAP over the command line and returns the exit status.
[[nodiscard]] int run(int argc, const char* const* argv);

}  // namespace diskwrap
