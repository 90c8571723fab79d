// Reading and writing tape images.
#include "tape/tape.hpp"

#include <cstdio>

namespace tape {
namespace {

// The flag is the starting value, so the result covers flag and data but not the length field,
// just what the checksum byte of a block covers.
std::uint8_t xor_of(std::uint8_t flag, const Bytes& data) {
    std::uint8_t x = flag;
    for (const std::uint8_t b : data) x ^= b;
    return x;
}

// Text past 159 characters is cut, since snprintf stops at the array's size and still ends it with
// a zero. The values go through C varargs, so strings must be passed as c_str().
std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

void put_block(Bytes& tape, std::uint8_t flag, const Bytes& data) {
    // The stored length counts the flag and the checksum too: a 17-byte header gets 19, written as
    // 13 00. The field has 16 bits, so the data may be 65533 bytes at most.
    const std::size_t length = data.size() + 2;
    tape.push_back(static_cast<std::uint8_t>(length & 0xFF));
    tape.push_back(static_cast<std::uint8_t>(length >> 8));
    tape.push_back(flag);
    tape.insert(tape.end(), data.begin(), data.end());
    tape.push_back(xor_of(flag, data));
}

// Low byte first, and only 16 bits are kept: 6912 (0x1B00) becomes 00 1B.
void put_word(Bytes& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

// Walks from length field to length field. Damage ends the walk but keeps the blocks found before
// it; an empty tape gives neither blocks nor damage.
Blocks blocks_of(const Bytes& tape) {
    Blocks result;
    std::size_t at = 0;
    while (at < tape.size()) {
        if (tape.size() - at < 2) {
            result.damage = format("1 byte after block %zu is no block", result.blocks.size());
            break;
        }
        const std::size_t length = tape[at] | tape[at + 1] << 8;
        // A block needs at least its flag and checksum, and a length under 2 would make the data
        // range below run backwards. The subtraction cannot wrap, because the check above left at
        // least 2 bytes.
        if (length < 2 || length > tape.size() - at - 2) {
            result.damage =
                format("block %zu: its length %zu runs past the tape's end", result.blocks.size() + 1, length);
            break;
        }
        Block block;
        block.offset = at;
        block.flag = tape[at + 2];
        // With a length of 19, the data are the 17 bytes from at + 3 up to at + 20, where the
        // checksum stands.
        block.data.assign(tape.begin() + static_cast<long>(at + 3), tape.begin() + static_cast<long>(at + 1 + length));
        // A wrong checksum is only recorded; the lengths alone steer the walk.
        block.checksum_holds = xor_of(block.flag, block.data) == tape[at + 1 + length];
        result.blocks.push_back(std::move(block));
        at += 2 + length;
    }
    return result;
}

bool named(std::string_view name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    for (std::size_t i = 0; i < 3; ++i) {
        // Setting bit 5 turns an ASCII capital into its small letter: T (0x54) becomes t (0x74).
        if ((name[name.size() - 3 + i] | 0x20) != "tap"[i]) return false;
    }
    return true;
}

bool is_tap(const Bytes& bytes) {
    const Blocks blocks = blocks_of(bytes);
    // Empty input has no damage either, so the lack of blocks must be tested as well.
    if (!blocks.damage.empty() || blocks.blocks.empty()) return false;
    for (const Block& b : blocks.blocks) {
        if (!b.checksum_holds) return false;
    }
    return true;
}

std::string not_a_tape(const Bytes& bytes) {
    const Blocks blocks = blocks_of(bytes);
    if (blocks.damage.empty() && !blocks.blocks.empty()) return {};
    // The walk broke off further on, but one good block at the front is enough.
    if (!blocks.blocks.empty() && blocks.blocks.front().checksum_holds) return {};
    // Empty input leaves the damage text empty, and returning that at the end would mean the bytes
    // may be a tape.
    if (bytes.empty()) return "no blocks: the file is empty";
    if (!blocks.blocks.empty()) return "its first block's checksum does not hold, and " + blocks.damage;
    return blocks.damage;
}

// Pairs each header with the block behind it; a block that does not pass as a header becomes a
// headerless file, so no block is lost.
std::vector<File> files_of(const Blocks& blocks) {
    std::vector<File> files;
    for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
        const Block& b = blocks.blocks[i];
        File file;
        file.first_block = i + 1;
        // A block with flag 0 but another size, or a type above 3, is taken as plain data.
        if (b.flag == 0x00 && b.data.size() == 17 && b.data[0] <= 3) {
            file.type = static_cast<Type>(b.data[0]);
            file.name.assign(b.data.begin() + 1, b.data.begin() + 11);
            while (!file.name.empty() && file.name.back() == ' ') file.name.pop_back();
            file.length = static_cast<std::uint16_t>(b.data[11] | b.data[12] << 8);
            file.param1 = static_cast<std::uint16_t>(b.data[13] | b.data[14] << 8);
            file.param2 = static_cast<std::uint16_t>(b.data[15] | b.data[16] << 8);
            if (!b.checksum_holds) file.problems.push_back(format("block %zu: its checksum does not hold", i + 1));
            // A following block with flag 0 is left for the next round, which may read it as a
            // header itself.
            if (i + 1 >= blocks.blocks.size() || blocks.blocks[i + 1].flag == 0x00) {
                file.problems.push_back(format("block %zu: a header with no data block after it", i + 1));
                file.has_data = false;
            } else {
                // Moving i here keeps the data block from being listed again as a headerless file,
                // and makes i + 1 in the messages below the data block's number.
                const Block& d = blocks.blocks[++i];
                file.data = d.data;
                file.flag = d.flag;
                if (!d.checksum_holds) file.problems.push_back(format("block %zu: its checksum does not hold", i + 1));
                if (d.data.size() != file.length) {
                    file.problems.push_back(
                        format("block %zu: %zu bytes, where its header says %u", i + 1, d.data.size(), file.length));
                }
            }
        } else {
            file.data = b.data;
            file.flag = b.flag;
            file.length = static_cast<std::uint16_t>(std::min<std::size_t>(b.data.size(), 65535));
            if (!b.checksum_holds) file.problems.push_back(format("block %zu: its checksum does not hold", i + 1));
        }
        files.push_back(std::move(file));
    }
    return files;
}

Bytes tape_of(const File& file) {
    Bytes tape;
    if (file.type != Type::headerless) {
        Bytes header{static_cast<std::uint8_t>(file.type)};
        for (std::size_t i = 0; i < 10; ++i) {
            // The name field is 10 bytes: a shorter name is filled up with blanks, which files_of
            // strips again, and a longer one is cut.
            header.push_back(i < file.name.size() ? static_cast<std::uint8_t>(file.name[i]) : ' ');
        }
        // The length comes from the data themselves and not from file.length, so the header agrees
        // with the block written behind it.
        put_word(header, file.data.size());
        put_word(header, file.param1);
        put_word(header, file.param2);
        put_block(tape, 0x00, header);
    }
    put_block(tape, file.flag, file.data);
    return tape;
}

}  // namespace tape
