// Reading a BASIC program off a tape image and writing one.
#include "basic/tap.hpp"

namespace basic {
namespace {

struct Block {
    std::size_t start = 0;   // of the flag byte
    std::size_t length = 0;  // flag, data and checksum
};

std::uint8_t xor_of(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

// The blocks of a tape, as far as their lengths stay inside it.
std::vector<Block> blocks_of(const Bytes& tape, bool& whole) {
    std::vector<Block> blocks;
    std::size_t at = 0;
    whole = true;
    while (at < tape.size()) {
        if (tape.size() - at < 2) {
            whole = false;
            break;
        }
        const std::size_t length = tape[at] | tape[at + 1] << 8;
        if (length < 2 || length > tape.size() - at - 2) {
            whole = false;
            break;
        }
        blocks.push_back({at + 2, length});
        at += 2 + length;
    }
    return blocks;
}

void put_block(Bytes& tape, std::uint8_t flag, const Bytes& data) {
    const std::size_t length = data.size() + 2;
    tape.push_back(static_cast<std::uint8_t>(length & 0xFF));
    tape.push_back(static_cast<std::uint8_t>(length >> 8));
    const std::size_t start = tape.size();
    tape.push_back(flag);
    tape.insert(tape.end(), data.begin(), data.end());
    tape.push_back(xor_of(tape.data() + start, tape.size() - start));
}

void put_word(Bytes& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

bool is_tap(const Bytes& bytes) {
    bool whole = false;
    const std::vector<Block> blocks = blocks_of(bytes, whole);
    if (!whole || blocks.empty()) return false;
    for (const Block& b : blocks) {
        if (xor_of(bytes.data() + b.start, b.length) != 0) return false;
    }
    return true;
}

FromTape program_from_tap(const Bytes& tape, std::string_view wanted_name) {
    FromTape found;
    bool whole = false;
    const std::vector<Block> blocks = blocks_of(tape, whole);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        const Block& h = blocks[i];
        const std::uint8_t* p = tape.data() + h.start;
        if (h.length != 19 || p[0] != 0x00 || p[1] != 0x00) continue;
        std::string name(reinterpret_cast<const char*>(p + 2), 10);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!wanted_name.empty() && name != wanted_name) continue;
        const std::size_t data_length = p[12] | p[13] << 8;
        const unsigned autostart = p[14] | p[15] << 8;
        const std::size_t program_length = p[16] | p[17] << 8;
        const Block& d = blocks[i + 1];
        if (tape[d.start] != 0xFF || d.length - 2 < data_length) {
            found.error = "the data block after the header of " + name + " does not hold its " +
                          std::to_string(data_length) + " bytes";
            return found;
        }
        const Bytes data(tape.begin() + static_cast<long>(d.start + 1),
                         tape.begin() + static_cast<long>(d.start + 1 + data_length));
        found.program = from_trdos(data, program_length, {});
        found.program.autostart = autostart < 32768 ? static_cast<int>(autostart) : -1;
        found.name = name;
        return found;
    }
    found.error = wanted_name.empty() ? "no BASIC program on the tape"
                                      : "no BASIC program named " + std::string(wanted_name) + " on the tape";
    if (!whole) found.error += " (it is damaged: a block runs past its end)";
    return found;
}

Bytes tap_of(const Program& program, std::string_view name) {
    const Bytes data = trdos_data(program);
    Bytes header{0x00};
    for (std::size_t i = 0; i < 10; ++i) header.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    put_word(header, data.size());
    put_word(header, program.autostart >= 0 ? static_cast<std::size_t>(program.autostart) : 32768);
    put_word(header, program.lines.size());
    Bytes tape;
    put_block(tape, 0x00, header);
    put_block(tape, 0xFF, data);
    return tape;
}

}  // namespace basic
