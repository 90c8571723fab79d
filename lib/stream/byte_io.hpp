// The byte reader and byte writer that every conversion works over, with the text-mode rules
// applied by the reader and writer themselves, so that they hold on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "betafile/header.hpp"
#include "kernels/kernels.hpp"

namespace converters {

enum class Mode { binary, text };

// What stands in front of the data. A Beta-disk file's 17-byte header is delivered as it is,
// outside the text-mode rules, since its bytes are numbers and not text; when its checksum
// holds, its length field tells where the data end, and the input ends there.
enum class Framing { none, beta_file };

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

// The reader asks its source for this many bytes at a time, and the writer hands its sink
// whole multiples of `write_unit`: odd-sized writes cost more than whole pages, and one write
// call costs many read calls.
inline constexpr std::size_t io_buffer_size = 256 * 1024;
inline constexpr std::size_t write_unit = 4096;

// The room behind every buffer that the kernels and text filters read or write: they move
// whole 64-byte blocks, and the last block of a buffer may reach past its end.
inline constexpr std::size_t block_margin = kernels::block_size;

namespace io_detail {
struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
// Zeroed room on the heap (a quarter of a megabyte is too much for a stack); null when there
// is not enough memory, which the reader and writer report as a failed read or write.
using Storage = std::unique_ptr<std::uint8_t[], Free>;
Storage allocate(std::size_t size);
}  // namespace io_detail

// Delivers the input one byte at a time from a 256 KiB buffer: 0 to 255, or -1 at the end of
// the input and on every read after it. A read error ends the input like the end of the file.
// In text mode every CR is dropped and the first Ctrl-Z (0x1A) ends the input for good.
class ByteReader {
public:
    ByteReader(ByteSource& source, Mode mode, Framing framing = Framing::none);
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

    // For a kernel that applies the text-mode rules itself: the bytes to read next, and
    // whether they are as read (`as_read`: CRs still in them, nothing after the first Ctrl-Z)
    // or already filtered. Bytes as read come only in text mode, when `as_read_wanted` and no
    // filtered bytes wait. Empty at the end of the input. consume() takes them; get() may
    // continue after it.
    struct Input {
        std::span<const std::uint8_t> bytes;
        bool as_read = false;
    };
    [[nodiscard]] Input next_input(bool as_read_wanted);
    void consume(const Input& input, std::size_t count) { (input.as_read ? raw_next_ : next_) += count; }

    [[nodiscard]] bool read_failed() const { return failed_; }
    [[nodiscard]] Mode mode() const { return mode_; }

private:
    bool refill();
    bool read_text_chunk();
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
    // The bytes delivered (the text filter stores into it in whole blocks), and in text mode
    // behind them the bytes as read, before the filter, which loads them in whole blocks.
    io_detail::Storage storage_;
    std::uint8_t* buffer_ = nullptr;
    std::uint8_t* raw_ = nullptr;
    // Text mode: the bytes read and not yet filtered.
    const std::uint8_t* raw_next_ = nullptr;
    const std::uint8_t* raw_end_ = nullptr;
};

// Collects bytes in a 256 KiB buffer and hands them to the sink in whole multiples of
// `write_unit` when it is full, carrying the rest over, and all of them at flush(). In text
// mode every LF reaches the sink as CR LF, with no look at the byte before it. After a failed
// store the writer drops what it is given and reports the failure at flush().
class ByteWriter {
public:
    ByteWriter(ByteSink& sink, Mode mode);
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    // Writes the low 8 bits of `value`.
    void put(int value) {
        if (next_ == full()) drain();
        *next_++ = static_cast<std::uint8_t>(value);
    }

    // For a kernel's own loop over the buffer: the free room, at least `at_least` bytes (at
    // most 4096) unless memory was short, to be written directly (with block_margin more
    // behind it) and handed back with commit().
    [[nodiscard]] std::span<std::uint8_t> room(std::size_t at_least) {
        if (static_cast<std::size_t>(full() - next_) < at_least) drain();
        return {next_, full()};
    }
    void commit(std::uint8_t* position) { next_ = position; }

    // The same for a kernel that writes the bytes as they go to the file, with text mode's
    // CRs already in place: room behind all that waits, handed back with commit_file().
    [[nodiscard]] std::span<std::uint8_t> file_room(std::size_t at_least);
    void commit_file(std::uint8_t* position);

    [[nodiscard]] Mode mode() const { return mode_; }

    // Writes `count` bytes as put() would write each of them.
    void put_bytes(const std::uint8_t* bytes, std::size_t count);

    // Hands everything buffered to the sink; false when any store so far has failed.
    [[nodiscard]] bool flush();

private:
    void drain();
    bool drain_all(bool all);
    void filter_buffer();
    std::size_t file_capacity() const { return write_unit + 2 * io_buffer_size; }
    // Hands the sink the first `count` bytes of `bytes`, all of them or only whole units, and
    // moves the rest to the front; returns the length of the rest.
    std::size_t send(std::uint8_t* bytes, std::size_t count, bool all);
    std::uint8_t* full() { return buffer_ + capacity_; }

    ByteSink& sink_;
    Mode mode_;
    bool failed_ = false;
    std::size_t capacity_ = io_buffer_size;
    io_detail::Storage storage_;
    // The bytes to write (the text filter loads them in whole blocks). In text mode behind
    // them: the bytes that go to the sink, the rest of the last unit carried over in front of
    // a filtered buffer, which is twice as long at most.
    std::uint8_t* buffer_ = nullptr;
    std::uint8_t* next_ = nullptr;
    std::uint8_t* expanded_ = nullptr;
    std::size_t carried_ = 0;  // text mode: bytes at expanded_ still to go to the sink
    // Room for a writer that could not get its buffer: it takes bytes, drops them and fails.
    std::uint8_t spare_[512 + block_margin];
};

// Moves input bytes to the output up to the first `stop` byte (which stays unread), or to the
// end of the input: the same bytes a get()/put() loop would move, in runs found by memchr.
void copy_until(ByteReader& in, ByteWriter& out, std::uint8_t stop);

// The same for two stop bytes, the first of them frequent, the other rare.
void copy_until(ByteReader& in, ByteWriter& out, std::uint8_t stop, std::uint8_t other_stop);

}  // namespace converters
