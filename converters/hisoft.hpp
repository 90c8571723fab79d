// Extracting HiSoft Pascal and HiSoft C source texts from Beta-disk files as PC text.
#pragma once

#include "converters/conversion.hpp"

namespace converters {

// HPOUT: drops the 17-byte header and each line's 3-byte prefix, writes each line's text
// with CR LF, up to the end of the input or the first byte 0xFF.
ConversionResult pascal_to_text(ByteReader& in, ByteWriter& out);

// HCOUT: drops the 17-character header and copies the rest up to the end of the input or the
// first byte 0xFF; line ends are left to the text-mode reader and writer.
ConversionResult c_to_text(ByteReader& in, ByteWriter& out);

// HPOUT and HCOUT over the block kernels of the active path (which must have them). HCOUT's
// kernel does the reader's and the writer's text modes at once, when both are in text mode.
ConversionResult pascal_to_text_in_blocks(ByteReader& in, ByteWriter& out);
ConversionResult c_to_text_in_blocks(ByteReader& in, ByteWriter& out);

// ASMOUT's and HPOUT's records after the header and the first line's field, over the kernels.
ConversionResult records_in_blocks(ByteReader& in, ByteWriter& out, unsigned field, bool field_may_end);

}  // namespace converters
