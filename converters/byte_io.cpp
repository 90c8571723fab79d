// Refill and drain of the byte reader and writer, where the text-mode rules are applied to a
// whole buffer at a time.
#include "converters/byte_io.hpp"

#include "betapack/header.hpp"
#include "converters/scan.hpp"

#include <algorithm>
#include <cstring>

namespace converters {

// Reads one chunk into `target` and returns the count of its bytes that belong to the input.
// The first chunk of a framed input is read on until it holds the whole header (or the input
// ends), and `header_bytes` tells how many of its bytes are header.
std::size_t ByteReader::read_chunk(std::uint8_t* target, std::size_t& header_bytes) {
    header_bytes = 0;
    const std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(io_buffer_size, left_));
    std::size_t count = 0;
    do {
        const ByteSource::Chunk chunk = source_.fill(target + count, capacity - count);
        count += chunk.count;
        if (chunk.failed) failed_ = true;
        if (chunk.failed || chunk.count == 0) {
            ended_ = true;
            break;
        }
    } while (header_pending_ && count < beta_header_size);
    if (header_pending_) {
        header_pending_ = false;
        header_bytes = std::min(count, beta_header_size);
        if (count >= beta_header_size && betapack::header_checksum_holds(target)) {
            const std::uint64_t size = target[11] | target[12] << 8;
            left_ = beta_header_size + size;
        }
    }
    if (count >= left_) {
        // The data end here; whatever the source holds after them is no part of the input,
        // nor is a failure to read it.
        count = static_cast<std::size_t>(left_);
        ended_ = true;
        failed_ = false;
    }
    left_ -= count;
    return count;
}

bool ByteReader::refill() {
    while (!ended_) {
        // Text is read into a buffer of its own and copied over without its CRs.
        std::uint8_t* const target = mode_ == Mode::text ? raw_.data() : buffer_.data();
        std::size_t header_bytes = 0;
        const std::size_t count = read_chunk(target, header_bytes);
        std::uint8_t* begin = buffer_.data();
        std::uint8_t* end = begin + count;
        if (mode_ == Mode::text) {
            std::memcpy(begin, raw_.data(), header_bytes);
            const std::uint8_t* raw_begin = raw_.data() + header_bytes;
            const std::uint8_t* raw_end = raw_.data() + count;
            const auto data = static_cast<std::size_t>(raw_end - raw_begin);
            if (const auto* ctrl_z = static_cast<const std::uint8_t*>(std::memchr(raw_begin, 0x1A, data))) {
                raw_end = ctrl_z;
                ended_ = true;
            }
            end = scan::copy_without(0x0D, raw_begin, raw_end, begin + header_bytes);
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

}  // namespace converters
