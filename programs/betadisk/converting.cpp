// convert: between disk images, SCL and tapes, as the output's extension says. The input's
// files are had as disk files and the output is built of them; what the output cannot carry
// is refused and named, and --force goes ahead naming each loss.
#include "betadisk/common.hpp"

#include <algorithm>
#include <string>

namespace betadisk {

int convert(const Words& w) {
    if (w.positional.size() > 2) {
        // After "--" an option is a name: say so where one of the names looks like one.
        const bool option_as_name = std::any_of(w.positional.begin(), w.positional.end(),
                                                [](const std::string& word) { return word.rfind("--", 0) == 0; });
        return usage_error("convert takes an input and an output, not " + std::to_string(w.positional.size()) +
                           " names" +
                           (option_as_name ? " (after --, a word such as --force is a name, not an option)" : ""));
    }
    if (w.positional.size() != 2) return usage_error("convert needs an input and an output");
    const std::string& input = w.positional[0];
    const std::string& output = w.positional[1];
    const Input in = read_input(input);
    if (!in.ok) return exit_problem;
    const Converted made = converted(in.opened, output, w.force);
    if (!made.usage.empty()) return usage_error(typed(output) + ": " + made.usage);
    if (!made.input_refusal.empty()) return refuse(typed(input) + ": " + made.input_refusal);
    for (const std::string& warning : made.input_warnings) say(typed(input) + ": " + warning);
    if (!made.output_refusal.empty()) return refuse(typed(output) + ": " + made.output_refusal);
    if (!losses_allowed(input, made.losses, w.force)) return exit_problem;
    for (const std::string& warning : made.warnings) say(typed(input) + ": " + warning);
    return write_output(output, made.bytes, w.force, {in.identity}) ? 0 : exit_problem;
}

}  // namespace betadisk
