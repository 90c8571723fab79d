// The profile of each program built on the console frame.
#pragma once

#include "converters/frame.hpp"

namespace converters {

// Constant tables that tell the console frame how to present and run each converter: its texts,
// then the modes of input and output and, where given, framing and text options. A main such as
// HPOUT's passes its table to run_frame() with the conversion, and the modes must suit that
// conversion because they decide whether line ends change on the way. Neighbouring string literals
// join into one text, so a comma added between them would shift the later values.
inline constexpr Profile bankview_profile{
    "bankview",
    "Ostrana program bank converter V1.0, (c) 2026 the betabridge developers\n",
    "Syntax: BANKVIEW ostranafile pcfile [/t]\n"
    "                 /t - Show game type.\n",
    "Usage: bankview ostranafile pcfile [/t] [--utf8]\n"
    "  ostranafile  the program-bank catalogue to read; - reads standard input\n"
    "  pcfile       the listing to write; - writes standard output\n"
    "  /t           show the TYPE column\n"
    "  --utf8       write the listing in UTF-8 instead of code page 437\n"
    "  --help       show this help\n"
    "  --version    show the version\n"
    "See the manual page: man bankview\n",
    Mode::binary, Mode::binary, 255};

inline constexpr Profile asmin_profile{
    "asmin",
    "PC text to HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: ASMIN pcfile gensfile\n",
    "Usage: asmin pcfile gensfile [--utf8 | --cp866]\n"
    "  pcfile     the PC assembler text to read; - reads standard input\n"
    "  gensfile   the GENS line records to write; - writes standard output\n"
    "  --utf8     read the text as UTF-8 in the ZX Spectrum character set\n"
    "  --cp866    read the text as UTF-8 in code page 866\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "See the manual page: man asmin\n",
    Mode::text, Mode::binary, 0, Framing::none, TextOptions::reading};

// pascal_to_text writes CR LF itself; a text-mode writer would make it CR CR LF.
inline constexpr Profile hpout_profile{
    "hpout",
    "HiSoft Pascal ASCII files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: HPOUT zxfile pcfile\n",
    "Usage: hpout zxfile pcfile [--utf8 | --cp866]\n"
    "  zxfile     the Beta-disk file of the HiSoft Pascal source to read; - reads standard input\n"
    "  pcfile     the PC text to write; - writes standard output\n"
    "  --utf8     write the text as UTF-8 in the ZX Spectrum character set\n"
    "  --cp866    write the text as UTF-8 in code page 866\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "See the manual page: man hpout\n",
    Mode::binary, Mode::binary, 0, Framing::beta_file, TextOptions::writing};

// Input is binary because CR ends each record: a text-mode reader would drop it, and with it the
// low byte of line number 13.
inline constexpr Profile asmout_profile{
    "asmout",
    "HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: ASMOUT gensfile pcfile\n",
    "Usage: asmout gensfile pcfile [--utf8 | --cp866]\n"
    "  gensfile   the Beta-disk file of GENS line records to read; - reads standard input\n"
    "  pcfile     the PC text to write; - writes standard output\n"
    "  --utf8     write the text as UTF-8 in the ZX Spectrum character set\n"
    "  --cp866    write the text as UTF-8 in code page 866\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "See the manual page: man asmout\n",
    Mode::binary, Mode::binary, 0, Framing::beta_file, TextOptions::writing};

// Text on both sides, as c_to_text leaves line ends alone: CR LF is read as LF and written as CR
// LF again, and a lone LF gains its CR.
inline constexpr Profile hcout_profile{
    "hcout",
    "HiSoft C files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: HCOUT zxfile pcfile\n",
    "Usage: hcout zxfile pcfile [--utf8 | --cp866]\n"
    "  zxfile     the Beta-disk file of the HiSoft C source to read; - reads standard input\n"
    "  pcfile     the PC text to write; - writes standard output\n"
    "  --utf8     write the text as UTF-8 in the ZX Spectrum character set\n"
    "  --cp866    write the text as UTF-8 in code page 866\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "See the manual page: man hcout\n",
    Mode::text, Mode::text, 0, Framing::beta_file, TextOptions::writing};

}  // namespace converters
