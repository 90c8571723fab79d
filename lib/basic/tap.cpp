// A BASIC program on a tape image, read and written through the tape library.
#include "basic/tap.hpp"

#include "tape/tape.hpp"

namespace basic {

// Converts between tape files and a Program: the data is the lines followed by the variables, and
// the header carries the autostart and the split point. Reading stops at the first matching
// program file, even one whose data is too short, so a later match is not tried.
FromTape program_from_tap(const Bytes& tape_bytes, std::string_view wanted_name) {
    FromTape found;
    const tape::Blocks blocks = tape::blocks_of(tape_bytes);
    for (const tape::File& file : tape::files_of(blocks)) {
        if (file.type != tape::Type::program) continue;
        if (!wanted_name.empty() && file.name != wanted_name) continue;
        if (file.data.size() < file.length) {
            found.error = "the data block after the header of " + file.name + " does not hold its " +
                          std::to_string(file.length) + " bytes";
            return found;
        }
        const Bytes data(file.data.begin(), file.data.begin() + file.length);
        // With param2 100 and 120 data bytes, 100 become lines and 20 variables. The empty last
        // argument holds no 0x80 0xAA marker, so the autostart must come from param1.
        found.program = from_trdos(data, file.param2, {});
        found.program.autostart = file.param1 < 32768 ? file.param1 : -1;
        found.name = file.name;
        return found;
    }
    found.error = wanted_name.empty() ? "no BASIC program on the tape"
                                      : "no BASIC program named " + std::string(wanted_name) + " on the tape";
    if (!blocks.damage.empty()) found.error += " (it is damaged: " + blocks.damage + ")";
    return found;
}

Bytes tap_of(const Program& program, std::string_view name) {
    tape::File file;
    file.type = tape::Type::program;
    file.name = std::string(name.substr(0, 10));
    file.data = trdos_data(program);
    // No autostart (-1) is stored as 32768, which program_from_tap reads back as -1.
    file.param1 = static_cast<std::uint16_t>(program.autostart >= 0 ? program.autostart : 32768);
    file.param2 = static_cast<std::uint16_t>(program.lines.size());
    return tape::tape_of(file);
}

}  // namespace basic
