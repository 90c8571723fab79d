// The GENS source format: line records of a 16-bit little-endian line number, the text and a
// CR. ASMIN writes it from PC text, ASMOUT reads it back from inside a Beta-disk file.
#pragma once

#include "convert/conversion.hpp"
#include "kernels/kernels.hpp"

namespace converters {

inline constexpr int gens_record_end = 0x0D;
inline constexpr int gens_blank_run = 0x09;

// ASMIN: PC text, read in text mode, into numbered records. Up to the first double quote or
// semicolon of a line every run of blanks becomes one TAB; every line ends with CR. A byte
// 0xFF ends the text; when more text follows it, the line that holds it is reported.
ConversionResult text_to_gens(ByteReader& in, ByteWriter& out);

// ASMOUT: drops the 17-byte Beta file header and every line number, writes each record's text
// with CR LF, up to the end of the input or the first byte 0xFF.
ConversionResult gens_to_text(ByteReader& in, ByteWriter& out);

// The same two over block kernels; with none (null), the plain loop.
ConversionResult text_to_gens_in_blocks(ByteReader& in, ByteWriter& out, const kernels::GensKernels& kernels);
ConversionResult gens_to_text_in_blocks(ByteReader& in, ByteWriter& out, kernels::RecordsToText kernel);

// ASMIN and ASMOUT on a path: its kernels, or the plain loop where it has none. Inline, so that
// a program that calls one links that one's kernels alone.
inline ConversionResult asmin(ByteReader& in, ByteWriter& out, kernels::Path path) {
    return text_to_gens_in_blocks(in, out, kernels::gens_kernels(path));
}
inline ConversionResult asmout(ByteReader& in, ByteWriter& out, kernels::Path path) {
    return gens_to_text_in_blocks(in, out, kernels::records_kernel(path));
}

}  // namespace converters
