// Byte sources and sinks over memory for the tests, the fuzz targets and the benchmarks, and
// the one helper that runs a conversion over bytes as its program runs it over files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "convert/conversion.hpp"
#include "frame/frame.hpp"

namespace converters {

using Bytes = std::vector<std::uint8_t>;

// A source over bytes in memory, delivered in chunks of at most `chunk` bytes, optionally
// followed by a read error instead of the end.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const Bytes& bytes, std::size_t chunk = io_buffer_size, bool fail_at_end = false)
        : bytes_(bytes), chunk_(chunk), fail_at_end_(fail_at_end) {}
    Chunk fill(std::uint8_t* buffer, std::size_t capacity) override;

private:
    const Bytes& bytes_;
    std::size_t chunk_;
    bool fail_at_end_;
    std::size_t position_ = 0;
};

// A sink that appends to a byte vector.
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(Bytes& bytes) : bytes_(bytes) {}
    bool store(const std::uint8_t* bytes, std::size_t count) override;

private:
    Bytes& bytes_;
};

// A conversion with whatever it is bound to (a path of kernels, its options).
using Converter = std::function<ConversionResult(ByteReader&, ByteWriter&)>;

// A conversion on one path.
inline Converter on_path(ConversionOnPath convert, kernels::Path path) {
    return [convert, path](ByteReader& in, ByteWriter& out) { return convert(in, out, path); };
}

struct InMemory {
    Bytes output;
    ConversionResult result;
};

// The conversion of `input`, read in chunks of at most `chunk` bytes through a reader and a
// writer in the given modes and framing, appended to `output` (whose room is reused).
ConversionResult convert_into(Bytes& output, const Converter& convert, Mode in_mode, Mode out_mode, const Bytes& input,
                              std::size_t chunk = io_buffer_size, Framing framing = Framing::none);

// The same into a new vector.
InMemory run_in_memory(const Converter& convert, Mode in_mode, Mode out_mode, const Bytes& input,
                       std::size_t chunk = io_buffer_size, Framing framing = Framing::none);

// Its output alone.
Bytes convert_in_memory(const Converter& convert, Mode in_mode, Mode out_mode, const Bytes& input,
                        std::size_t chunk = io_buffer_size, Framing framing = Framing::none);

// The same with the modes and the framing of a program's profile.
Bytes convert_in_memory(const Profile& profile, const Converter& convert, const Bytes& input,
                        std::size_t chunk = io_buffer_size);

}  // namespace converters
