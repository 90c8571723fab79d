// The disk image formats: one row each, with its extensions, its recogniser, its reader and
// its writer. A format is one file of its own and one row here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk.hpp"

namespace disk {

struct Format {
    std::string_view name;                         // "TRD"
    std::span<const std::string_view> extensions;  // in lower case, without the dot
    // Why the bytes are not of this format (empty: they are), and the disk they hold (none where
    // the evidence does not hold); both null for a format that is only written.
    std::string (*evidence)(const Bytes&);
    Disk (*read)(const Held&);
    Bytes (*write)(const Disk&);  // null: the format is read only here; empty: it cannot carry the disk
    // The bytes are the disk's sectors of 256 bytes numbered 1 to 16 in track order and
    // nothing else (TRD), so that what read gives a file system is these bytes themselves,
    // which it may read in place.
    bool in_place = false;
    // The image with each sector's data replaced where the sector stands (the first of its
    // number on its track, of its size, with data) and every other byte as it was: headers,
    // texts, gaps, encodings; CRCs made to hold again. Empty when a sector is not there so.
    // Null: the format is changed by writing it anew.
    Bytes (*patch)(const Bytes&, const std::vector<Replaced>&) = nullptr;
    // Its writer keeps the disk's text (Disk::text); what a message calls that text.
    bool carries_text = false;
    std::string_view text_name = "text";
    // Its writer keeps a track recorded in FM as FM.
    bool carries_fm = false;
};

[[nodiscard]] std::span<const Format> formats();
// The format whose extension `name` ends in (in any case, folders aside), or null.
[[nodiscard]] const Format* format_of_extension(std::string_view name);
// The format of an extension as extension_of gives it ("trd"), or null.
[[nodiscard]] const Format* format_with_extension(std::string_view extension);

// The extension of a file name in lower case, without the dot ("" for none), folders aside.
[[nodiscard]] std::string extension_of(std::string_view name);

}  // namespace disk
