// The containers' questions and changes over bytes, for tests and fuzz targets: each call
// opens the bytes anew.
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

// The bytes API: each opens the bytes anew as the kind given.
std::vector<Entry> entries_of(const Bytes& image, Kind kind) { return entries_of(open_as(image, kind)); }
// The index counts from 0 in the catalogue that entries_of gives for the same bytes and kind.
Data file_data(const Bytes& image, Kind kind, std::size_t index) { return file_data(open_as(image, kind), index); }
// Label, free space and map belong to disks alone, so these calls take no kind and open the bytes
// as a disk.
trdos::Trd disk_information(const Bytes& image) { return disk_information(open_as(image, Kind::disk)); }
std::vector<std::string> check(const Bytes& file, Kind kind, bool cp866) { return check(open_as(file, kind), cp866); }
Files live_files(const Bytes& image, Kind kind) { return live_files(open_as(image, kind)); }
// Gives no_file when no live file has the wanted name and type.
std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted) {
    return find_file(open_as(image, kind), wanted);
}
trdos::Unfiled unfiled(const Bytes& image) { return unfiled(open_as(image, Kind::disk)); }
DiskMap disk_map(const Bytes& image) { return disk_map(open_as(image, Kind::disk)); }
Named named_file(const Bytes& bytes, Kind kind, std::string_view name) {
    return named_file(open_as(bytes, kind), name);
}
Held held_files(const Bytes& bytes, Kind kind, bool force) { return held_files(open_as(bytes, kind), force); }
Built converted_disk(const Bytes& image, const disk::Format& to) {
    return converted_disk(open_as(image, Kind::disk), to);
}
Built converted_tape(const Bytes& tape, std::string_view output) {
    return converted_tape(open_as(tape, Kind::tape), output);
}

namespace {

// A change of the bytes API: the bytes opened as the kind, changed, and taken back.
template <class Change>
auto changed_bytes(Bytes& image, Kind kind, Change change) {
    // The image itself is left alone while the change runs on what was opened from it.
    Opened opened = open_as(image, kind);
    // The result's type is that of the change, so one helper serves those that return a message, a
    // Moved or a Repair.
    auto result = change(opened);
    // A refused change leaves the opened image as it was, so the comparison finds no difference
    // and the caller's bytes are not assigned.
    if (opened.bytes() != image) image = opened.bytes();
    return result;
}

}  // namespace

// The inner call takes an Opened, so it picks the overload that does the work and does not come
// back here. The other changes below are built the same way.
std::string add_file(Bytes& image, Kind kind, const NewFile& file) {
    return changed_bytes(image, kind, [&](Opened& o) { return add_file(o, file); });
}
std::string remove_file(Bytes& image, Kind kind, std::size_t index) {
    return changed_bytes(image, kind, [&](Opened& o) { return remove_file(o, index); });
}
std::string set_label(Bytes& image, std::string_view label) {
    return changed_bytes(image, Kind::disk, [&](Opened& o) { return set_label(o, label); });
}
std::string rename_file(Bytes& image, Kind kind, std::size_t index, const Entry& renamed) {
    return changed_bytes(image, kind, [&](Opened& o) { return rename_file(o, index, renamed); });
}
// Whether anything moved, or why not, is told by the result; the bytes differ only if the move was
// taken.
trdos::Moved move_files(Bytes& image, bool force) {
    return changed_bytes(image, Kind::disk, [&](Opened& o) { return move_files(o, force); });
}
Repair repair(Bytes& image, Kind kind) {
    // After a refused repair the caller keeps the bytes it gave, and the refusal is in the result.
    return changed_bytes(image, kind, [&](Opened& o) { return repair(o); });
}

}  // namespace containers
