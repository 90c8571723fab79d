// betadisk's commands over files: the command line, reading and writing images, messages.
#pragma once

namespace betadisk {

// Runs betadisk over the command line and returns the exit status: 0 done, 1 a problem found
// or a command refused, 2 a usage error.
[[nodiscard]] int run(int argc, const char* const* argv);

}  // namespace betadisk
