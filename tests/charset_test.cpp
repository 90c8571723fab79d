// The UTF-8 sink and source over the character sets, fed in chunks that split characters.
#include <gtest/gtest.h>

#include "charset/charset.hpp"
#include "tests/memory/memory_io.hpp"

#include <string>

namespace {

using namespace converters;

// What one pass through a Utf8Source gave: the bytes delivered before it stopped, and the fault
// asked for afterwards, whose line is 0 when there was none.
struct Read {
    std::string bytes;
    Utf8Source::Fault fault;
};

Read read_through(const std::string& text, Charset charset, std::size_t chunk) {
    const Bytes input(text.begin(), text.end());
    MemorySource memory(input, chunk);
    Utf8Source source(memory, charset);
    Read read;
    // With room for only five bytes, a longer text is spread over several fill calls whatever the
    // size of the input chunks.
    std::uint8_t buffer[5];
    for (;;) {
        const ByteSource::Chunk got = source.fill(buffer, sizeof buffer);
        read.bytes.append(reinterpret_cast<const char*>(buffer), got.count);
        // A count of 0 marks a normal end and a fault alike, so the fault has to be asked for
        // separately.
        if (got.count == 0) break;
    }
    read.fault = source.fault();
    return read;
}

std::string written(const std::string& bytes, Charset charset, std::uint64_t& replaced) {
    Bytes out;
    MemorySink memory(out);
    Utf8Sink sink(memory, charset);
    // One call takes the whole text, and the output is read while the sink is still alive, so
    // store must have passed everything on before it returns.
    EXPECT_TRUE(sink.store(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    replaced = sink.replaced();
    return std::string(out.begin(), out.end());
}

// Every byte that has a character of its own comes back as itself, whatever the chunks.
TEST(Charset, EveryByteWithACharacterComesBack) {
    for (const Charset charset : {Charset::zx_spectrum, Charset::cp866, Charset::cp437}) {
        std::string bytes;
        for (int b = 1; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const char32_t c = character_of(charset, byte);
            // Ctrl-Z ends a text; the Spectrum's blank 0x80 reads back as 0x20.
            if (b == 0x1A || c == replacement_character || (b >= 0x80 && c < 0x80)) continue;
            bytes += static_cast<char>(byte);
        }
        std::uint64_t replaced = 0;
        const std::string text = written(bytes, charset, replaced);
        EXPECT_EQ(replaced, 0u);
        // Small chunks cut multi-byte characters in different places, so the source has to carry
        // an unfinished character into the next read.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
            const Read back = read_through(text, charset, chunk);
            EXPECT_EQ(back.bytes, bytes) << charset_name(charset) << ", chunks of " << chunk;
            EXPECT_EQ(back.fault.line, 0u);
        }
    }
}

TEST(Charset, FaultEndsTheTextBeforeItsLine) {
    struct Case {
        const char* label;
        std::string text;
        std::string delivered;
        std::uint64_t line, column;
        bool malformed;
    };
    const Case cases[] = {
        {"a letter", "ab\ncd\nx\u00E9", "ab\ncd", 3, 2, false},
        {"in the first line", "\u00E9", "", 1, 1, false},
        {"a cut character at the end", "ab\ncd\n\xE2\x86", "ab\ncd", 3, 1, true},
        {"a lone continuation byte", "ab\n\x80", "ab", 2, 1, true},
        {"an overlong form", "ab\n\xC0\xAF", "ab", 2, 1, true},
        {"a surrogate", "ab\n\xED\xA0\x80", "ab", 2, 1, true},
        {"after Ctrl-Z nothing counts", "ab\x1A\xFF\xFE", "ab\x1A", 0, 0, false},
        {"the last line without LF", "ab\ncd", "ab\ncd", 0, 0, false},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
            const Read read = read_through(c.text, Charset::zx_spectrum, chunk);
            EXPECT_EQ(read.bytes, c.delivered) << c.label << ", chunks of " << chunk;
            EXPECT_EQ(read.fault.line, c.line) << c.label;
            EXPECT_EQ(read.fault.column, c.column) << c.label;
            EXPECT_EQ(read.fault.malformed, c.malformed) << c.label;
        }
    }
}

// A line too long to hold back goes as it is; the fault still ends the text.
TEST(Charset, LongLinesAreNotHeldBack) {
    const std::string line(100000, 'x');
    const Read read = read_through("ab\n" + line + "\u00E9", Charset::zx_spectrum, 4096);
    EXPECT_EQ(read.fault.line, 2u);
    EXPECT_EQ(read.fault.column, line.size() + 1);
    EXPECT_GT(read.bytes.size(), 3u + 64 * 1024 - 4096);
    EXPECT_EQ(read.bytes.substr(0, 3), "ab\n");
}

}  // namespace
