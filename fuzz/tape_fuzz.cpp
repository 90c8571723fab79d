// The tape container and its conversions on any bytes. A TAP's blocks and files are held
// against a plain cut written here from the format table (a 16-bit length, a flag, the data,
// an XOR), and a tape's sound file that goes onto a disk and back with nothing said lost is the
// same file, blocks and all; the bytes as a TZX's blocks lie one after another inside it.
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "fuzz/support.hpp"

namespace {

struct CutBlock {
    std::uint8_t flag;
    fuzz::Bytes data;
    bool sound;
};

// The blocks as far as their lengths stay inside the bytes, and whether they walk to the end.
std::vector<CutBlock> cut(const fuzz::Bytes& tape, bool& whole) {
    std::vector<CutBlock> blocks;
    std::size_t at = 0;
    while (at + 2 <= tape.size()) {
        const std::size_t n = tape[at] | tape[at + 1] << 8;
        if (n < 2 || at + 2 + n > tape.size()) break;
        std::uint8_t x = 0;
        for (std::size_t i = at + 2; i < at + 1 + n; ++i) x ^= tape[i];
        blocks.push_back(
            {tape[at + 2],
             fuzz::Bytes(tape.begin() + static_cast<long>(at + 3), tape.begin() + static_cast<long>(at + 1 + n)),
             x == tape[at + 1 + n]});
        at += 2 + n;
    }
    whole = at == tape.size();
    return blocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Bytes input(data, data + size);
    // The bytes as a TZX's blocks: each lies inside it, one after another, to its end or to
    // the damage said; the TAP of their ROM data, made a TZX again, gives the same TAP.
    fuzz::Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    tzx.insert(tzx.end(), input.begin(), input.end());
    const tape::Tzx read = tape::read_tzx(tzx);
    std::size_t at = 10;
    for (const tape::TzxBlock& b : read.blocks) {
        FUZZ_CHECK(b.offset == at && b.length >= 1);
        at += b.length;
        FUZZ_CHECK(at <= tzx.size());
    }
    FUZZ_CHECK(read.damage.empty() == (at == tzx.size()));
    const fuzz::Bytes tap = tape::tap_of_tzx(read);
    FUZZ_CHECK(tape::tap_of_tzx(tape::read_tzx(tape::tzx_of_tap(tap))) == tap);
    if (tape::is_tzx(input)) return 0;  // the rest holds a TAP's blocks to a plain cut of them

    bool whole = false;
    const std::vector<CutBlock> expected = cut(input, whole);
    const tape::Blocks blocks = tape::blocks_of(input);
    FUZZ_CHECK(blocks.blocks.size() == expected.size());
    FUZZ_CHECK(blocks.damage.empty() == whole);
    bool all_sound = true;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(blocks.blocks[i].flag == expected[i].flag);
        FUZZ_CHECK(blocks.blocks[i].data == expected[i].data);
        FUZZ_CHECK(blocks.blocks[i].checksum_holds == expected[i].sound);
        all_sound = all_sound && expected[i].sound;
    }
    FUZZ_CHECK(tape::is_tap(input) == (whole && !expected.empty() && all_sound));
    if (tape::not_a_tape(input).empty()) FUZZ_CHECK(!expected.empty());

    // Every block is in one file, in order: a header and the data block after it, or alone.
    const std::vector<tape::File> files = tape::files_of(blocks);
    std::size_t next = 1;
    for (const tape::File& f : files) {
        FUZZ_CHECK(f.first_block == next);
        const CutBlock& first = expected[next - 1];
        const bool header = first.flag == 0 && first.data.size() == 17 && first.data[0] <= 3;
        FUZZ_CHECK((f.type == tape::Type::headerless) == !header);
        next += header && f.has_data ? 2 : 1;
        if (!header) FUZZ_CHECK(f.data == first.data && f.flag == first.flag);
        if (header && f.has_data) FUZZ_CHECK(f.data == expected[next - 2].data);
        // A sound file with a header goes onto a disk and back: when the disk's file keeps all
        // of it and the tape's all of that, the blocks come back as they were.
        if (header && f.has_data && f.problems.empty()) {
            const tape::ToDisk disk = tape::disk_file_of(f);
            const tape::ToTape back = tape::tape_file_of(disk.file);
            if (disk.losses.empty() && back.losses.empty() && f.type != tape::Type::numbers &&
                f.type != tape::Type::characters) {
                const fuzz::Bytes again = tape::tape_of(back.file);
                fuzz::Bytes original;
                for (std::size_t b = f.first_block - 1; b < f.first_block + 1; ++b) {
                    const std::size_t at = blocks.blocks[b].offset;
                    const std::size_t n = input[at] | input[at + 1] << 8;
                    original.insert(original.end(), input.begin() + static_cast<long>(at),
                                    input.begin() + static_cast<long>(at + 2 + n));
                }
                FUZZ_CHECK(again == original);
            }
        }
    }
    FUZZ_CHECK(next == expected.size() + 1);
    return 0;
}
