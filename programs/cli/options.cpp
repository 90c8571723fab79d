// Parsing options with values.
#include "cli/options.hpp"

#include <algorithm>

#include "cli/cli.hpp"

namespace cli {

// Sorts a command line into flags, values and operands in one pass, then answers or reports on it.
// parse prints nothing and goes on after an error, keeping the first in its result, so that a
// caller can let answered serve --help before usage_error turns that error into a message and
// status 2.
bool Parsed::has(std::string_view flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }

Parsed parse(const platform::Arguments& args, const std::set<std::string>& flags,
             const std::set<std::string>& with_value) {
    Parsed parsed;
    bool options_end = false;
    for (int i = 1; i < args.count; ++i) {
        const std::string argument = args.values[i];
        // A lone "-" and an empty argument are too short for an option and become operands, as
        // does "-x": of the single-dash forms only "-h" gets past this test.
        if (options_end || argument.size() < 2 || (argument.compare(0, 2, "--") != 0 && argument != "-h")) {
            parsed.operands.push_back(argument);
            continue;
        }
        // -h is --help, as most programs take it; after "--" it is a name like any other.
        if (argument == "-h" && flags.count("--help") != 0) {
            parsed.flags.emplace_back("--help");
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        // The first "=" cuts, so --name=a=b gives "a=b" and --name= an empty value; without one,
        // name is the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (with_value.count(name) != 0) {
            if (equals != std::string::npos) {
                parsed.values[name] = argument.substr(equals + 1);
            } else if (i + 1 < args.count) {
                // Takes the next argument whatever it looks like, even "--", and steps over it. A
                // repeated option keeps its last value.
                parsed.values[name] = args.values[++i];
            } else if (parsed.error.empty()) {
                parsed.error = name + " needs a value";
            }
        } else if (flags.count(argument) != 0) {
            parsed.flags.push_back(argument);
        } else if (parsed.error.empty()) {
            // Flags are looked up with any "=" part included, so --help=x ends here.
            parsed.error = "unknown option " + argument + " (a file of that name is ./" + argument + ")";
        }
    }
    return parsed;
}

void say(const Program& program, const std::string& text) {
    (void)write_text(platform::write_stderr, std::string(program.name) + ": " + text + "\n", native_line_end);
}

int usage_error(const Program& program, const std::string& text) {
    say(program, text);
    (void)write_text(platform::write_stderr, "Try '" + std::string(program.name) + " --help'.\n", native_line_end);
    return 2;
}

// Help wins when both are asked for, and line.error is not looked at.
bool answered(const Program& program, const Parsed& line) {
    if (line.has("--help")) {
        (void)write_text(platform::write_stdout, program.help, native_line_end);
        return true;
    }
    if (line.has("--version")) {
        (void)write_text(platform::write_stdout,
                         std::string(program.name) + " (betabridge) " + std::string(program.version) + "\n",
                         native_line_end);
        return true;
    }
    return false;
}

}  // namespace cli
