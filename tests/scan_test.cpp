// The 16-byte scans of the reader's and writer's text modes and of the converters' runs, held
// to their one-byte-at-a-time meaning: each pattern at every place of a block and across two.
#include <gtest/gtest.h>

#include "kernels/scan.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace scan = converters::scan;

Bytes without(const Bytes& in, std::uint8_t drop) {
    Bytes out;
    for (const auto b : in) {
        if (b != drop) out.push_back(b);
    }
    return out;
}

Bytes inserting(const Bytes& in, std::uint8_t mark, std::uint8_t before) {
    Bytes out;
    for (const auto b : in) {
        if (b == mark) out.push_back(before);
        out.push_back(b);
    }
    return out;
}

TEST(Scan, FiltersAndSearchGiveTheBytesOfALoop) {
    const std::string patterns[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\r", "\n\n\n\n", "\x8d\x8a\r", "x"};
    for (const std::string& pattern : patterns) {
        for (std::size_t place = 0; place <= 33; ++place) {
            const std::string text = std::string(place, 'a') + pattern + std::string(place % 17, 'b') + pattern;
            const Bytes in(text.begin(), text.end());
            // The scans read and write whole 16-byte blocks: both sides have room for one more.
            Bytes input(in.size() + 16, 0xEE);
            std::copy(in.begin(), in.end(), input.begin());
            Bytes room(2 * in.size() + 16);
            const std::string label = testing::PrintToString(pattern) + " at " + std::to_string(place);

            std::uint8_t* end = scan::copy_without(0x0D, input.data(), input.data() + in.size(), room.data());
            EXPECT_EQ(Bytes(room.data(), end), without(in, 0x0D)) << label;
            end = scan::copy_inserting(0x0A, 0x0D, input.data(), input.data() + in.size(), room.data());
            EXPECT_EQ(Bytes(room.data(), end), inserting(in, 0x0A, 0x0D)) << label;

            std::size_t first = in.size();
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (in[i] == 0x0D || in[i] == 0xFF) {
                    first = i;
                    break;
                }
            }
            EXPECT_EQ(scan::find_either(in.data(), in.size(), 0x0D, 0xFF), first) << label;
        }
    }
}

}  // namespace
