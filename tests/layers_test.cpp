// The layers under betadisk, each over bytes or a value made in memory: a sector disk read from
// and written to TRD, the TR-DOS file system over a disk however its tracks were found, and
// the containers' round trips.
#include <gtest/gtest.h>

#include <algorithm>

#include "containers/container.hpp"
#include "disk/formats.hpp"
#include "disk/trd.hpp"
#include "tests/support/disk_images.hpp"

namespace {

using namespace testing_support;

const File hello{"hello", 'C', 32768, pattern(300, 1)};
const File boot{"boot", 'B', 10, pattern(40, 2)};

trdos::NewFile new_file(const File& f) { return {containers::entry_of(containers::read_header(f.hobeta())), f.stored()}; }

TEST(SectorDisk, TrdReadsAndWritesBackByteForByte) {
    Bytes one_sided = trd_with({hello}, "one");
    one_sided[8 * 256 + 0xE3] = 0x18;
    const Bytes whole = trd_with({hello});
    const struct {
        const char* what;
        Bytes image;
        unsigned heads, tracks;
    } cases[] = {
        {"a whole disk, two sides", trd_with({hello, boot}, "two"), 2, 160},
        {"one side: cylinder = track", one_sided, 1, 160},
        {"cut inside track 3", Bytes(whole.begin(), whole.begin() + 256 * (3 * 16 + 5)), 2, 4},
        {"the system sectors alone", Bytes(whole.begin(), whole.begin() + 256 * 9), 2, 1},
    };
    for (const auto& c : cases) {
        const disk::Disk d = disk::read_trd(c.image);
        EXPECT_EQ(d.heads, c.heads) << c.what;
        EXPECT_EQ(d.tracks.size(), c.tracks) << c.what;
        EXPECT_EQ(disk::write_trd(d), c.image) << c.what;
        // What the format row lets the file system read in place.
        EXPECT_TRUE(disk::format_of_extension(".trd")->in_place);
        EXPECT_EQ(trdos::volume_of(d), c.image) << c.what;
    }
    // Track 3 of a two-sided disk is cylinder 1, side 1; its sectors are numbered 1 to 16.
    const disk::Disk d = disk::read_trd(trd_with({hello}));
    const disk::Sector* s = d.find(3, 16);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cylinder, 1);
    EXPECT_EQ(s->head, 1);
    EXPECT_EQ(s->size(), 256u);
    EXPECT_EQ(d.find(3, 0), nullptr);
    EXPECT_EQ(d.find(3, 17), nullptr);
    // A sector that is not there is written as zeros, and the image ends after the last one.
    disk::Disk holed = disk::read_trd(trd_with({hello}));
    holed.tracks[1].sectors.erase(holed.tracks[1].sectors.begin() + 2);
    Bytes expected = trd_with({hello});
    std::fill_n(expected.begin() + 256 * (16 + 2), 256, 0);
    EXPECT_EQ(disk::write_trd(holed), expected);
}

TEST(SectorDisk, TheTableNamesEachFormat) {
    ASSERT_NE(disk::format_of_extension("games/ELITE.TRD"), nullptr);
    EXPECT_EQ(disk::format_of_extension("a.trd")->name, "TRD");
    EXPECT_EQ(disk::format_of_extension("a.scl"), nullptr);
    EXPECT_EQ(disk::format_of_extension("trd"), nullptr);
    EXPECT_EQ(disk::extension_of("dir.x/NAME.Tap"), "tap");
    EXPECT_EQ(disk::extension_of("dir.x/NAME"), "");
    Bytes no_identifier = trd_with({});
    no_identifier[2279] = 0;
    const struct {
        Bytes bytes;
        const char* evidence;
    } cases[] = {
        {trd_with({}), ""},
        {Bytes(257, 0), "TRD: 257 bytes are not whole sectors"},
        {Bytes(256 * 8, 0), "TRD: 2048 bytes, shorter than the 2304 of its catalogue and disk information"},
        {Bytes(256 * 2753, 0), "TRD: 704768 bytes, more than the 704512 of an 86-cylinder disk"},
        {no_identifier, "TRD: identifier 0x00 at byte 2279, not 0x10"},
    };
    for (const auto& c : cases) EXPECT_EQ(disk::trd_evidence(c.bytes), c.evidence);
}

// The file system reads a disk by sector numbers, in whatever order a track's sectors were
// found, and writes its changes back into those sectors.
TEST(FileSystem, OverADiskMadeInMemory) {
    disk::Disk d;
    d.heads = 2;
    trdos::put_volume(d, trdos::new_trd("memory"));
    ASSERT_EQ(d.tracks.size(), 160u);
    // Interleaved as a real drive formats it: 1, 9, 2, 10, ...
    for (disk::Track& t : d.tracks) {
        std::vector<disk::Sector> interleaved;
        for (unsigned k = 0; k < 16; ++k) interleaved.push_back(t.sectors[(k % 2) * 8 + k / 2]);
        t.sectors = interleaved;
    }
    const trdos::NewFile file = new_file(hello);
    Bytes changed;
    ASSERT_EQ(trdos::trd_added(trdos::volume_of(d), file, changed), "");
    trdos::put_volume(d, changed);
    const Bytes volume = trdos::volume_of(d);
    EXPECT_EQ(volume, trd_with({hello}, "memory"));
    const trdos::Trd trd = trdos::read_trd(volume);
    ASSERT_EQ(trd.entries.size(), 1u);
    EXPECT_EQ(trd.entries[0].display_name(), "hello.C");
    EXPECT_EQ(trdos::trd_file_data(volume, 0).sectors, hello.stored());
    EXPECT_TRUE(trdos::check_trd(volume).empty());
    // The sector the file starts in, found by its number on track 1 where it lies second.
    EXPECT_EQ(d.tracks[1].sectors[2].id, 2);
    EXPECT_TRUE(std::equal(hello.data.begin(), hello.data.begin() + 256, d.find(1, 1)->data.begin()));
}

TEST(Containers, RoundTrips) {
    const std::vector<trdos::NewFile> files{new_file(hello), new_file(boot)};
    const Bytes scl = containers::build_scl(files);
    EXPECT_EQ(scl, scl_with({hello, boot}));
    const trdos::Files back = containers::live_files(scl, containers::Kind::scl);
    ASSERT_EQ(back.files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(back.files[i].entry.same_name(files[i].entry));
        EXPECT_EQ(back.files[i].sectors, files[i].sectors);
    }
    const Bytes beta = containers::beta_file(files[0].entry, files[0].sectors);
    EXPECT_EQ(beta, hello.hobeta());
    const trdos::Entry entry = containers::entry_of(containers::read_header(beta));
    EXPECT_EQ(entry.display_name(), "hello.C");
    EXPECT_EQ(entry.start, 32768);
    EXPECT_EQ(entry.length, 300);
    EXPECT_EQ(entry.sectors, 2);
    // A disk image of the files comes back as the same files, through its file system.
    Bytes image = containers::new_disk("x");
    for (const trdos::NewFile& f : files) ASSERT_EQ(containers::add_file(image, containers::Kind::disk, f), "");
    EXPECT_EQ(image, trd_with({hello, boot}, "x"));
}

}  // namespace
