// HFE over bytes: a disk of odd tracks written and read back sector for sector, the cells at
// any bit offset, the fast MFM decoder against its plain loop, a change of one sector's cells
// and nothing else, and a table of headers that must be refused with their reasons.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "disk/formats.hpp"
#include "disk/hfe.hpp"
#include "tests/support/disk_images.hpp"
#include "tests/support/process.hpp"

namespace {

using disk::Bytes;
using disk::Disk;
using disk::Sector;

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed * 7 + i / 256);
    return b;
}

testing_support::Outcome betadisk(const testing_support::TempDir& dir, const std::vector<std::string>& args) {
    return testing_support::run(BETADISK_EXE, args, dir.path());
}

Sector sector(unsigned cylinder, unsigned head, unsigned id, unsigned size_code, unsigned seed) {
    Sector s;
    s.cylinder = static_cast<std::uint8_t>(cylinder);
    s.head = static_cast<std::uint8_t>(head);
    s.id = static_cast<std::uint8_t>(id);
    s.size_code = static_cast<std::uint8_t>(size_code);
    s.data = pattern(s.size(), seed);
    return s;
}

// Two cylinders, two sides: a TR-DOS track; 9 sectors of 512 bytes, one without data, one
// whose CRC fails, one written deleted; a track of nothing; sectors of 1024 bytes out of order.
Disk odd_disk() {
    Disk d;
    d.cylinders = 2;
    d.heads = 2;
    d.tracks.resize(4);
    for (unsigned id = 1; id <= 16; ++id) d.tracks[0].sectors.push_back(sector(0, 0, id, 1, id));
    for (unsigned id = 1; id <= 9; ++id) d.tracks[1].sectors.push_back(sector(0, 1, id, 2, 20 + id));
    d.tracks[1].sectors[2].data.clear();
    d.tracks[1].sectors[2].data_missing = true;
    d.tracks[1].sectors[4].bad_crc = true;
    d.tracks[1].sectors[6].deleted_mark = true;
    for (const unsigned id : {3u, 1u, 2u, 0xF7u}) d.tracks[3].sectors.push_back(sector(1, 1, id, 3, id));
    return d;
}

void expect_same_sectors(const Disk& a, const Disk& b) {
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        ASSERT_EQ(a.tracks[t].sectors.size(), b.tracks[t].sectors.size()) << "track " << t;
        for (std::size_t i = 0; i < a.tracks[t].sectors.size(); ++i) {
            const Sector& x = a.tracks[t].sectors[i];
            const Sector& y = b.tracks[t].sectors[i];
            EXPECT_EQ(x.cylinder, y.cylinder);
            EXPECT_EQ(x.head, y.head);
            EXPECT_EQ(x.id, y.id) << "track " << t << " sector " << i;
            EXPECT_EQ(x.size_code, y.size_code);
            EXPECT_EQ(x.data_missing, y.data_missing) << "track " << t << " sector " << i;
            if (!x.data_missing) {
                EXPECT_TRUE(x.data == y.data) << "track " << t << " sector " << i;
                EXPECT_EQ(x.bad_crc, y.bad_crc) << "track " << t << " sector " << i;
                EXPECT_EQ(x.deleted_mark, y.deleted_mark) << "track " << t << " sector " << i;
            }
        }
    }
}

// Where byte i of a side lies in the file, the cylinder's blocks beginning at `first`.
std::size_t place(std::size_t first, unsigned side, std::size_t i) { return first + i / 256 * 512 + side * 256 + i % 256; }

// The HFE with every side's cells moved `k` cells later (gap cells in front), as a drive's
// read may begin anywhere in a byte.
Bytes shifted(const Bytes& hfe, unsigned k) {
    Bytes b = hfe;
    const unsigned cylinders = hfe[9];
    for (unsigned c = 0; c < cylinders; ++c) {
        const std::size_t first = (hfe[512 + 4 * c] | hfe[513 + 4 * c] << 8) * 512u;
        const std::size_t half = (hfe[514 + 4 * c] | hfe[515 + 4 * c] << 8) / 2u;
        for (unsigned s = 0; s < 2; ++s) {
            std::vector<bool> cells;
            for (std::size_t i = 0; i < half; ++i) {
                for (unsigned bit = 0; bit < 8; ++bit) cells.push_back((hfe[place(first, s, i)] >> bit & 1) != 0);
            }
            cells.insert(cells.begin(), k, false);
            for (std::size_t i = 0; i < half; ++i) {
                std::uint8_t byte = 0;
                for (unsigned bit = 0; bit < 8; ++bit) byte = static_cast<std::uint8_t>(byte | cells[i * 8 + bit] << bit);
                b[place(first, s, i)] = byte;
            }
        }
    }
    return b;
}

TEST(Hfe, ADiskOfOddTracksIsReadBackSectorForSector) {
    const Disk d = odd_disk();
    const Bytes hfe = disk::write_hfe(d);
    ASSERT_EQ(hfe.size(), 1024u + 2 * 49 * 512);
    EXPECT_EQ(std::string(hfe.begin(), hfe.begin() + 8), "HXCPICFE");
    EXPECT_EQ(hfe[12] | hfe[13] << 8, 250);
    EXPECT_EQ(disk::hfe_evidence(hfe), "");
    const Disk back = disk::read_hfe(disk::hold(hfe));
    EXPECT_EQ(back.cylinders, 2u);
    EXPECT_EQ(back.heads, 2u);
    expect_same_sectors(back, d);
    // Read from any cell: the syncs set where the bytes begin.
    for (unsigned k = 1; k < 16; k += 3) {
        SCOPED_TRACE(k);
        expect_same_sectors(disk::read_hfe(disk::hold(shifted(hfe, k))), d);
    }
    // A track longer than a revolution is no HFE written here.
    Disk long_track = d;
    for (unsigned id = 17; id <= 30; ++id) long_track.tracks[0].sectors.push_back(sector(0, 0, id, 1, id));
    EXPECT_TRUE(disk::write_hfe(long_track).empty());
}

TEST(Hfe, TheFastDecoderIsThePlainLoop) {
    const Bytes hfe = disk::write_hfe(odd_disk());
    const Bytes moved = shifted(hfe, 5);
    std::vector<Bytes> inputs{Bytes(hfe.begin() + 1024, hfe.end()), Bytes(moved.begin() + 1024, moved.end())};
    std::mt19937 random(7);
    for (const std::size_t size : {0u, 1u, 5u, 6u, 7u, 100u, 4096u}) {
        Bytes b(size);
        for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
        inputs.push_back(b);
    }
    // Syncs back to back, and at the very start and end, where the windows meet.
    inputs.push_back(Bytes{0x22, 0x91, 0x22, 0x91, 0x22, 0x91, 0x4A, 0x24, 0x22, 0x91});
    inputs.push_back(Bytes{0x4A, 0x24, 0x22, 0x91, 0x49, 0x2A, 0x49, 0x2A, 0x4A, 0x24});
    // Long runs of the gap's cells (sound MFM, which no sync breaks into), an index sync and
    // later A1 syncs laid in at odd cells among them.
    std::vector<bool> laid;
    const auto lay = [&](std::uint16_t stored, unsigned n) {
        for (unsigned k = 0; k < n; ++k) laid.push_back((stored >> k & 1) != 0);
    };
    for (int i = 0; i < 300; ++i) lay(0x2A49, 16);
    lay(0x2, 3);
    lay(0x244A, 16);
    for (int i = 0; i < 300; ++i) lay(0x2A49, 16);
    lay(0x5, 5);
    for (int i = 0; i < 3; ++i) lay(0x9122, 16);
    for (int i = 0; i < 50; ++i) lay(0x2A49, 16);
    Bytes gap((laid.size() + 7) / 8);
    for (std::size_t k = 0; k < laid.size(); ++k) gap[k / 8] = static_cast<std::uint8_t>(gap[k / 8] | laid[k] << (k % 8));
    const disk::Decoded among = disk::decode_mfm_plain(gap.data(), gap.size(), false);
    ASSERT_FALSE(among.bytes.empty());
    EXPECT_EQ(among.bytes[0], 0xC2);
    EXPECT_EQ(among.bytes[302], 0xA1);
    inputs.push_back(gap);
    for (const Bytes& cells : inputs) {
        for (const bool ends : {false, true}) {
            const disk::Decoded plain = disk::decode_mfm_plain(cells.data(), cells.size(), ends);
            for (const converters::kernels::Path path : converters::kernels::every_path) {
                if (!converters::kernels::runs_here(path)) continue;
                const disk::Decoded fast = disk::decode_mfm(cells.data(), cells.size(), ends, {}, path);
                const auto name = converters::kernels::path_name(path);
                EXPECT_EQ(fast.bytes, plain.bytes) << cells.size() << " " << name;
                EXPECT_EQ(fast.marks, plain.marks) << cells.size() << " " << name;
                EXPECT_EQ(fast.ends, plain.ends) << cells.size() << " " << name;
            }
        }
    }
    // The A1 sync and a byte after it, as a drive reads them.
    const disk::Decoded d = disk::decode_mfm_plain(inputs[inputs.size() - 3].data(), 10, true);
    ASSERT_GE(d.bytes.size(), 5u);
    EXPECT_EQ(d.bytes[0], 0xA1);
    // Three A1 syncs; the C2's cells after them are data (an index sync counts before bytes).
    EXPECT_EQ(d.marks[0] & 0x0F, 0x07);
    EXPECT_EQ(d.bytes[3], 0xC2);
}

TEST(Hfe, AChangeWritesOnlyTheCellsOfItsSector) {
    const Disk d = odd_disk();
    const Bytes hfe = disk::write_hfe(d);
    disk::Replaced r{0, 5, pattern(256, 99)};
    const Bytes patched = disk::patch_hfe(hfe, {r});
    ASSERT_EQ(patched.size(), hfe.size());
    Disk expected = d;
    expected.tracks[0].sectors[4].data = r.data;
    expect_same_sectors(disk::read_hfe(disk::hold(patched)), expected);
    // The bytes that changed lie within the 256 + 2 bytes of one data field: 16 cells each.
    std::size_t first = hfe.size(), last = 0;
    for (std::size_t i = 0; i < hfe.size(); ++i) {
        if (hfe[i] == patched[i]) continue;
        first = std::min(first, i);
        last = std::max(last, i);
    }
    ASSERT_LT(first, hfe.size());
    EXPECT_LE(last - first, 3 * 512u);  // 516 bytes of one side, in the halves of three blocks
    std::size_t changed = 0;
    for (std::size_t i = 0; i < hfe.size(); ++i) changed += hfe[i] != patched[i];
    EXPECT_LE(changed, (256u + 2) * 2 + 1);
    // A sector that is not there so, and one of another size, are refused.
    EXPECT_TRUE(disk::patch_hfe(hfe, {{0, 17, pattern(256, 1)}}).empty());
    EXPECT_TRUE(disk::patch_hfe(hfe, {{0, 5, pattern(512, 1)}}).empty());
    EXPECT_TRUE(disk::patch_hfe(hfe, {{1, 3, pattern(512, 1)}}).empty());  // no data field
}

TEST(Hfe, AHeaderThatDoesNotHoldIsRefused) {
    const Bytes good = disk::write_hfe(odd_disk());
    const auto with = [&](std::size_t at, std::vector<std::uint8_t> values) {
        Bytes b = good;
        for (std::size_t i = 0; i < values.size(); ++i) b[at + i] = values[i];
        return b;
    };
    const struct {
        const char* label;
        Bytes bytes;
        const char* why;
    } cases[] = {
        {"no signature", with(0, {'X'}), "HFE: no HXCPICFE signature"},
        {"version 3", with(0, {'H', 'X', 'C', 'H', 'F', 'E', 'V', '3'}), "HFE: version 3 (HXCHFEV3)"},
        {"revision 1", with(8, {1}), "HFE: revision 1, not 0"},
        {"no cylinders", with(9, {0}), "HFE: no cylinders"},
        {"three sides", with(10, {3}), "HFE: 3 sides, not 1 or 2"},
        {"Amiga MFM", with(11, {1}), "HFE: track encoding 1 (Amiga MFM)"},
        {"a bit rate of 0", with(12, {0, 0}), "HFE: a bit rate of 0"},
        {"a track list past the end", with(0x12, {0xFF, 0x7F}), "HFE: its track list runs past its end"},
        {"a track of no cells", with(514, {0, 0}), "HFE: cylinder 0 holds no cells"},
        {"a cylinder past the end", with(516, {0xFF, 0x7F}), "HFE: cylinder 1 runs past its end"},
        {"cut short", Bytes(good.begin(), good.end() - 600), "HFE: cylinder 1 runs past its end"},
        {"a header alone", Bytes(good.begin(), good.begin() + 300), "HFE: no HXCPICFE signature"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(disk::hfe_evidence(c.bytes).rfind(c.why, 0), 0u) << c.label << ": " << disk::hfe_evidence(c.bytes);
        EXPECT_TRUE(disk::read_hfe(disk::hold(c.bytes)).tracks.empty()) << c.label;
        EXPECT_TRUE(disk::patch_hfe(c.bytes, {{0, 1, pattern(256, 1)}}).empty()) << c.label;
    }
}

TEST(Hfe, APlainImageIsEachTracksSectorsByNumber) {
    Disk d;
    d.cylinders = 1;
    d.heads = 2;
    d.tracks.resize(2);
    for (const unsigned id : {2u, 1u, 3u}) d.tracks[0].sectors.push_back(sector(0, 0, id, 2, id));
    for (const unsigned id : {1u, 2u, 3u}) d.tracks[1].sectors.push_back(sector(0, 1, id, 2, 10 + id));
    Bytes expected;
    for (const unsigned seed : {1u, 2u, 3u, 11u, 12u, 13u}) {
        const Bytes p = pattern(512, seed);
        expected.insert(expected.end(), p.begin(), p.end());
    }
    EXPECT_EQ(disk::write_img(d), expected);
    d.tracks[1].sectors[2].id = 1;  // two sectors of one number
    EXPECT_TRUE(disk::write_img(d).empty());
    d.tracks[1].sectors.clear();  // a track of none
    EXPECT_TRUE(disk::write_img(d).empty());
    EXPECT_EQ(disk::format_of_extension("x.img")->read, nullptr);  // written, never read
}

// An SCL onto a Gotek: an HFE of it, back to the same TRD, and a change of the HFE that
// writes the cells of the sectors it changes and no other.
TEST(Hfe, ADiskGoesToAnHfeAndBackByteForByte) {
    using namespace testing_support;
    TempDir dir;
    const File hello{"hello", 'C', 32768, testing_support::pattern(3000, 1)};
    const File boot{"boot", 'B', 10, testing_support::pattern(40, 2)};
    write_file(dir / "game.scl", scl_with({hello, boot}));
    write_file(dir / "hello.$C", hello.hobeta());
    ASSERT_EQ(betadisk(dir, {"convert", "game.scl", "game.hfe"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "game.scl", "game.trd"}).status, 0);
    const Outcome listed = betadisk(dir, {"list", "game.hfe"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("game.hfe: HFE image, label"), std::string::npos) << listed.out;
    EXPECT_EQ(betadisk(dir, {"check", "game.hfe"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "game.hfe", "back.trd"}).status, 0);
    EXPECT_EQ(read_file(dir / "back.trd"), read_file(dir / "game.trd"));

    const Bytes before = read_file(dir / "game.hfe");
    ASSERT_EQ(betadisk(dir, {"rename", "game.hfe", "hello.C", "hi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"rename", "game.trd", "hello.C", "hi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "game.hfe", "again.trd"}).status, 0);
    EXPECT_EQ(read_file(dir / "again.trd"), read_file(dir / "game.trd"));
    const Bytes after = read_file(dir / "game.hfe");
    ASSERT_EQ(after.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_GT(changed, 0u);
    EXPECT_LE(changed, 2 * (256u + 2) + 1);  // the catalogue sector's cells alone

    // Another system's disk converts sector for sector, never to a TRD.
    Disk other;
    other.cylinders = 1;
    other.heads = 1;
    other.tracks.resize(1);
    for (unsigned id = 1; id <= 9; ++id) other.tracks[0].sectors.push_back(sector(0, 0, id, 2, id));
    write_file(dir / "other.hfe", disk::write_hfe(other));
    const Outcome no_trd = betadisk(dir, {"convert", "other.hfe", "other.trd"});
    EXPECT_EQ(no_trd.status, 1);
    EXPECT_NE(no_trd.err.find("no TR-DOS file system"), std::string::npos) << no_trd.err;
    EXPECT_FALSE(exists(dir / "other.trd"));
    ASSERT_EQ(betadisk(dir, {"convert", "other.hfe", "other.img"}).status, 0);
    EXPECT_EQ(read_file(dir / "other.img"), disk::write_img(other));
    ASSERT_EQ(betadisk(dir, {"convert", "other.hfe", "other.udi"}).status, 0);
    ASSERT_EQ(betadisk(dir, {"convert", "other.udi", "other2.img"}).status, 0);
    EXPECT_EQ(read_file(dir / "other2.img"), disk::write_img(other));
}

}  // namespace
