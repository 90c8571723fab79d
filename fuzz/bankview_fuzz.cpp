// BANKVIEW's catalogue reader and listing writer on any catalogue: the fixed head, whole rows
// with their bars in the head's columns, at most 32767 of them, and independence from where
// the buffer refills fall.
#include <cstring>

#include "banklist/catalogue.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;
using converters::Mode;

namespace {

template <bool ShowType>
void list(converters::ByteReader& in, converters::ByteWriter& out) {
    banklist::list_catalogue(in, out, ShowType);
}

template <bool ShowType>
void check(const Bytes& input) {
    const std::size_t head_size = ShowType ? 117 : 102;
    const std::size_t row_size = ShowType ? 39 : 34;
    // The positions of the bars in a head line and in a row (the crossings of the columns).
    const std::size_t bars[] = {0, 13, 18, 26, 31, 36};
    const std::size_t bar_count = ShowType ? 6 : 5;

    const Bytes out = convert(list<ShowType>, Mode::binary, Mode::binary, input);
    FUZZ_CHECK(out == convert(list<ShowType>, Mode::binary, Mode::binary, input, chunk_for(input)));
    FUZZ_CHECK(out.size() >= head_size);
    FUZZ_CHECK((out.size() - head_size) % row_size == 0);
    FUZZ_CHECK((out.size() - head_size) / row_size <= 32767);
    const std::size_t line = head_size / 3;
    FUZZ_CHECK(std::memcmp(out.data() + line, ShowType ? "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3" "DISK\xB3TYPE\xB3\r\n"
                                                       : "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3" "DISK\xB3\r\n",
                           line) == 0);
    for (std::size_t row = head_size; row < out.size(); row += row_size) {
        for (std::size_t b = 0; b < bar_count; ++b) FUZZ_CHECK(out[row + bars[b]] == 0xB3);
        FUZZ_CHECK(out[row + row_size - 2] == 0x0D && out[row + row_size - 1] == 0x0A);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    // One layout a run: a listing of 32767 rows is large, and the header byte it is chosen by
    // is dropped unread by the lister anyway.
    if (size > 0 && (data[0] & 1) != 0) {
        check<true>(input);
    } else {
        check<false>(input);
    }
    return 0;
}
