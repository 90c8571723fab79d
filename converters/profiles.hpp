// The profile of each program built on the console frame.
#pragma once

#include "converters/frame.hpp"

namespace converters {

inline constexpr Profile bankview_profile{
    "Ostrana program bank converter V1.0, (c) 2026 the betabridge developers\n",
    "Syntax: BANKVIEW ostranafile pcfile [/t]\n"
    "                 /t - Show game type.\n",
    Mode::binary, Mode::binary, 255};

inline constexpr Profile asmin_profile{
    "PC text to HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: ASMIN pcfile gensfile\n", Mode::text, Mode::binary, 0};

inline constexpr Profile hpout_profile{
    "HiSoft Pascal ASCII files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: HPOUT zxfile pcfile\n", Mode::binary, Mode::binary, 0, Framing::beta_file};

inline constexpr Profile asmout_profile{
    "HiSoft GENS files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: ASMOUT gensfile pcfile\n", Mode::binary, Mode::binary, 0, Framing::beta_file};

inline constexpr Profile hcout_profile{
    "HiSoft C files converter V1.0, (c) 2026 the betabridge developers\n\n",
    "Syntax: HCOUT zxfile pcfile\n", Mode::text, Mode::text, 0, Framing::beta_file};

}  // namespace converters
