// The start-address grammar of DISKWRAP: [+|-] then decimal digits or $ and hex digits.
#pragma once

#include <cstdint>
#include <string_view>

namespace betapack {

struct StartAddress {
    // 0 when the text is a number; otherwise the 1-based position where the conversion stopped.
    int RC = 0;
    // The signed 32-bit value (two's complement); meaningful only when RC is 0.
    std::int32_t value = 0;
};

[[nodiscard]] StartAddress convert_start_address(std::string_view text);

}  // namespace betapack
