// Labels mode, as zmakebas -l reads it: lines without numbers, @name: naming a line and
// @name standing for its number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "basic/basic.hpp"
#include "basic/text_parts.hpp"
#include "charset/charset.hpp"

namespace basic {

using namespace parts;

namespace parts {

bool label_character(char c) { return c > ' ' && c < 0x7F && c != ':'; }

Numbered numbered(std::string_view text, const ReadOptions& options) {
    Numbered result;
    // The program lines: where each begins and ends (continuations included), and its number.
    struct Line {
        std::size_t begin, end;
        long number;
    };
    std::vector<Line> lines;
    long number = options.first_line;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t begin = at;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        std::string_view physical = text.substr(at, end - at);
        at = end + 1;
        const std::string_view stripped = trimmed(physical);
        if (stripped.empty() || stripped.front() == '#') continue;
        if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
        while (!physical.empty() && physical.back() == '\\' && at < text.size()) {
            end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            physical = text.substr(at, end - at);
            if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
            at = end + 1;
            ++line;
        }
        if (number > 9999) {
            result.error = format(
                "line %zu: line number %ld out of range (0 to 9999): a smaller --first-line or --step", line, number);
            return result;
        }
        const std::string_view start = trimmed(text.substr(begin, std::min(end, text.size()) - begin));
        if (start.front() == '@') {
            std::size_t k = 1;
            while (k < start.size() && label_character(start[k])) ++k;
            if (k < start.size() && start[k] == ':' && k > 1) {
                const std::string name(start.substr(1, k - 1));
                for (const auto& [known, _] : result.labels) {
                    if (known == name) {
                        result.error = format("line %zu: label @%s is defined twice", line, name.c_str());
                        return result;
                    }
                }
                result.labels.emplace_back(name, number);
                // A label alone on its line names the line after it, as zmakebas reads it: it
                // takes no number and makes no line.
                std::string_view rest = start.substr(k + 1);
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r'))
                    rest.remove_prefix(1);
                if (rest.empty()) {
                    lines.push_back({begin, std::min(end, text.size()), -1});
                    continue;
                }
            }
        }
        lines.push_back({begin, std::min(end, text.size()), number});
        number += static_cast<long>(options.step);
    }
    // The text again, numbered, with the labels' numbers in place of the references.
    std::size_t copied = 0;
    for (const Line& l : lines) {
        result.text.append(text.substr(copied, l.begin - copied));
        if (l.number < 0) {  // a label alone: its text goes, its line end stays
            copied = l.end;
            continue;
        }
        std::string body(text.substr(l.begin, l.end - l.begin));
        std::size_t lead = 0;
        while (lead < body.size() && (body[lead] == ' ' || body[lead] == '\t')) ++lead;
        if (lead < body.size() && body[lead] == '@') {
            std::size_t k = lead + 1;
            while (k < body.size() && label_character(body[k])) ++k;
            if (k < body.size() && body[k] == ':') body.erase(lead, k + 1 - lead);
        }
        std::string out = std::to_string(l.number) + " ";
        bool quoted = false;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '"') quoted = !quoted;
            // REM text is taken as it stands, labels and all, as zmakebas takes it.
            std::uint8_t token = 0;
            if (!quoted && (i == 0 || !is_letter(body[i - 1])) && keyword_at(body, i, false, token) != 0 &&
                token == rem_token) {
                out.append(body, i, std::string::npos);
                break;
            }
            if (body[i] != '@' || (i > 0 && body[i - 1] == '\\')) {  // \@ is the escape of an @
                out += body[i];
                continue;
            }
            std::size_t k = i + 1;
            while (k < body.size() && label_character(body[k])) ++k;
            const bool ends = k == body.size() || body[k] == ' ' || body[k] == ':' || body[k] == '\r' ||
                              body[k] == '\n' || body[k] == '\t' || body[k] == '\\';
            const std::string name = body.substr(i + 1, k - i - 1);
            long found = -1;
            for (const auto& [known, value] : result.labels) {
                if (known == name) found = value;
            }
            if (!ends || name.empty()) {
                out += body[i];
                continue;
            }
            if (found < 0) {
                // Which text line holds it: the lines before this one's start, and its own.
                const std::size_t text_line =
                    static_cast<std::size_t>(
                        std::count(text.begin(), text.begin() + static_cast<long>(l.begin), '\n')) +
                    1 + static_cast<std::size_t>(std::count(body.begin(), body.begin() + static_cast<long>(i), '\n'));
                result.error = format("line %zu, column %zu: no label @%s", text_line, i + 1, name.c_str());
                return result;
            }
            out += std::to_string(found);
            i = k - 1;
        }
        result.text += out;
        copied = l.end;
    }
    result.text.append(text.substr(copied));
    return result;
}

}  // namespace parts

long label_line(std::string_view text, std::string_view label, const ReadOptions& options, std::string& error) {
    const Numbered n = numbered(text, options);
    error = n.error;
    for (const auto& [known, value] : n.labels) {
        if (known == label) return value;
    }
    return -1;
}

}  // namespace basic
