// The command lines of the programs: every argument that begins with "--" is an option
// wherever it stands, some with a value (--name X or --name=X); a lone "--" ends the options,
// so that a file named "--x" is reached after it (or as "./--x").
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace cli {

struct Parsed {
    std::vector<std::string> flags;  // in the order given
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    std::string error;  // a usage error: an unknown option, or one without its value

    [[nodiscard]] bool has(std::string_view flag) const;
};

[[nodiscard]] Parsed parse(const platform::Arguments& args, const std::set<std::string>& flags,
                           const std::set<std::string>& with_value);

// A program of this style: its name (for messages, and "NAME (betabridge) VERSION") and its
// help text, both with '\n' line ends.
struct Program {
    std::string_view name;
    std::string_view help;
    std::string_view version;
};

// A message on standard error: "NAME: text".
void say(const Program& program, const std::string& text);
// A usage error: its message, "Try 'NAME --help'.", and status 2.
[[nodiscard]] int usage_error(const Program& program, const std::string& text);
// --help or --version, when the command line asks for one: written on standard output.
[[nodiscard]] bool answered(const Program& program, const Parsed& line);

}  // namespace cli
