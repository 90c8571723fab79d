// Reading a file whole and opening it, a member of a container by its path too.
#include "inputs/inputs.hpp"

#include <utility>

#include "cli/cli.hpp"
#include "containers/container.hpp"
#include "output/files.hpp"

namespace inputs {
namespace {

// Whether no file stands at the name (or none can: Windows takes a colon in a name for a
// stream of the file before it).
bool nothing_at(const std::string& name) {
    using enum platform::FileKind;  // what stands at a name: missing, regular...
    const auto standing = platform::look_at(name.c_str());
    return !standing.ok() || standing.value.facts.kind == missing;
}

// What was read and opened, with the messages to say: the warnings, then the problem, if any.
struct Opening {
    Read read;
    std::vector<std::string> warnings;
    std::string problem;
};

Opening opening(const std::string& name, const Reading& reading, std::vector<std::uint8_t> reuse) {
    Opening result;
    const containers::MemberPath path = containers::member_path(name);
    const bool member = names_member(name);
    std::string shown = output::shown_name(name);
    if (member) {
        // The container is read as any file is; what a member must be is asked of the member.
        Reading container_reading = reading;
        container_reading.known_only = false;
        Opening container = opening(path.container, container_reading, std::move(reuse));
        if (!container.problem.empty()) return container;
        containers::Member found = containers::open_member(container.read.opened, path.member);
        result.read.identity = container.read.identity;
        result.warnings = std::move(container.warnings);
        const std::string shown_container = output::shown_name(path.container);
        if (!found.error.empty()) {
            result.problem = shown_container + ": " + output::shown_name(path.member) + ": " + found.error;
            return result;
        }
        if (!found.warning.empty()) result.warnings.push_back(shown_container + ": " + found.warning);
        result.read.opened = std::move(found.opened);
    } else {
        output::Whole whole = output::read_whole(name, reading.limit, std::move(reuse));
        if (!whole.error.empty()) {
            const bool worded = whole.too_large && !reading.too_large.empty();
            result.problem = shown + ": " + (worded ? std::string(reading.too_large) : whole.error);
            return result;
        }
        result.read.identity = whole.identity;
        result.read.opened = containers::open_recognised(std::move(whole.bytes), name);
    }
    if (reading.known_only) {
        const containers::Recognition& recognition = result.read.opened.recognition();
        if (!containers::recognised(recognition)) {
            result.problem = shown + ": " + recognition.why;
            return result;
        }
        // A damaged image is read for what is sound; what is not is said first.
        for (const std::string& damage : recognition.damage) {
            result.warnings.push_back(shown + ": warning: " + damage + std::string(reading.damage_note));
        }
    }
    return result;
}

}  // namespace

bool names_member(const std::string& name) {
    const containers::MemberPath path = containers::member_path(name);
    return !path.member.empty() && nothing_at(name) &&
           (!nothing_at(path.container) || !containers::member_path(path.container).member.empty());
}

Read read(const std::string& name, const Reading& reading, std::vector<std::uint8_t> reuse) {
    Opening result = opening(name, reading, std::move(reuse));
    const std::string program = std::string(reading.program) + ": ";
    if (!result.problem.empty())
        result.warnings.push_back(std::move(result.problem));
    else
        result.read.ok = true;
    for (const std::string& message : result.warnings) {
        (void)cli::write_text(platform::write_stderr, program + message + "\n", cli::native_line_end);
    }
    return std::move(result.read);
}

}  // namespace inputs
