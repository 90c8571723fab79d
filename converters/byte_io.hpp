// The byte reader and byte writer that every conversion works over, with the text-mode rules
// applied by the reader and writer themselves, so that they hold on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace converters {

enum class Mode { binary, text };

// What stands in front of the data. A Beta-disk file's 17-byte header is delivered as it is,
// outside the text-mode rules, since its bytes are numbers and not text; when its checksum
// holds, its length field tells where the data end, and the input ends there.
enum class Framing { none, beta_file };

inline constexpr std::size_t beta_header_size = 17;

// Where a reader's bytes come from: a file, or memory in the tests.
class ByteSource {
public:
    struct Chunk {
        std::size_t count = 0;  // bytes placed in the buffer; 0 with !failed: the end
        bool failed = false;    // a read error came after those bytes
    };
    virtual Chunk fill(std::uint8_t* buffer, std::size_t capacity) = 0;

protected:
    ~ByteSource() = default;
};

// Where a writer's bytes go. Returns false when not all of them could be stored.
class ByteSink {
public:
    virtual bool store(const std::uint8_t* bytes, std::size_t count) = 0;

protected:
    ~ByteSink() = default;
};

inline constexpr std::size_t io_buffer_size = 64 * 1024;

// The room behind every buffer that the text filters read or write: they move whole 16-byte
// blocks, and the last block of a buffer may reach past its end.
inline constexpr std::size_t block_margin = 16;

// Delivers the input one byte at a time from a 64 KiB buffer: 0 to 255, or -1 at the end of
// the input and on every read after it. A read error ends the input like the end of the file.
// In text mode every CR is dropped and the first Ctrl-Z (0x1A) ends the input for good.
class ByteReader {
public:
    ByteReader(ByteSource& source, Mode mode, Framing framing = Framing::none)
        : source_(source), mode_(mode), header_pending_(framing == Framing::beta_file) {}
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    int get() {
        if (next_ != end_) return *next_++;
        return refill() ? *next_++ : -1;
    }

    // The byte as the converters hold it, in 8 bits: a data byte 0xFF and the end of the
    // input are the same value, -1.
    int get8() {
        const int c = get();
        return c == 0xFF ? -1 : c;
    }

    // Reads and drops `count` bytes (fewer when the input ends first).
    void skip(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) (void)get();
    }

    // The bytes buffered and not yet read, refilling first when there are none; an empty
    // span at the end of the input. advance() consumes them; get() may continue after it.
    [[nodiscard]] std::span<const std::uint8_t> buffered() {
        if (next_ == end_ && !refill()) return {};
        return {next_, end_};
    }
    void advance(std::size_t count) { next_ += count; }

    [[nodiscard]] bool read_failed() const { return failed_; }

private:
    bool refill();
    std::size_t read_chunk(std::uint8_t* target, std::size_t& header_bytes);

    ByteSource& source_;
    Mode mode_;
    bool header_pending_;  // the first chunk still has to bring the header
    bool ended_ = false;
    bool failed_ = false;
    // Source bytes still part of the input: all of them, until a valid header says otherwise.
    std::uint64_t left_ = UINT64_MAX;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    // The bytes delivered; the text filter stores into it in whole blocks.
    std::array<std::uint8_t, io_buffer_size + block_margin> buffer_;
    // Text mode: the bytes as read, before the filter, which loads them in whole blocks.
    std::array<std::uint8_t, io_buffer_size + block_margin> raw_;
};

// Collects bytes in a 64 KiB buffer and hands them to the sink when it is full and at flush().
// In text mode every LF reaches the sink as CR LF, with no look at the byte before it. After a
// failed store the writer drops what it is given and reports the failure at flush().
class ByteWriter {
public:
    ByteWriter(ByteSink& sink, Mode mode) : sink_(sink), mode_(mode) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    // Writes the low 8 bits of `value`.
    void put(int value) {
        if (next_ == full()) drain();
        *next_++ = static_cast<std::uint8_t>(value);
    }

    // For a conversion's own loop over the buffer: a position with room for `count` bytes (at
    // most io_buffer_size), to be written directly and handed back with commit().
    [[nodiscard]] std::uint8_t* reserve(std::size_t count) {
        if (static_cast<std::size_t>(full() - next_) < count) drain();
        return next_;
    }
    void commit(std::uint8_t* position) { next_ = position; }

    // Writes `count` bytes as put() would write each of them.
    void put_bytes(const std::uint8_t* bytes, std::size_t count);

    // Hands everything buffered to the sink; false when any store so far has failed.
    [[nodiscard]] bool flush();

private:
    void drain();
    std::uint8_t* full() { return buffer_.data() + io_buffer_size; }

    ByteSink& sink_;
    Mode mode_;
    bool failed_ = false;
    // The bytes to write; the text filter loads them in whole blocks.
    std::array<std::uint8_t, io_buffer_size + block_margin> buffer_;
    std::uint8_t* next_ = buffer_.data();
    // Text mode doubles an all-LF buffer at most; the filter stores into it in whole blocks.
    std::array<std::uint8_t, 2 * io_buffer_size + block_margin> expanded_;
};

// Moves input bytes to the output up to the first `stop` byte (which stays unread), or to the
// end of the input: the same bytes a get()/put() loop would move, in runs found by memchr.
void copy_until(ByteReader& in, ByteWriter& out, std::uint8_t stop);

// The same for two stop bytes, the first of them frequent, the other rare.
void copy_until(ByteReader& in, ByteWriter& out, std::uint8_t stop, std::uint8_t other_stop);

}  // namespace converters
