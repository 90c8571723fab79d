// Writes deterministic benchmark inputs of a realistic shape for each program.
//   make_input asm|lf|gens|pascal|c|catalogue|raw BYTES FILE
// asm: assembler text with CR LF line ends; lf: the same with LF alone; gens: a Beta-disk file of GENS line records;
// pascal: a Beta-disk file of HiSoft Pascal lines; c: a Beta-disk file of C text with LF;
// catalogue: a program-bank catalogue with as many games as BYTES holds, at most the largest
// count 32767; raw: arbitrary bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/assembler_text.hpp"

using bench::assembler_line;
using bench::Random;

namespace {

void put(FILE* f, const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); }

std::string beta_header() { return std::string("bench   C\0\0\0\0\0\0\0\0", 17); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_input asm|lf|gens|pascal|c|catalogue|raw BYTES FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    const auto size = std::strtoull(argv[2], nullptr, 10);
    FILE* f = std::fopen(argv[3], "wb");
    if (f == nullptr) return 1;
    Random r;
    std::uint64_t written = 0;
    std::uint16_t line_number = 1;

    if (kind == "gens" || kind == "pascal" || kind == "c") {
        put(f, beta_header());
        written = 17;
    }
    if (kind == "catalogue") {
        const auto games = static_cast<int>(size < 39 ? 0 : std::min<std::uint64_t>(32767, (size - 39) / 17));
        std::string count = std::to_string(games);
        count.resize(17, ' ');
        put(f, beta_header() + std::string(5, '\0') + count);
        for (int i = 0; i < games; ++i) {
            std::string record = "GAME" + std::to_string(100000 + i).substr(0, 6) + "0" + std::to_string(1 + i % 9) +
                                 "x" + std::to_string(i % 10) + "85A";
            put(f, record.substr(0, 17));
        }
    } else if (kind == "raw") {
        for (; written < size; ++written) std::fputc(static_cast<int>(r.next(255)), f);
    } else {
        while (written < size) {
            const std::string text = assembler_line(r);
            std::string record;
            if (kind == "asm") {
                record = text + "\r\n";
            } else if (kind == "c" || kind == "lf") {
                record = text + "\n";
            } else if (kind == "gens") {
                record = std::string{static_cast<char>(line_number & 0xFF), static_cast<char>(line_number >> 8)} +
                         text + "\r";
            } else {  // pascal: a 3-byte prefix that never holds 0xFF, the text and CR
                record = std::string{static_cast<char>(1 + line_number % 250),
                                     static_cast<char>(1 + line_number / 250 % 250), ' '} +
                         text + "\r";
            }
            ++line_number;
            if (written + record.size() > size) record.resize(size - written);
            put(f, record);
            written += record.size();
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
