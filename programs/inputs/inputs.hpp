// A file that betadisk, basout or scrout reads: read whole and opened as what it is. A name
// "IMAGE:FILE", where no file has the whole name and a file has the part before its last
// colon, is the member FILE of IMAGE (of a member too), opened as any file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "containers/container.hpp"
#include "platform/platform.hpp"

namespace inputs {

struct Read {
    containers::Opened opened;
    platform::FileIdentity identity;  // of the file read from the disk (a member's container's)
    // Why nothing was opened, as the message says it ("NAME: cannot open: ..."); when the file
    // is larger than the limit, `too_large` names it, for a program to say so in its own words.
    std::string problem;
    std::string too_large;
    std::vector<std::string> warnings;  // "NAME: warning: ..." lines, to be said
    [[nodiscard]] bool ok() const { return problem.empty(); }
};
[[nodiscard]] Read read(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse = {});

}  // namespace inputs
