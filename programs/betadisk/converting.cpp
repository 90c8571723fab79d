// convert: between disk images, SCL and tapes, as the output's extension says. The input's
// files are had as disk files and the output is built of them; what the output cannot carry
// is refused and named, and --force goes ahead naming each loss.
#include "betadisk/common.hpp"

#include <algorithm>

namespace betadisk {

// The extensions that name what convert writes.
constexpr const char* output_kinds = ".trd, .fdi, .udi, .scl, .tap or .tzx";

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
    const Kind kind = in.recognition.kind;
    if (kind == Kind::beta_file) return refuse(typed(input) + ": a Beta-disk file, not a disk image");
    // The output's extension says what it is to be, and must be another kind than the input's.
    const Kind wanted = kind_of_extension(output);
    if (wanted == Kind::unknown || wanted == Kind::beta_file) {
        return usage_error(typed(output) + ": name the output " + output_kinds);
    }
    if (wanted == kind && kind == Kind::tape) {
        // Between TAP and TZX, block by block; a tape of the input's own format is refused.
        const Built built = converted_tape(in.opened, output);
        if (!built.refusal.empty()) return refuse(typed(output) + ": names a tape image, as its input is");
        if (!losses_allowed(input, built.losses, w.force)) return exit_problem;
        return write_output(output, built.bytes, w.force, {in.identity}) ? 0 : exit_problem;
    }
    const disk::Format* to = disk::format_of_extension(output);
    if (wanted == kind && to == in.recognition.format) {
        return refuse(typed(output) + ": names " + with_article(kind_name(in.recognition)) +
                      ", as its input is: convert writes another kind (" + output_kinds + ")");
    }
    if (wanted == Kind::disk && kind == Kind::disk) {
        // From one disk image format to another: sector by sector.
        const Built built = converted_disk(in.opened, *to);
        if (!built.refusal.empty()) return refuse(typed(input) + ": " + built.refusal);
        if (!losses_allowed(input, built.losses, w.force)) return exit_problem;
        for (const std::string& warning : built.warnings) say(typed(input) + ": " + warning);
        return write_output(output, built.bytes, w.force, {in.identity}) ? 0 : exit_problem;
    }
    if (!in.recognition.no_file_system.empty()) {
        return refuse(typed(input) + ": " + kind_name(in.recognition) + " with " + in.recognition.no_file_system +
                      ": only its sectors convert, to another disk image");
    }
    const Held held = held_files(in.opened, w.force);
    if (!held.refusal.empty()) return refuse(typed(input) + ": " + held.refusal);
    for (const std::string& warning : held.warnings) say(typed(input) + ": " + warning);
    const Built built = built_from(wanted, held, output);
    if (!built.refusal.empty()) return refuse(typed(output) + ": " + built.refusal);
    std::vector<std::string> losses = held.losses;
    losses.insert(losses.end(), built.losses.begin(), built.losses.end());
    if (!losses_allowed(input, losses, w.force)) return exit_problem;
    for (const std::string& warning : built.warnings) say(typed(input) + ": " + warning);
    return write_output(output, built.bytes, w.force, {in.identity}) ? 0 : exit_problem;
}

}  // namespace betadisk
