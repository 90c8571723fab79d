// Assembler text of a realistic shape for the benchmarks: labels, runs of blanks of every
// length, mnemonics, operands, strings and comments, the same bytes in every run.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// A small linear congruential generator, so that every run writes the same bytes.
struct Random {
    std::uint32_t state = 12345;
    std::uint32_t next(std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    }
};

inline const char* const labels[] = {"", "", "", "LOOP", "START", "NEXT1", "PRINT"};
inline const char* const mnemonics[] = {"LD", "JR", "CALL", "PUSH", "POP", "INC", "DJNZ", "RET", "DEFM"};
inline const char* const operands[] = {"A,B", "HL,(IX+5)", "NZ,LOOP", "BC", "\"Hi  there\"", "16", "(HL),A"};
inline const char* const comments[] = {"", "", "", "   ; next  byte", " ; count down"};

inline std::string assembler_line(Random& r) {
    std::string line = labels[r.next(7)];
    line.append(1 + r.next(8), ' ');
    line += mnemonics[r.next(9)];
    line.append(1 + r.next(3), ' ');
    line += operands[r.next(7)];
    line += comments[r.next(5)];
    return line;
}

}  // namespace bench
