// Tape files as disk files and back, and the listing and check of a tape.
#include "betadisk/tapes.hpp"

#include <algorithm>
#include <cstdio>

#include "basic/basic.hpp"

namespace betadisk {
namespace {

// Cuts the result at 199 characters, so it is for short pieces; names of unknown length are joined
// on outside it. The values must match the pattern's types exactly, %zu for a size_t, as nothing
// here converts them.
std::string format(const char* pattern, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

const char* type_name(tape::Type type) {
    switch (type) {
    case tape::Type::program:
        return "program";
    case tape::Type::numbers:
        return "numbers";
    case tape::Type::characters:
        return "characters";
    case tape::Type::bytes:
        return "bytes";
    case tape::Type::headerless:
        break;
    }
    return "headerless";
}

}  // namespace

// Converts in every case and lists in losses what the disk form cannot carry, leaving it to the
// caller whether to go on. Its choices mirror tape_file_of, so values that function would write
// back, such as 32768 for no autostart, are not losses.
ToDisk disk_file_of(const tape::File& file) {
    ToDisk result;
    trdos::NewFile& disk = result.file;
    // A headerless block has no name, so it gets one from its block number. From block 1000 on
    // that is nine characters, and the ninth is reported as lost like any other.
    const std::string name = file.type == tape::Type::headerless ? format("block%zu", file.first_block) : file.name;
    if (name.size() > 8) result.losses.push_back("its name's bytes after the 8th, " + trdos::shown(name.substr(8)));
    if (file.flag != 0xFF) result.losses.push_back(format("its flag byte 0x%02X", file.flag));
    if (file.data.size() > betafile::max_data_length) {
        result.losses.push_back(
            format("its bytes after the 65280th (%zu more)", file.data.size() - betafile::max_data_length));
    }
    if (file.type == tape::Type::numbers || file.type == tape::Type::characters) {
        result.losses.push_back(file.type == tape::Type::numbers
                                    ? "that it is a number array (a disk keeps it as D)"
                                    : "that it is a character array (a disk keeps it as D)");
    }
    // Exactly 32768 is what tape_file_of writes for no autostart, so it comes back unchanged. A
    // value such as 40000 also means none, but the number itself would be lost.
    if (file.type == tape::Type::program && file.param1 > 32768) {
        result.losses.push_back(format("its header's autostart field %u, which says none as 32768 does", file.param1));
    }
    if (file.type == tape::Type::bytes && file.param2 != 32768) {
        result.losses.push_back(format("its header's second parameter %u", file.param2));
    }
    const std::size_t length = std::min<std::size_t>(file.data.size(), betafile::max_data_length);
    const trdos::Bytes data(file.data.begin(), file.data.begin() + static_cast<long>(length));
    if (file.type == tape::Type::program) {
        const int autostart = file.param1 < 32768 ? file.param1 : -1;
        // The sectors must be built before the header, which is given their size.
        disk.sectors = basic::b_sectors(data, autostart);
        disk.entry = containers::entry_of(basic::b_header(name, data.size(), file.param2, disk.sectors.size()));
        return result;
    }
    const std::uint8_t type = file.type == tape::Type::numbers || file.type == tape::Type::characters ? 'D' : 'C';
    const betafile::BETAHEADER header = betafile::build_header(std::string_view(name).substr(0, 8), type,
                                                               file.type == tape::Type::headerless ? 0 : file.param1,
                                                               static_cast<std::uint16_t>(length));
    // Only a pointer is passed, so the length in the header must be that of the data. It was cut
    // to the maximum above and so fits in 16 bits.
    const trdos::Bytes wrapped = betafile::wrap(header, data.data());
    disk.entry = containers::entry_of(header);
    disk.sectors.assign(wrapped.begin() + betafile::header_size, wrapped.end());
    return result;
}

// Tracks in carried how many of the stored bytes the tape file accounts for, then looks at what
// lies beyond: whole sectors that hold something are a loss, while odd bytes in the last needed
// sector only set filler.
ToTape tape_file_of(const trdos::NewFile& file) {
    ToTape result;
    tape::File& t = result.file;
    std::string name(file.entry.name.begin(), file.entry.name.end());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    t.name = name;
    const trdos::Entry& e = file.entry;
    const std::size_t stored = file.sectors.size();
    // What of the sectors the tape carries: the data, and a program's autostart marker.
    std::size_t carried = 0;
    // For type B the entry's start field is the length of the data and its length field that of
    // the program alone, so the data is cut by start here and by length in the other branch.
    if (e.type == 'B') {
        const basic::Fields f = basic::fields_of(e.start, e.length, file.sectors);
        t.type = tape::Type::program;
        carried = std::min<std::size_t>(e.start, stored);
        if (e.start > stored) result.losses.push_back(format("its data length %u runs past its sectors", e.start));
        t.data.assign(file.sectors.begin(), file.sectors.begin() + static_cast<long>(carried));
        // The program-length field as it stands, even where it is larger than the data, so that
        // the file comes back with it.
        t.param2 = e.length;
        if (f.autostart >= 0) {
            // The marker's four bytes lie after the data and can reach into another sector: 254
            // bytes of data and the marker make 258, which need two sectors and not one.
            carried += 4;
            t.param1 = static_cast<std::uint16_t>(f.autostart);
            if (f.autostart >= 32768) {
                result.losses.push_back(format("its autostart line %d, which a tape reads as none", f.autostart));
            }
        } else {
            t.param1 = 32768;
        }
    } else {
        if (e.type != 'C') {
            result.losses.push_back("its type letter " + trdos::shown(std::string(1, static_cast<char>(e.type))) +
                                    " (a tape keeps it as bytes, which come back as C)");
        }
        t.type = tape::Type::bytes;
        carried = std::min<std::size_t>(e.length, stored);
        if (e.length > stored) result.losses.push_back(format("its length %u runs past its sectors", e.length));
        t.data.assign(file.sectors.begin(), file.sectors.begin() + static_cast<long>(carried));
        t.param1 = e.start;
        t.param2 = 32768;
    }
    // The marker's four bytes may have taken the count past the end of the sectors, and the ranges
    // below must stay inside them.
    carried = std::min(carried, stored);
    const std::size_t needed = betafile::sector_count(carried) * betafile::sector_size;
    const auto holds_something = [&](std::size_t from, std::size_t to) {
        return std::any_of(file.sectors.begin() + static_cast<long>(from), file.sectors.begin() + static_cast<long>(to),
                           [](std::uint8_t b) { return b != 0; });
    };
    // The size test comes first, since the range would otherwise run backwards. With 768 bytes
    // stored and 512 needed, one sector is examined, and it is reported only if some byte in it is
    // not zero.
    if (stored > needed && holds_something(needed, stored)) {
        result.losses.push_back(format("%zu sectors after its data, which hold something", (stored - needed) / 256));
    }
    result.filler = holds_something(carried, std::min(needed, stored));
    return result;
}

std::string list_tape(const std::string& shown_name, const tape::Bytes& bytes, bool cp866) {
    const tape::Blocks blocks = tape::blocks_of(bytes);
    const std::vector<tape::File> files = tape::files_of(blocks);
    std::string text = shown_name + ": tape image\n    #  block  name        type        length  parameters\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const tape::File& f = files[i];
        std::string name = trdos::shown(f.name, cp866);
        // Pads to ten columns but does not cut, so a name whose bytes show as \xNN can push the
        // rest of its line to the right.
        if (name.size() < 10) name.append(10 - name.size(), ' ');
        std::string parameters;
        if (f.type == tape::Type::program) {
            parameters = f.param1 < 32768 ? format("autostart line %u", f.param1) : std::string("no autostart");
            parameters += format(", program %u bytes", f.param2);
        } else if (f.type == tape::Type::bytes) {
            parameters = format("start %u", f.param1);
        }
        text += format("  %3zu  %5zu  ", i + 1, f.first_block) + name +
                format("  %-10s  %6zu  ", type_name(f.type), f.data.size()) + parameters + "\n";
    }
    text += shown_name + format(": %zu files, %zu blocks\n", files.size(), blocks.blocks.size());
    return text;
}

// Gives the problems of the files in tape order, then the damage found while splitting the tape
// into blocks, which belongs to no single file. An empty result means that none was found.
std::vector<std::string> check_tape(const tape::Bytes& bytes) {
    const tape::Blocks blocks = tape::blocks_of(bytes);
    std::vector<std::string> problems;
    for (const tape::File& f : tape::files_of(blocks)) {
        problems.insert(problems.end(), f.problems.begin(), f.problems.end());
    }
    if (!blocks.damage.empty()) problems.push_back(blocks.damage);
    return problems;
}

}  // namespace betadisk
