// The three character sets as tables of code points, and the UTF-8 sink and source over them.
#include "charset/charset.hpp"

#include <cstring>

namespace converters {
namespace {

// The Spectrum's block graphics, 0x80 to 0x8F: each byte's low four bits are its quarters.
constexpr char32_t spectrum_graphics[16] = {0x0020, 0x259D, 0x2598, 0x2580, 0x2597, 0x2590, 0x259A, 0x259C,
                                            0x2596, 0x259E, 0x258C, 0x259B, 0x2584, 0x259F, 0x2599, 0x2588};

// 0xB0 to 0xDF, the same in code pages 437 and 866: shades, lines and blocks.
constexpr char32_t box_drawing[48] = {0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563,
                                      0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
                                      0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
                                      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
                                      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};

// Code page 437, 0x80 to 0xAF and 0xE0 to 0xFF.
constexpr char32_t cp437_low[48] = {0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,
                                    0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,
                                    0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,
                                    0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
                                    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB};
constexpr char32_t cp437_high[32] = {0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
                                     0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
                                     0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
                                     0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Code page 866, 0xF0 to 0xFF (0x80 to 0xAF and 0xE0 to 0xEF are the Cyrillic alphabet).
constexpr char32_t cp866_high[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                     0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// The number of bytes of the UTF-8 sequence a lead byte starts (0: no lead byte).
unsigned sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

constexpr std::size_t raw_capacity = 16 * 1024;
constexpr std::size_t held_line_limit = 64 * 1024;
constexpr std::size_t decoded_capacity = held_line_limit + raw_capacity;

}  // namespace

void append_utf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t character_of(Charset charset, std::uint8_t byte) {
    switch (charset) {
    case Charset::bytes:
        return byte;
    case Charset::zx_spectrum:
        if (byte == 0x5E) return 0x2191;
        if (byte == 0x60) return 0x00A3;
        if (byte == 0x7F) return 0x00A9;
        if (byte < 0x80) return byte;
        if (byte < 0x90) return spectrum_graphics[byte - 0x80];
        return replacement_character;
    case Charset::cp437:
        if (byte < 0x80) return byte;
        if (byte < 0xB0) return cp437_low[byte - 0x80];
        if (byte < 0xE0) return box_drawing[byte - 0xB0];
        return cp437_high[byte - 0xE0];
    case Charset::cp866:
        if (byte < 0x80) return byte;
        if (byte < 0xB0) return 0x0410 + (byte - 0x80);
        if (byte < 0xE0) return box_drawing[byte - 0xB0];
        if (byte < 0xF0) return 0x0440 + (byte - 0xE0);
        return cp866_high[byte - 0xF0];
    }
    return byte;
}

std::string_view charset_name(Charset charset) {
    switch (charset) {
    case Charset::zx_spectrum:
        return "the ZX Spectrum set";
    case Charset::cp866:
        return "code page 866";
    case Charset::cp437:
        return "code page 437";
    case Charset::bytes:
        break;
    }
    return "bytes";
}

Utf8Sink::Utf8Sink(ByteSink& inner, Charset charset) : inner_(inner) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char32_t c = character_of(charset, static_cast<std::uint8_t>(byte));
        Encoded& e = encoded_[byte];
        if (c < 0x80) {
            e = {1, {static_cast<std::uint8_t>(c), 0, 0}};
        } else if (c < 0x800) {
            e = {2, {static_cast<std::uint8_t>(0xC0 | c >> 6), static_cast<std::uint8_t>(0x80 | (c & 0x3F)), 0}};
        } else {
            e = {3,
                 {static_cast<std::uint8_t>(0xE0 | c >> 12), static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)),
                  static_cast<std::uint8_t>(0x80 | (c & 0x3F))}};
        }
        replaces_[byte] = c == replacement_character;
    }
}

bool Utf8Sink::store(const std::uint8_t* bytes, std::size_t count) {
    // A few kilobytes at a time, three bytes of UTF-8 a byte at most.
    constexpr std::size_t piece = 4096;
    std::uint8_t out[3 * piece];
    while (count > 0) {
        const std::size_t n = count < piece ? count : piece;
        std::size_t length = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Encoded& e = encoded_[bytes[i]];
            std::memcpy(out + length, e.bytes, 3);
            length += e.length;
            replaced_ += replaces_[bytes[i]] ? 1 : 0;
        }
        if (!inner_.store(out, length)) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

Utf8Source::Utf8Source(ByteSource& inner, Charset charset)
    : inner_(inner), charset_(charset), storage_(io_detail::allocate(raw_capacity + decoded_capacity)) {
    if (!storage_) {
        ended_ = failed_ = true;
        return;
    }
    raw_ = storage_.get();
    decoded_ = raw_ + raw_capacity;
    // Every byte whose character is not the byte itself, in the order of the characters.
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = character_of(charset, static_cast<std::uint8_t>(b));
        if (c == b || c == replacement_character) continue;
        std::size_t at = others_count_++;
        while (at > 0 && others_[at - 1].character > c) {
            others_[at] = others_[at - 1];
            --at;
        }
        others_[at] = {c, static_cast<std::uint8_t>(b)};
    }
}

// The text ends before the current line: what is held back of it, and the LF before it, go.
void Utf8Source::stop_at(char32_t character, bool malformed) {
    fault_ = {line_, column_ + 1, character, malformed};
    ended_ = true;
    decoded_count_ = ready_;
}

int Utf8Source::byte_of(char32_t c) const {
    if (c < 0x80 && character_of(charset_, static_cast<std::uint8_t>(c)) == c) return static_cast<int>(c);
    // The others, by code point; the first byte that has it where two share one (the
    // Spectrum's blank 0x80 reads back as 0x20, above).
    std::size_t low = 0;
    std::size_t high = others_count_;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (others_[middle].character < c) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < others_count_ && others_[low].character == c ? others_[low].byte : -1;
}

void Utf8Source::decode(const std::uint8_t* bytes, std::size_t count, bool at_end) {
    std::size_t i = 0;
    while (i < count && !ended_) {
        const std::uint8_t lead = bytes[i];
        const unsigned length = sequence_length(lead);
        if (length == 0) return stop_at(replacement_character, true);
        if (i + length > count) {
            if (at_end) return stop_at(replacement_character, true);
            break;  // the rest of the character comes with the next read
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (unsigned k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return stop_at(replacement_character, true);
            c = c << 6 | (bytes[i + k] & 0x3F);
        }
        // The least code point each length may hold: less is an overlong form.
        constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return stop_at(replacement_character, true);
        }
        const int byte = byte_of(c);
        if (byte < 0) return stop_at(c, false);
        decoded_[decoded_count_++] = static_cast<std::uint8_t>(byte);
        i += length;
        if (byte == 0x0A) {
            // Everything before this LF may go; the LF waits with the line it ends until the
            // next one is whole.
            ready_ = decoded_count_ - 1;
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
        if (byte == 0x1A) {
            ended_ = true;
            ready_ = decoded_count_;
        }
    }
    // Keep the partial character for the next read.
    raw_count_ = count - i;
    std::memmove(raw_, bytes + i, raw_count_);
    // A line too long to hold back goes as it is.
    if (decoded_count_ - ready_ > held_line_limit) ready_ = decoded_count_;
}

ByteSource::Chunk Utf8Source::fill(std::uint8_t* buffer, std::size_t capacity) {
    for (;;) {
        if (ready_ > 0) {
            const std::size_t n = ready_ < capacity ? ready_ : capacity;
            std::memcpy(buffer, decoded_, n);
            std::memmove(decoded_, decoded_ + n, decoded_count_ - n);
            decoded_count_ -= n;
            ready_ -= n;
            return {n, false};
        }
        if (ended_) {
            if (fault_.line == 0 && decoded_count_ > 0) {
                ready_ = decoded_count_;  // the end of the text: the last line goes too
                continue;
            }
            return {0, failed_};
        }
        const Chunk chunk = inner_.fill(raw_ + raw_count_, raw_capacity - raw_count_);
        const bool at_end = chunk.count == 0 || chunk.failed;
        if (chunk.failed) failed_ = true;
        decode(raw_, raw_count_ + chunk.count, at_end);
        if (at_end) ended_ = true;
    }
}

std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = c < 0x80                 ? 1
                         : c >= 0xC2 && c <= 0xDF ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) length = 0;
    }
    return length;
}

std::string terminal_safe(std::string_view name) {
    std::string text;
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        const std::size_t length = utf8_length(name, at);
        const bool escape = length == 0 || c < 0x20 || c == 0x7F ||
                            (length == 2 && c == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0);
        if (escape) {
            static constexpr char digits[] = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
            ++at;
            continue;
        }
        text.append(name, at, length);
        at += length;
    }
    return text;
}

}  // namespace converters
