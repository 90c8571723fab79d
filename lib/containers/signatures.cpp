// The table of what other files are, each row its evidence and its words.
#include "containers/signatures.hpp"

#include <array>

namespace containers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The cast makes the comparison one of byte values: char may be signed, and then the 0x89 that
// begins the PNG signature would be negative and never equal its byte.
bool starts(const Bytes& b, std::string_view signature) {
    return b.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), b.begin(),
                      [](char s, std::uint8_t c) { return static_cast<std::uint8_t>(s) == c; });
}

// Whether a 720 KB or 1.44 MB image begins with a boot sector (0x55 0xAA at its end).
bool boot_sector(const Bytes& b) { return b.size() >= 512 && b[510] == 0x55 && b[511] == 0xAA; }

// One kind of file: `is` decides from the bytes, and `what` is the phrase handed back. The test is
// a plain function pointer, so a row's lambda cannot capture anything.
struct Row {
    bool (*is)(const Bytes&, std::string_view extension);
    std::string_view what;
};

// The first row that matches answers, so the order counts: the rows that know a signature stand
// before those that go by size, and an archive of exactly 819,200 bytes is still called an
// archive. The two PC sizes count only together with the boot sector's last two bytes.
constexpr std::array<Row, 9> table{{
    {[](const Bytes& b, std::string_view) { return starts(b, "EXTENDED CPC DSK"); },
     "a +3 or CPC disk image (EDSK), not a TR-DOS one: +3DOS and AMSDOS are not read here"},
    {[](const Bytes& b, std::string_view) { return starts(b, "MV - CPC"); },
     "a +3 or CPC disk image (DSK), not a TR-DOS one: +3DOS and AMSDOS are not read here"},
    {[](const Bytes& b, std::string_view) { return starts(b, "SCP") && b.size() > 16; },
     "an SCP flux image: a disk's flux is not read here"},
    {[](const Bytes& b, std::string_view) { return starts(b, "Rar!\x1A\x07"); },
     "a RAR archive: RAR is not read here (unrar unpacks it)"},
    {[](const Bytes& b, std::string_view) { return starts(b, "7z\xBC\xAF\x27\x1C"); },
     "a 7-Zip archive: 7-Zip is not read here (7z unpacks it)"},
    {[](const Bytes& b, std::string_view) { return starts(b, "BZh") && b.size() > 10; },
     "a bzip2 file: bzip2 is not read here (bunzip2 unpacks it)"},
    {[](const Bytes& b, std::string_view) { return starts(b, "\x89PNG\r\n\x1A\n"); },
     "a PNG picture: scrin makes a screen of one"},
    {[](const Bytes& b, std::string_view) { return b.size() == 819200; },
     "an MGT disk image (+D or DISCiPLE, 819,200 bytes), not a TR-DOS one: its DOS is not read here"},
    {[](const Bytes& b, std::string_view) { return (b.size() == 737280 || b.size() == 1474560) && boot_sector(b); },
     "a PC disk image (720 KB or 1.44 MB, a boot sector at its start), not a TR-DOS one: its DOS is not read "
     "here"},
}};

}  // namespace

std::string what_it_is(const Bytes& bytes, std::string_view extension) {
    for (const Row& row : table) {
        if (row.is(bytes, extension)) return std::string(row.what);
    }
    return {};
}

}  // namespace containers
