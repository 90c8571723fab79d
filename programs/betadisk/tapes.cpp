// Tape files as disk files and back, and the listing and check of a tape.
#include "betadisk/tapes.hpp"

#include <cstdio>

#include "basic/basic.hpp"

namespace betadisk {
namespace {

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

trdos::NewFile disk_file_of(const tape::File& file) {
    trdos::NewFile disk;
    const std::string name = file.type == tape::Type::headerless ? format("block%zu", file.first_block) : file.name;
    const std::size_t length = std::min<std::size_t>(file.data.size(), betafile::max_data_length);
    const trdos::Bytes data(file.data.begin(), file.data.begin() + static_cast<long>(length));
    if (file.type == tape::Type::program) {
        const int autostart = file.param1 < 32768 ? file.param1 : -1;
        disk.sectors = basic::b_sectors(data, autostart);
        disk.entry = trdos::entry_of(basic::b_header(name, data.size(), file.param2, disk.sectors.size()));
        return disk;
    }
    const std::uint8_t type = file.type == tape::Type::numbers || file.type == tape::Type::characters ? 'D' : 'C';
    const betafile::BETAHEADER header = betafile::build_header(std::string_view(name).substr(0, 8), type,
                                                               file.type == tape::Type::headerless ? 0 : file.param1,
                                                               static_cast<std::uint16_t>(length));
    const trdos::Bytes wrapped = betafile::wrap(header, data.data());
    disk.entry = trdos::entry_of(header);
    disk.sectors.assign(wrapped.begin() + betafile::header_size, wrapped.end());
    return disk;
}

tape::File tape_file_of(const trdos::NewFile& file) {
    tape::File t;
    std::string name(file.entry.name.begin(), file.entry.name.end());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    t.name = name;
    if (file.entry.type == 'B') {
        const basic::Fields f = basic::fields_of(file.entry.start, file.entry.length, file.sectors);
        t.type = tape::Type::program;
        const std::size_t data = std::min<std::size_t>(file.entry.start, file.sectors.size());
        t.data.assign(file.sectors.begin(), file.sectors.begin() + static_cast<long>(data));
        t.param1 = static_cast<std::uint16_t>(f.autostart >= 0 ? f.autostart : 32768);
        t.param2 = static_cast<std::uint16_t>(f.program);
        return t;
    }
    t.type = tape::Type::bytes;
    const std::size_t data = std::min<std::size_t>(file.entry.length, file.sectors.size());
    t.data.assign(file.sectors.begin(), file.sectors.begin() + static_cast<long>(data));
    t.param1 = file.entry.start;
    t.param2 = 32768;
    return t;
}

std::string list_tape(const std::string& shown_name, const tape::Bytes& bytes, bool cp866) {
    const tape::Blocks blocks = tape::blocks_of(bytes);
    const std::vector<tape::File> files = tape::files_of(blocks);
    std::string text = shown_name + ": tape image\n    #  block  name        type        length  parameters\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const tape::File& f = files[i];
        std::string name = trdos::shown(f.name, cp866);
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
