// Refill and drain of the byte reader and writer, where the text-mode rules are applied to a
// whole buffer at a time.
#include "converters/byte_io.hpp"

#include <algorithm>
#include <cstring>

namespace converters {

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
            end = std::remove(begin, end, std::uint8_t{0x0D});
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
    std::uint8_t* out = expanded_.data();
    for (std::size_t i = 0; i < count; ++i) {
        if (begin[i] == 0x0A) *out++ = 0x0D;
        *out++ = begin[i];
    }
    failed_ = !sink_.store(expanded_.data(), static_cast<std::size_t>(out - expanded_.data()));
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
