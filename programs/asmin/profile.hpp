// ASMIN's fixed values on the console frame: banner, usage, help, the modes and the
// framing of its files.
#pragma once

#include "frame/frame.hpp"

namespace converters {

// The values are matched to Profile's members by position, so their order must not change. Text
// mode is for the PC file read and binary for the records written, whose bytes must pass
// unaltered. The 0 after the modes is the exit status when the usage is shown, as the help says;
// bankview has 255 there.
inline constexpr Profile asmin_profile{
    "asmin",
    "PC text to HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: ASMIN pcfile gensfile\n",
    "Usage: asmin pcfile gensfile [--utf8 | --cp866]\n"
    "  pcfile     the PC assembler text to read; - reads standard input\n"
    "  gensfile   the GENS line records to write; - writes standard output\n"
    "  --utf8     read the text as UTF-8 in the ZX Spectrum character set\n"
    "  --cp866    read the text as UTF-8 in code page 866\n"
    "  -h, --help show this help\n"
    "  --version  show the version\n"
    "Exit status: 0 converted (or the usage shown), 1 a file that cannot be opened, read or\n"
    "written, or a byte 0xFF that cuts the text short, 2 a usage error.\n"
    "See the manual page: man asmin\n",
    Mode::text,
    Mode::binary,
    0,
    Framing::none,
    TextOptions::reading,
    {"--utf8", "--cp866"},
    true};

}  // namespace converters
