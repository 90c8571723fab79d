// Refill and drain of the byte reader and writer, where the text-mode rules are applied to a
// whole buffer at a time.
#include "converters/byte_io.hpp"

#include "converters/scan.hpp"

#include <algorithm>
#include <cstring>

namespace converters {

bool ByteReader::refill() {
    while (!ended_) {
        // Text is read into a buffer of its own and copied over without its CRs.
        std::uint8_t* const target = mode_ == Mode::text ? raw_.data() : buffer_.data();
        const ByteSource::Chunk chunk = source_.fill(target, io_buffer_size);
        if (chunk.failed) failed_ = true;
        if (chunk.failed || chunk.count == 0) ended_ = true;
        std::uint8_t* begin = buffer_.data();
        std::uint8_t* end = begin + chunk.count;
        if (mode_ == Mode::text) {
            const std::uint8_t* raw_end = raw_.data() + chunk.count;
            if (const auto* ctrl_z = static_cast<const std::uint8_t*>(std::memchr(raw_.data(), 0x1A, chunk.count))) {
                raw_end = ctrl_z;
                ended_ = true;
            }
            end = scan::copy_without(0x0D, raw_.data(), raw_end, begin);
        }
        if (begin != end) {
            next_ = begin;
            end_ = end;
            return true;
        }
    }
    next_ = end_ = nullptr;
    return false;
}

void ByteWriter::drain() {
    const std::uint8_t* begin = buffer_.data();
    const auto count = static_cast<std::size_t>(next_ - begin);
    next_ = buffer_.data();
    if (failed_ || count == 0) return;
    if (mode_ == Mode::binary) {
        failed_ = !sink_.store(begin, count);
        return;
    }
    const std::uint8_t* end = scan::copy_inserting(0x0A, 0x0D, begin, begin + count, expanded_.data());
    failed_ = !sink_.store(expanded_.data(), static_cast<std::size_t>(end - expanded_.data()));
}

void ByteWriter::put_bytes(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        if (next_ == full()) drain();
        const std::size_t room = static_cast<std::size_t>(full() - next_);
        const std::size_t length = std::min(room, count);
        std::memcpy(next_, bytes, length);
        next_ += length;
        bytes += length;
        count -= length;
    }
}

void copy_until(ByteReader& in, ByteWriter& out, std::uint8_t stop) {
    for (;;) {
        const auto run = in.buffered();
        if (run.empty()) return;
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(run.data(), stop, run.size()));
        const auto length = found != nullptr ? static_cast<std::size_t>(found - run.data()) : run.size();
        out.put_bytes(run.data(), length);
        in.advance(length);
        if (found != nullptr) return;
    }
}

void copy_until(ByteReader& in, ByteWriter& out, std::uint8_t stop, std::uint8_t other_stop) {
    for (;;) {
        const auto run = in.buffered();
        if (run.empty()) return;
        const std::size_t length = scan::find_either(run.data(), run.size(), stop, other_stop);
        out.put_bytes(run.data(), length);
        in.advance(length);
        if (length < run.size()) return;
    }
}

bool ByteWriter::flush() {
    drain();
    return !failed_;
}

ByteSource::Chunk MemorySource::fill(std::uint8_t* buffer, std::size_t capacity) {
    const std::size_t count = std::min({capacity, chunk_, bytes_.size() - position_});
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return {count, count == 0 && fail_at_end_};
}

bool MemorySink::store(const std::uint8_t* bytes, std::size_t count) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}

}  // namespace converters
