// Refill and drain of the byte reader and writer, where the text-mode rules are applied to a
// whole buffer at a time.
#include "converters/byte_io.hpp"

#include <algorithm>
#include <cstring>

namespace converters {
namespace {

// Closes up the buffer over every CR, moving the runs between them; returns the new end.
std::uint8_t* remove_carriage_returns(std::uint8_t* begin, std::uint8_t* end) {
    auto* out = static_cast<std::uint8_t*>(std::memchr(begin, 0x0D, static_cast<std::size_t>(end - begin)));
    if (out == nullptr) return end;
    for (std::uint8_t* run = out + 1; run < end;) {
        auto* cr = static_cast<std::uint8_t*>(std::memchr(run, 0x0D, static_cast<std::size_t>(end - run)));
        std::uint8_t* run_end = cr != nullptr ? cr : end;
        const auto length = static_cast<std::size_t>(run_end - run);
        std::memmove(out, run, length);
        out += length;
        run = run_end + 1;
    }
    return out;
}

// Copies the bytes to `out` with every LF as CR LF; returns the end of what was written.
std::uint8_t* expand_line_feeds(const std::uint8_t* begin, const std::uint8_t* end, std::uint8_t* out) {
    while (begin < end) {
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(begin, 0x0A, static_cast<std::size_t>(end - begin)));
        const std::uint8_t* run_end = lf != nullptr ? lf : end;
        const auto length = static_cast<std::size_t>(run_end - begin);
        std::memcpy(out, begin, length);
        out += length;
        if (lf == nullptr) break;
        *out++ = 0x0D;
        *out++ = 0x0A;
        begin = lf + 1;
    }
    return out;
}

}  // namespace

bool ByteReader::refill() {
    while (!ended_) {
        const ByteSource::Chunk chunk = source_.fill(buffer_.data(), buffer_.size());
        if (chunk.failed) failed_ = true;
        if (chunk.failed || chunk.count == 0) ended_ = true;
        std::uint8_t* begin = buffer_.data();
        std::uint8_t* end = begin + chunk.count;
        if (mode_ == Mode::text) {
            if (auto* ctrl_z = static_cast<std::uint8_t*>(std::memchr(begin, 0x1A, chunk.count))) {
                end = ctrl_z;
                ended_ = true;
            }
            end = remove_carriage_returns(begin, end);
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
    const std::uint8_t* end = expand_line_feeds(begin, begin + count, expanded_.data());
    failed_ = !sink_.store(expanded_.data(), static_cast<std::size_t>(end - expanded_.data()));
}

void ByteWriter::put_bytes(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        if (next_ == buffer_.end()) drain();
        const std::size_t room = static_cast<std::size_t>(buffer_.end() - next_);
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
        // The library's memchr is the fastest scan there is; a run ends at the nearer stop.
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(run.data(), stop, run.size()));
        auto length = found != nullptr ? static_cast<std::size_t>(found - run.data()) : run.size();
        if (const auto* other = static_cast<const std::uint8_t*>(std::memchr(run.data(), other_stop, length))) {
            found = other;
            length = static_cast<std::size_t>(other - run.data());
        }
        out.put_bytes(run.data(), length);
        in.advance(length);
        if (found != nullptr) return;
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
