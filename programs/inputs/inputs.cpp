// Reading a file whole and opening it, a member of a container by its path too.
#include "inputs/inputs.hpp"

#include <utility>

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

}  // namespace

Read read(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse) {
    Read result;
    const containers::MemberPath path = containers::member_path(name);
    const bool member = !path.member.empty() && nothing_at(name) &&
                        (!nothing_at(path.container) || !containers::member_path(path.container).member.empty());
    if (member) {
        Read container = read(path.container, limit, std::move(reuse));
        if (!container.ok()) return container;
        containers::Member found = containers::open_member(container.opened, path.member);
        result.identity = container.identity;
        result.warnings = std::move(container.warnings);
        if (!found.error.empty()) {
            result.problem = output::shown(path.container) + ": " + output::shown(path.member) + ": " + found.error;
            return result;
        }
        if (!found.warning.empty()) result.warnings.push_back(output::shown(path.container) + ": " + found.warning);
        result.opened = std::move(found.opened);
        return result;
    }
    output::Whole whole = output::read_whole(name, limit, std::move(reuse));
    if (whole.too_large) result.too_large = name;
    if (!whole.error.empty()) {
        result.problem = output::shown(name) + ": " + whole.error;
        return result;
    }
    result.identity = whole.identity;
    result.opened = containers::open(std::move(whole.bytes), name);
    return result;
}

}  // namespace inputs
