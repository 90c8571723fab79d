// BANKVIEW's listing of any catalogue against the reference listing, in whole buffers and in
// chunks of any size, with the head and the bars of every row where the head has them.
#include <cstring>
#include <string_view>

#include "bankview/options.hpp"
#include "fuzz/support.hpp"

using namespace fuzz;

namespace {

template <bool ShowType>
converters::ConversionResult list(converters::ByteReader& in, converters::ByteWriter& out) {
    return banklist::list_catalogue(in, out, {ShowType});
}

// The listing as the catalogue layout reads: 22 bytes dropped, the count as digit bytes
// (0x30 to 0x7F) in a field of 17 bytes, then a row for every 17 bytes while the count lasts;
// every byte past the end of the catalogue is 0xFF.
Bytes reference_listing(const Bytes& catalogue, bool show_type) {
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < catalogue.size() ? catalogue[i] : 0xFF; };
    std::size_t p = 22;
    std::int16_t count = 0;
    std::size_t digits = 0;
    for (std::uint8_t b = at(p++); b >= 0x30 && b <= 0x7F; b = at(p++), ++digits) {
        count = static_cast<std::int16_t>(count * 10 + (b - 48));
    }
    if (digits < 16) p += 16 - digits;
    const std::string_view head4 =
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
        "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3"
        "DISK\xB3\r\n"
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5"
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n";
    const std::string_view head5 =
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
        "\xB3    GAME    \xB3YEAR\xB3+LEVELS\xB3"
        "DISK\xB3TYPE\xB3\r\n"
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5"
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n";
    const std::string_view head = show_type ? head5 : head4;
    Bytes out(head.begin(), head.end());
    for (std::int16_t row = 0; row < count; ++row, p += 17) {
        const auto field = [&](std::initializer_list<std::size_t> offsets) {
            for (const std::size_t o : offsets) out.push_back(at(p + o));
        };
        const auto text = [&](std::string_view t) { out.insert(out.end(), t.begin(), t.end()); };
        text("\xB3 ");
        field({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        text(" \xB3 ");
        field({14, 15});
        text(" \xB3   ");
        field({13});
        text("   \xB3 ");
        field({10, 11});
        text(" \xB3");
        if (show_type) {
            text("  ");
            field({16});
            text(" \xB3");
        }
        text("\r\n");
    }
    return out;
}

template <bool ShowType>
void check(const Bytes& input) {
    const Bytes want = reference_listing(input, ShowType);
    for (const std::size_t chunk : {converters::io_buffer_size, chunk_for(input)}) {
        FUZZ_CHECK(converters::convert_in_memory(banklist::bankview_program.profile, list<ShowType>, input, chunk) ==
                   want);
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
