// The request for a buffer's pages at once: on a system that honours it, every whole page of
// the buffer is there afterwards and no page it only shares; the bytes stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)
std::vector<bool> resident(void* map, std::size_t pages, std::size_t page) {
    std::vector<unsigned char> in(pages);
    EXPECT_EQ(mincore(map, pages * page, in.data()), 0);
    std::vector<bool> out;
    for (const unsigned char c : in) out.push_back((c & 1) != 0);
    return out;
}
#endif

TEST(Platform, PopulateHasTheWholePagesOfABufferAndKeepsItsBytes) {
#if defined(__linux__)
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t pages = 8;
    const auto fresh = [&] {
        void* map = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(map, MAP_FAILED);
        return map;
    };
#ifdef MADV_POPULATE_WRITE
    void* probe = fresh();
    const bool honoured = madvise(probe, page, MADV_POPULATE_WRITE) == 0 && resident(probe, 1, page)[0];
    munmap(probe, pages * page);
    if (!honoured) GTEST_SKIP() << "this system does not give pages on request";
#else
    GTEST_SKIP() << "this system's headers name no request for pages";
#endif
    void* map = fresh();
    auto* bytes = static_cast<unsigned char*>(map);
    // Pages 1 to 6 lie wholly inside; 0 and 7 are shared with what is outside.
    platform::populate(bytes + 1, pages * page - 2);
    const std::vector<bool> there = resident(map, pages, page);
    EXPECT_FALSE(there[0]);
    for (std::size_t p = 1; p + 1 < pages; ++p) EXPECT_TRUE(there[p]) << "page " << p;
    EXPECT_FALSE(there[pages - 1]);
    // A buffer with bytes in it keeps them.
    std::memset(bytes, 0xA5, pages * page);
    platform::populate(bytes, pages * page);
    for (std::size_t i = 0; i < pages * page; ++i) ASSERT_EQ(bytes[i], 0xA5) << i;
    munmap(map, pages * page);
#else
    GTEST_SKIP() << "only Linux gives a buffer's pages on request";
#endif
}

}  // namespace
