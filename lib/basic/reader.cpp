// The text reader: a whole text, its '#!basin' lines and labels, as a program.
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

// Goes through the text once, a program line at a time. Directives gather in `pending` until the
// next numbered line uses them up, and that line's bytes are then appended to `program.lines`. The
// first error ends the reading, while warnings gather in the result and the reading goes on.
Read read(std::string_view text, const ReadOptions& options) {
    // Labels are turned into line numbers first, and the numbered text is then read by this same
    // function. `labels` is off in the second call, so it goes no deeper than one level.
    if (options.labels) {
        const Numbered n = numbered(text, options);
        if (!n.error.empty()) {
            Read failed;
            failed.error = n.error;
            return failed;
        }
        ReadOptions plain = options;
        plain.labels = false;
        return read(n.text, plain);
    }
    Read result;
    Program& program = result.program;
    Pending pending;
    std::size_t line_number = 0;  // of the text, 1-based
    // Empties the program, so that a caller never gets half of one along with an error. Column 0
    // means that the message names the line only.
    const auto fail = [&](std::size_t line, std::size_t column, const std::string& why) {
        result.program = {};
        result.error =
            column != 0 ? format("line %zu, column %zu: ", line, column) + why : format("line %zu: ", line) + why;
        return result;
    };
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;  // a UTF-8 byte-order mark
    long last_number = -1;
    bool unordered = false;  // '#!basin unordered': the program's lines are out of order as stored
    while (at < text.size()) {
        // One line of the program, with the lines a backslash at the end continues it into.
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        ++line_number;
        const std::size_t first_line = line_number;
        std::string_view physical = text.substr(at, end - at);
        if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
        // One past the end of the text when the last line has no LF, so `at` has to be checked
        // before `text.substr(at)`, which throws beyond the size.
        at = end + 1;
        // A CR that ends no line would be stored as a byte of it.
        if (const std::size_t cr = physical.find('\r'); cr != std::string_view::npos) {
            return fail(first_line, cr + 1, "a carriage return inside a line: lines end in LF or CR LF");
        }
        const std::string_view stripped = trimmed(physical);
        if (stripped.empty()) continue;
        // Only a '#' in the first column makes a comment or directive. After blanks it reaches the
        // number check below and is refused.
        if (physical.front() == '#') {
            if (trimmed(physical) == "#!basin unordered") {
                unordered = true;
            } else if (physical.substr(0, 8) == "#!basin ") {
                if (std::string why = directive(trimmed(physical.substr(8)), program, pending); !why.empty()) {
                    return fail(first_line, 0, why);
                }
            }
            continue;
        }
        std::string joined(physical);
        // The next line is joined as it stands, its leading blanks included. `line_number` counts
        // it too, so later messages still name the right line, while `first_line` keeps where this
        // one began.
        while (!joined.empty() && joined.back() == '\\' && at <= text.size()) {
            joined.pop_back();
            std::size_t next_end = text.find('\n', at);
            if (next_end == std::string_view::npos) next_end = text.size();
            if (at >= text.size()) break;
            std::string_view next = text.substr(at, next_end - at);
            if (!next.empty() && next.back() == '\r') next.remove_suffix(1);
            joined += next;
            at = next_end + 1;
            ++line_number;
        }
        std::size_t i = 0;
        while (i < joined.size() && (joined[i] == ' ' || joined[i] == '\t')) ++i;
        const std::size_t digits_start = i;
        // The cap keeps a long row of digits from overflowing, and 100000 is still refused as over
        // 9999.
        long number = 0;
        while (i < joined.size() && is_digit(joined[i])) number = std::min(number * 10 + (joined[i++] - '0'), 100000L);
        if (i == digits_start) return fail(first_line, i + 1, "a line number expected");
        if (number > 9999)
            return fail(first_line, digits_start + 1, format("line number %ld out of range (0 to 9999)", number));
        const long stored_number = pending.has_record && pending.record.size() >= 2
                                       ? static_cast<long>(pending.record[0] << 8 | pending.record[1])
                                       : number;
        if (stored_number <= last_number && !unordered) {
            return fail(first_line, digits_start + 1,
                        format("line number %ld after line %ld: lines go up (#!basin unordered keeps them as they "
                               "stand)",
                               stored_number, last_number));
        }
        last_number = stored_number;
        while (i < joined.size() && (joined[i] == ' ' || joined[i] == '\t')) ++i;
        // The digest covers the joined text after the number and its blanks, the same part that
        // `list` takes it of. If the number or the text differs, the record and hidden numbers are
        // dropped together and the text is tokenised instead.
        if (pending.written_for &&
            (pending.for_number != number || pending.for_digest != digest_of(std::string_view(joined).substr(i)))) {
            // The line was changed after basout wrote the directives for it: what it says holds.
            result.warnings.push_back(
                format("line %zu: the #!basin lines above it were written for line %ld as it was then, and the line "
                       "has changed: its text is taken as it stands",
                       first_line, pending.for_number));
            pending = {};
        }
        // A record already holds the number and length, so no header is written before it.
        if (pending.has_record) {
            // The directive gives the line's bytes; its text is for people (as LIST shows it),
            // and need not read back as those bytes, nor read at all.
            program.lines.insert(program.lines.end(), pending.record.begin(), pending.record.end());
        } else {
            LineBytes line = tokenise_line(std::string_view(joined).substr(i), options);
            if (!line.error.empty()) return fail(first_line, i + line.column, line.error);
            if (!line.warning.empty())
                result.warnings.push_back(format("line %zu, column %zu: ", first_line, i + line.warning_column) +
                                          line.warning);
            // Places count from 1, and `numbers` holds where each marker is: with the marker at 3,
            // the form replaces bytes 4 to 8.
            for (const auto& [place, form] : pending.hidden) {
                if (place > line.numbers.size()) {
                    return fail(first_line, 0,
                                format("#!basin hidden %zu: the line has %zu numbers", place, line.numbers.size()));
                }
                std::copy(form.begin(), form.end(),
                          line.bytes.begin() + static_cast<long>(line.numbers[place - 1] + 1));
            }
            if (line.bytes.size() > 65535) return fail(first_line, 0, "line too long: over 65535 bytes");
            program.lines.push_back(static_cast<std::uint8_t>(number >> 8));
            program.lines.push_back(static_cast<std::uint8_t>(number & 0xFF));
            program.lines.push_back(static_cast<std::uint8_t>(line.bytes.size() & 0xFF));
            program.lines.push_back(static_cast<std::uint8_t>(line.bytes.size() >> 8));
            program.lines.insert(program.lines.end(), line.bytes.begin(), line.bytes.end());
        }
        // Directives hold for one line only.
        pending = {};
        if (program.lines.size() + program.variables.size() > largest_program) {
            return fail(first_line, 0, format("the program is over %zu bytes", largest_program));
        }
    }
    if (pending.has_record || !pending.hidden.empty())
        return fail(line_number, 0, "#!basin line or hidden with no line after it");
    // Checked again because directives after the last line can still add to the program.
    if (program.lines.size() + program.variables.size() > largest_program) {
        return fail(line_number, 0, format("the program is over %zu bytes", largest_program));
    }
    return result;
}

}  // namespace basic
