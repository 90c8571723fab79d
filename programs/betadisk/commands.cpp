// betadisk's commands. Each reads whole files into memory (an image is at most a few MiB),
// makes its change there, and writes a changed image as a new file beside the old one that is
// renamed over it only when it is complete and has taken on the old one's owner and mode, so
// an image is never left half-written and stays what the user made it.
#include "betadisk/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "containers/container.hpp"
#include "trdos/pc_names.hpp"
#include "betafile/header.hpp"
#include "betafile/start_address.hpp"
#include "basic/basic.hpp"
#include "betadisk/json.hpp"
#include "containers/tap.hpp"
#include "containers/tap.hpp"
#include "cli/cli.hpp"
#include "output/files.hpp"
#include "platform/platform.hpp"

#ifndef BETABRIDGE_VERSION
#define BETABRIDGE_VERSION "unknown"
#endif

namespace betadisk {
using namespace containers;
using tape::check_tape;
using tape::disk_file_of;
using tape::list_tape;
using tape::tape_file_of;
using tape::ToDisk;
using tape::ToTape;
using trdos::entry_label;
using trdos::Moved;
using trdos::pc_name_of;
using trdos::PcName;
using trdos::PcNames;
using trdos::shown;
using trdos::shown_width;
using trdos::Trd;
using trdos::Unfiled;
using trdos::wanted_entry;
using trdos::wildcard_match;

namespace {

constexpr int exit_problem = 1;
constexpr int exit_usage = 2;
// An SCL of 255 files of 255 sectors each, and some room: nothing larger is an image.
constexpr std::size_t largest_file = 17u << 20;

constexpr std::string_view help_text =
    "Usage: betadisk COMMAND ARGUMENTS\n"
    "Inspects, checks and repairs Beta-disk files and TR-DOS disk images (TRD and SCL), and\n"
    "moves files in and out of them.\n"
    "\n"
    "  betadisk list FILE... [--json] [--cp866]   the catalogue of an image or a tape, or a\n"
    "                                    Beta-disk file's header\n"
    "  betadisk check FILE... [--json] [--cp866]  every problem found, one line each; status 1\n"
    "                                    if any\n"
    "  betadisk extract IMAGE [FILE...] [-C DIR] [-o OUT] [--data] [--force] [--cp866]\n"
    "                                    files as Beta-disk files NAME.$T (all when none is named);\n"
    "                                    --data: their data alone, as NAME.T; given a Beta-disk\n"
    "                                    file, --data unwraps it; -o: the one file to OUT\n"
    "                                    (- : standard output)\n"
    "  betadisk new IMAGE.trd [LABEL] [--tracks 80|40] [--sides 2|1] [--force]\n"
    "                                    an empty TRD (80 tracks, two sides unless said)\n"
    "  betadisk new IMAGE.scl [--force]           an empty SCL\n"
    "  betadisk add IMAGE FILE... [--replace] [--force]\n"
    "                                    Beta-disk files, and tapes' files, onto an image\n"
    "  betadisk add IMAGE FILE... [--name N] [--type T] [--start S] [--replace]\n"
    "                                    PC files, wrapped as diskwrap wraps them (N: the file's\n"
    "                                    name by default, T: C; S: decimal,\n"
    "                                    $8000, #8000 or 0x8000; --type B: a BASIC program's\n"
    "                                    bytes, with [--autostart LINE] [--program-length N])\n"
    "  betadisk remove IMAGE FILE... [--cp866]    deletes files as TR-DOS does\n"
    "  betadisk rename IMAGE FILE NEWNAME[.T]  a file's name, and its type with .T\n"
    "  betadisk label IMAGE LABEL        a TRD's label\n"
    "  betadisk move IMAGE [--force]     TR-DOS MOVE: deleted files go, the free space is one run;\n"
    "                                    sectors no file holds stay, and are written over only\n"
    "                                    with --force\n"
    "  betadisk repair IMAGE             rewrites a TRD's disk information, an SCL's count and\n"
    "                                    checksum, from the catalogue\n"
    "  betadisk convert IN OUT [--force] between TRD, SCL and tape images (.tap), as OUT's\n"
    "                                    extension says; what OUT cannot carry is refused and\n"
    "                                    named, and --force goes ahead, naming each loss\n"
    "  betadisk --help                   this help\n"
    "  betadisk --version                the version\n"
    "\n"
    "A FILE on an image is NAME.T (its name without trailing blanks, a dot, its type letter),\n"
    "its number in the catalogue as list shows it, or a pattern with * and ? ('*.C').\n"
    "--cp866 shows names' bytes from 0x80 on as code page 866 characters; without it they\n"
    "show as \\xNN. -- ends the options.\n"
    "Status: 0 done, 1 a problem found or a command refused, 2 a usage error.\n"
    "See betadisk(1).\n";

void write_text(cli::Writer write, std::string_view text) { (void)cli::write_text(write, text, cli::native_line_end); }

void say(std::string_view text) {
    write_text(platform::write_stderr, std::string("betadisk: ") + std::string(text) + "\n");
}

// Writes to standard output; a failure (a full disk, a pipe whose reader has gone, a closed
// descriptor) is said, and the command ends with status 1.
[[nodiscard]] bool out(std::string_view text) {
    int error = platform::missing_standard_output();
    if (error == 0) error = cli::write_text(platform::write_stdout, text, cli::native_line_end);
    if (error != 0) say(std::string("standard output: cannot write: ") + platform::error_text(error));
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

std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A name as typed, in a message: the bytes a terminal would act on are shown, not sent.
std::string typed(std::string_view name) { return output::shown(std::string(name)); }

std::string lower(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

struct Loaded {
    Bytes bytes;
    platform::FileIdentity identity;
    bool ok = false;
};

// Reads a file whole ("-": standard input), a FIFO or a device too, up to the size of the
// largest image; `reuse`: a buffer whose room it may take. A failure is reported.
Loaded load(const std::string& name, Bytes reuse = {}) {
    output::Whole whole = output::read_whole(name, largest_file, std::move(reuse));
    if (whole.too_large) {
        say(typed(name) + ": too large for a disk image or a Beta-disk file");
    } else if (!whole.error.empty()) {
        say(typed(name) + ": " + whole.error);
    }
    return {std::move(whole.bytes), whole.identity, whole.error.empty()};
}

// What stands at `name`, or why it cannot be told (reported).
struct Examined {
    platform::FileFacts facts;
    bool ok = false;
};

Examined examine(const std::string& name) {
    const auto facts = platform::examine(name.c_str());
    if (!facts.ok()) {
        say(typed(name) + ": cannot examine: " + platform::error_text(facts.error));
        return {};
    }
    return {facts.value, true};
}

// Why a file of these facts cannot be replaced by a new one, or empty.
std::string not_replaceable(const platform::FileFacts& facts) {
    switch (facts.kind) {
    case platform::FileKind::missing:
        return "no such file";
    case platform::FileKind::directory:
        return "a folder, not a file";
    case platform::FileKind::special:
        return "a FIFO or a device, not a file: betadisk writes only files";
    case platform::FileKind::dangling_link:
        return "a symbolic link to nothing";
    case platform::FileKind::regular:
        break;
    }
    return {};
}

// Writes an output file of extract, new or convert: a new one, or with --force in the place
// of a plain file that stands there; never one of `inputs`, with or without --force.
bool write_output(const std::string& path, const Bytes& bytes, bool force,
                  const std::vector<platform::FileIdentity>& inputs, bool devices = false) {
    const std::string why = output::write_whole(path, bytes, {inputs, force, devices, "betadisk"});
    if (!why.empty()) say((path == "-" ? std::string("standard output") : typed(path)) + ": " + why);
    return why.empty();
}

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::scl:
        return "SCL image";
    case Kind::trd:
        return "TRD image";
    case Kind::beta_file:
        return "Beta-disk file";
    default:
        return "unknown";
    }
}

std::string checksum_warning(const std::string& name, const Bytes& bytes) {
    const betafile::BETAHEADER h = read_header(bytes);
    return typed(name) + format(
                             ": warning: its header's checksum 0x%04X does not hold (its bytes give 0x%04X); read "
                             "as a Beta-disk file, as its sector count agrees with its size",
                             h.A, betafile::checksum(h.CONT()));
}

// The command line after the command: the words, and the options among them.
struct Words {
    std::vector<std::string> positional;
    bool data = false, force = false, replace = false, cp866 = false, json = false;
    std::string directory, name, type, start, autostart, program_length, tracks = "80", sides = "2", output;
    bool has_output = false;
    bool has_name = false, has_type = false, has_start = false, has_autostart = false, has_program_length = false;
    std::string error;
};

Words parse(int argc, const char* const* argv, std::initializer_list<std::string_view> allowed) {
    Words w;
    bool options = true;
    const auto allows = [&](std::string_view o) {
        return std::find(allowed.begin(), allowed.end(), o) != allowed.end();
    };
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            w.positional.emplace_back(a);
            continue;
        }
        if (!allows(a)) {
            w.error = "unknown option " + typed(a);
            return w;
        }
        const auto value = [&](std::string& into, bool& has) {
            if (i + 1 >= argc) {
                w.error = std::string(a) + " needs a value";
                return;
            }
            into = argv[++i];
            has = true;
        };
        bool unused = false;
        if (a == "--data") w.data = true;
        if (a == "--force") w.force = true;
        if (a == "--replace") w.replace = true;
        if (a == "--cp866") w.cp866 = true;
        if (a == "--json") w.json = true;
        if (a == "-C") value(w.directory, unused);
        if (a == "-o") value(w.output, w.has_output);
        if (a == "--name") value(w.name, w.has_name);
        if (a == "--type") value(w.type, w.has_type);
        if (a == "--start") value(w.start, w.has_start);
        if (a == "--autostart") value(w.autostart, w.has_autostart);
        if (a == "--program-length") value(w.program_length, w.has_program_length);
        if (a == "--tracks") value(w.tracks, unused);
        if (a == "--sides") value(w.sides, unused);
        if (!w.error.empty()) return w;
    }
    return w;
}

// A file that was read, with what it was recognised as.
bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && lower(text.substr(text.size() - end.size())) == end;
}

struct Input {
    Bytes bytes;
    platform::FileIdentity identity;
    Recognition recognition;
    bool tape = false;  // a tape image (.tap), which the disk images' recognition does not know
    bool ok = false;
};

// A tape image: by its blocks, or by its name and the evidence of its first block (a damaged
// one, for list and check to say so). A file named .tap that holds no blocks is no tape.
bool is_tape(const std::string& name, const Bytes& bytes) {
    return tape::is_tap(bytes) || (tape::named(name) && tape::not_a_tape(bytes).empty());
}

Input read_input(const std::string& name, Bytes reuse = {}) {
    Input input;
    Loaded file = load(name, std::move(reuse));
    if (!file.ok) return input;
    input.recognition = recognise(file.bytes, name);
    if (input.recognition.kind == Kind::unknown && is_tape(name, file.bytes)) {
        input.tape = true;
    } else if (input.recognition.kind == Kind::unknown && tape::named(name)) {
        say(typed(name) + ": not a tape image: " + tape::not_a_tape(file.bytes));
        return input;
    } else if (input.recognition.kind == Kind::unknown) {
        say(typed(name) + ": " + input.recognition.why);
        return input;
    }
    input.bytes = std::move(file.bytes);
    input.identity = file.identity;
    input.ok = true;
    return input;
}

// `text` padded with blanks to `width` characters.
std::string padded(std::string text, std::size_t width) {
    const std::size_t have = shown_width(text);
    if (have < width) text.append(width - have, ' ');
    return text;
}

// A BASIC file's fields: the program and variables lengths, and the line it starts at (the
// 0x80 0xAA marker after its data).
std::string basic_fields(const Entry& e, const Bytes& sectors) {
    const basic::Fields f = basic::fields_of(e.start, e.length, sectors);
    const std::string text = format("BASIC: program %zu bytes, variables %zu bytes, ", f.program, f.variables);
    return text + (f.autostart >= 0 ? format("autostart line %d", f.autostart) : std::string("no autostart"));
}

std::string list_beta_file(const std::string& name, const Input& file, bool cp866) {
    const betafile::BETAHEADER header = read_header(file.bytes);
    const betafile::BETAINFO& h = header.INFO;
    const std::uint16_t computed = betafile::checksum(header.CONT());
    const unsigned needed = betafile::sector_count(h.SIZE);
    const std::size_t size = betafile::file_size(h.SECT);
    std::string text = typed(name) + ": Beta-disk file\n";
    text += "  name      " + shown(std::string(h.FNAME.begin(), h.FNAME.end()), cp866) + "\n";
    text += "  type      " + shown(std::string(1, static_cast<char>(h.EXT)), cp866) + "\n";
    if (h.EXT == 'B') {
        const Bytes sectors(file.bytes.begin() + static_cast<long>(std::min(file.bytes.size(), betafile::header_size)),
                            file.bytes.end());
        text += "  " + basic_fields(entry_of(header), sectors) + "\n";
    } else {
        text += format("  start     %u\n  length    %u\n", h.STADR, h.SIZE);
    }
    text += format("  byte 13   %u (%s)\n", h.NULL_, h.NULL_ == 0 ? "agrees" : "should be 0");
    text += format("  sectors   %u (%s %u)\n", h.SECT,
                   h.SECT >= needed ? "agrees with the length: needs" : "disagrees: the length needs", needed);
    text += header.A == computed
                ? format("  checksum  0x%04X (agrees)\n", header.A)
                : format("  checksum  0x%04X (disagrees: its bytes give 0x%04X)\n", header.A, computed);
    text +=
        format("  size      %zu bytes (%s %zu)\n", file.bytes.size(),
               file.bytes.size() == size ? "agrees: 17 + 256 x sectors =" : "disagrees: 17 + 256 x sectors =", size);
    return text;
}

int list_one(const std::string& name, const Input& file, bool cp866) {
    if (file.tape) {
        // A tape that is cut or damaged further on is listed as far as it goes, and said so.
        const std::string damage = tape::blocks_of(file.bytes).damage;
        if (!out(list_tape(typed(name), file.bytes, cp866))) return exit_problem;
        if (damage.empty()) return 0;
        return refuse(typed(name) + ": " + damage + " (betadisk check tells more)");
    }
    const Kind kind = file.recognition.kind;
    if (kind == Kind::beta_file) {
        if (file.recognition.checksum_off) say(checksum_warning(name, file.bytes));
        return out(list_beta_file(name, file, cp866)) ? 0 : exit_problem;
    }
    const bool trd = kind == Kind::trd;
    std::string text = typed(name) + ": " + kind_name(kind);
    const Trd info = trd ? disk_information(file.bytes) : Trd{};
    if (trd) text += ", label \"" + shown(info.label_text(), cp866) + "\"";
    text += "\n";
    text += trd ? "    #  name      type  start  length  sectors  track  sector\n"
                : "    #  name      type  start  length  sectors\n";
    const std::vector<Entry> entries = entries_of(file.bytes, kind);
    std::size_t deleted = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        deleted += e.deleted();
        std::string shown_name = e.deleted() ? "?" + shown(std::string(e.name.begin() + 1, e.name.end()), cp866)
                                             : shown(std::string(e.name.begin(), e.name.end()), cp866);
        text += format("  %3zu  ", i + 1) + padded(shown_name, 8) + "  " +
                padded(shown(std::string(1, static_cast<char>(e.type)), cp866), 4) +
                format("  %5u  %6u  %7u", e.start, e.length, e.sectors);
        if (trd) text += format("  %5u  %6u", e.first_track, e.first_sector);
        if (e.deleted()) text += "  deleted";
        text += "\n";
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type != 'B' || entries[i].deleted()) continue;
        text += format("  %3zu  ", i + 1) + padded(shown(entries[i].display_name(), cp866), 10) + "  " +
                basic_fields(entries[i], file_data(file.bytes, kind, i).sectors) + "\n";
    }
    if (trd) {
        text += typed(name) +
                format(": %zu files, %zu deleted, %u free sectors\n", entries.size(), deleted, info.free_sectors);
    } else {
        std::size_t sectors = 0;
        for (const Entry& e : entries) sectors += e.sectors;
        text += typed(name) + format(": %zu files, %zu sectors\n", entries.size(), sectors);
    }
    return out(text) ? 0 : exit_problem;
}

// Runs `show` over each file that can be read and is recognised; status 1 when any file
// could not be, or `show` found a problem.
template <class Show>
int for_each_file(const std::vector<std::string>& names, Show show) {
    int status = 0;
    Bytes buffer;  // one room for every file in turn
    for (const std::string& name : names) {
        Input file = read_input(name, std::move(buffer));
        if (!file.ok || show(name, file) != 0) status = exit_problem;
        buffer = std::move(file.bytes);
    }
    return status;
}

// --json: an array of one object a file, every field of the table and the problems found.
int list_json(const Words& w, bool for_check) {
    std::string text = "[";
    bool problems = false;
    const int status = for_each_file(w.positional, [&](const std::string& name, const Input& file) {
        if (text.size() > 1) text += ",\n";
        const std::vector<std::string> found =
            file.tape ? check_tape(file.bytes) : check(file.bytes, file.recognition.kind, w.cp866);
        text += file.tape ? tape_json(name, file.bytes, w.cp866, found)
                          : file_json(name, file.bytes, file.recognition, w.cp866, found);
        problems = problems || !found.empty();
        return 0;
    });
    if (!out(text + "]\n")) return exit_problem;
    return status != 0 || (for_check && problems) ? exit_problem : 0;
}

int list(const Words& w) {
    if (w.json) return list_json(w, false);
    return for_each_file(w.positional,
                         [&](const std::string& name, const Input& file) { return list_one(name, file, w.cp866); });
}

int check_files(const Words& w) {
    if (w.json) return list_json(w, true);
    return for_each_file(w.positional, [&](const std::string& name, const Input& file) {
        const Kind kind = file.recognition.kind;
        const std::vector<std::string> problems = file.tape ? check_tape(file.bytes) : check(file.bytes, kind, w.cp866);
        std::string text;
        for (const std::string& p : problems) text += typed(name) + ": " + p + "\n";
        if (problems.empty()) text = typed(name) + ": sound (" + (file.tape ? "tape image" : kind_name(kind)) + ")\n";
        if (!out(text)) return exit_problem;
        return problems.empty() ? 0 : exit_problem;
    });
}

// The catalogue entries that the words name: NAME.T, a number as list shows it, or a pattern.
// For remove, a name that two live files share is refused: the number tells which.
struct Chosen {
    std::vector<std::size_t> indices;
    std::string error;
};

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

std::string in_directory(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

// The PC name a file of an extract run is written as: its name in the PC form, with ~2, ~3...
// where an earlier file of the run has that name; each change from the catalogue's bytes is
// said, so that the user can find the file.
std::string run_name(PcNames& names, const PcName& pc, const std::string& image_name, const std::string& label) {
    const std::string taken = names.take(pc);
    if (taken != pc.whole()) {
        say(typed(image_name) + ": " + label + " written as " + typed(taken) +
            ": an earlier file of this run has its name");
    } else if (pc.changed) {
        say(typed(image_name) + ": " + label + " written as " + typed(taken) +
            ": bytes a PC name cannot hold as they are go as %XX (see betadisk(1))");
    }
    return taken;
}

// The one file of extract -o: standard output for "-", else the file named (in -C's folder).
bool write_named_output(const Words& w, const Bytes& bytes, const Input& from) {
    return write_output(w.output == "-" ? w.output : in_directory(w.directory, w.output), bytes, w.force,
                        {from.identity}, true);
}

int extract_beta_file(const Words& w, const std::string& image_name, const Input& file) {
    if (!w.data) return refuse(typed(image_name) + ": a Beta-disk file already; --data unwraps it");
    if (w.positional.size() > 1) return usage_error("a Beta-disk file holds one file: no names after it");
    if (file.recognition.checksum_off) say(checksum_warning(image_name, file.bytes));
    const Entry h = entry_of(read_header(file.bytes));
    // A B file's data is its program and its variables: the length in its start field.
    const std::size_t length = h.type == 'B' ? h.start : h.length;
    if (file.bytes.size() < betafile::header_size + length) {
        return refuse(typed(image_name) +
                      format(": truncated: %zu bytes, 17 + a length of %zu expected", file.bytes.size(), length));
    }
    const auto data_start = file.bytes.begin() + betafile::header_size;
    const Bytes data(data_start, data_start + static_cast<long>(length));
    if (w.has_output) return write_named_output(w, data, file) ? 0 : exit_problem;
    PcNames names;
    const std::string pc = run_name(names, pc_name_of(h.name, h.type, true, w.cp866), image_name, "its file");
    return write_output(in_directory(w.directory, pc), data, w.force, {file.identity}) ? 0 : exit_problem;
}

// A tape's files as Beta-disk files (or their data with --data): all of them, or those whose
// numbers (as list shows them) are given.
int extract_tape(const Words& w, const std::string& image_name, const Input& file) {
    const tape::Blocks blocks = tape::blocks_of(file.bytes);
    const std::vector<tape::File> files = tape::files_of(blocks);
    std::vector<std::size_t> chosen;
    for (std::size_t n = 1; n < w.positional.size(); ++n) {
        const std::string& word = w.positional[n];
        if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(word) < 1 || std::stoul(word) > files.size()) {
            return refuse(typed(image_name) + ": " + typed(word) +
                          format(": the files of a tape are chosen by number, 1 to %zu", files.size()));
        }
        chosen.push_back(std::stoul(word) - 1);
    }
    if (w.positional.size() == 1) {
        for (std::size_t i = 0; i < files.size(); ++i) chosen.push_back(i);
    }
    if (w.has_output && chosen.size() != 1)
        return usage_error(format("-o takes one file, and %zu are chosen", chosen.size()));
    int status = 0;
    if (!blocks.damage.empty()) {
        say(typed(image_name) + ": " + blocks.damage + ": the files before it are whole");
        status = exit_problem;
    }
    PcNames names;
    for (const std::size_t i : chosen) {
        const std::string label = format("file %zu", i + 1);
        if (!files[i].has_data) {
            // A header whose data never came: there is no file to write, whole or in part.
            say(typed(image_name) + ": " + label +
                format(": block %zu is a header with no data block after it", files[i].first_block));
            status = exit_problem;
            continue;
        }
        const ToDisk converted = disk_file_of(files[i]);
        const NewFile& disk = converted.file;
        for (const std::string& problem : files[i].problems) say(typed(image_name) + ": warning: " + problem);
        if (!w.data) {
            for (const std::string& loss : converted.losses) {
                say(typed(image_name) + ": warning: " + label + ": its Beta-disk file does not keep " + loss);
            }
        }
        const std::string pc =
            w.has_output
                ? std::string()
                : run_name(names, pc_name_of(disk.entry.name, disk.entry.type, w.data, w.cp866), image_name, label);
        const Bytes bytes = w.data ? files[i].data : beta_file(disk.entry, disk.sectors);
        const bool written = w.has_output
                                 ? write_named_output(w, bytes, file)
                                 : write_output(in_directory(w.directory, pc), bytes, w.force, {file.identity});
        if (!written) status = exit_problem;
    }
    return status;
}

int extract(const Words& w) {
    if (w.positional.empty()) return usage_error("extract needs an image");
    const std::string& image_name = w.positional[0];
    const Input file = read_input(image_name);
    if (!file.ok) return exit_problem;
    const Kind kind = file.recognition.kind;
    if (!w.directory.empty()) {
        if (const int error = platform::make_directories(w.directory.c_str()); error != 0) {
            return refuse(typed(w.directory) + ": cannot create the folder: " + platform::error_text(error));
        }
    }
    if (kind == Kind::beta_file) return extract_beta_file(w, image_name, file);
    if (file.tape) return extract_tape(w, image_name, file);
    const std::vector<Entry> entries = entries_of(file.bytes, kind);
    Chosen chosen;
    if (w.positional.size() == 1) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].deleted()) chosen.indices.push_back(i);
        }
    } else {
        chosen = choose(entries, {w.positional.begin() + 1, w.positional.end()}, false, w.cp866);
        if (!chosen.error.empty()) return refuse(typed(image_name) + ": " + chosen.error);
    }
    if (w.has_output && chosen.indices.size() != 1) {
        return usage_error(format("-o takes one file, and %zu are chosen", chosen.indices.size()));
    }
    int status = 0;
    PcNames names;
    for (const std::size_t i : chosen.indices) {
        const Entry& e = entries[i];
        const std::string label = entry_label(i, e, w.cp866);
        const Data data = file_data(file.bytes, kind, i);
        if (!data.error.empty()) {
            say(typed(image_name) + ": " + label + ": " + data.error);
            status = exit_problem;
            continue;
        }
        const std::string pc = w.has_output
                                   ? std::string()
                                   : run_name(names, pc_name_of(e.name, e.type, w.data, w.cp866), image_name, label);
        Bytes bytes;
        if (w.data) {
            // A B file's data is its program and its variables: the length in its start field.
            const std::size_t length = std::min<std::size_t>(e.type == 'B' ? e.start : e.length, data.sectors.size());
            bytes.assign(data.sectors.begin(), data.sectors.begin() + static_cast<long>(length));
        } else {
            bytes = beta_file(e, data.sectors);
        }
        if (w.has_output) {
            if (!write_named_output(w, bytes, file)) status = exit_problem;
        } else if (!write_output(in_directory(w.directory, pc), bytes, w.force, {file.identity})) {
            status = exit_problem;
        }
    }
    return status;
}

int make_new(const Words& w) {
    if (w.positional.empty()) return usage_error("new needs an image name");
    const std::string& name = w.positional[0];
    Bytes image;
    if (ends_with(name, ".trd")) {
        if (w.positional.size() > 2) return usage_error("new takes one label");
        const std::string label = w.positional.size() > 1 ? w.positional[1] : "";
        if (label.size() > 8) return usage_error(format("a label has at most 8 bytes, not %zu", label.size()));
        if ((w.tracks != "40" && w.tracks != "80") || (w.sides != "1" && w.sides != "2")) {
            return usage_error("--tracks is 40 or 80, --sides 1 or 2");
        }
        image = new_disk(label, w.tracks == "40" ? 40 : 80, w.sides == "1" ? 1 : 2);
    } else if (ends_with(name, ".scl")) {
        if (w.positional.size() > 1) return usage_error("an SCL image has no label");
        if (w.tracks != "80" || w.sides != "2") return usage_error("an SCL image has no tracks or sides");
        image = new_container(Kind::scl);
    } else {
        return usage_error("new makes IMAGE.trd or IMAGE.scl");
    }
    return write_output(name, image, w.force, {}) ? 0 : exit_problem;
}

// The image to change: a plain file (checked before it is opened, as a FIFO would keep the
// open waiting), read and recognised as TRD or SCL. It is held locked from the read until the
// changed image has been renamed over it, so that two runs at once change it one after the
// other and neither loses the other's change.
class Image {
public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { platform::unlock(lock); }

    std::string name;
    Bytes bytes;
    Kind kind = Kind::unknown;
    platform::FileFacts facts;
    platform::Lock lock;
    bool ok = false;
};

void load_image(const std::string& name, Image& image) {
    image.name = name;
    const Examined examined = examine(name);
    if (!examined.ok) return;
    if (examined.facts.kind != platform::FileKind::regular) {
        say(typed(name) + ": " + not_replaceable(examined.facts));
        return;
    }
    const auto locked = platform::open_locked(name.c_str(), image.lock);
    if (!locked.ok()) {
        say(typed(name) + ": cannot open: " + platform::error_text(locked.error));
        return;
    }
    output::Whole whole = output::read_open(locked.value, largest_file);
    (void)platform::close(locked.value);
    // What stands there now: a run before this one may have put a new file in its place.
    const Examined now = examine(name);
    if (!now.ok) return;
    if (!whole.error.empty()) {
        say(typed(name) + ": " + (whole.too_large ? "too large for a disk image" : whole.error));
        return;
    }
    const Recognition r = recognise(whole.bytes, name);
    if (r.kind == Kind::beta_file) {
        say(typed(name) + ": a Beta-disk file, not a disk image");
        return;
    }
    if (r.kind == Kind::unknown) {
        say(typed(name) + ": " + r.why);
        return;
    }
    image.kind = r.kind;
    image.facts = now.facts;
    image.bytes = std::move(whole.bytes);
    image.ok = true;
}

// The changed image in the place of the old one, while the lock is still held.
bool commit(const Image& image) {
    const std::string why = output::replace_whole(image.name, image.bytes, image.facts);
    if (!why.empty()) say(typed(image.name) + ": " + why);
    return why.empty();
}

// A PC file wrapped as DISKWRAP wraps it, or a Beta-disk file taken as it is.
struct ToAdd {
    NewFile file;
    int status = 0;  // not 0: refused (reported)
};

// A BASIC program's bytes as a B file: the data length where code has its start, the program
// length (all of the data, or --program-length) as the length, and the autostart marker.
ToAdd basic_to_add(const Words& w, const std::string& name, const Bytes& data) {
    const auto number = [](const std::string& text, unsigned long limit, unsigned long& value) {
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::stoul(text);
        return value <= limit;
    };
    unsigned long autostart = 0;
    unsigned long program_length = data.size();
    if (w.has_autostart && !number(w.autostart, 9999, autostart)) {
        return {{}, usage_error("--autostart takes a line number from 0 to 9999")};
    }
    if (w.has_program_length && !number(w.program_length, data.size(), program_length)) {
        return {{}, usage_error(format("--program-length takes a number up to the file's %zu bytes", data.size()))};
    }
    if (data.size() + (w.has_autostart ? 4 : 0) > betafile::max_data_length) {
        return {{}, refuse(typed(name) + format(": %zu bytes and the autostart line, longer than 65280", data.size()))};
    }
    ToAdd add;
    add.file.sectors = basic::b_sectors(data, w.has_autostart ? static_cast<int>(autostart) : -1);
    add.file.entry = entry_of(basic::b_header(w.name, data.size(), program_length, add.file.sectors.size()));
    return add;
}

// The name a PC file takes from its file name: without folders and extension, 8 bytes at most.
std::string name_from(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name.substr(0, 8);
}

// The file `name`, read as `file`, as it goes onto a disk.
ToAdd file_to_add(const Words& w, const std::string& name, const Loaded& file) {
    ToAdd add;
    // A container of files that betadisk knows of but does not read: stored as one code file,
    // its files would be lost to the disk. Named and typed, it is a PC file as the user says.
    const std::string extension = lower(name.substr(std::min(name.size(), name.rfind('.') + 1)));
    for (const char* container : {"tzx", "fdi", "udi", "td0", "z80", "sna"}) {
        if (name.rfind('.') != std::string::npos && extension == container && !w.has_name && !w.has_type) {
            return {{},
                    refuse(typed(name) + ": a ." + extension +
                           " file, which betadisk does not read: its files would not reach the disk (--name and "
                           "--type store it as one PC file)")};
        }
    }
    if (tape::named(name) && !w.has_name && !w.has_type) {
        return {{},
                refuse(typed(name) + ": not a tape image: " + tape::not_a_tape(file.bytes) +
                       " (--name and --type store it as one PC file)")};
    }
    // A Beta-disk file goes on as it is, renamed or retyped by --name and --type. A PC file:
    // named or typed on the command line, or one that is neither a Beta-disk file (by its
    // bytes or its extension) nor a disk image.
    const Kind kind = recognise(file.bytes, name).kind;
    const bool as_wrapped = kind == Kind::beta_file && !w.has_start && !w.has_autostart && !w.has_program_length;
    const bool pc =
        !as_wrapped && (w.has_name || w.has_type || w.has_start || w.has_autostart || w.has_program_length ||
                        (kind == Kind::unknown && kind_of_extension(name) != Kind::beta_file));
    if (pc) {
        Words named = w;
        if (!w.has_name) {
            if (name == "-") return {{}, usage_error("a PC file on standard input needs --name")};
            named.name = name_from(name);
        }
        if (!w.has_type) named.type = "C";
        if (w.has_name && (w.name.empty() || w.name.size() > 8)) {
            return {{}, usage_error(format("--name has 1 to 8 bytes, not %zu", w.name.size()))};
        }
        if (named.type.size() != 1) return {{}, usage_error("--type is exactly one byte")};
        if (named.name.empty()) return {{}, usage_error(typed(name) + ": no name to take; give one with --name")};
        std::uint16_t start = 0;
        if (w.has_start) {
            // #8000 (as GENS writes it) and 0x8000 are $8000.
            std::string start_text = w.start;
            if (start_text.rfind('#', 0) == 0) start_text = "$" + start_text.substr(1);
            if (start_text.rfind("0x", 0) == 0 || start_text.rfind("0X", 0) == 0)
                start_text = "$" + start_text.substr(2);
            const betafile::StartAddress converted = betafile::convert_start_address(start_text);
            if (converted.RC != 0) return {{}, usage_error("--start is not a number: " + typed(w.start))};
            start = converted.low16();
        }
        if (file.bytes.size() > betafile::max_data_length) {
            return {{}, refuse(typed(name) + format(": %zu bytes, longer than 65280", file.bytes.size()))};
        }
        if (named.type == "B") return basic_to_add(named, name, file.bytes);
        const betafile::BETAHEADER header =
            betafile::build_header(std::string_view(named.name).substr(0, 8), static_cast<std::uint8_t>(named.type[0]),
                                   start, static_cast<std::uint16_t>(file.bytes.size()));
        const Bytes wrapped = betafile::wrap(header, file.bytes.data());
        add.file.entry = entry_of(header);
        add.file.sectors.assign(wrapped.begin() + betafile::header_size, wrapped.end());
        return add;
    }
    const Recognition r = recognise(file.bytes, name);
    if (r.kind != Kind::beta_file) {
        return {{},
                refuse(typed(name) + ": not a Beta-disk file: " +
                       (r.kind == Kind::unknown ? beta_file_evidence(file.bytes) : std::string("a disk image")) +
                       " (a PC file goes with --name and --type)")};
    }
    if (r.checksum_off) say(checksum_warning(name, file.bytes));
    const Entry header = entry_of(read_header(file.bytes));
    const std::size_t size = betafile::file_size(header.sectors);
    if (file.bytes.size() < size) {
        return {{},
                refuse(typed(name) + format(": truncated: %zu bytes, 17 + 256 x %u = %zu expected", file.bytes.size(),
                                            header.sectors, size))};
    }
    add.file.entry = header;
    if (w.has_name) {
        if (w.name.empty() || w.name.size() > 8) {
            return {{}, usage_error(format("--name has 1 to 8 bytes, not %zu", w.name.size()))};
        }
        add.file.entry.name = betafile::fill_name(w.name);
    }
    if (w.has_type) {
        if (w.type.size() != 1) return {{}, usage_error("--type is exactly one byte")};
        add.file.entry.type = static_cast<std::uint8_t>(w.type[0]);
    }
    add.file.sectors.assign(file.bytes.begin() + betafile::header_size, file.bytes.begin() + static_cast<long>(size));
    return add;
}

// What a conversion cannot carry, one line a file: refused (each said) unless --force, which
// goes ahead and says each as lost. True when the run may go on.
bool losses_allowed(const std::string& name, const std::vector<std::string>& losses, bool force) {
    if (losses.empty()) return true;
    if (!force) say(typed(name) + ": cannot carry all of it (--force converts all the same, and lists each loss):");
    for (const std::string& loss : losses) say(typed(name) + (force ? ": lost: " : ":   ") + loss);
    return force;
}

// What a TRD holds besides its live files, which a container of files does not carry: its
// deleted files and the sectors no live file holds are losses; its label is said.
std::vector<std::string> unfiled_losses(const std::string& name, const Bytes& image, Kind kind) {
    if (kind != Kind::trd) return {};
    std::vector<std::string> losses;
    const Unfiled left = unfiled(image);
    if (left.deleted != 0) losses.push_back(format("its %zu deleted files", left.deleted));
    if (!left.runs.empty()) {
        std::string runs;
        for (std::size_t i = 0; i < left.runs.size() && i < 4; ++i) runs += (i == 0 ? "" : ", ") + left.runs[i];
        if (left.runs.size() > 4) runs += format(" and %zu runs more", left.runs.size() - 4);
        losses.push_back(format("%zu sectors that no file holds, which hold data: ", left.sectors) + runs);
    }
    const Trd trd = disk_information(image);
    const std::string label = trd.label_text();
    if (label.find_first_not_of(' ') != std::string::npos) {
        say(typed(name) + ": warning: its label \"" + shown(label) + "\", which the output has no place for");
    }
    return losses;
}

// A tape's files as disk files: every one whole and with a name no other one has, since a
// disk keeps one file of a name and type. Empty, and refused (said), when not.
std::vector<NewFile> tape_files_for_disk(const std::string& name, const Bytes& bytes, bool force, bool& ok) {
    ok = false;
    // A damaged tape is refused; with --force its whole files go on, each problem said.
    if (const std::vector<std::string> problems = check_tape(bytes); !problems.empty()) {
        if (!force) {
            refuse(typed(name) + ": " + problems.front() +
                   " (betadisk check tells more; --force takes its whole files)");
            return {};
        }
        for (const std::string& problem : problems) say(typed(name) + ": warning: " + problem);
    }
    std::vector<NewFile> files;
    std::vector<std::string> losses;
    for (const tape::File& f : tape::files_of(tape::blocks_of(bytes))) {
        if (!f.has_data) {
            losses.push_back(format("block %zu, a header whose data block never came", f.first_block));
            continue;
        }
        ToDisk converted = disk_file_of(f);
        for (const std::string& loss : converted.losses) {
            losses.push_back(format("file %zu (", files.size() + 1) + shown(converted.file.entry.display_name()) +
                             "): " + loss);
        }
        for (std::size_t j = 0; j < files.size(); ++j) {
            if (files[j].entry.same_name(converted.file.entry)) {
                refuse(typed(name) + format(": files %zu and %zu would both be ", j + 1, files.size() + 1) +
                       shown(converted.file.entry.display_name()) + " on a disk, which keeps one file of a name");
                return {};
            }
        }
        files.push_back(std::move(converted.file));
    }
    if (!losses_allowed(name, losses, force)) return {};
    ok = true;
    return files;
}

int add(const Words& w) {
    if (w.positional.size() < 2) return usage_error("add needs an image and a file");
    if ((w.has_autostart || w.has_program_length) && w.type != "B") {
        return usage_error("--autostart and --program-length go with --type B");
    }
    if (w.has_name && w.positional.size() != 2) return usage_error("--name adds one PC file");
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    // Each file to add, a tape's files each.
    std::vector<NewFile> adding;
    for (std::size_t n = 1; n < w.positional.size(); ++n) {
        const std::string& name = w.positional[n];
        const Loaded loaded = load(name);
        if (!loaded.ok) return exit_problem;
        // A tape's files, each; standard input is a PC file or a Beta-disk file.
        if (!w.has_name && !w.has_type && name != "-" && recognise(loaded.bytes, name).kind == Kind::unknown &&
            is_tape(name, loaded.bytes)) {
            bool ok = false;
            const std::vector<NewFile> files = tape_files_for_disk(name, loaded.bytes, w.force, ok);
            if (!ok) return exit_problem;
            adding.insert(adding.end(), files.begin(), files.end());
            continue;
        }
        const ToAdd add = file_to_add(w, name, loaded);
        if (add.status != 0) return add.status;
        adding.push_back(add.file);
    }
    // Two of the files to add with one name: the second would replace the first or be refused.
    for (std::size_t i = 0; i < adding.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (adding[j].entry.same_name(adding[i].entry)) {
                return refuse(typed(image_name) + ": " + shown(adding[i].entry.display_name()) +
                              " comes twice among the files to add, and a disk keeps one file of a name");
            }
        }
    }
    for (const NewFile& file : adding) {
        const std::string shown_name = shown(file.entry.display_name());
        const std::size_t existing = find_file(image.bytes, image.kind, file.entry);
        if (existing != no_file) {
            if (!w.replace)
                return refuse(typed(image_name) + ": " + shown_name + " is there already; --replace replaces it");
            if (const std::string why = remove_file(image.bytes, image.kind, existing); !why.empty()) {
                return refuse(typed(image_name) + ": cannot replace " + shown_name + ": " + why);
            }
        }
        if (const std::string why = add_file(image.bytes, image.kind, file); !why.empty()) {
            return refuse(typed(image_name) + ": cannot add " + shown_name + ": " + why);
        }
    }
    return commit(image) ? 0 : exit_problem;
}

int remove(const Words& w) {
    if (w.positional.size() < 2) return usage_error("remove needs an image and a file");
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    Chosen chosen =
        choose(entries_of(image.bytes, image.kind), {w.positional.begin() + 1, w.positional.end()}, true, w.cp866);
    if (!chosen.error.empty()) return refuse(typed(image_name) + ": " + chosen.error);
    // From the last to the first, so that an SCL's numbers still hold for the files before.
    std::sort(chosen.indices.rbegin(), chosen.indices.rend());
    for (const std::size_t index : chosen.indices) {
        if (const std::string why = remove_file(image.bytes, image.kind, index); !why.empty()) {
            return refuse(typed(image_name) + format(": cannot remove file %zu: ", index + 1) + why);
        }
    }
    return commit(image) ? 0 : exit_problem;
}

int rename(const Words& w) {
    if (w.positional.size() != 3) return usage_error("rename needs an image, a file and its new name");
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    Chosen chosen = choose(entries_of(image.bytes, image.kind), {w.positional[1]}, true, w.cp866);
    if (!chosen.error.empty()) return refuse(typed(image_name) + ": " + chosen.error);
    if (chosen.indices.size() != 1) return refuse(typed(image_name) + ": rename takes one file");
    const std::size_t index = chosen.indices.front();
    const Entry old = entries_of(image.bytes, image.kind)[index];
    // NEWNAME.T, or NEWNAME alone, which keeps the type.
    const std::string& new_name = w.positional[2];
    const std::size_t dot = new_name.rfind('.');
    const bool typed_too = dot != std::string::npos && dot + 2 == new_name.size();
    const std::string name_part = typed_too ? new_name.substr(0, dot) : new_name;
    if (name_part.empty() || name_part.size() > 8) {
        return refuse(typed(image_name) + ": " + typed(name_part) + ": a name has 1 to 8 bytes");
    }
    Entry renamed = old;
    renamed.name = betafile::fill_name(name_part);
    if (typed_too) renamed.type = static_cast<std::uint8_t>(new_name.back());
    if (const std::string why = rename_file(image.bytes, image.kind, index, renamed); !why.empty()) {
        return refuse(typed(image_name) + ": cannot rename " + entry_label(index, old, w.cp866) + ": " + why);
    }
    return commit(image) ? 0 : exit_problem;
}

int relabel(const Words& w) {
    if (w.positional.size() != 2) return usage_error("label needs an image and a label");
    if (w.positional[1].size() > 8) {
        return usage_error(format("a label has at most 8 bytes, not %zu", w.positional[1].size()));
    }
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    if (image.kind != Kind::trd) return refuse(typed(image_name) + ": an SCL image has no label");
    if (const std::string why = set_label(image.bytes, w.positional[1]); !why.empty()) {
        return refuse(typed(image_name) + ": " + why);
    }
    return commit(image) ? 0 : exit_problem;
}

int move(const Words& w) {
    if (w.positional.size() != 1) return usage_error("move takes one image");
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    if (image.kind != Kind::trd) return refuse(typed(image_name) + ": an SCL image holds no free space to gather");
    // Files that overlap, or stand off the disk or in its system track, would be moved over one
    // another. Disk information that disagrees with the catalogue leaves open which sectors
    // are free: repair says what it was and mends it first.
    std::string disk_information;
    for (const std::string& problem : check(image.bytes, Kind::trd, w.cp866)) {
        // The problems of the disk information name no file: they begin with what they are about.
        const bool of_disk_information =
            problem.rfind("the disk says", 0) == 0 || problem.rfind("first free sector", 0) == 0 ||
            (problem.rfind("file ", 0) != 0 && problem.find(" free sectors, but") != std::string::npos);
        if (of_disk_information) {
            if (disk_information.empty()) disk_information = problem;
            continue;
        }
        for (const char* fault : {" overlap ", "past the", "not 0 to 15", "the system track"}) {
            if (problem.find(fault) != std::string::npos) {
                return refuse(typed(image_name) + ": " + problem + " (betadisk check tells more)");
            }
        }
    }
    Bytes moved = image.bytes;
    const Moved result = move_files(moved, w.force);
    if (result.nothing) {
        return out(typed(image_name) + ": nothing to move: its files lie packed and none is deleted\n") ? 0
                                                                                                        : exit_problem;
    }
    if (!disk_information.empty()) {
        return refuse(typed(image_name) + ": its disk information disagrees with its catalogue: " + disk_information +
                      " (betadisk repair mends it)");
    }
    if (!result.refusal.empty()) return refuse(typed(image_name) + ": " + result.refusal);
    image.bytes = std::move(moved);
    if (!commit(image)) return exit_problem;
    for (const std::string& run : result.overwritten) say(typed(image_name) + ": overwritten: " + run);
    return 0;
}

int repair_image(const Words& w) {
    if (w.positional.size() != 1) return usage_error("repair takes one image");
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    const Repair repaired = repair(image.bytes, image.kind);
    if (!repaired.refusal.empty()) return refuse(typed(image_name) + ": " + repaired.refusal);
    if (repaired.changes.empty()) {
        return out(typed(image_name) + ": nothing to repair\n") ? 0 : exit_problem;
    }
    if (!commit(image)) return exit_problem;
    std::string text;
    for (const std::string& change : repaired.changes) text += typed(image_name) + ": " + change + "\n";
    return out(text) ? 0 : exit_problem;
}

// A tape onto a new TRD or SCL, or a disk's files into a tape.
int convert_tape(const Words& w, const Input& in, Kind wanted) {
    if (in.tape && wanted == Kind::unknown)
        return refuse(typed(w.positional[1]) + ": names a tape image, as its input is");
    Bytes converted;
    if (in.tape) {
        bool ok = false;
        const std::vector<NewFile> files = tape_files_for_disk(w.positional[0], in.bytes, w.force, ok);
        if (!ok) return exit_problem;
        if (wanted == Kind::scl) {
            converted = build_scl(files);
        } else {
            converted = new_disk("");
            for (const NewFile& f : files) {
                if (const std::string why = add_file(converted, Kind::trd, f); !why.empty()) {
                    return refuse(typed(w.positional[1]) + ": cannot add " + shown(f.entry.display_name()) + ": " +
                                  why);
                }
            }
        }
    } else {
        const Files files = live_files(in.bytes, in.recognition.kind);
        if (!files.error.empty()) return refuse(typed(w.positional[0]) + ": " + files.error);
        std::vector<std::string> losses = unfiled_losses(w.positional[0], in.bytes, in.recognition.kind);
        std::size_t filled = 0;
        const std::vector<Entry> entries = entries_of(in.bytes, in.recognition.kind);
        for (std::size_t i = 0, live = 0; i < entries.size(); ++i) {
            if (entries[i].deleted()) continue;
            const ToTape t = tape_file_of(files.files[live++]);
            for (const std::string& loss : t.losses) losses.push_back(entry_label(i, entries[i]) + ": " + loss);
            filled += t.filler;
            const Bytes blocks = tape::tape_of(t.file);
            converted.insert(converted.end(), blocks.begin(), blocks.end());
        }
        if (!losses_allowed(w.positional[0], losses, w.force)) return exit_problem;
        if (filled != 0) {
            say(typed(w.positional[0]) +
                format(": warning: the last sectors of %zu files hold bytes after their data (stale filler, as a "
                       "rule), which a tape does not keep",
                       filled));
        }
    }
    return write_output(w.positional[1], converted, w.force, {in.identity}) ? 0 : exit_problem;
}

int convert(const Words& w) {
    if (w.positional.size() != 2) return usage_error("convert needs an input and an output");
    const Input in = read_input(w.positional[0]);
    if (!in.ok) return exit_problem;
    const Kind kind = in.recognition.kind;
    if (kind == Kind::beta_file) return refuse(typed(w.positional[0]) + ": a Beta-disk file, not a disk image");
    // The output's extension says what it is to be, and must be another kind than the input's.
    // .trd or .scl; a Beta-disk file's extension names no image.
    const Kind named = kind_of_extension(w.positional[1]);
    const Kind wanted = named == Kind::beta_file ? Kind::unknown : named;
    const bool to_tape = tape::named(w.positional[1]);
    if (wanted == Kind::unknown && !to_tape)
        return usage_error(typed(w.positional[1]) + ": name the output .trd, .scl or .tap");
    if (in.tape || to_tape) return convert_tape(w, in, wanted);
    if (wanted == kind) {
        return refuse(typed(w.positional[1]) + ": names a " + kind_name(kind) +
                      ", as its input is: convert writes an SCL image from a TRD and a TRD image from an SCL");
    }
    const Files files = live_files(in.bytes, kind);
    if (!files.error.empty()) return refuse(typed(w.positional[0]) + ": " + files.error);
    Bytes converted;
    if (kind == Kind::trd) {
        if (!losses_allowed(w.positional[0], unfiled_losses(w.positional[0], in.bytes, kind), w.force)) {
            return exit_problem;
        }
        converted = build_scl(files.files);
    } else {
        converted = new_disk("");
        for (const NewFile& f : files.files) {
            if (const std::string why = add_file(converted, Kind::trd, f); !why.empty()) {
                return refuse(typed(w.positional[1]) + ": cannot add " + shown(f.entry.display_name()) + ": " + why);
            }
        }
    }
    return write_output(w.positional[1], converted, w.force, {in.identity}) ? 0 : exit_problem;
}

}  // namespace

int run(int argc_as_given, const char* const* argv_as_given) {
    const platform::Arguments args = cli::start(argc_as_given, argv_as_given);
    const int argc = args.count;
    const char* const* argv = args.values;
    if (argc < 2) return usage_error("no command");
    const std::string_view command = argv[1];
    if (command == "--help" && argc == 2) {
        return out(help_text) ? 0 : exit_problem;
    }
    if (command == "--version" && argc == 2) {
        return out("betadisk (betabridge) " BETABRIDGE_VERSION "\n") ? 0 : exit_problem;
    }
    const auto words = [&](std::initializer_list<std::string_view> allowed) { return parse(argc, argv, allowed); };
    Words w;
    if (command == "list" || command == "check") {
        w = words({"--cp866", "--json"});
    } else if (command == "remove") {
        w = words({"--cp866"});
    } else if (command == "repair") {
        w = words({});
    } else if (command == "extract") {
        w = words({"-C", "-o", "--data", "--force", "--cp866"});
    } else if (command == "new") {
        w = words({"--force", "--tracks", "--sides"});
    } else if (command == "convert") {
        w = words({"--force"});
    } else if (command == "rename" || command == "label") {
        w = words({"--cp866"});
    } else if (command == "move") {
        w = words({"--cp866", "--force"});
    } else if (command == "add") {
        w = words({"--name", "--type", "--start", "--autostart", "--program-length", "--replace", "--force"});
    } else {
        return usage_error("unknown command " + typed(command));
    }
    if (!w.error.empty()) return usage_error(w.error);
    if ((command == "list" || command == "check") && w.positional.empty()) {
        return usage_error(std::string(command) + " needs a file");
    }
    if (command == "list") return list(w);
    if (command == "check") return check_files(w);
    if (command == "extract") return extract(w);
    if (command == "new") return make_new(w);
    if (command == "add") return add(w);
    if (command == "remove") return remove(w);
    if (command == "rename") return rename(w);
    if (command == "label") return relabel(w);
    if (command == "move") return move(w);
    if (command == "repair") return repair_image(w);
    return convert(w);
}

}  // namespace betadisk
