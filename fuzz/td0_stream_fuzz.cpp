// The stream of a TD0's advanced compression on any bytes: the fast decoder gives the bytes of
// the loop that defines the decoding, read whole and stopped at a limit the input chooses.
#include "disk/lzhuf.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(disk::lzhuf(data, size) == disk::lzhuf_plain(data, size));
    if (size > 0) {
        const std::size_t limit = std::size_t{data[0]} * 37 + 1;
        FUZZ_CHECK(disk::lzhuf(data, size, limit) == disk::lzhuf_plain(data, size, limit));
    }
    return 0;
}
