// The names that files of a TR-DOS catalogue take on a PC: one mapping, the same on every
// system, whose names every system accepts, so that files extracted anywhere unpack anywhere.
// A catalogue name may hold any byte; a PC name may not. The mapping:
// - the name without its trailing blanks, then ".$" and the type letter (".T" for the data
//   alone);
// - each byte that Windows forbids in a name (< > : " / \ | ? * and the control bytes), DEL,
//   the % that introduces the form, and each byte from 0x80 on (unless shown as its code page
//   866 character) as %XX, its value in two upper-case hexadecimal digits;
// - a name of blanks alone as %20; a last character that is a dot or a blank, which Windows
//   would drop, as %2E or %20;
// - a first part (up to the first dot) that Windows takes for a device (CON, PRN, AUX, NUL,
//   COM1 to COM9, LPT1 to LPT9, in any case) with its first byte as %XX.
// So the form is reversible, and two names that differ only in case are told apart by the run
// (~2, ~3 before the extension), as Windows and macOS do not tell them apart.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "trdos/entry.hpp"

namespace trdos {

struct PcName {
    std::string stem;       // the name, in the PC form
    std::string extension;  // ".$T" or ".T", in the PC form
    bool changed = false;   // the form differs from the catalogue's bytes as they are
    [[nodiscard]] std::string whole() const { return stem + extension; }
};

// The PC name of a file of that catalogue name and type; `data`: for its data alone (NAME.T),
// else for its Beta-disk file (NAME.$T); `cp866`: bytes from 0x80 on as code page 866
// characters in UTF-8.
[[nodiscard]] PcName pc_name_of(const std::array<std::uint8_t, 8>& name, std::uint8_t type, bool data,
                                bool cp866 = false);

// The PC name of an archive's member, a single name wherever its own name points: a folder's
// slashes, a leading dot (so no ".." is left), and every byte the mapping above forbids, as
// %XX; UTF-8 characters as they are; a device's name as above.
[[nodiscard]] PcName pc_name_of_member(std::string_view name);

// The catalogue name that the stem of a PC name stands for: each %XX of the PC form (two
// upper-case hexadecimal digits) back as its byte, everything else as it is; so that a file
// extracted and put back (by add or basin, under the name of its PC file) keeps its name.
[[nodiscard]] std::string name_of_pc_stem(std::string_view stem);

// The PC names of one run: a name that an earlier file of the run took, whatever its case,
// gets "~2", "~3"... before its extension.
class PcNames {
public:
    [[nodiscard]] std::string take(const PcName& name);

private:
    std::set<std::string> taken_;
};

}  // namespace trdos
