// The block kernels: pure functions over memory that do the work of a conversion's plain loop
// (or of a text-mode filter) 64 bytes at a time, with the state of the loop carried in and out.
// Each one gives exactly the bytes of the loop it stands beside, for any split of the input
// into calls; the tests and fuzz targets hold them to that.
//
// Memory contract of every kernel: it may read up to 64 bytes past the end of its input and
// write up to 64 bytes past the end of what it reports written (the reader's and writer's
// buffers carry that margin), and it never writes more than the bound its comment gives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace converters::kernels {

inline constexpr std::size_t block_size = 64;

// Where a kernel stopped: the input bytes it has consumed and the end of what it wrote. With
// `at_end_byte` it stopped before a byte 0xFF that ends the text (at in[consumed]).
struct Outcome {
    std::size_t consumed = 0;
    std::uint8_t* written_end = nullptr;
    bool at_end_byte = false;
};

// ASMIN's loop between two bytes: whether blanks are still compressed on this line, whether
// the last byte was a compressed blank (so that a blank goes on the same run), and the line
// numbers.
struct GensState {
    bool compress = true;
    bool in_blank_run = false;
    std::uint16_t line = 1;
    std::uint64_t text_line = 1;
};

// PC text into GENS records, up to a byte 0xFF: filtered text, or text as read, whose CRs
// the kernel drops as the reader's text mode would. Writes at most 3 bytes an input byte.
using TextToGens = Outcome (*)(const std::uint8_t* in, std::size_t count, std::uint8_t* out, GensState& state);

// The loop of ASMOUT and HPOUT: the bytes of the line-number field or prefix still to drop.
struct RecordState {
    unsigned pending = 0;
};

// Records whose line ends are CR followed by `field` bytes of line number or prefix into PC
// text with CR LF, up to a byte 0xFF that ends the text; with `field_may_end` a 0xFF inside
// the field ends it too (HPOUT), else the field is not looked at (ASMOUT). Writes at most one
// byte more than it reads.
using RecordsToText = Outcome (*)(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                                  RecordState& state, unsigned field, bool field_may_end);

// The text-mode filters: copy without any CR (at most `count` bytes written), and copy with
// a CR before every LF (at most 2 * `count`). Both return the end of what they wrote.
using Filter = std::uint8_t* (*)(const std::uint8_t* in, std::size_t count, std::uint8_t* out);

// HCOUT over text as read, into text as it goes to the file: the reader's text mode (CRs
// dropped), the copy up to a byte 0xFF, and the writer's (a CR before every LF) at once. A
// block of CR LF line ends comes out as it went in. Writes at most 2 bytes an input byte.
using TextToText = Outcome (*)(const std::uint8_t* in, std::size_t count, std::uint8_t* out);

// The kernels of one instruction set; null where the plain loop (or filter) stands instead.
struct KernelSet {
    TextToGens text_to_gens = nullptr;
    TextToGens text_to_gens_as_read = nullptr;
    RecordsToText records_to_text = nullptr;
    TextToText text_to_text = nullptr;
    Filter drop_cr = nullptr;
    Filter insert_cr = nullptr;
};

KernelSet portable_kernels();
#if defined(__x86_64__) || defined(_M_X64)
#define BETABRIDGE_X86_KERNELS 1
KernelSet avx2_kernels();
KernelSet avx512_kernels();
#endif

}  // namespace converters::kernels
