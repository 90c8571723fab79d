/*
 * Keeps one constant table of the disk image formats and looks rows up by extension. A file name
 * is cut down to its lower-case extension, which is compared with the rows in table order, the
 * first match winning. Pointers handed out lead into the table, so they stay valid and are not
 * freed.
 */
#include "disk/formats.hpp"

#include <array>

#include "disk/fdi.hpp"
#include "disk/hfe.hpp"
#include "disk/td0.hpp"
#include "disk/trd.hpp"
#include "disk/udi.hpp"

namespace disk {
namespace {

constexpr std::array<std::string_view, 1> trd_extensions{"trd"};
constexpr std::array<std::string_view, 1> fdi_extensions{"fdi"};
constexpr std::array<std::string_view, 1> udi_extensions{"udi"};
constexpr std::array<std::string_view, 1> td0_extensions{"td0"};
constexpr std::array<std::string_view, 1> hfe_extensions{"hfe"};
constexpr std::array<std::string_view, 2> img_extensions{"img", "ima"};

// Fields go by position and those left off take Format's defaults, so IMG has no patch; test a
// row's function pointers for null before calling.
const std::array<Format, 6> table{{
    {"TRD", trd_extensions, trd_evidence, read_trd, write_trd, true, nullptr},
    {"FDI", fdi_extensions, fdi_evidence, read_fdi, write_fdi, false, patch_fdi, true},
    {"UDI", udi_extensions, udi_evidence, read_udi, write_udi, false, patch_udi, false, "text", true},
    {"TD0", td0_extensions, td0_evidence, read_td0, nullptr, false, nullptr, false, "comment"},
    {"HFE", hfe_extensions, hfe_evidence, read_hfe, write_hfe, false, patch_hfe},
    // Written only: a plain image of sectors does not say its geometry.
    {"IMG", img_extensions, nullptr, nullptr, write_img},
}};

}  // namespace

std::span<const Format> formats() { return table; }

std::string extension_of(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    // Folders go first, or a dot in one would count: "v1.2/disk" would give "2/disk" instead of
    // nothing.
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

const Format* format_of_extension(std::string_view name) { return format_with_extension(extension_of(name)); }

const Format* format_with_extension(std::string_view extension) {
    for (const Format& f : table) {
        for (const std::string_view e : f.extensions) {
            // An exact comparison: "TRD" finds nothing unless lowered first, and an empty
            // extension matches no row.
            if (e == extension) return &f;
        }
    }
    return nullptr;
}

}  // namespace disk
