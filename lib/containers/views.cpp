// What an opened file is asked: its catalogue and files, its disk information and problems,
// what it holds besides its files, the map of its sectors, a file as a user names it.
#include "containers/container.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "containers/parts.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "disk/trd.hpp"

namespace containers {

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;
using namespace parts;

// The row of the image's kind supplies the function, here as in file_data and check. A position in
// the returned list is the index file_data takes.
std::vector<Entry> entries_of(const Opened& image) { return row_of(image.kind()).entries(image); }

Data file_data(const Opened& image, std::size_t index) { return row_of(image.kind()).data(image, index); }

trdos::Trd disk_information(const Opened& image) { return trdos::read_trd(image.volume()); }

std::vector<std::string> check(const Opened& file, bool cp866) { return row_of(file.kind()).check(file, cp866); }

trdos::Unfiled unfiled(const Opened& image) { return trdos::unfiled(image.volume()); }

// A filled refusal means nothing else in the map was set, so it has to be looked at first.
DiskMap disk_map(const Opened& opened) {
    DiskMap map;
    const Bytes& image = opened.bytes();
    const disk::Format* f = opened.disk_format();
    if (f == nullptr) {
        map.refusal = "not a disk image: " + disk_evidence(image);
        return map;
    }
    const disk::Disk disk = opened.disk();
    if (const std::string why = trdos::file_system_evidence(disk); !why.empty()) {
        map.refusal = why;
        return map;
    }
    map.cylinders = disk.cylinders;
    map.heads = disk.heads;
    const Bytes& sectors = opened.volume();
    map.information = trdos::read_trd(sectors);
    map.places = trdos::places(sectors);
    // Exactly one place for each of the 16 sectors of every track, however many the catalogue
    // gave: 80 cylinders and 2 heads make 2560.
    map.places.resize(std::size_t{disk.cylinders} * disk.heads * 16);
    map.odd = trdos::odd_tracks(disk);
    const std::size_t whole = trdos::disk_sectors(map.information.disk_type);
    // An in-place image counts as cut when it ends inside a cylinder (300000 bytes is no multiple
    // of 8192, a cylinder of 2 heads) or holds fewer sectors than its disk type declares.
    if (f->in_place && (image.size() % (std::size_t{16} * 256 * disk.heads) != 0 || whole > image.size() / 256)) {
        // The tracks at a cut TRD's end are not odd: the image ends there.
        map.image_sectors = image.size() / 256;
        // The map grows to the declared size only if that is whole cylinders: 2560 sectors with 2
        // heads give 80. Otherwise the geometry read from the image stays.
        if (whole > map.image_sectors && whole % (std::size_t{16} * disk.heads) == 0) {
            map.cylinders = static_cast<unsigned>(whole / (std::size_t{16} * disk.heads));
        }
        map.places.resize(std::size_t{map.cylinders} * disk.heads * 16);
        // With 1171 whole sectors in the image, track 72 ends at sector 1168 and stays, while
        // track 73 would end at 1184 and is dropped.
        std::erase_if(map.odd, [&](const trdos::OddTrack& t) { return (t.track + 1) * 16 > map.image_sectors; });
    }
    // odd_sectors runs parallel to odd, so a track the disk does not have still gets an empty
    // list.
    for (const trdos::OddTrack& t : map.odd) {
        std::vector<disk::Sector> sectors =
            t.track < disk.tracks.size() ? disk.tracks[t.track].sectors : std::vector<disk::Sector>{};
        // Only the ID fields and marks are kept; a data view left in the copy would keep the whole
        // image alive.
        for (disk::Sector& sector : sectors) sector.data.clear();
        map.odd_sectors.push_back(std::move(sectors));
    }
    return map;
}

// no_file stands both for a missing boot.B and for an image with no catalogue, which is why
// no_boot tests for the catalogue again.
std::size_t boot_file(const Opened& image) {
    if (!has_catalogue(image.recognition())) return no_file;
    return find_file(image, trdos::wanted_entry("boot.B"));
}

std::string no_boot(const Opened& image) {
    if (!has_catalogue(image.recognition()) || boot_file(image) != no_file) return {};
    std::size_t programs = 0;
    for (const Entry& e : entries_of(image)) programs += !e.deleted() && e.type == 'B';
    if (programs == 0) return {};
    return format("%zu BASIC program%s, and no boot.B: TR-DOS boots nothing of it (betadisk boot makes a boot file)",
                  programs, programs == 1 ? "" : "s");
}

// The name is tried before the number, so a file itself named 12 wins over file number 12.
Named named_file(const Opened& file, std::string_view name) {
    const Kind kind = file.kind();
    const Entry wanted = trdos::wanted_entry(name);
    std::size_t number = 0;
    // Three digits at most keep stoul within range. Numbers start at 1, so 0 means that no number
    // was given.
    if (!name.empty() && name.size() <= 3 && name.find_first_not_of("0123456789") == std::string_view::npos) {
        number = static_cast<std::size_t>(std::stoul(std::string(name)));
    }
    std::string none = "no file " + trdos::shown(name) + " on it";
    // A name that matches only when case is ignored is suggested.
    const auto suggest = [&](const Entry& e) {
        // The message ends in a closing bracket once a suggestion is added, so only the first
        // match is suggested.
        if (!e.deleted() && folded(e.display_name()) == folded(name) && none.back() != ')') {
            none += " (" + trdos::shown(e.display_name()) + " differs only in case)";
        }
    };
    if (kind == Kind::tape) {
        const Held held = held_files(file, false);
        if (!held.refusal.empty()) return {{}, {}, held.refusal};
        for (std::size_t i = 0; i < held.files.size(); ++i) {
            if (held.files[i].entry.same_name(wanted)) return {held.files[i].entry, held.files[i].sectors, {}};
        }
        // Reached only when no name matched. A tape's number is looked up in held.numbers, not
        // counted by position.
        for (std::size_t i = 0; i < held.files.size(); ++i) {
            if (number != 0 && held.numbers[i] == number) return {held.files[i].entry, held.files[i].sectors, {}};
        }
        for (const auto& f : held.files) suggest(f.entry);
        return {{}, {}, none};
    }
    std::size_t index = find_file(file, wanted);
    const bool by_name = index != no_file;
    const std::vector<Entry> entries = entries_of(file);
    // Deleted entries take up numbers, as these are catalogue positions from 1, but a deleted one
    // cannot be chosen.
    if (index == no_file && number > 0 && number <= entries.size() && !entries[number - 1].deleted()) {
        index = number - 1;
    }
    if (index == no_file) {
        for (const Entry& e : entries) suggest(e);
        return {{}, {}, none};
    }
    Data data = file_data(file, index);
    if (!data.error.empty()) return {{}, {}, data.error};
    // A disk may hold two live files of one name: the first is taken, and the others are said.
    std::string others;
    // Counts the taken file too, so a clash means more than one. Live entries 2 and 5 of one name
    // give the list "2, 5".
    std::size_t named = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted() || !entries[i].same_name(entries[index])) continue;
        ++named;
        others += (others.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    std::string warning;
    // A file chosen by number is unambiguous and gets no warning, even if others share its name.
    if (by_name && named > 1) {
        warning = format("warning: %zu files are named ", named) + trdos::shown(entries[index].display_name()) +
                  " (numbers " + others +
                  format("): file %zu is taken; give a number instead of the name to ", index + 1) + "take another";
    }
    return {entries[index], std::move(data.sectors), {}, warning};
}

// Archives go by their own lookup; for the rest, each refusal comes back as the error, before any
// file is read.
Member open_member(const Opened& container, std::string_view name) {
    if (is_archive(container.recognition())) return archive_member(container, name);
    if (!holds_named_files(container.recognition())) {
        return {{}, "holds no files to name (" + with_article(kind_name(container.recognition())) + ")"};
    }
    if (!container.recognition().no_file_system.empty()) return {{}, container.recognition().no_file_system};
    Named named = named_file(container, name);
    if (!named.error.empty()) return {{}, named.error};
    // Named as such a file is: NAME.$T.
    const std::string as_file = "member.$" + std::string(1, static_cast<char>(named.entry.type));
    // The file is rebuilt with beta_file from its entry and sectors and opened like one given by
    // itself; type C makes the name member.$C. A warning about duplicate names travels along.
    return {open_recognised(beta_file(named.entry, named.sectors), as_file), {}, named.warning};
}

// The last colon splits, so a.zip:b.trd:boot.B gives a.zip:b.trd and boot.B. A colon at either end
// leaves the path whole, with no member.
MemberPath member_path(std::string_view path) {
    const std::size_t colon = path.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == path.size()) return {std::string(path), {}};
    return {std::string(path.substr(0, colon)), std::string(path.substr(colon + 1))};
}

}  // namespace containers
