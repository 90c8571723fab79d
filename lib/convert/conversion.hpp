// The one shape of every conversion: the bytes of a reader turned into the bytes of a writer.
#pragma once

#include <cstdint>

#include "kernels/kernels.hpp"
#include "stream/byte_io.hpp"

namespace converters {

// What a conversion reports besides its output: the line of the input text that holds a byte
// 0xFF which ended the conversion while more text followed it (1-based; 0 when the text was
// converted to its end).
struct ConversionResult {
    std::uint64_t cut_at_line = 0;
};

using Conversion = ConversionResult (*)(ByteReader& in, ByteWriter& out);

// A conversion on a path of block kernels: the plain loop where the path has none for it.
using ConversionOnPath = ConversionResult (*)(ByteReader& in, ByteWriter& out, kernels::Path path);

}  // namespace converters
