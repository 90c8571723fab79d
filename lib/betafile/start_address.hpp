// The start-address grammar of DISKWRAP: [+|-] then decimal digits or $ and hex digits.
#pragma once

#include <cstdint>
#include <string_view>

namespace betafile {

struct StartAddress {
    // 0 when the text is a number; otherwise the 1-based position where the conversion stopped.
    int RC = 0;
    // The signed 32-bit value (two's complement); meaningful only when RC is 0.
    std::int32_t value = 0;

    // What a header stores of it: the low 16 bits, with no range check.
    [[nodiscard]] std::uint16_t low16() const { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)); }
};

[[nodiscard]] StartAddress convert_start_address(std::string_view text);

}  // namespace betafile
