// The block kernels: pure functions over memory that do the work of a conversion's plain loop
// 64 bytes at a time, with the state of the loop carried in and out.
// Each one gives exactly the bytes of the loop it stands beside, for any split of the input
// into calls; the tests and fuzz targets hold them to that. Nothing here knows a conversion's
// code: a conversion is handed the kernels of the path its program chose.
//
// Memory contract of every kernel: it may read up to 64 bytes past the end of its input and
// write up to 64 bytes past the end of what it reports written (the reader's and writer's
// buffers carry that margin), and it never writes more than the bound its comment gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
using RecordsToText = Outcome (*)(const std::uint8_t* in, std::size_t count, std::uint8_t* out, RecordState& state,
                                  unsigned field, bool field_may_end);

// HCOUT over text as read, into text as it goes to the file: the reader's text mode (CRs
// dropped), the copy up to a byte 0xFF, and the writer's (a CR before every LF) at once. A
// block of CR LF line ends comes out as it went in. Writes at most 2 bytes an input byte.
using TextToText = Outcome (*)(const std::uint8_t* in, std::size_t count, std::uint8_t* out);

// The paths a conversion can take. plain: its own loop, byte by byte. portable: block kernels
// in plain C++ for any processor. avx2, avx512: block kernels on that vector unit. A
// conversion keeps a path only where it is faster there than the next narrower one; asked
// for a path it lacks, it takes the widest one below it that it has.
enum class Path { plain, portable, avx2, avx512 };
inline constexpr Path every_path[] = {Path::plain, Path::portable, Path::avx2, Path::avx512};

// "plain", "portable", "avx2", "avx512".
[[nodiscard]] std::string_view path_name(Path path);
// The path of that name; false when the name is none of them.
[[nodiscard]] bool path_named(std::string_view name, Path& path);
// Whether this build and this processor can run the path (plain and portable always can).
[[nodiscard]] bool runs_here(Path path);
// The widest path that runs here, at most `asked`.
[[nodiscard]] Path runnable(Path asked = Path::avx512);

// Each conversion's kernels on a path; null where that conversion takes its plain loop.
struct GensKernels {
    TextToGens filtered = nullptr;  // text the reader has filtered
    TextToGens as_read = nullptr;   // text as read, CRs and all
};
[[nodiscard]] GensKernels gens_kernels(Path path);      // ASMIN
[[nodiscard]] RecordsToText records_kernel(Path path);  // ASMOUT and HPOUT
[[nodiscard]] TextToText text_kernel(Path path);        // HCOUT

// An HFE's MFM cells, each stored byte's lowest bit the earliest cell, read 64 cells a stored
// word. `quiet`: the first word from `w` on, before `end`, where an A1 sync can begin by the
// cells that break MFM's clock rule (as the disk layer's loop tests a word), or where fewer
// than a step of words is left before `end`; it reads the words w - 1 to end + 1 and needs
// w >= 1. `bytes`: of the bytes whose 16 cells begin at cell `cell` and each 16 cells on, up
// to `count`, the first ones, a whole number of steps, into `out`: how many; it reads the
// stored bytes from cell / 8 to cell / 8 + 2 x count + 2 and writes no more than it reports.
struct MfmKernels {
    std::size_t (*quiet)(const std::uint8_t* stored, std::size_t w, std::size_t end) = nullptr;
    std::size_t (*bytes)(const std::uint8_t* stored, std::size_t cell, std::size_t count, std::uint8_t* out) = nullptr;
};
// Null kernels on the plain and portable paths, where the disk layer's own loops run.
[[nodiscard]] MfmKernels mfm_kernels(Path path);

// Where the vector units' kernels are built: x86-64.
#if defined(__x86_64__) || defined(_M_X64)
#define BETABRIDGE_X86_KERNELS 1
#endif

}  // namespace converters::kernels
