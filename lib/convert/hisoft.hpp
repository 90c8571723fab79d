// Extracting HiSoft Pascal and HiSoft C source texts from Beta-disk files as PC text.
#pragma once

#include "convert/conversion.hpp"
#include "kernels/kernels.hpp"

namespace converters {

// HPOUT: drops the 17-byte header and each line's 3-byte prefix, writes each line's text
// with CR LF, up to the end of the input or the first byte 0xFF.
ConversionResult pascal_to_text(ByteReader& in, ByteWriter& out);

// HCOUT: drops the 17-character header and copies the rest up to the end of the input or the
// first byte 0xFF; line ends are left to the text-mode reader and writer.
ConversionResult c_to_text(ByteReader& in, ByteWriter& out);

// HPOUT and HCOUT over a block kernel; with none (null), the plain loop. HCOUT's kernel does
// the reader's and the writer's text modes at once, when both are in text mode.
ConversionResult pascal_to_text_in_blocks(ByteReader& in, ByteWriter& out, kernels::RecordsToText kernel);
ConversionResult c_to_text_in_blocks(ByteReader& in, ByteWriter& out, kernels::TextToText kernel);

// HPOUT and HCOUT on a path, as ASMIN and ASMOUT are.
inline ConversionResult hpout(ByteReader& in, ByteWriter& out, kernels::Path path) {
    return pascal_to_text_in_blocks(in, out, kernels::records_kernel(path));
}
inline ConversionResult hcout(ByteReader& in, ByteWriter& out, kernels::Path path) {
    return c_to_text_in_blocks(in, out, kernels::text_kernel(path));
}

// ASMOUT's and HPOUT's records after the header and the first line's field, over the kernel.
ConversionResult records_in_blocks(ByteReader& in, ByteWriter& out, kernels::RecordsToText kernel, unsigned field,
                                   bool field_may_end);

}  // namespace converters
