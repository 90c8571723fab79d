// What betadisk's commands share: messages and the status they end with, reading a file and
// what it is, writing an output, choosing files by the words of the command line, the image a
// command changes, and what a conversion cannot carry.
#include "betadisk/common.hpp"

#include <algorithm>

#include "inputs/inputs.hpp"
#include "output/files.hpp"

namespace betadisk {

void write_text(cli::Writer write, std::string_view text) { (void)cli::write_text(write, text, cli::native_line_end); }

void say(std::string_view text) {
    write_text(platform::write_stderr, std::string("betadisk: ") + std::string(text) + "\n");
}

// Writes to standard output; a failure (a full disk, a pipe whose reader has gone, a closed
// descriptor) is said, and the command ends with status 1.
bool out(std::string_view text) {
    int error = platform::missing_standard_output();
    if (error == 0) error = cli::write_text(platform::write_stdout, text, cli::native_line_end);
    // A reader that has gone (`betadisk map ... | head`) ends the command quietly.
    if (error != 0 && !platform::reader_gone(error)) {
        say(std::string("standard output: cannot write: ") + platform::error_text(error));
    }
    return error == 0;
}

int usage_error(std::string_view text) {
    say(text);
    write_text(platform::write_stderr, "Try 'betadisk --help'.\n");
    return exit_usage;
}

int refuse(std::string_view text) {
    say(text);
    return exit_problem;
}

// A name as typed, in a message: the bytes a terminal would act on are shown, not sent.
std::string typed(std::string_view name) { return output::shown_name(std::string(name)); }

std::string lower(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Writes an output file of extract, new or convert: a new one, or with --force in the place
// of a plain file that stands there; never one of `inputs`, with or without --force.
bool write_output(const std::string& path, const Bytes& bytes, bool force,
                  const std::vector<platform::FileIdentity>& inputs, bool devices) {
    const std::string why = output::write_whole(path, bytes, {inputs, force, devices, "betadisk"});
    if (!why.empty() && why != output::reader_gone) {
        say((path == "-" ? std::string("standard output") : typed(path)) + ": " + why);
    }
    return why.empty();
}

bool write_extracted(const std::string& path, const Bytes& bytes, bool force,
                     const std::vector<platform::FileIdentity>& inputs) {
    output::OutputRules rules{inputs, force, false, "betadisk"};
    rules.through_links = false;
    const std::string why = output::write_whole(path, bytes, rules);
    if (!why.empty()) say(typed(path) + ": " + why);
    return why.empty();
}

std::string checksum_warning(const std::string& name, const Bytes& bytes) {
    const betafile::BETAHEADER h = read_header(bytes);
    return typed(name) + format(
                             ": warning: its header's checksum 0x%04X does not hold (its bytes give 0x%04X); read "
                             "as a Beta-disk file, as its sector count agrees with its size",
                             h.A, betafile::checksum(h.CONT()));
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && lower(text.substr(text.size() - end.size())) == end;
}

Input read_input(const std::string& name, Bytes reuse, bool known_only) {
    inputs::Reading reading{"betadisk", largest_file, "too large for a disk image or a Beta-disk file", true,
                            " (check names the sectors and files it spoils)"};
    reading.known_only = known_only;
    return inputs::read(name, reading, std::move(reuse));
}

bool is_number(std::string_view word) {
    return !word.empty() && word.size() <= 3 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Chosen choose(const std::vector<Entry>& entries, const std::vector<std::string>& words, bool for_remove, bool cp866) {
    Chosen chosen;
    const auto add = [&](std::size_t i) {
        if (std::find(chosen.indices.begin(), chosen.indices.end(), i) == chosen.indices.end())
            chosen.indices.push_back(i);
    };
    for (const std::string& word : words) {
        if (is_number(word)) {
            const std::size_t n = static_cast<std::size_t>(std::stoul(word));
            if (n == 0 || n > entries.size()) {
                chosen.error = format("no file number %zu: the catalogue holds %zu", n, entries.size());
                return chosen;
            }
            if (for_remove && entries[n - 1].deleted()) {
                chosen.error = format("file %zu is deleted already", n);
                return chosen;
            }
            add(n - 1);
            continue;
        }
        const bool pattern = word.find_first_of("*?") != std::string::npos;
        const Entry wanted = wanted_entry(word);
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].deleted()) continue;
            const std::string raw = entries[i].display_name();
            const std::string seen = shown(raw, cp866);
            const bool match = pattern ? wildcard_match(word, raw) || wildcard_match(word, seen)
                                       : entries[i].same_name(wanted) || seen == word;
            if (match) matches.push_back(i);
        }
        if (matches.empty() && !pattern && word.find('.') == std::string::npos) {
            // A name without its type letter: the files of that name, to choose from.
            std::string named;
            for (const Entry& e : entries) {
                std::string stem(e.name.begin(), e.name.end());
                while (!stem.empty() && stem.back() == ' ') stem.pop_back();
                if (!e.deleted() && stem == word) named += (named.empty() ? "" : ", ") + shown(e.display_name(), cp866);
            }
            if (!named.empty()) {
                chosen.error =
                    "no file " + typed(word) + ": a file is NAME.T with its type letter, and this disk has " + named;
                return chosen;
            }
        }
        if (matches.empty()) {
            chosen.error = (pattern ? "no file matches " : "no file ") + typed(word);
            for (const Entry& e : entries) {
                if (!e.deleted() && lower(shown(e.display_name(), cp866)) == lower(word)) {
                    chosen.error += " (" + shown(e.display_name(), cp866) + " differs only in case)";
                    break;
                }
            }
            return chosen;
        }
        if (for_remove && !pattern && matches.size() > 1) {
            std::string numbers;
            for (const std::size_t i : matches) numbers += (numbers.empty() ? "" : ", ") + std::to_string(i + 1);
            chosen.error = format("%zu files are named ", matches.size()) + typed(word) + " (numbers " + numbers +
                           "): name the one to remove by its number";
            return chosen;
        }
        for (const std::size_t i : matches) add(i);
    }
    return chosen;
}

void load_image(const std::string& name, Image& image) {
    image.name = name;
    // A file inside another (an archive's member, a file on an image) changes only with the
    // file that holds it.
    if (inputs::names_member(name)) {
        const containers::MemberPath path = containers::member_path(name);
        say(typed(name) + ": a file inside " + typed(path.container) +
            ", which betadisk does not change in place: take it out (betadisk convert " + typed(name) +
            " FILE, or extract), change that, and put it back");
        return;
    }
    if (const std::string why = image.file.open(name, largest_file, "betadisk", "too large for a disk image");
        !why.empty()) {
        say(typed(name) + ": " + why);
        return;
    }
    Opened opened = containers::open_recognised(std::move(image.file.bytes), name);
    const Recognition& r = opened.recognition();
    if (const std::string why = containers::not_an_image(r); !why.empty()) {
        say(typed(name) + ": " + why);
        return;
    }
    if (!r.no_file_system.empty()) {
        say(typed(name) + ": " + kind_name(r) + " with " + r.no_file_system);
        return;
    }
    if (const std::string why = unchangeable(r); !why.empty()) {
        say(typed(name) + ": " + why);
        return;
    }
    image.opened = std::move(opened);
    image.ok = true;
}

bool commit(const Image& image) {
    const std::string why = image.file.replace(image.opened.bytes());
    if (!why.empty()) say(typed(image.name) + ": " + why);
    return why.empty();
}

// What a conversion cannot carry, one line a file: refused (each said) unless --force, which
// goes ahead and says each as lost. True when the run may go on.
bool losses_allowed(const std::string& name, const std::vector<std::string>& losses, bool force, bool adding) {
    if (losses.empty()) return true;
    if (!force && adding) {
        say(typed(name) +
            ": a disk cannot hold all of its files as the tape has them (--force adds them all the "
            "same and lists what each loses; the tape itself keeps every byte):");
    } else if (!force) {
        say(typed(name) + ": cannot carry all of it (--force converts all the same, and lists each loss):");
    }
    for (const std::string& loss : losses) say(typed(name) + (force ? ": lost: " : ":   ") + loss);
    return force;
}

std::string name_from(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return trdos::name_of_pc_stem(name).substr(0, 8);
}

betafile::StartAddress start_address_of(const std::string& text) {
    std::string given = text;
    if (given.rfind('#', 0) == 0) given = "$" + given.substr(1);
    if (given.rfind("0x", 0) == 0 || given.rfind("0X", 0) == 0) given = "$" + given.substr(2);
    return betafile::convert_start_address(given);
}

bool address_of(const std::string& text, unsigned long most, unsigned long& value) {
    const betafile::StartAddress converted = start_address_of(text);
    if (converted.RC != 0 || converted.value < 0 || static_cast<unsigned long>(converted.value) > most) return false;
    value = static_cast<unsigned long>(converted.value);
    return true;
}

std::string name_and_type_fault(const Words& w) {
    if (w.has_name && (w.name.empty() || w.name.size() > 8)) {
        return format("--name has 1 to 8 bytes, not %zu", w.name.size());
    }
    if (w.has_type && w.type.size() != 1) return "--type is exactly one byte";
    return {};
}

std::string banks_of(const snapshot::Snapshot& s) {
    std::string text;
    for (const unsigned n : snapshot::held_banks(s)) text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

}  // namespace betadisk
