/*
 * Converts directory entries between their bytes and Entry, turns their names into printable text,
 * and finds entries by name or pattern. The two checks append their findings to the caller's list,
 * labelled by entry_label, which passes display_name through shown, since a name may hold bytes
 * that cannot be printed. Nothing is kept between calls.
 */
#include "trdos/entry.hpp"

#include <algorithm>
#include <cstring>

#include "charset/charset.hpp"

namespace trdos {

// Name at 0-7, type at 8, start at 9, length at 11, sectors at 13; write_entry uses the same
// offsets, so the two must change together.
Entry read_entry(const Bytes& b, std::size_t at) {
    Entry e;
    for (std::size_t i = 0; i < 8; ++i) e.name[i] = byte_at(b, at + i);
    e.type = byte_at(b, at + 8);
    e.start = word_at(b, at + 9);
    e.length = word_at(b, at + 11);
    e.sectors = byte_at(b, at + 13);
    return e;
}

// The caller provides at least 14 writable bytes; those behind them stay untouched.
void write_entry(std::uint8_t* at, const Entry& e) {
    std::memcpy(at, e.name.data(), 8);
    at[8] = e.type;
    put_word(at + 9, e.start);
    put_word(at + 11, e.length);
    at[13] = e.sectors;
}

std::string entry_label(std::size_t index, const Entry& e, bool cp866) {
    return format("file %zu (%s)", index + 1, shown(e.display_name(), cp866).c_str());
}

// Only trailing blanks go, so a name of blanks alone leaves just the dot and the type.
std::string Entry::display_name() const {
    std::size_t n = 8;
    while (n > 0 && name[n - 1] == ' ') --n;
    std::string text(name.begin(), name.begin() + static_cast<long>(n));
    text += '.';
    text += static_cast<char>(type);
    return text;
}

void duplicate_problems(const std::vector<Entry>& entries, bool cp866, std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        // Looking only at earlier entries and stopping at the first match gives one message per
        // duplicate: of three equal files, 2 and 3 both point to 1.
        for (std::size_t j = 0; j < i; ++j) {
            if (!entries[j].deleted() && entries[j].same_name(entries[i])) {
                problems.push_back(
                    format("%s: the same name and type as file %zu", entry_label(i, entries[i], cp866).c_str(), j + 1));
                break;
            }
        }
    }
}

void length_problems(const std::vector<Entry>& entries, bool cp866, std::vector<std::string>& problems) {
    // More sectors than the length needs is no fault: a loader keeps its code after the
    // program, and a disk's sectors are whole.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.sectors < betafile::sector_count(e.length)) {
            problems.push_back(format("%s: a length of %u needs %u sectors, it has %u",
                                      entry_label(i, e, cp866).c_str(), e.length, betafile::sector_count(e.length),
                                      e.sectors));
        }
    }
}

std::string shown(std::string_view bytes, bool cp866) {
    std::string text;
    for (const char c : bytes) {
        // A plain char may be signed, and bytes from 0x80 would then fail the range tests below.
        const auto b = static_cast<unsigned char>(c);
        // The backslash is doubled so that one in a name cannot be mistaken for the start of an
        // escape such as \x0D.
        if (b == '\\') {
            text += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            text += c;
        } else if (cp866 && b >= 0x80) {
            converters::append_utf8(text, converters::character_of(converters::Charset::cp866, b));
        } else {
            text += format("\\x%02X", b);
        }
    }
    return text;
}

// Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx): a two-byte
// Cyrillic letter counts once.
std::size_t shown_width(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

Entry wanted_entry(std::string_view display) {
    Entry e;
    e.name.fill(' ');
    // The last dot divides, so "a.b.C" is the name "a.b" with type C.
    const std::size_t dot = display.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? display : display.substr(0, dot);
    for (std::size_t i = 0; i < 8 && i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    // Only one character after the dot counts; with none, the type is 0.
    e.type =
        dot == std::string_view::npos || dot + 1 >= display.size() ? 0 : static_cast<std::uint8_t>(display[dot + 1]);
    return e;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing; its place and the name's are kept for a retry.
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes one more character: "*.B" against "a.b.B" fails
            // at "b", then matches from the second dot.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so a pattern character still left, even a "?", means no match.
    return p == pattern.size();
}

}  // namespace trdos
