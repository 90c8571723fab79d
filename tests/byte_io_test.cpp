// The byte reader and writer: binary and text mode, the end of the input, failures, and the
// buffer boundaries.
#include <gtest/gtest.h>

#include "stream/byte_io.hpp"
#include "tests/memory/memory_io.hpp"

#include <string>

namespace {

using namespace converters;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Everything the reader delivers until the end, then three more reads that must all be -1.
Bytes read_all(const Bytes& input, Mode mode, std::size_t chunk, bool fail = false) {
    MemorySource source(input, chunk, fail);
    ByteReader reader(source, mode);
    Bytes got;
    for (int c = reader.get(); c >= 0; c = reader.get()) got.push_back(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(reader.read_failed(), fail);
    return got;
}

Bytes write_all(const Bytes& data, Mode mode) {
    Bytes got;
    MemorySink sink(got);
    ByteWriter writer(sink, mode);
    for (auto b : data) writer.put(b);
    EXPECT_TRUE(writer.flush());
    return got;
}

struct ReadCase {
    const char* label;
    Mode mode;
    std::string input;
    std::string expected;
};

TEST(ByteReader, ModesAndEnd) {
    const ReadCase cases[] = {
        {"binary passes every byte", Mode::binary, std::string("A\r\n\x1a\xff\0B", 7),
         std::string("A\r\n\x1a\xff\0B", 7)},
        {"text drops every CR", Mode::text, "A\r\nB\rC\r\r", "A\nBC"},
        {"text ends at the first Ctrl-Z", Mode::text, "AB\x1a" "CD\x1a", "AB"},
        {"text keeps LF, TAB and 0xFF", Mode::text, "\t\n\xff\x80", "\t\n\xff\x80"},
        {"text: Ctrl-Z first", Mode::text, "\x1a" "ABC", ""},
        {"text: only CRs", Mode::text, "\r\r\r", ""},
        {"empty", Mode::binary, "", ""},
    };
    for (const auto& c : cases) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, io_buffer_size}) {
            EXPECT_EQ(read_all(bytes(c.input), c.mode, chunk), bytes(c.expected))
                << c.label << ", chunks of " << chunk;
        }
    }
}

TEST(ByteReader, ReadErrorEndsTheInputAfterTheBytesBeforeIt) {
    EXPECT_EQ(read_all(bytes("ABC"), Mode::binary, 2, true), bytes("ABC"));
    EXPECT_EQ(read_all(bytes("A\rB"), Mode::text, 1, true), bytes("AB"));
}

TEST(ByteReader, EightBitEndTest) {
    const Bytes input = {0x41, 0xFF, 0x42};
    MemorySource source(input);
    ByteReader reader(source, Mode::binary);
    EXPECT_EQ(reader.get8(), 0x41);
    EXPECT_EQ(reader.get8(), -1);  // the data byte 0xFF reads as the end
    EXPECT_EQ(reader.get8(), 0x42);
    EXPECT_EQ(reader.get8(), -1);
}

TEST(ByteReader, CrossesBufferRefills) {
    Bytes input(3 * io_buffer_size + 5);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i % 251);
    EXPECT_EQ(read_all(input, Mode::binary, io_buffer_size), input);
    EXPECT_EQ(read_all(input, Mode::binary, 1000), input);
}

TEST(ByteWriter, ModesAndBufferBoundaries) {
    EXPECT_EQ(write_all(bytes("A\nB\r\nC\r"), Mode::text), bytes("A\r\nB\r\r\nC\r"));
    EXPECT_EQ(write_all(bytes("A\nB\r\n\x1a"), Mode::binary), bytes("A\nB\r\n\x1a"));
    EXPECT_EQ(write_all({}, Mode::text), Bytes{});

    // A buffer of nothing but LF doubles; one more byte spills into the next buffer.
    const Bytes lfs(io_buffer_size + 1, 0x0A);
    Bytes crlfs;
    for (std::size_t i = 0; i < lfs.size(); ++i) crlfs.insert(crlfs.end(), {0x0D, 0x0A});
    EXPECT_EQ(write_all(lfs, Mode::text), crlfs);
    const Bytes big(2 * io_buffer_size - 1, 0x5A);
    EXPECT_EQ(write_all(big, Mode::binary), big);
}

// Texts of every length up to a few blocks with CRs, LFs and Ctrl-Z at every density, against
// the plain rules: drop each CR and stop at Ctrl-Z when reading, put CR before each LF when
// writing.
TEST(TextMode, FiltersMatchThePlainRules) {
    std::uint32_t state = 7;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = next(120);
        const std::uint32_t density = 1 + next(8);  // one special byte in `density`
        Bytes text(length);
        for (auto& b : text) {
            const std::uint32_t r = next(density * 3);
            b = r == 0 ? 0x0D : r == 1 ? 0x0A : r == 2 && next(20) == 0 ? 0x1A : static_cast<std::uint8_t>('a' + next(26));
        }
        Bytes read_expected;
        for (const auto b : text) {
            if (b == 0x1A) break;
            if (b != 0x0D) read_expected.push_back(b);
        }
        Bytes write_expected;
        for (const auto b : text) {
            if (b == 0x0A) write_expected.push_back(0x0D);
            write_expected.push_back(b);
        }
        EXPECT_EQ(read_all(text, Mode::text, 1 + next(40)), read_expected) << round;
        EXPECT_EQ(write_all(text, Mode::text), write_expected) << round;
    }
}

class FailingSink final : public ByteSink {
public:
    bool store(const std::uint8_t*, std::size_t count) override {
        stored += count;
        return false;
    }
    std::size_t stored = 0;
};

TEST(ByteWriter, FailedStoreIsReportedAndNothingMoreIsSent) {
    FailingSink sink;
    ByteWriter writer(sink, Mode::binary);
    for (std::size_t i = 0; i < 3 * io_buffer_size; ++i) writer.put(1);
    EXPECT_FALSE(writer.flush());
    EXPECT_EQ(sink.stored, io_buffer_size);
}

}  // namespace
