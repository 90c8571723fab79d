// The command lines of the programs in today's style: options that begin with "--", some
// with a value (--name X or --name=X), anywhere among the operands, "--" ending them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace cli {

struct Parsed {
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    std::string error;  // a usage error: an unknown option, or one without its value
};

[[nodiscard]] Parsed parse(const platform::Arguments& args, const std::set<std::string>& flags,
                           const std::set<std::string>& with_value);

}  // namespace cli
