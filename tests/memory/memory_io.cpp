// The memory-backed source and sink and the in-memory run of a conversion.
#include "tests/memory/memory_io.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace converters {

ByteSource::Chunk MemorySource::fill(std::uint8_t* buffer, std::size_t capacity) {
    // Position never passes the size, so the subtraction cannot wrap. Ten bytes with a chunk of 4
    // and a capacity of 8 come as 4, 4, 2 and then 0.
    const std::size_t count = std::min({capacity, chunk_, bytes_.size() - position_});
    // An empty vector may give a null pointer, which memcpy must not get even for no bytes.
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    // The error is reported only by a call that delivers nothing, so bytes before it still arrive.
    return {count, count == 0 && fail_at_end_};
}

bool MemorySink::store(const std::uint8_t* bytes, std::size_t count) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}

ConversionResult convert_into(Bytes& output, const Converter& convert, Mode in_mode, Mode out_mode, const Bytes& input,
                              std::size_t chunk, Framing framing) {
    // The source refers to the input without copying it, so input and output must be different
    // vectors: growing the output could move the bytes being read.
    MemorySource source(input, chunk);
    MemorySink sink(output);
    ByteReader in(source, in_mode, framing);
    ByteWriter out(sink, out_mode);
    // The flush below follows whatever the result, so a failed conversion's output is kept too.
    const ConversionResult result = convert(in, out);
    // A memory sink takes everything: a failed flush is a fault of the writer.
    if (!out.flush()) std::abort();
    return result;
}

InMemory run_in_memory(const Converter& convert, Mode in_mode, Mode out_mode, const Bytes& input, std::size_t chunk,
                       Framing framing) {
    InMemory run;
    run.result = convert_into(run.output, convert, in_mode, out_mode, input, chunk, framing);
    return run;
}

Bytes convert_in_memory(const Converter& convert, Mode in_mode, Mode out_mode, const Bytes& input, std::size_t chunk,
                        Framing framing) {
    // The result is dropped here; a caller that must notice a failed conversion needs
    // run_in_memory.
    return run_in_memory(convert, in_mode, out_mode, input, chunk, framing).output;
}

Bytes convert_in_memory(const Profile& profile, const Converter& convert, const Bytes& input, std::size_t chunk) {
    return convert_in_memory(convert, profile.input_mode, profile.output_mode, input, chunk, profile.input_framing);
}

}  // namespace converters
