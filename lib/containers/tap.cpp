// Reading and writing tape images.
#include "containers/tap.hpp"

#include <algorithm>
#include <cstdio>

#include "containers/beta_file.hpp"
#include "containers/tzx.hpp"

namespace tape {

using trdos::format;

namespace {

// The checksum of a tape block: the flag is folded in before the data, so flag, data and checksum
// XOR together to 0. Flag 0xFF with data 01 02 gives 0xFF, 0xFE, then 0xFC.
std::uint8_t xor_of(std::uint8_t flag, const Bytes& data) {
    std::uint8_t x = flag;
    for (const std::uint8_t b : data) x ^= b;
    return x;
}

// Appends one TAP block: length word (low byte first), flag, data, checksum. The length counts the
// flag and the checksum as well, so a 17-byte header is written with length 19 (13 00) and takes
// 21 bytes in all. The word ends at 65535, which leaves room for 65533 bytes of data.
void put_block(Bytes& tape, std::uint8_t flag, const Bytes& data) {
    const std::size_t length = data.size() + 2;
    tape.push_back(static_cast<std::uint8_t>(length & 0xFF));
    tape.push_back(static_cast<std::uint8_t>(length >> 8));
    tape.push_back(flag);
    tape.insert(tape.end(), data.begin(), data.end());
    tape.push_back(xor_of(flag, data));
}

// Low byte first, as the header's words are kept; bits above the 16th are dropped.
void put_word(Bytes& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

namespace {

// The blocks of a TAP.
Blocks tap_blocks(const Bytes& tape) {
    Blocks result;
    std::size_t at = 0;
    // At each turn `at` stands on a block's length word and everything before it has been read
    // whole. Damage ends the walk but keeps the blocks already read, so a caller has to look at
    // both.
    while (at < tape.size()) {
        if (tape.size() - at < 2) {
            result.damage = format("1 byte after block %zu is no block", result.blocks.size());
            break;
        }
        const std::size_t length = tape[at] | tape[at + 1] << 8;
        // A length covers at least the flag and the checksum, hence the minimum of 2. The
        // subtraction cannot wrap, since the test above left two bytes or more.
        if (length < 2 || length > tape.size() - at - 2) {
            result.damage =
                format("block %zu: its length %zu runs past the tape's end", result.blocks.size() + 1, length);
            break;
        }
        Block block;
        block.offset = at;
        block.flag = tape[at + 2];
        // With length 19 the data are the 17 bytes from at + 3 up to at + 20, where the checksum
        // lies. With length 2 the range is empty.
        block.data.assign(tape.begin() + static_cast<long>(at + 3), tape.begin() + static_cast<long>(at + 1 + length));
        // A wrong checksum is only noted here: the length still tells where the next block starts,
        // so the reading goes on.
        block.checksum_holds = xor_of(block.flag, block.data) == tape[at + 1 + length];
        block.number = result.blocks.size() + 1;
        result.blocks.push_back(std::move(block));
        at += 2 + length;
    }
    return result;
}

}  // namespace

// Both kinds of tape come out as the same Blocks: a TZX is first turned into a TAP in memory and
// read by the same walk, so the code after this need not tell them apart.
Blocks blocks_of(const Bytes& tape) {
    if (!is_tzx(tape)) return tap_blocks(tape);
    // A TZX's ROM-loader data, as the TAP of them holds them; the damage that ends its blocks.
    const Tzx tzx = read_tzx(tape);
    Blocks blocks = tap_blocks(tap_of_tzx(tzx));
    if (blocks.damage.empty()) blocks.damage = tzx.damage;
    // Each goes by the number of the TZX block it came from, as the block table and tzxlist
    // number them.
    std::size_t k = 0;
    for (const TzxBlock& block : tzx.blocks) {
        // This test has to pick the same blocks that tap_of_tzx puts in the TAP, in the same
        // order, or every later number shifts. The limit is that of a TAP's length word: `data`
        // here runs from flag to checksum, just what that word counts.
        if (!block.rom_data || block.data.size() > 0xFFFF) continue;
        if (k < blocks.blocks.size()) blocks.blocks[k++].number = block.number;
    }
    return blocks;
}

// Goes by the last four characters alone. Setting bit 0x20 turns a capital into its small letter
// (T, 0x54, becomes t, 0x74), so .TAP and .Tzx match too.
bool named(std::string_view name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    const auto ends_in = [&](const char* extension) {
        for (std::size_t i = 0; i < 3; ++i) {
            if ((name[name.size() - 3 + i] | 0x20) != extension[i]) return false;
        }
        return true;
    };
    return ends_in("tap") || ends_in("tzx");
}

// The strict test, on the bytes as a plain TAP: a TAP has no signature, so what speaks for one is
// that its lengths lead exactly to the end and each checksum holds. An empty file is none.
bool is_tap(const Bytes& bytes) {
    const Blocks blocks = tap_blocks(bytes);
    if (!blocks.damage.empty() || blocks.blocks.empty()) return false;
    for (const Block& b : blocks.blocks) {
        if (!b.checksum_holds) return false;
    }
    return true;
}

// The lenient counterpart of is_tap: an empty answer means the bytes can be read as a tape,
// perhaps a damaged one. For a TZX one block read is enough.
std::string not_a_tape(const Bytes& bytes) {
    if (is_tzx(bytes)) {
        const Tzx tzx = read_tzx(bytes);
        if (!tzx.blocks.empty()) return {};
        return tzx.damage.empty() ? "a TZX of no blocks" : tzx.damage;
    }
    const Blocks blocks = tap_blocks(bytes);
    // Lengths that lead exactly to the end are enough, even where checksums fail.
    if (blocks.damage.empty() && !blocks.blocks.empty()) return {};
    // A sound first block is taken as proof of a tape that was cut short or spoilt later on.
    if (!blocks.blocks.empty() && blocks.blocks.front().checksum_holds) return {};
    // An empty file has neither blocks nor damage, so without this line the last return would give
    // an empty string, which means a tape.
    if (bytes.empty()) return "no blocks: the file is empty";
    if (!blocks.blocks.empty()) return "its first block's checksum does not hold, and " + blocks.damage;
    return blocks.damage;
}

// Joins each header with the block after it; every block goes into exactly one file. What is wrong
// is noted in the file's problems and never stops the walk, so a damaged tape still yields all it
// can.
std::vector<File> files_of(const Blocks& blocks) {
    std::vector<File> files;
    for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
        const Block& b = blocks.blocks[i];
        File file;
        file.first_block = b.number;
        // Anything that fails this test, such as a block with flag 0 but 18 bytes of data, is kept
        // as a file without a header.
        if (b.flag == 0x00 && b.data.size() == 17 && b.data[0] <= 3) {
            file.type = static_cast<Type>(b.data[0]);
            // The 17 bytes are the type (1), the name (10, padded with spaces) and three words:
            // length, first and second parameter.
            file.name.assign(b.data.begin() + 1, b.data.begin() + 11);
            while (!file.name.empty() && file.name.back() == ' ') file.name.pop_back();
            file.length = static_cast<std::uint16_t>(b.data[11] | b.data[12] << 8);
            file.param1 = static_cast<std::uint16_t>(b.data[13] | b.data[14] << 8);
            file.param2 = static_cast<std::uint16_t>(b.data[15] | b.data[16] << 8);
            if (!b.checksum_holds) file.problems.push_back(format("block %zu: its checksum does not hold", b.number));
            // A block with flag 0 is not taken as this header's data: it is left for the next
            // turn, where it may be a header itself.
            if (i + 1 >= blocks.blocks.size() || blocks.blocks[i + 1].flag == 0x00) {
                file.problems.push_back(format("block %zu: a header with no data block after it", b.number));
                file.has_data = false;
            } else {
                // Moving `i` on uses up the data block; otherwise the loop would list it again as
                // a file without a header.
                const Block& d = blocks.blocks[++i];
                file.data = d.data;
                file.flag = d.flag;
                if (!d.checksum_holds)
                    file.problems.push_back(format("block %zu: its checksum does not hold", d.number));
                // All bytes of the block are kept whatever the header says, so data.size() and
                // length may differ from here on; program_from_tap makes its own test.
                if (d.data.size() != file.length) {
                    file.problems.push_back(
                        format("block %zu: %zu bytes, where its header says %u", d.number, d.data.size(), file.length));
                }
            }
        } else {
            file.data = b.data;
            file.flag = b.flag;
            file.length = static_cast<std::uint16_t>(std::min<std::size_t>(b.data.size(), 65535));
            if (!b.checksum_holds) file.problems.push_back(format("block %zu: its checksum does not hold", b.number));
        }
        files.push_back(std::move(file));
    }
    return files;
}

// The way back from files_of: a header block, unless the file has none, then the data block. 100
// bytes of data with a header make 21 + 104 = 125 bytes.
Bytes tape_of(const File& file) {
    Bytes tape;
    if (file.type != Type::headerless) {
        Bytes header{static_cast<std::uint8_t>(file.type)};
        for (std::size_t i = 0; i < 10; ++i) {
            // The name field is exactly ten bytes: a shorter name is filled with spaces, a longer
            // one cut.
            header.push_back(i < file.name.size() ? static_cast<std::uint8_t>(file.name[i]) : ' ');
        }
        // The length comes from the data held, not from file.length, so the header written agrees
        // with its block even where the one read did not.
        put_word(header, file.data.size());
        put_word(header, file.param1);
        put_word(header, file.param2);
        put_block(tape, 0x00, header);
    }
    put_block(tape, file.flag, file.data);
    return tape;
}

// Takes the first program that fits; an empty `wanted_name` fits any. Names are compared exactly,
// after files_of has removed trailing spaces, so a wanted name must not end in one.
FromTape program_from_tap(const Bytes& tape_bytes, std::string_view wanted_name) {
    FromTape found;
    const Blocks blocks = blocks_of(tape_bytes);
    for (const File& file : files_of(blocks)) {
        if (file.type != Type::program) continue;
        if (!wanted_name.empty() && file.name != wanted_name) continue;
        // Too few bytes end the search with an error, rather than passing on to a later program of
        // the same name. Bytes beyond the length are left out below.
        if (file.data.size() < file.length) {
            found.error = "the data block after the header of " + file.name + " does not hold its " +
                          std::to_string(file.length) + " bytes";
            return found;
        }
        const Bytes data(file.data.begin(), file.data.begin() + file.length);
        found.program = basic::from_trdos(data, file.param2, {});
        // A line number is below 32768; from there up the field means no autostart. An unusual
        // value is kept aside so that tap_of can write it back: 40000 gives autostart -1 and
        // no_autostart 40000.
        found.program.autostart = file.param1 < 32768 ? file.param1 : -1;
        if (file.param1 > 32768) found.program.no_autostart = file.param1;
        found.name = file.name;
        return found;
    }
    found.error = wanted_name.empty() ? "no BASIC program on the tape"
                                      : "no BASIC program named " + std::string(wanted_name) + " on the tape";
    // The program sought may lie beyond the point where the reading stopped, so the damage is told
    // as well.
    if (!blocks.damage.empty()) found.error += " (it is damaged: " + blocks.damage + ")";
    return found;
}

Bytes tap_of(const basic::Program& program, std::string_view name) {
    File file;
    file.type = Type::program;
    file.name = std::string(name.substr(0, 10));
    file.data = basic::trdos_data(program);
    // An autostart line comes first, then the unusual "none" value kept from a tape, then the
    // usual 32768.
    file.param1 = static_cast<std::uint16_t>(program.autostart >= 0      ? program.autostart
                                             : program.no_autostart >= 0 ? program.no_autostart
                                                                         : 32768);
    file.param2 = static_cast<std::uint16_t>(program.lines.size());
    return tape_of(file);
}

namespace {

const char* type_name(Type type) {
    switch (type) {
    case Type::program:
        return "program";
    case Type::numbers:
        return "numbers";
    case Type::characters:
        return "characters";
    case Type::bytes:
        return "bytes";
    case Type::headerless:
        break;
    }
    return "headerless";
}

}  // namespace

// Turns a tape file into a disk file, and lists in `losses` whatever of it the disk form cannot
// carry. The losses are gathered first, from the untouched file; only then are the data cut and
// the entry built.
ToDisk disk_file_of(const File& file) {
    ToDisk result;
    trdos::NewFile& disk = result.file;
    // A file without a header has no name, so it gets one from its block: block 3 becomes
    // "block3".
    const std::string name = file.type == Type::headerless ? format("block%zu", file.first_block) : file.name;
    if (name.size() > 8) result.losses.push_back("its name's bytes after the 8th, " + trdos::shown(name.substr(8)));
    if (file.flag != 0xFF) result.losses.push_back(format("its flag byte 0x%02X", file.flag));
    if (file.data.size() > betafile::max_data_length) {
        result.losses.push_back(
            format("its bytes after the 65280th (%zu more)", file.data.size() - betafile::max_data_length));
    }
    if (file.type == Type::numbers || file.type == Type::characters) {
        result.losses.push_back(file.type == Type::numbers ? "that it is a number array (a disk keeps it as D)"
                                                           : "that it is a character array (a disk keeps it as D)");
    }
    // 32768 itself is no loss, since tape_file_of writes it back for a program with no autostart;
    // 40000 would come back as 32768.
    if (file.type == Type::program && file.param1 > 32768) {
        result.losses.push_back(format("its header's autostart field %u, which says none as 32768 does", file.param1));
    }
    // tape_file_of gives every bytes file 32768 here, so only another value is lost.
    if (file.type == Type::bytes && file.param2 != 32768) {
        result.losses.push_back(format("its header's second parameter %u", file.param2));
    }
    const std::size_t length = std::min<std::size_t>(file.data.size(), betafile::max_data_length);
    const trdos::Bytes data(file.data.begin(), file.data.begin() + static_cast<long>(length));
    if (file.type == Type::program) {
        const int autostart = file.param1 < 32768 ? file.param1 : -1;
        // The sectors have to be made before the entry, which records how many there are.
        disk.sectors = basic::b_sectors(data, autostart);
        disk.entry = containers::entry_of(basic::b_header(name, data.size(), file.param2, disk.sectors.size()));
        return result;
    }
    const std::uint8_t type = file.type == Type::numbers || file.type == Type::characters ? 'D' : 'C';
    const betafile::BETAHEADER header =
        betafile::build_header(std::string_view(name).substr(0, 8), type,
                               file.type == Type::headerless ? 0 : file.param1, static_cast<std::uint16_t>(length));
    disk.entry = containers::entry_of(header);
    disk.sectors = betafile::zero_filled_sectors(data.data(), data.size());
    return result;
}

// The way back from disk_file_of, again with its losses. `carried` counts the bytes the tape form
// accounts for, and what the sectors hold beyond it is examined at the end.
ToTape tape_file_of(const trdos::NewFile& file) {
    ToTape result;
    File& t = result.file;
    std::string name(file.entry.name.begin(), file.entry.name.end());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    t.name = name;
    const trdos::Entry& e = file.entry;
    const std::size_t stored = file.sectors.size();
    // What of the sectors the tape carries: the data, and a program's autostart marker.
    std::size_t carried = 0;
    if (e.type == 'B') {
        const basic::Fields f = basic::fields_of(e.start, e.length, file.sectors);
        t.type = Type::program;
        // For a B file the entry's start field is the length of the data, program and variables
        // together, while its length field covers the program alone.
        carried = std::min<std::size_t>(e.start, stored);
        if (e.start > stored) result.losses.push_back(format("its data length %u runs past its sectors", e.start));
        t.data.assign(file.sectors.begin(), file.sectors.begin() + static_cast<long>(carried));
        // The program-length field as it stands, even where it is larger than the data, so that
        // the file comes back with it.
        t.param2 = e.length;
        if (f.autostart >= 0) {
            // The autostart marker takes four bytes after the data. It travels in param1 instead
            // of the data, and is counted so that it is not taken for leftovers below.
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
        t.type = Type::bytes;
        carried = std::min<std::size_t>(e.length, stored);
        if (e.length > stored) result.losses.push_back(format("its length %u runs past its sectors", e.length));
        t.data.assign(file.sectors.begin(), file.sectors.begin() + static_cast<long>(carried));
        t.param1 = e.start;
        t.param2 = 32768;
    }
    // The marker's four bytes were added after the clamp, so it is applied again: the ranges
    // tested below must not begin past their end.
    carried = std::min(carried, stored);
    // Whole sectors: 300 carried bytes need two, 512 bytes. Bytes 300 to 511 are then the filler,
    // and anything from 512 on is spare sectors.
    const std::size_t needed = betafile::sector_count(carried) * betafile::sector_size;
    const auto holds_something = [&](std::size_t from, std::size_t to) {
        return std::any_of(file.sectors.begin() + static_cast<long>(from), file.sectors.begin() + static_cast<long>(to),
                           [](std::uint8_t b) { return b != 0; });
    };
    if (stored > needed && holds_something(needed, stored)) {
        // Spare sectors of zeros are passed over in silence, as nothing is lost with them.
        result.losses.push_back(format("%zu sectors after its data, which hold something", (stored - needed) / 256));
    }
    // Non-zero bytes in the rest of the last sector only set this mark and are not put among the
    // losses. The file may hold fewer bytes than `needed`, hence the min.
    result.filler = holds_something(carried, std::min(needed, stored));
    return result;
}

std::string list_tape(const std::string& shown_name, const Bytes& bytes, bool cp866) {
    const Blocks blocks = blocks_of(bytes);
    const std::vector<File> files = files_of(blocks);
    const bool tzx = is_tzx(bytes);
    // Bytes 8 and 9 of a TZX are its major and minor version: 1 and 20 show as 1.20.
    std::string text =
        shown_name + (tzx ? format(": TZX tape image %u.%02u\n", bytes[8], bytes[9]) : std::string(": tape image\n")) +
        "    #  block  name        type        length  parameters\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& f = files[i];
        std::string name = trdos::shown(f.name, cp866);
        if (name.size() < 10) name.append(10 - name.size(), ' ');
        std::string parameters;
        if (f.type == Type::program) {
            parameters = f.param1 < 32768 ? format("autostart line %u", f.param1) : std::string("no autostart");
            parameters += format(", program %u bytes", f.param2);
        } else if (f.type == Type::bytes) {
            parameters = format("start %u", f.param1);
        }
        text += format("  %3zu  %5zu  ", i + 1, f.first_block) + name +
                format("  %-10s  %6zu  ", type_name(f.type), f.data.size()) + parameters + "\n";
    }
    // The files above come from ROM-loader blocks alone, so the TZX is read again to show the
    // rest, and its closing count is of all its blocks.
    if (tzx) {
        // Every block of the TZX, as tzxlist numbers them from 0, with its ID and length.
        const Tzx read = read_tzx(bytes);
        // The length of a data block's data (flag to checksum), of any other block its own.
        text += "  block  id    kind                      length\n";
        for (const TzxBlock& b : read.blocks) {
            // A glue block, which joins two TZX files, is no block tzxlist counts: it has no number.
            const std::string number = b.id == 0x5A ? std::string("    -") : format("%5zu", b.number);
            text += "  " + number +
                    format("  0x%02X  %-24s  %6zu", b.id, b.name.c_str(), b.rom_data ? b.data.size() : b.length) +
                    (b.details.empty() ? "" : "  " + b.details) + "\n";
        }
        return text + shown_name + format(": %zu files, %zu blocks\n", files.size(), read.blocks.size());
    }
    text += shown_name + format(": %zu files, %zu blocks\n", files.size(), blocks.blocks.size());
    return text;
}

// Problems of the files in tape order, then the damage that ended the reading, if any. An empty
// list means none was found.
std::vector<std::string> check_tape(const Bytes& bytes) {
    const Blocks blocks = blocks_of(bytes);
    std::vector<std::string> problems;
    for (const File& f : files_of(blocks)) {
        problems.insert(problems.end(), f.problems.begin(), f.problems.end());
    }
    if (!blocks.damage.empty()) problems.push_back(blocks.damage);
    return problems;
}

}  // namespace tape
