// Text in UTF-8 on request: the characters of the ZX Spectrum set, of code page 866 (the
// Russian text of many TR-DOS users) and of code page 437 (BANKVIEW's table), as a sink that
// writes each byte as its character and a source that reads characters back into bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "stream/byte_io.hpp"

namespace converters {

// `bytes`: no translation, the bytes as they are. The others below 0x80 are ASCII, except
// the Spectrum's 0x5E (up arrow), 0x60 (pound) and 0x7F (copyright).
enum class Charset { bytes, zx_spectrum, cp866, cp437 };

inline constexpr char32_t replacement_character = 0xFFFD;

// The character of `byte` in `charset`; U+FFFD where the set has none (the Spectrum's bytes
// 0x90 to 0xFF: user-defined graphics and keywords).
[[nodiscard]] char32_t character_of(Charset charset, std::uint8_t byte);

// Appends the UTF-8 of a character of the basic plane (every character of the three sets).
void append_utf8(std::string& text, char32_t c);

// The length of the UTF-8 character that begins at `at` (1 to 4), or 0 where its bytes begin
// none.
[[nodiscard]] std::size_t utf8_length(std::string_view text, std::size_t at);

// Text for a message, a file name most of all: UTF-8 characters as they are, and only the
// bytes a terminal would act on (control bytes, C1 controls, bytes that are no UTF-8) as \xNN,
// so that no name can move the cursor or change the colours.
[[nodiscard]] std::string terminal_safe(std::string_view text);

// The set's name in messages: "the ZX Spectrum set", "code page 866", "code page 437".
[[nodiscard]] std::string_view charset_name(Charset charset);

// Writes every byte it is given as the UTF-8 of its character; counts the bytes written as
// U+FFFD.
class Utf8Sink final : public ByteSink {
public:
    Utf8Sink(ByteSink& inner, Charset charset);
    bool store(const std::uint8_t* bytes, std::size_t count) override;
    [[nodiscard]] std::uint64_t replaced() const { return replaced_; }

private:
    struct Encoded {
        std::uint8_t length;
        std::uint8_t bytes[3];
    };
    ByteSink& inner_;
    Encoded encoded_[256];
    bool replaces_[256];
    std::uint64_t replaced_ = 0;
};

// Reads UTF-8 text and delivers each character as its byte in `charset`. A character the set
// cannot hold, or bytes that are no UTF-8, end the text: what it delivers then ends with the
// line before that one, without that line's LF, so that a conversion of it holds the lines
// before the fault and nothing of the faulty one (for lines of up to 64 KiB, which it holds
// back until they are whole). A Ctrl-Z ends the text as it is, and nothing after it is read.
class Utf8Source final : public ByteSource {
public:
    Utf8Source(ByteSource& inner, Charset charset);
    Chunk fill(std::uint8_t* buffer, std::size_t capacity) override;

    struct Fault {
        std::uint64_t line = 0;    // 1-based; 0: none
        std::uint64_t column = 0;  // in characters, 1-based
        char32_t character = 0;
        bool malformed = false;  // bytes that are no UTF-8, rather than a character
    };
    [[nodiscard]] const Fault& fault() const { return fault_; }

private:
    void decode(const std::uint8_t* bytes, std::size_t count, bool at_end);
    void stop_at(char32_t character, bool malformed);
    // The byte of a character in the set, or -1.
    [[nodiscard]] int byte_of(char32_t c) const;

    ByteSource& inner_;
    Charset charset_;
    struct Other {
        char32_t character;
        std::uint8_t byte;
    };
    Other others_[256];
    std::size_t others_count_ = 0;
    Fault fault_;
    std::uint64_t line_ = 1;
    std::uint64_t column_ = 0;  // characters of the current line so far
    bool ended_ = false;        // nothing more is read from the inner source
    bool failed_ = false;       // it ended with a read error
    io_detail::Storage storage_;
    std::uint8_t* raw_ = nullptr;  // bytes read and not yet decoded (a partial character)
    std::size_t raw_count_ = 0;
    std::uint8_t* decoded_ = nullptr;  // decoded bytes not yet delivered
    std::size_t decoded_count_ = 0;
    std::size_t ready_ = 0;  // of them, the ones that may go (up to the held-back line)
};

}  // namespace converters
