// The table of tape formats.
#include "containers/tape_formats.hpp"

#include <array>

#include "containers/tap.hpp"
#include "disk/formats.hpp"

namespace tape {
namespace {

// Each format's extension, in the table's order: the tape row's extensions too.
constexpr std::array<std::string_view, 2> table_extensions{"tap", "tzx"};

const std::array<TapeFormat, 2> table{{
    {"TAP", table_extensions[0], is_tap, [](const Bytes& bytes) { return bytes; },
     [](const Bytes&) { return std::vector<std::string>{}; }, [](const Bytes& tap) { return tap; }},
    {"TZX", table_extensions[1], is_tzx, [](const Bytes& bytes) { return tap_of_tzx(read_tzx(bytes)); },
     [](const Bytes& bytes) { return not_in_a_tap(read_tzx(bytes)); }, tzx_of_tap},
}};

}  // namespace

std::span<const TapeFormat> formats() { return table; }

std::span<const std::string_view> extensions() { return table_extensions; }

const TapeFormat& format_of(const Bytes& bytes) {
    // The formats with a signature first: a TAP has none.
    for (auto f = table.rbegin(); f != table.rend(); ++f) {
        if (f->extension != "tap" && f->is(bytes)) return *f;
    }
    return table.front();
}

const TapeFormat* format_of_extension(std::string_view name) {
    const std::string extension = disk::extension_of(name);
    for (const TapeFormat& f : table) {
        if (f.extension == extension) return &f;
    }
    return nullptr;
}

}  // namespace tape
