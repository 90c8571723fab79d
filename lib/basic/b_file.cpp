// A program as TR-DOS keeps it in a B file: its program and variables, the autostart
// marker, and a loader's code in the sectors after them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "basic/basic.hpp"
#include "basic/text_parts.hpp"
#include "charset/charset.hpp"

namespace basic {

using namespace parts;

Bytes trdos_data(const Program& program) {
    Bytes data = program.lines;
    data.insert(data.end(), program.variables.begin(), program.variables.end());
    return data;
}

Bytes b_sectors(const Bytes& data, int autostart) {
    Bytes sectors = data;
    if (autostart >= 0) {
        sectors.push_back(0x80);
        sectors.push_back(0xAA);
        sectors.push_back(static_cast<std::uint8_t>(autostart & 0xFF));
        sectors.push_back(static_cast<std::uint8_t>(autostart >> 8));
    }
    sectors.resize(betafile::sector_size * betafile::sector_count(sectors.size()), 0);
    return sectors;
}

betafile::BETAHEADER b_header(std::string_view name, std::size_t data_length, std::size_t program_length,
                              std::size_t sectors) {
    betafile::BETAHEADER header;
    header.INFO.FNAME = betafile::fill_name(name.substr(0, 8));
    header.INFO.EXT = 'B';
    header.INFO.STADR = static_cast<std::uint16_t>(data_length);
    header.INFO.SIZE = static_cast<std::uint16_t>(program_length);
    header.INFO.SECT = static_cast<std::uint8_t>(betafile::sector_count(sectors));
    header.A = betafile::checksum(header.CONT());
    return header;
}

Fields fields_of(std::size_t data_length, std::size_t program_length, const Bytes& sectors) {
    Fields fields;
    fields.program = std::min(program_length, data_length);
    fields.variables = data_length - fields.program;
    if (sectors.size() >= data_length + 4 && sectors[data_length] == 0x80 && sectors[data_length + 1] == 0xAA) {
        fields.autostart = sectors[data_length + 2] | sectors[data_length + 3] << 8;
    }
    return fields;
}

Program from_trdos(const Bytes& data, std::size_t program_length, const Bytes& after) {
    Program program;
    const std::size_t lines = std::min(program_length, data.size());
    program.lines.assign(data.begin(), data.begin() + static_cast<long>(lines));
    program.variables.assign(data.begin() + static_cast<long>(lines), data.end());
    if (program_length != lines) program.program_length = static_cast<long>(program_length);
    std::size_t marker = 0;
    if (after.size() >= 4 && after[0] == 0x80 && after[1] == 0xAA) {
        program.autostart = after[2] | after[3] << 8;
        marker = 4;
    }
    // What the sectors hold after the data and the marker, unless it is the zero fill that a
    // new file has there.
    const std::size_t filled = betafile::sector_size * betafile::sector_count(data.size() + marker) - data.size();
    const bool zero_fill =
        after.size() <= filled && std::all_of(after.begin() + static_cast<long>(std::min(marker, after.size())),
                                              after.end(), [](std::uint8_t b) { return b == 0; });
    if (!zero_fill && after.size() > marker) {
        program.after_at = data.size() + marker;
        program.after.assign(after.begin() + static_cast<long>(marker), after.end());
    }
    return program;
}

Sectors b_file_sectors(const Program& program) {
    Sectors result;
    Bytes& sectors = result.bytes;
    sectors = trdos_data(program);
    if (program.autostart >= 0) {
        sectors.push_back(0x80);
        sectors.push_back(0xAA);
        sectors.push_back(static_cast<std::uint8_t>(program.autostart & 0xFF));
        sectors.push_back(static_cast<std::uint8_t>(program.autostart >> 8));
    }
    if (!program.after.empty()) {
        // The rest of the sector that the program ended in is its filler, not code: the program
        // may grow over it (and what it leaves of the filler stays). The whole sectors after
        // that hold what a loader keeps there, and stay where they are.
        const std::size_t end = sectors.size();
        const std::size_t fixed_at = betafile::sector_size * betafile::sector_count(program.after_at);
        const std::size_t after_end = program.after_at + program.after.size();
        if (end > fixed_at && after_end > fixed_at) {
            result.error = format(
                               "the program and its variables (%zu bytes) have grown into sectors %zu to %zu of "
                               "the file, ",
                               end, fixed_at / betafile::sector_size + 1, (after_end - 1) / betafile::sector_size + 1) +
                           "which hold the bytes #!basin sectors keeps after the program (a loader's code, say): "
                           "shorten the program, or move that code and delete those #!basin sectors lines";
            return result;
        }
        sectors.resize(std::max(end, after_end), 0);
        for (std::size_t k = 0; k < program.after.size(); ++k) {
            if (program.after_at + k >= end) sectors[program.after_at + k] = program.after[k];
        }
    }
    sectors.resize(betafile::sector_size * betafile::sector_count(sectors.size()), 0);
    return result;
}

std::size_t b_program_length(const Program& program) {
    return program.program_length >= 0 ? static_cast<std::size_t>(program.program_length) : program.lines.size();
}

}  // namespace basic
