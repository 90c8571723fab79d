// The Beta file header: field layout, name fill, sector count and checksum, byte for byte.
#include <gtest/gtest.h>

#include "betafile/header.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using betafile::build_header;

std::vector<unsigned> stored_bytes(const betafile::BETAHEADER& header) {
    std::vector<unsigned> bytes;
    for (auto b : header.CONT()) bytes.push_back(b);
    for (auto b : header.A_bytes()) bytes.push_back(b);
    return bytes;
}

struct HeaderCase {
    const char* label;
    const char* name;
    unsigned ext;
    unsigned start;
    unsigned size;
    std::vector<unsigned> expected;
};

TEST(Header, StoredBytes) {
    const HeaderCase cases[] = {
        {"worked example", "noname", 'C', 32768, 300,
         {0x6E, 0x6F, 0x6E, 0x61, 0x6D, 0x65, 0x20, 0x20, 0x43, 0x00, 0x80, 0x2C, 0x01, 0x00,
          0x02, 0x19, 0xB4}},
        {"empty source", "noname", 'C', 0, 0,
         {0x6E, 0x6F, 0x6E, 0x61, 0x6D, 0x65, 0x20, 0x20, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x6A, 0x04}},
        // S = 8*0x41 + 0x63 + 0x34 + 0x12 + 0xFF + 0xFF = 1199; 257*1199+105 = 308248 -> 0xB418
        {"eight-letter name, full sector", "AAAAAAAA", 'c', 0x1234, 0xFF00,
         {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x63, 0x34, 0x12, 0x00, 0xFF, 0x00,
          0xFF, 0x18, 0xB4}},
        // S = 0x78 + 7*0x20 + 0x31 + 0x01 + 0x01 + 0x02 = 397; 257*397+105 = 102134 -> 0x8EF6
        {"one-letter name, 257 bytes", "x", '1', 0, 257,
         {0x78, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x31, 0x00, 0x00, 0x01, 0x01, 0x00,
          0x02, 0xF6, 0x8E}},
        // S = 593 + 0x43 + 0x01 + 0x01 = 662; 257*662+105 = 170239 -> 0x98FF
        {"longer name is cut to 8", "LONGNAME12", 'C', 0, 256,
         {0x4C, 0x4F, 0x4E, 0x47, 0x4E, 0x41, 0x4D, 0x45, 0x43, 0x00, 0x00, 0x00, 0x01, 0x00,
          0x01, 0xFF, 0x98}},
    };
    for (const auto& c : cases) {
        const auto header = build_header(c.name, static_cast<std::uint8_t>(c.ext),
                                         static_cast<std::uint16_t>(c.start),
                                         static_cast<std::uint16_t>(c.size));
        EXPECT_EQ(stored_bytes(header), c.expected) << c.label;
    }
}

TEST(Header, SectorCountRoundsUp) {
    const std::pair<unsigned, unsigned> cases[] = {{0, 0},   {1, 1},   {255, 1},     {256, 1},
                                                   {257, 2}, {512, 2}, {65279, 255}, {65280, 255}};
    for (const auto& [size, sectors] : cases) {
        EXPECT_EQ(betafile::sector_count(static_cast<std::uint16_t>(size)), sectors) << size;
    }
}

TEST(Header, ChecksumWrapsAtSixteenBits) {
    betafile::HeaderBytes all_ff;
    all_ff.fill(0xFF);
    EXPECT_EQ(betafile::checksum(all_ff), 90);
    betafile::HeaderBytes zeros{};
    EXPECT_EQ(betafile::checksum(zeros), 105);  // only the offsets 0..14 add up
}

// The 17 bytes decode into the fields they store and encode back unchanged, whatever they
// hold: bytes 0x0D, 0x1A and 0xFF, a byte 13 that is not 0, a checksum that does not hold.
TEST(Header, DecodeAndEncodeAreInverse) {
    const std::array<std::uint8_t, 17> stored = {0x0D, 0x1A, 0xFF, 'A', ' ', ' ', ' ', ' ', 'B',  0x0D,
                                                 0x1A, 0x2C, 0x01, 0x07, 0x02, 0xFF, 0x0D};
    const betafile::BETAHEADER h = betafile::decode(stored.data());
    EXPECT_EQ(h.INFO.EXT, 'B');
    EXPECT_EQ(h.INFO.STADR, 0x1A0D);
    EXPECT_EQ(h.INFO.SIZE, 300);
    EXPECT_EQ(h.INFO.NULL_, 7);
    EXPECT_EQ(h.INFO.SECT, 2);
    EXPECT_EQ(h.A, 0x0DFF);
    EXPECT_EQ(betafile::encode(h), stored);
    EXPECT_FALSE(betafile::checksum_holds(h));
    const auto built = build_header("noname", 'C', 32768, 300);
    EXPECT_TRUE(betafile::checksum_holds(betafile::decode(betafile::encode(built).data())));
}

std::string hex4(unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", value);
    return hex;
}

// What check reports of a Beta-disk file: each fault alone, and none for a sound file.
TEST(Header, Problems) {
    const auto sound = build_header("prog", 'C', 0, 300);  // 2 sectors: 529 bytes
    auto bad_checksum = sound;
    bad_checksum.A ^= 1;
    auto byte13 = build_header("prog", 'C', 0, 300);
    byte13.INFO.NULL_ = 1;
    byte13.A = betafile::checksum(byte13.CONT());
    auto few_sectors = build_header("prog", 'C', 0, 300);
    few_sectors.INFO.SECT = 1;
    few_sectors.A = betafile::checksum(few_sectors.CONT());
    const struct {
        const char* label;
        betafile::BETAHEADER header;
        std::size_t size;
        std::vector<std::string> expected;
        bool size_agrees;  // the size is the sector count's, with room for the length
    } cases[] = {
        {"sound", sound, 529, {}, true},
        {"more sectors than the length needs", build_header("prog", 'C', 0, 10), 273, {}, true},
        {"checksum", bad_checksum, 529, {"checksum " + hex4(bad_checksum.A) + ", but the header's bytes give " + hex4(sound.A)}, true},
        {"byte 13", byte13, 529, {"byte 13 is 1, not 0"}, true},
        {"too few sectors", few_sectors, 273, {"1 sectors, but a length of 300 needs 2"}, false},
        {"truncated", sound, 528, {"truncated: 528 bytes, 17 + 256 x 2 = 529 expected"}, false},
        {"extra bytes", sound, 531, {"2 extra bytes after 17 + 256 x 2 = 529"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(betafile::problems(c.header, c.size), c.expected) << c.label;
        EXPECT_EQ(betafile::size_agrees(c.header, c.size), c.size_agrees) << c.label;
    }
}

// A wrapped file is the header and whole sectors; the last sector's filler is what the
// sector before it left, zeros when there is only one.
TEST(Header, WrapFillsTheLastSectorFromTheOneBefore) {
    std::vector<std::uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const auto header = build_header("prog", 'C', 0, 300);
    const std::vector<std::uint8_t> file = betafile::wrap(header, data.data());
    ASSERT_EQ(file.size(), 17u + 512u);
    const auto stored = betafile::encode(header);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), file.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 17));
    EXPECT_TRUE(std::equal(data.begin() + 300 - 256, data.begin() + 256, file.begin() + 17 + 300));
    const std::vector<std::uint8_t> one = betafile::wrap(build_header("x", 'C', 0, 3), data.data());
    ASSERT_EQ(one.size(), 17u + 256u);
    EXPECT_TRUE(std::all_of(one.begin() + 20, one.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
