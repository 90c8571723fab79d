// The keyword tokens, 0xA3 to 0xFF.
#include "basic/basic.hpp"

namespace basic {

// Looks the word up by position: the token less 0xA3 is the index, so 0xEA gives 71, "REM". The
// views point at string literals, so a result stays valid for the whole run.
std::string_view keyword(std::uint8_t token) {
    static constexpr std::string_view words[] = {
        "SPECTRUM", "PLAY",   "RND",   "INKEY$", "PI",     "FN",     "POINT",     "SCREEN$", "ATTR",    "AT",
        "TAB",      "VAL$",   "CODE",  "VAL",    "LEN",    "SIN",    "COS",       "TAN",     "ASN",     "ACS",
        "ATN",      "LN",     "EXP",   "INT",    "SQR",    "SGN",    "ABS",       "PEEK",    "IN",      "USR",
        "STR$",     "CHR$",   "NOT",   "BIN",    "OR",     "AND",    "<=",        ">=",      "<>",      "LINE",
        "THEN",     "TO",     "STEP",  "DEF FN", "CAT",    "FORMAT", "MOVE",      "ERASE",   "OPEN #",  "CLOSE #",
        "MERGE",    "VERIFY", "BEEP",  "CIRCLE", "INK",    "PAPER",  "FLASH",     "BRIGHT",  "INVERSE", "OVER",
        "OUT",      "LPRINT", "LLIST", "STOP",   "READ",   "DATA",   "RESTORE",   "NEW",     "BORDER",  "CONTINUE",
        "DIM",      "REM",    "FOR",   "GO TO",  "GO SUB", "INPUT",  "LOAD",      "LIST",    "LET",     "PAUSE",
        "NEXT",     "POKE",   "PRINT", "PLOT",   "RUN",    "SAVE",   "RANDOMIZE", "IF",      "CLS",     "DRAW",
        "CLEAR",    "RETURN", "COPY"};
    // Holds the table to 93 words, one for each token; a word left out or added stops the build,
    // but two swapped words would pass.
    static_assert(sizeof words / sizeof words[0] == 0x100 - 0xA3);
    // Only the lower bound needs a test, as a byte cannot exceed 0xFF, the last entry.
    return token >= 0xA3 ? words[token - 0xA3] : std::string_view();
}

}  // namespace basic
