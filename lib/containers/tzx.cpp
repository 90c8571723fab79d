// TZX: "ZXTape!", 0x1A, a major and a minor version, then blocks, each an ID byte and a body
// whose length its ID's layout gives (a block from after version 1.10 starts with the 32-bit
// length of the rest, so that one of an unknown ID can be stepped over). The standard speed,
// turbo speed and pure data blocks (0x10, 0x11, 0x14) carry ROM-loader data as a TAP block
// does: a flag, the payload and a checksum; the others are tones, pulses, recordings and
// information, which a TAP cannot carry.
#include "containers/tzx.hpp"

#include <array>
#include <cstring>

#include "trdos/entry.hpp"

namespace tape {
namespace {

using trdos::format;

constexpr std::size_t header_size = 10;

std::size_t u16(const Bytes& b, std::size_t at) { return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0; }
std::size_t u24(const Bytes& b, std::size_t at) {
    return at + 3 <= b.size() ? u16(b, at) | std::size_t{b[at + 2]} << 16 : 0;
}
std::size_t u32(const Bytes& b, std::size_t at) {
    return at + 4 <= b.size() ? u24(b, at) | std::size_t{b[at + 3]} << 24 : 0;
}

struct Kind {
    std::uint8_t id;
    const char* name;
};
constexpr std::array<Kind, 31> kinds{{{0x10, "standard speed data"},
                                      {0x11, "turbo speed data"},
                                      {0x12, "pure tone"},
                                      {0x13, "pulse sequence"},
                                      {0x14, "pure data"},
                                      {0x15, "direct recording"},
                                      {0x16, "C64 ROM data"},
                                      {0x17, "C64 turbo data"},
                                      {0x18, "CSW recording"},
                                      {0x19, "generalized data"},
                                      {0x20, "pause"},
                                      {0x21, "group start"},
                                      {0x22, "group end"},
                                      {0x23, "jump"},
                                      {0x24, "loop start"},
                                      {0x25, "loop end"},
                                      {0x26, "call sequence"},
                                      {0x27, "return from sequence"},
                                      {0x28, "select block"},
                                      {0x2A, "stop if 48K"},
                                      {0x2B, "set signal level"},
                                      {0x30, "text description"},
                                      {0x31, "message"},
                                      {0x32, "archive info"},
                                      {0x33, "hardware type"},
                                      {0x34, "emulation info"},
                                      {0x35, "custom info"},
                                      {0x40, "snapshot"},
                                      {0x5A, "glue"},
                                      {0x00, nullptr},
                                      {0x00, nullptr}}};

const char* name_of(std::uint8_t id) {
    for (const Kind& k : kinds) {
        if (k.name != nullptr && k.id == id) return k.name;
    }
    return "unknown";
}

// The length of a block's body (after its ID) at `at`, from its layout; for an ID not in the
// table, the extension rule's 32-bit length.
std::size_t body_length(const Bytes& b, std::uint8_t id, std::size_t at) {
    switch (id) {
    case 0x10:
        return 4 + u16(b, at + 2);
    case 0x11:
        return 0x12 + u24(b, at + 0x0F);
    case 0x12:
        return 4;
    case 0x13:
        return 1 + 2 * std::size_t{at < b.size() ? b[at] : 0u};
    case 0x14:
        return 0x0A + u24(b, at + 7);
    case 0x15:
        return 8 + u24(b, at + 5);
    case 0x20:
    case 0x23:
    case 0x24:
        return 2;
    case 0x21:
    case 0x30:
        return 1 + std::size_t{at < b.size() ? b[at] : 0u};
    case 0x22:
    case 0x25:
    case 0x27:
        return 0;
    case 0x26:
        return 2 + 2 * u16(b, at);
    case 0x28:
    case 0x32:
        return 2 + u16(b, at);
    case 0x2A:
        return 4;
    case 0x2B:
        return 5;
    case 0x31:
        return 2 + std::size_t{at + 1 < b.size() ? b[at + 1] : 0u};
    case 0x33:
        return 1 + 3 * std::size_t{at < b.size() ? b[at] : 0u};
    case 0x34:
        return 8;
    case 0x35:
        return 0x14 + u32(b, at + 0x10);
    case 0x40:
        return 4 + u24(b, at + 1);
    case 0x5A:
        return 9;
    default:
        return 4 + u32(b, at);  // 0x16, 0x17, 0x18, 0x19 and any later ID
    }
}

// A text of the block, its bytes from `at`, printable ASCII as it is and the rest as \xNN.
std::string text_at(const Bytes& b, std::size_t at, std::size_t count) {
    std::string raw;
    for (std::size_t i = 0; i < count && at + i < b.size(); ++i)
        raw += static_cast<char>(b[at + i] == 0x0D ? ' ' : b[at + i]);
    return "\"" + trdos::shown(raw) + "\"";
}

// What a TAP record of a ROM-data block (its ID at at - 1) does not carry: a TAP's block plays
// with the ROM's timings, a pilot tone of 8063 pulses before a header (3223 before data), every
// bit of its last byte, and the standard pause of 1000 ms after it.
std::vector<std::string> beyond_tap(const Bytes& b, std::uint8_t id, std::size_t at, const Bytes& data) {
    std::vector<std::string> beyond;
    const std::size_t pause = id == 0x10 ? u16(b, at) : id == 0x11 ? u16(b, at + 0x0D) : u16(b, at + 5);
    if (pause != 1000) beyond.push_back(format("its pause of %zu ms (a TAP's blocks take 1000)", pause));
    if (id == 0x10) return beyond;
    const unsigned used = id == 0x11 ? b[at + 0x0C] : b[at + 4];
    if (used != 8) beyond.push_back(format("the %u bits it uses of its last byte (a TAP's uses 8)", used));
    const std::size_t zero = id == 0x11 ? u16(b, at + 6) : u16(b, at);
    const std::size_t one = id == 0x11 ? u16(b, at + 8) : u16(b, at + 2);
    if (id == 0x14) {
        beyond.push_back("that it has no pilot tone or sync pulses (a TAP's blocks have the ROM's)");
    } else {
        const std::size_t pulses = !data.empty() && data[0] < 0x80 ? 8063 : 3223;
        if (u16(b, at) != 2168 || u16(b, at + 2) != 667 || u16(b, at + 4) != 735 || u16(b, at + 0x0A) != pulses) {
            beyond.push_back(
                format("its pilot of %zu pulses of %zu T-states and sync %zu %zu (the ROM's: %zu of "
                       "2168, sync 667 735)",
                       u16(b, at + 0x0A), u16(b, at), u16(b, at + 2), u16(b, at + 4), pulses));
        }
    }
    if (zero != 855 || one != 1710) {
        beyond.push_back(format("its bits of %zu and %zu T-states (the ROM's: 855 and 1710)", zero, one));
    }
    return beyond;
}

// What a block says, as tzxlist tells it: timings, counts, pauses, texts and names.
std::string details_of(const Bytes& b, std::uint8_t id, std::size_t at, std::size_t body) {
    switch (id) {
    case 0x10:
        return format("pause %zu ms", u16(b, at));
    case 0x11:
        return format("pilot %zu x %zu, sync %zu %zu, bits %zu %zu, pause %zu ms, %u bits used of its last byte",
                      u16(b, at + 0x0A), u16(b, at), u16(b, at + 2), u16(b, at + 4), u16(b, at + 6), u16(b, at + 8),
                      u16(b, at + 0x0D), b[at + 0x0C]);
    case 0x12:
        return format("%zu pulses of %zu T-states", u16(b, at + 2), u16(b, at));
    case 0x13:
        return format("%u pulses", b[at]);
    case 0x14:
        return format("bits %zu %zu, pause %zu ms, %u bits used of its last byte", u16(b, at), u16(b, at + 2),
                      u16(b, at + 5), b[at + 4]);
    case 0x15:
        return format("%zu T-states a sample, pause %zu ms", u16(b, at), u16(b, at + 2));
    case 0x18:
        return format("%zu Hz, pause %zu ms", u24(b, at + 6), u16(b, at + 4));
    case 0x19:
        return format("pause %zu ms", u16(b, at + 4));
    case 0x20:
        return u16(b, at) == 0 ? std::string("stop the tape") : format("%zu ms", u16(b, at));
    case 0x21:
        return text_at(b, at + 1, b[at]);
    case 0x23:
        return format("to block %+d", static_cast<int>(static_cast<std::int16_t>(u16(b, at))));
    case 0x24:
        return format("%zu times", u16(b, at));
    case 0x26:
        return format("%zu calls", u16(b, at));
    case 0x28:
        return format("%u selections", at + 2 < b.size() ? b[at + 2] : 0u);
    case 0x2B:
        return format("level %s", at + 4 < b.size() && b[at + 4] != 0 ? "high" : "low");
    case 0x30:
        return text_at(b, at + 1, b[at]);
    case 0x31:
        return text_at(b, at + 2, b[at + 1]) + format(" for %u s", b[at]);
    case 0x32: {
        // Each text with what it is: title, publisher, author...
        static constexpr std::array<const char*, 9> what{"title", "publisher", "author", "year",  "language",
                                                         "type",  "price",     "loader", "origin"};
        std::string text;
        std::size_t p = at + 3;
        for (std::size_t n = 0; n < (at + 2 < b.size() ? b[at + 2] : 0u) && p + 2 <= at + body; ++n) {
            const std::uint8_t kind = b[p];
            const std::size_t length = b[p + 1];
            text += (text.empty() ? "" : ", ") +
                    std::string(kind < what.size() ? what[kind]
                                : kind == 0xFF     ? "comment"
                                                   : "info") +
                    " " + text_at(b, p + 2, std::min(length, at + body - std::min(at + body, p + 2)));
            p += 2 + length;
        }
        return text;
    }
    case 0x33:
        return format("%u machines", b[at]);
    case 0x35:
        return text_at(b, at, 16);
    default:
        return {};
    }
}

}  // namespace

bool is_tzx(const Bytes& bytes) {
    return bytes.size() >= header_size && std::memcmp(bytes.data(), "ZXTape!\x1A", 8) == 0;
}

Tzx read_tzx(const Bytes& b) {
    Tzx tzx;
    if (!is_tzx(b)) {
        tzx.damage = "no ZXTape! signature";
        return tzx;
    }
    tzx.major = b[8];
    tzx.minor = b[9];
    std::size_t counted = 0;  // the blocks tzxlist counts
    for (std::size_t at = header_size; at < b.size();) {
        TzxBlock block;
        block.id = b[at];
        block.offset = at;
        block.name = name_of(block.id);
        const std::size_t body = body_length(b, block.id, at + 1);
        if (at + 1 + body > b.size()) {
            tzx.damage = format("block %zu (0x%02X, %s) at byte %zu runs past the end", counted, block.id,
                                block.name.c_str(), at);
            return tzx;
        }
        block.length = 1 + body;
        std::size_t data = 0, length = 0;
        if (block.id == 0x10) data = at + 5, length = u16(b, at + 3);
        if (block.id == 0x11) data = at + 0x13, length = u24(b, at + 0x10);
        if (block.id == 0x14) data = at + 0x0B, length = u24(b, at + 8);
        if (data != 0) {
            block.rom_data = true;
            block.data.assign(b.begin() + static_cast<long>(data), b.begin() + static_cast<long>(data + length));
            block.beyond_tap = beyond_tap(b, block.id, at + 1, block.data);
        }
        block.details = details_of(b, block.id, at + 1, body);
        block.number = counted;
        if (block.id != 0x5A) ++counted;
        tzx.blocks.push_back(std::move(block));
        at += 1 + body;
    }
    return tzx;
}

Bytes tzx_of_tap(const Bytes& tap) {
    Bytes b = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    // Each block as the TAP has it, flag, data and checksum, with the ROM's pause after it.
    for (std::size_t at = 0; at + 2 <= tap.size();) {
        const std::size_t length = u16(tap, at);
        if (at + 2 + length > tap.size()) break;
        for (const std::uint8_t byte :
             {std::uint8_t{0x10}, std::uint8_t{0xE8}, std::uint8_t{0x03}, tap[at], tap[at + 1]}) {
            b.push_back(byte);
        }
        b.insert(b.end(), tap.begin() + static_cast<long>(at + 2), tap.begin() + static_cast<long>(at + 2 + length));
        at += 2 + length;
    }
    return b;
}

Bytes tap_of_tzx(const Tzx& tzx) {
    Bytes tap;
    for (const TzxBlock& block : tzx.blocks) {
        if (!block.rom_data || block.data.size() > 0xFFFF) continue;
        tap.push_back(static_cast<std::uint8_t>(block.data.size() & 0xFF));
        tap.push_back(static_cast<std::uint8_t>(block.data.size() >> 8));
        tap.insert(tap.end(), block.data.begin(), block.data.end());
    }
    return tap;
}

std::vector<std::string> not_in_a_tap(const Tzx& tzx) {
    std::vector<std::string> left;
    for (std::size_t i = 0; i < tzx.blocks.size(); ++i) {
        const TzxBlock& block = tzx.blocks[i];
        if (block.rom_data && block.data.size() <= 0xFFFF) {
            for (const std::string& beyond : block.beyond_tap)
                left.push_back(format("block %zu (0x%02X, %s): ", block.number, block.id, block.name.c_str()) + beyond);
            continue;
        }
        left.push_back(
            format("block %zu (0x%02X, %s, %zu bytes)", block.number, block.id, block.name.c_str(), block.length) +
            (block.rom_data ? ": more than the 65535 bytes of a TAP block" : ""));
    }
    if (!tzx.damage.empty()) left.push_back("what follows: " + tzx.damage);
    return left;
}

}  // namespace tape
