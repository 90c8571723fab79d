// BANKVIEW's fixed values on the console frame: banner, usage, help, the modes and the
// framing of its files.
#pragma once

#include "frame/frame.hpp"

namespace converters {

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
    "  -h, --help   show this help\n"
    "  --version    show the version\n"
    "Exit status: 0 listed, 255 the usage shown, 1 a file that cannot be opened, read or\n"
    "written, 2 a usage error.\n"
    "See the manual page: man bankview\n",
    Mode::binary,
    Mode::binary,
    255,
    Framing::none,
    TextOptions::none,
    {"--utf8", ""}};

}  // namespace converters
