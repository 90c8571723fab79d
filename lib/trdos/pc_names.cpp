// The PC names of catalogue files.
#include "trdos/pc_names.hpp"

#include <cstdio>

#include "charset/charset.hpp"

namespace trdos {
namespace {

void escape(std::string& text, std::uint8_t b) {
    char form[4];
    std::snprintf(form, sizeof form, "%%%02X", b);
    text += form;
}

bool forbidden(std::uint8_t b) {
    return b < 0x20 || b == 0x7F || b == '%' || b == '<' || b == '>' || b == ':' || b == '"' || b == '/' || b == '\\' ||
           b == '|' || b == '?' || b == '*';
}

// The bytes in the PC form, each as it is, as %XX or as its code page 866 character.
std::string form_of(std::string_view bytes, bool cp866) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (forbidden(b) || (b >= 0x80 && !cp866)) {
            escape(text, b);
        } else if (b >= 0x80) {
            converters::append_utf8(text, converters::character_of(converters::Charset::cp866, b));
        } else {
            text += c;
        }
    }
    return text;
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the part of a name before its first dot is one Windows takes for a device.
bool device_name(std::string_view whole) {
    std::string first(whole.substr(0, whole.find('.')));
    while (!first.empty() && first.back() == ' ') first.pop_back();
    for (char& c : first) c = folded(c);
    if (first == "con" || first == "prn" || first == "aux" || first == "nul") return true;
    return first.size() == 4 && (first.rfind("com", 0) == 0 || first.rfind("lpt", 0) == 0) && first[3] >= '1' &&
           first[3] <= '9';
}

// A name with the case of ASCII and Cyrillic letters folded, as Windows and macOS compare them.
std::string case_folded(const std::string& name) {
    std::string key = name;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto b = static_cast<unsigned char>(key[i]);
        if (b < 0x80) {
            key[i] = folded(key[i]);
        } else if (b == 0xD0 && i + 1 < key.size()) {
            const auto next = static_cast<unsigned char>(key[i + 1]);
            if (next >= 0x90 && next <= 0x9F) {  // А to П: а to п
                key[i + 1] = static_cast<char>(next + 0x20);
            } else if (next >= 0xA0 && next <= 0xAF) {  // Р to Я: р to я
                key[i] = static_cast<char>(0xD1);
                key[i + 1] = static_cast<char>(next - 0x20);
            } else if (next >= 0x80 && next <= 0x8F) {  // Ѐ to Џ: ѐ to џ
                key[i] = static_cast<char>(0xD1);
                key[i + 1] = static_cast<char>(next + 0x10);
            }
            ++i;
        }
    }
    return key;
}

}  // namespace

PcName pc_name_of(const std::array<std::uint8_t, 8>& name, std::uint8_t type, bool data, bool cp866) {
    std::string raw(name.begin(), name.end());
    while (!raw.empty() && raw.back() == ' ') raw.pop_back();
    const std::string type_byte(1, static_cast<char>(type));
    PcName pc;
    pc.stem = raw.empty() ? "%20" : form_of(raw, cp866);
    pc.extension = (data ? "." : ".$") + form_of(type_byte, cp866);
    // Windows drops a last dot or blank.
    const char last = pc.extension.back();
    if (last == '.' || last == ' ') {
        pc.extension.pop_back();
        escape(pc.extension, static_cast<std::uint8_t>(last));
    }
    if (device_name(pc.whole())) {
        const auto first = static_cast<std::uint8_t>(pc.stem[0]);
        pc.stem.erase(0, 1);
        std::string escaped;
        escape(escaped, first);
        pc.stem = escaped + pc.stem;
    }
    pc.changed = pc.whole() != raw + (data ? "." : ".$") + type_byte;
    return pc;
}

PcName pc_name_of_member(std::string_view name) {
    // Each UTF-8 character as it is; a byte that begins none, as any forbidden byte, as %XX.
    std::string form;
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<std::uint8_t>(name[at]);
        const std::size_t length = converters::utf8_length(name, at);
        if (length == 0 || (length == 1 && forbidden(c))) {
            escape(form, c);
            ++at;
            continue;
        }
        form.append(name, at, length);
        at += length;
    }
    if (form.empty()) form = "%20";
    // Windows drops a last dot or blank; a dot at the start would hide it, or make "..".
    for (const bool end : {true, false}) {
        const std::size_t at = end ? form.size() - 1 : 0;
        if (form[at] == '.' || (end && form[at] == ' ')) {
            std::string escaped;
            escape(escaped, static_cast<std::uint8_t>(form[at]));
            form.replace(at, 1, escaped);
        }
    }
    if (device_name(form)) {
        std::string escaped;
        escape(escaped, static_cast<std::uint8_t>(form[0]));
        form.replace(0, 1, escaped);
    }
    PcName pc;
    const std::size_t dot = form.rfind('.');
    pc.stem = dot == std::string::npos || dot == 0 ? form : form.substr(0, dot);
    pc.extension = dot == std::string::npos || dot == 0 ? std::string() : form.substr(dot);
    pc.changed = pc.whole() != name;
    return pc;
}

std::string PcNames::take(const PcName& name) {
    std::string whole = name.whole();
    for (unsigned n = 2; !taken_.insert(case_folded(whole)).second; ++n) {
        whole = name.stem + "~" + std::to_string(n) + name.extension;
    }
    return whole;
}

std::string name_of_pc_stem(std::string_view stem) {
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string name;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] == '%' && i + 2 < stem.size() && digit(stem[i + 1]) >= 0 && digit(stem[i + 2]) >= 0) {
            name += static_cast<char>(digit(stem[i + 1]) * 16 + digit(stem[i + 2]));
            i += 2;
            continue;
        }
        name += stem[i];
    }
    return name;
}

}  // namespace trdos
