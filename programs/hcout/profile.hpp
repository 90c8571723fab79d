// HCOUT's fixed values on the console frame: banner, usage, help, the modes and the
// framing of its files.
#pragma once

#include "frame/frame.hpp"

namespace converters {

inline constexpr Profile hcout_profile{
    "hcout",
    "HiSoft C files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: HCOUT zxfile pcfile\n",
    "Usage: hcout zxfile pcfile [--utf8 | --cp866]\n"
    "  zxfile     the Beta-disk file of the HiSoft C source to read; - reads standard input\n"
    "  pcfile     the PC text to write; - writes standard output\n"
    "  --utf8     write the text as UTF-8 in the ZX Spectrum character set\n"
    "  --cp866    write the text as UTF-8 in code page 866\n"
    "  -h, --help show this help\n"
    "  --version  show the version\n"
    "Exit status: 0 converted (or the usage shown), 1 a file that cannot be opened, read or\n"
    "written, 2 a usage error.\n"
    "See the manual page: man hcout\n",
    Mode::text,
    Mode::text,
    0,
    Framing::beta_file,
    TextOptions::writing};

}  // namespace converters
