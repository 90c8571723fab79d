// The Beta file header: field layout, name fill, sector count and checksum, byte for byte.
#include <gtest/gtest.h>

#include "betafile/header.hpp"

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

}  // namespace
