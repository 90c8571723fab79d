// Refill and drain of the byte reader and writer, where the text-mode rules are applied to a
// whole buffer at a time.
#include "stream/byte_io.hpp"

#include "betafile/header.hpp"
#include "kernels/scan.hpp"

#include <algorithm>
#include <cstring>

namespace converters {

io_detail::Storage io_detail::allocate(std::size_t size) {
    return Storage(static_cast<std::uint8_t*>(std::calloc(size, 1)));
}

ByteReader::ByteReader(ByteSource& source, Mode mode, Framing framing)
    : source_(source),
      mode_(mode),
      header_pending_(framing == Framing::beta_file),
      storage_(io_detail::allocate((mode == Mode::text ? 2 : 1) * (io_buffer_size + block_margin))) {
    if (!storage_) {
        ended_ = failed_ = true;
        return;
    }
    buffer_ = storage_.get();
    if (mode == Mode::text) raw_ = buffer_ + io_buffer_size + block_margin;
}

ByteWriter::ByteWriter(ByteSink& sink, Mode mode)
    : sink_(sink),
      mode_(mode),
      storage_(io_detail::allocate(io_buffer_size + block_margin +
                                   (mode == Mode::text ? write_unit + 2 * io_buffer_size + block_margin : 0))) {
    if (!storage_) {
        failed_ = true;
        buffer_ = spare_;
        capacity_ = sizeof spare_ - block_margin;
    } else {
        buffer_ = storage_.get();
        expanded_ = buffer_ + io_buffer_size + block_margin;
    }
    next_ = buffer_;
}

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
    } while (header_pending_ && count < betafile::header_size);
    if (header_pending_) {
        header_pending_ = false;
        header_bytes = std::min(count, betafile::header_size);
        if (count >= betafile::header_size) {
            const betafile::BETAHEADER header = betafile::decode(target);
            if (betafile::checksum_holds(header)) left_ = betafile::header_size + std::uint64_t{header.INFO.SIZE};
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

// Text mode: reads the next chunk; its header bytes go to the delivered bytes as they are,
// the rest waits to be filtered, up to the first Ctrl-Z. False at the end of the input.
bool ByteReader::read_text_chunk() {
    while (!ended_) {
        std::size_t header_bytes = 0;
        const std::size_t count = read_chunk(raw_, header_bytes);
        raw_next_ = raw_ + header_bytes;
        raw_end_ = raw_ + count;
        const auto data = static_cast<std::size_t>(raw_end_ - raw_next_);
        if (const auto* ctrl_z = static_cast<const std::uint8_t*>(std::memchr(raw_next_, 0x1A, data))) {
            raw_end_ = ctrl_z;
            ended_ = true;
        }
        if (header_bytes > 0) {
            std::memcpy(buffer_, raw_, header_bytes);
            next_ = buffer_;
            end_ = buffer_ + header_bytes;
        }
        if (header_bytes > 0 || raw_next_ != raw_end_) return true;
    }
    return false;
}

bool ByteReader::refill() {
    for (;;) {
        if (mode_ == Mode::binary) {
            std::size_t header_bytes = 0;
            const std::size_t count = ended_ ? 0 : read_chunk(buffer_, header_bytes);
            if (count > 0) {
                next_ = buffer_;
                end_ = buffer_ + count;
                return true;
            }
            if (ended_) break;
            continue;
        }
        if (raw_next_ != raw_end_) {
            // Text is copied over without its CRs.
            std::uint8_t* const end = scan::copy_without(0x0D, raw_next_, raw_end_, buffer_);
            raw_next_ = raw_end_;
            if (end != buffer_) {
                next_ = buffer_;
                end_ = end;
                return true;
            }
            continue;
        }
        next_ = end_ = nullptr;
        if (!read_text_chunk()) break;
        if (next_ != end_) return true;
    }
    next_ = end_ = nullptr;
    return false;
}

ByteReader::Input ByteReader::next_input(bool as_read_wanted) {
    if (next_ != end_) return {{next_, end_}, false};
    if (mode_ == Mode::text && as_read_wanted) {
        if (raw_next_ == raw_end_) {
            next_ = end_ = nullptr;
            if (!read_text_chunk()) return {};
            if (next_ != end_) return {{next_, end_}, false};  // a header
        }
        return {{raw_next_, raw_end_}, true};
    }
    if (!refill()) return {};
    return {{next_, end_}, false};
}

std::size_t ByteWriter::send(std::uint8_t* bytes, std::size_t count, bool all) {
    const std::size_t length = all ? count : count - count % write_unit;
    if (length > 0 && !sink_.store(bytes, length)) failed_ = true;
    std::memmove(bytes, bytes + length, count - length);
    return count - length;
}

// Makes room in the buffer. Only whole units go to the sink; the rest waits for the next
// drain, or for flush().
void ByteWriter::drain() { (void)drain_all(false); }

// Text mode: the bytes put so far go through the filter behind what waits for the sink.
void ByteWriter::filter_buffer() {
    const auto count = static_cast<std::size_t>(next_ - buffer_);
    if (carried_ + 2 * count > file_capacity()) carried_ = send(expanded_, carried_, false);
    carried_ =
        static_cast<std::size_t>(scan::copy_inserting(0x0A, 0x0D, buffer_, next_, expanded_ + carried_) - expanded_);
    next_ = buffer_;
}

std::span<std::uint8_t> ByteWriter::file_room(std::size_t at_least) {
    if (mode_ == Mode::binary) return room(at_least);
    if (failed_) {
        next_ = buffer_;
        return {buffer_, full()};
    }
    filter_buffer();
    if (file_capacity() - carried_ < at_least) carried_ = send(expanded_, carried_, false);
    return {expanded_ + carried_, expanded_ + file_capacity()};
}

void ByteWriter::commit_file(std::uint8_t* position) {
    if (mode_ == Mode::binary) {
        commit(position);
    } else if (!failed_) {
        carried_ = static_cast<std::size_t>(position - expanded_);
    }
}

bool ByteWriter::drain_all(bool all) {
    const auto count = static_cast<std::size_t>(next_ - buffer_);
    if (failed_) {
        next_ = buffer_;
        carried_ = 0;
        return false;
    }
    if (mode_ == Mode::binary) {
        next_ = buffer_ + send(buffer_, count, all);
        return !failed_;
    }
    filter_buffer();
    carried_ = send(expanded_, carried_, all);
    return !failed_;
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

bool ByteWriter::flush() { return drain_all(true); }

}  // namespace converters
