// betadisk's commands. Each reads whole files into memory (an image is at most a few MiB),
// makes its change there, and writes a changed image as a new file beside the old one that is
// renamed over it only when it is complete, so an image is never left half-written.
#include "betadisk/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "betadisk/image.hpp"
#include "betapack/header.hpp"
#include "betapack/start_address.hpp"
#include "platform/platform.hpp"

#ifndef BETABRIDGE_VERSION
// Fallback for a build that doesn't define the macro. It must stay a string literal, because `run`
// builds the --version text by placing it between two other literals.
#define BETABRIDGE_VERSION "unknown"
#endif

namespace betadisk {
namespace {

#ifdef _WIN32
// Texts in this file are written with a bare '\n' throughout; `write_text` swaps in this line end
// on the way out, so a message must not carry its own '\r'.
constexpr std::string_view line_end = "\r\n";
#else
constexpr std::string_view line_end = "\n";
#endif

// Both statuses are documented in the help text. `refuse` returns the first and `usage_error` the
// second, so a script can tell a problem with a file from a wrongly written command.
constexpr int exit_problem = 1;
constexpr int exit_usage = 2;
// An SCL of 255 files of 255 sectors each, and some room: nothing larger is an image.
constexpr std::size_t largest_file = 17u << 20;

// The options named here must match the lists that `run` passes to `parse`: an option absent from
// a command's list is refused there, whatever the help says.
constexpr std::string_view help_text =
    "Usage: betadisk COMMAND ARGUMENTS\n"
    "Inspects and checks Beta-disk files and moves files in and out of TR-DOS disk images\n"
    "(TRD and SCL).\n"
    "\n"
    "  betadisk list FILE...             the catalogue of an image, or a Beta-disk file's header\n"
    "  betadisk check FILE...            every problem found, one line each; status 1 if any\n"
    "  betadisk extract IMAGE [NAME.T...] [-C DIR] [--data] [--force]\n"
    "                                    files as Beta-disk files NAME.$T (all when none is named);\n"
    "                                    --data: their data alone, as NAME.T; given a Beta-disk\n"
    "                                    file, --data unwraps it\n"
    "  betadisk new IMAGE.trd [LABEL] [--force]   an empty 80-track two-sided TRD\n"
    "  betadisk new IMAGE.scl [--force]           an empty SCL\n"
    "  betadisk add IMAGE FILE... [--replace]     Beta-disk files onto an image\n"
    "  betadisk add IMAGE FILE --name N --type T [--start S] [--replace]\n"
    "                                    a PC file, wrapped as diskwrap wraps it\n"
    "  betadisk remove IMAGE NAME.T...   deletes files as TR-DOS does\n"
    "  betadisk convert IN OUT [--force] TRD to SCL, or SCL to TRD\n"
    "  betadisk --help                   this help\n"
    "  betadisk --version                the version\n"
    "\n"
    "NAME.T is a file's name without its trailing blanks, a dot and its type letter.\n"
    "Status: 0 done, 1 a problem found or a command refused, 2 a usage error.\n"
    "See betadisk(1).\n";

// Builds the whole converted text first and hands it over in one call, so the writer passed in
// (stdout or stderr) needs to know nothing of line ends.
void write_text(int (*write)(const void*, std::size_t), std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += line_end;
        } else {
            converted += c;
        }
    }
    (void)write(converted.data(), converted.size());
}

// Results go to stdout, while `say` sends complaints to stderr under the program's name, so
// redirected output holds no error messages.
void out(std::string_view text) { write_text(platform::write_stdout, text); }
void say(std::string_view text) { write_text(platform::write_stderr, std::string("betadisk: ") + std::string(text) + "\n"); }

// Returns the status as well as printing, so that a command can leave with `return
// usage_error(...)`. `refuse` works the same way for problems that are not mistakes in the command
// line.
int usage_error(std::string_view text) {
    say(text);
    write_text(platform::write_stderr, "Try 'betadisk --help'.\n");
    return exit_usage;
}

int refuse(std::string_view text) {
    say(text);
    return exit_problem;
}

// Text beyond 511 bytes is cut off by snprintf. File names can be of any length, so callers join
// them on outside the pattern and format only numbers and short fields here. The values go through
// C varargs: a std::string must be passed as c_str(), and a std::size_t needs %zu.
std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A name's bytes as they can be shown: control bytes and bytes above 0x7E as '?'.
std::string printable(std::string_view name) {
    // Gives one character for each byte, so an 8-byte catalogue name keeps its width in the table:
    // the bytes 'A', 0x07, 'B' come out as "A?B".
    std::string text;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        text += b >= 0x20 && b < 0x7F ? c : '?';
    }
    return text;
}

// A file name on the PC for `name`: a '/', a '\', control bytes and bytes above 0x7E become
// '_', and so do "." and "..", so that the name can lead nowhere but into the folder.
std::string pc_name(std::string_view name) {
    std::string text;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        text += b < 0x20 || b >= 0x7F || c == '/' || c == '\\' ? '_' : c;
    }
    // An empty name would leave only the folder's path, so it becomes "_". The dot names keep
    // their length: "." gives "_" and ".." gives "__".
    if (text.empty() || text == "." || text == "..") text.assign(std::max<std::size_t>(text.size(), 1), '_');
    return text;
}

// When `ok` is false the reason has already been printed by `load`, and `bytes` may hold part of
// the file or nothing, so callers must test `ok` before they look at the bytes.
struct Loaded {
    Bytes bytes;
    bool ok = false;
};

Loaded load(const std::string& name) {
    Loaded file;
    const auto opened = platform::open_read(name.c_str());
    if (!opened.ok()) {
        say(name + ": cannot open: " + platform::error_text(opened.error));
        return file;
    }
    // `got` counts the bytes really read, while the vector is grown by a full block ahead of each
    // read. For a file of 70000 bytes the vector reaches 131072 bytes and the second read brings
    // 4464.
    std::size_t got = 0;
    for (;;) {
        file.bytes.resize(got + 65536);
        const auto read = platform::read(opened.value, file.bytes.data() + got, 65536);
        got += read.value;
        if (!read.ok()) {
            say(name + ": cannot read: " + platform::error_text(read.error));
            (void)platform::close(opened.value);
            return file;
        }
        // A block that isn't filled marks the end of the file. A file whose size is an exact
        // multiple of 65536 takes one more read, which returns 0 bytes.
        if (read.value < 65536) break;
        // Tested after each full block, so an endless or huge input stops the loop about one block
        // past the limit instead of filling the memory.
        if (got > largest_file) {
            say(name + ": too large for a disk image or a Beta-disk file");
            (void)platform::close(opened.value);
            return file;
        }
    }
    (void)platform::close(opened.value);
    // Cuts away the part of the last block that was not filled. The callers judge a file by its
    // exact size, so the spare zero bytes must not remain.
    file.bytes.resize(got);
    file.ok = true;
    return file;
}

// Writes `bytes` as the file `name`: a new file when `replace` is false (an existing one is
// refused), or a complete new file beside the old one that then takes its place.
bool store(const std::string& name, const Bytes& bytes, bool replace) {
    // The temporary name is the target's own name with a suffix, which keeps it in the same
    // folder, where a rename can put it in place of the old file.
    const std::string target = replace ? name + ".betadisk-new" : name;
    auto created = platform::create_new(target.c_str());
    // Only a leftover temporary file is deleted and tried again, and only once. Without `replace`
    // the target is the user's own file name, so an existing file there is left alone and reported
    // below.
    if (!created.ok() && replace && platform::exists_error(created.error)) {
        // Left behind by a run that was cut off.
        (void)platform::remove_file(target.c_str());
        created = platform::create_new(target.c_str());
    }
    if (!created.ok()) {
        if (!replace && platform::exists_error(created.error)) {
            say(name + ": exists already; --force replaces it");
        } else {
            say(name + ": cannot create: " + platform::error_text(created.error));
        }
        return false;
    }
    // The first error is the one kept and reported. The file is closed whatever happened before,
    // and the rename comes last, only after write, sync and close have all succeeded; renaming
    // earlier could put an incomplete file in the old one's place.
    int error = platform::write(created.value, bytes.data(), bytes.size()).error;
    if (error == 0) error = platform::sync(created.value);
    const int closed = platform::close(created.value);
    if (error == 0) error = closed;
    if (error == 0 && replace) error = platform::replace_file(target.c_str(), name.c_str());
    // What is removed here is the file this call created, either the temporary one or the new one.
    // With `replace`, the old file under `name` has not been written to.
    if (error != 0) {
        (void)platform::remove_file(target.c_str());
        say(name + ": cannot write: " + platform::error_text(error));
        return false;
    }
    return true;
}

// Judges by opening the file for reading, so one that cannot be opened counts as absent. `store`
// then still refuses to overwrite it, since it creates new files only.
bool exists(const std::string& name) {
    const auto opened = platform::open_read(name.c_str());
    if (!opened.ok()) return false;
    (void)platform::close(opened.value);
    return true;
}

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::scl: return "SCL image";
        case Kind::trd: return "TRD image";
        case Kind::beta_file: return "Beta-disk file";
        default: return "unknown";
    }
}

std::string unknown_message(const std::string& name, const Bytes& bytes) {
    // A Beta-disk header takes 17 bytes, so a shorter file has no checksum to show and only its
    // size is given. The header must not be read before this test.
    if (bytes.size() < 17) {
        return name + format(": not a TRD or SCL image nor a Beta-disk file (%zu bytes)", bytes.size());
    }
    const BetaHeader h = read_beta_header(bytes);
    return name + format(": not a TRD or SCL image nor a Beta-disk file (its header's checksum is 0x%04X, "
                         "its bytes give 0x%04X)",
                         h.checksum, h.computed);
}

// The command line after the command: the words, and the options among them.
struct Words {
    // Holds the words that are not options, in their order. For `extract`, `add` and `remove` the
    // first is the image and the rest are names; `new` and `convert` give them their own meaning.
    std::vector<std::string> positional;
    bool data = false, force = false, replace = false;
    std::string directory, name, type, start;
    // These flags tell an option that was given from one that was not, which an empty string could
    // not: `--type ""` sets `has_type` and is refused later for its length.
    bool has_name = false, has_type = false, has_start = false;
    // Empty when the command line was understood. `run` tests it before it looks at any other
    // field, because `parse` stops at the first error and leaves the rest unread.
    std::string error;
};

Words parse(int argc, const char* const* argv, std::initializer_list<std::string_view> allowed) {
    Words w;
    bool options = true;
    const auto allows = [&](std::string_view o) { return std::find(allowed.begin(), allowed.end(), o) != allowed.end(); };
    // Starts at 2, since argv[0] is the program and argv[1] the command.
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // After "--" every word is positional, so a file name that begins with '-' can still be
        // given. Only the first "--" has this effect; a second one is taken as a name.
        if (options && a == "--") {
            options = false;
            continue;
        }
        // A lone "-" and an empty argument are taken as names. The test for empty has to come
        // before a[0] is read.
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            w.positional.emplace_back(a);
            continue;
        }
        if (!allows(a)) {
            w.error = "unknown option " + std::string(a);
            return w;
        }
        // Takes the next argument as the value, whatever it looks like, and moves `i` past it so
        // that the loop doesn't read it again as a word. `--name --data` therefore gives the name
        // "--data". When an option is repeated, the last value stands.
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
        // -C needs no flag of its own: an empty directory means the same as none, as
        // `in_directory` then returns the bare name.
        if (a == "-C") value(w.directory, unused);
        if (a == "--name") value(w.name, w.has_name);
        if (a == "--type") value(w.type, w.has_type);
        if (a == "--start") value(w.start, w.has_start);
        if (!w.error.empty()) return w;
    }
    return w;
}

// Runs `show` over each file that can be read and is recognised; status 1 when any file
// could not be, or `show` found a problem.
template <class Show>
int for_each_file(const std::vector<std::string>& names, Show show) {
    // Once set to 1 the status stays so, but the loop goes on: one bad file does not keep the
    // files after it from being shown.
    int status = 0;
    for (const std::string& name : names) {
        const Loaded file = load(name);
        if (!file.ok) {
            status = exit_problem;
            continue;
        }
        const Kind kind = recognise(file.bytes);
        if (kind == Kind::unknown) {
            say(unknown_message(name, file.bytes));
            status = exit_problem;
            continue;
        }
        if (show(name, file, kind) != 0) status = exit_problem;
    }
    return status;
}

int list_one(const std::string& name, const Loaded& file, Kind kind) {
    if (kind == Kind::beta_file) {
        const BetaHeader h = read_beta_header(file.bytes);
        // The sectors the length calls for, rounded up: a length of 256 needs 1, 257 needs 2 and 0
        // needs none. It is compared with the header's own count, which is stored separately and
        // may disagree.
        const unsigned needed = (h.entry.length + 255u) / 256u;
        const std::size_t size = 17 + sector_size * h.entry.sectors;
        std::string text = name + ": Beta-disk file\n";
        text += "  name      " + printable(std::string(h.entry.name.begin(), h.entry.name.end())) + "\n";
        text += "  type      " + printable(std::string(1, static_cast<char>(h.entry.type))) + "\n";
        text += format("  start     %u\n  length    %u\n", h.entry.start, h.entry.length);
        text += format("  byte 13   %u (%s)\n", h.byte13, h.byte13 == 0 ? "agrees" : "should be 0");
        text += format("  sectors   %u (%s %u)\n", h.entry.sectors,
                       h.entry.sectors == needed ? "agrees with the length: needs" : "disagrees: the length needs",
                       needed);
        text += format("  checksum  0x%04X (agrees)\n", h.checksum);
        text += format("  size      %zu bytes (%s %zu)\n", file.bytes.size(),
                       file.bytes.size() == size ? "agrees: 17 + 256 x sectors =" : "disagrees: 17 + 256 x sectors =",
                       size);
        out(text);
        // Disagreements are shown in the text but do not change the status; reporting them as
        // problems is left to `check`.
        return 0;
    }
    const bool trd = kind == Kind::trd;
    std::string text = name + ": " + kind_name(kind);
    // Only a TRD fills this in. For an SCL it stays a default value, and both places that use it
    // are reached only when `trd` is true.
    const Trd info = trd ? read_trd(file.bytes) : Trd{};
    if (trd) text += ", label \"" + printable(std::string(info.label.begin(), info.label.end())) + "\"";
    text += "\n";
    text += trd ? "    #  name      type  start  length  sectors  track  sector\n"
                : "    #  name      type  start  length  sectors\n";
    const std::vector<Entry> entries = entries_of(file.bytes, kind);
    std::size_t deleted = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Adds 1 for a deleted entry and 0 for a live one. Deleted entries are listed too and are
        // counted in the total of files printed below.
        deleted += e.deleted();
        std::string shown = printable(std::string(e.name.begin(), e.name.end()));
        if (e.deleted()) shown[0] = '?';
        // The number shown is the position in the catalogue counted from 1, with deleted entries
        // included. The strings behind both c_str() calls live until the call to `format` has
        // returned, which is as long as they are needed.
        text += format("  %3zu  %-8s  %-4s  %5u  %6u  %7u", i + 1, shown.c_str(),
                       printable(std::string(1, static_cast<char>(e.type))).c_str(), e.start, e.length, e.sectors);
        if (trd) text += format("  %5u  %6u", e.first_track, e.first_sector);
        if (e.deleted()) text += "  deleted";
        text += "\n";
    }
    if (trd) {
        text += name + format(": %zu files, %zu deleted, %u free sectors\n", entries.size(), deleted, info.free_sectors);
    } else {
        std::size_t sectors = 0;
        // Sums every entry's own sector count, as an SCL is shown here without a count of free
        // sectors.
        for (const Entry& e : entries) sectors += e.sectors;
        text += name + format(": %zu files, %zu sectors\n", entries.size(), sectors);
    }
    out(text);
    return 0;
}

int list(const std::vector<std::string>& names) { return for_each_file(names, list_one); }

int check_files(const std::vector<std::string>& names) {
    // Each problem becomes a line that starts with the file's name, so the output stays clear when
    // many files are checked. A file with no problem gets one line as well, and any problem turns
    // the final status into 1.
    return for_each_file(names, [](const std::string& name, const Loaded& file, Kind kind) {
        const std::vector<std::string> problems = check(file.bytes, kind);
        std::string text;
        for (const std::string& p : problems) text += name + ": " + p + "\n";
        if (problems.empty()) text = name + ": sound (" + kind_name(kind) + ")\n";
        out(text);
        return problems.empty() ? 0 : exit_problem;
    });
}

std::string in_directory(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    // Either slash at the end is accepted as a separator, so "out" and "out/" both give
    // "out/NAME.C". An empty directory has been dealt with above, as back() needs at least one
    // character.
    const char last = directory.back();
    return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

// Writes one output file of extract: a new one, or with --force whatever stood there replaced.
bool write_output(const std::string& path, const Bytes& bytes, bool force) {
    // With --force an existing file is replaced through a temporary file, so it stays whole if the
    // writing fails. Where nothing stands yet, the file is created directly under its own name.
    if (force && exists(path)) return store(path, bytes, true);
    return store(path, bytes, false);
}

int extract(const Words& w) {
    if (w.positional.empty()) return usage_error("extract needs an image");
    const std::string& image_name = w.positional[0];
    const Loaded file = load(image_name);
    if (!file.ok) return exit_problem;
    const Kind kind = recognise(file.bytes);
    if (kind == Kind::unknown) return refuse(unknown_message(image_name, file.bytes));
    // A Beta-disk file already is what extract would write, so only --data makes sense for it. It
    // holds a single file, which leaves nothing to choose by name.
    if (kind == Kind::beta_file) {
        if (!w.data) return refuse(image_name + ": a Beta-disk file already; --data unwraps it");
        if (w.positional.size() > 1) return usage_error("a Beta-disk file holds one file: no names after it");
        const BetaHeader h = read_beta_header(file.bytes);
        // Only the bytes the length calls for must be there, not the whole last sector. With a
        // length of 300 the file needs 317 bytes, although two full sectors would make it 529.
        if (file.bytes.size() < 17u + h.entry.length) {
            return refuse(image_name + format(": truncated: %zu bytes, 17 + a length of %u expected", file.bytes.size(),
                                              h.entry.length));
        }
        const Bytes data(file.bytes.begin() + 17, file.bytes.begin() + 17 + h.entry.length);
        return write_output(in_directory(w.directory, pc_name(h.entry.display_name())), data, w.force) ? 0 : exit_problem;
    }
    const std::vector<Entry> entries = entries_of(file.bytes, kind);
    // Indexes into `entries`, not copies, because `file_data` finds a file's sectors by its
    // position in the catalogue. All names are looked up before the first file is written, so a
    // misspelt name leaves no output behind.
    std::vector<std::size_t> chosen;
    if (w.positional.size() == 1) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Deleted entries are passed over here and in the search by name below, so extract
            // brings out live files only.
            if (!entries[i].deleted()) chosen.push_back(i);
        }
    }
    for (std::size_t n = 1; n < w.positional.size(); ++n) {
        // The name must match exactly, upper and lower case included, and the first live entry
        // that fits is taken.
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return !e.deleted() && e.display_name() == w.positional[n];
        });
        if (found == entries.end()) return refuse(image_name + ": no file " + printable(w.positional[n]));
        chosen.push_back(static_cast<std::size_t>(found - entries.begin()));
    }
    for (const std::size_t i : chosen) {
        const Entry& e = entries[i];
        const Data data = file_data(file.bytes, kind, i);
        // Sectors are fetched one file at a time, so a refusal here leaves the files before it
        // already written. The same holds when a write fails below.
        if (!data.error.empty()) return refuse(image_name + ": " + printable(e.display_name()) + ": " + data.error);
        std::string pc = e.display_name();
        Bytes bytes;
        if (w.data) {
            // Drops the filling after the data in the last sector: a length of 300 in 2 sectors
            // gives 300 bytes, not 512. If the entry has fewer sectors than its length needs, what
            // is there is written: 300 in 1 sector gives 256 bytes.
            const std::size_t length = std::min<std::size_t>(e.length, data.sectors.size());
            bytes.assign(data.sectors.begin(), data.sectors.begin() + static_cast<long>(length));
        } else {
            // Puts the '$' before the type letter, the last character: "GAME.C" becomes "GAME.$C".
            // The name passes through `pc_name` only afterwards.
            pc.insert(pc.size() - 1, "$");
            bytes = beta_file(e, data.sectors);
        }
        if (!write_output(in_directory(w.directory, pc_name(pc)), bytes, w.force)) return exit_problem;
    }
    return 0;
}

bool ends_with(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    // Only `text` is brought to lower case, and only its ASCII letters, so `end` must be given in
    // lower case: "DISK.TRD" matches ".trd".
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

int make_new(const Words& w) {
    if (w.positional.empty()) return usage_error("new needs an image name");
    const std::string& name = w.positional[0];
    Bytes image;
    // The kind of image follows from the name's ending alone, as there are no contents to judge by
    // yet. Any other ending is a usage error, not a default.
    if (ends_with(name, ".trd")) {
        if (w.positional.size() > 2) return usage_error("new takes one label");
        const std::string label = w.positional.size() > 1 ? w.positional[1] : "";
        if (label.size() > 8) return usage_error(format("a label has at most 8 bytes, not %zu", label.size()));
        image = new_trd(label);
    } else if (ends_with(name, ".scl")) {
        if (w.positional.size() > 1) return usage_error("an SCL image has no label");
        image = new_scl();
    } else {
        return usage_error("new makes IMAGE.trd or IMAGE.scl");
    }
    return write_output(name, image, w.force) ? 0 : exit_problem;
}

// The image to change: loaded and recognised as TRD or SCL.
struct Image {
    Bytes bytes;
    Kind kind = Kind::unknown;
    bool ok = false;
};

// As with `load`, a failure has been reported by the time this returns, so callers only test `ok`
// and leave with status 1.
Image load_image(const std::string& name) {
    Image image;
    Loaded file = load(name);
    if (!file.ok) return image;
    image.kind = recognise(file.bytes);
    // The kind comes from the contents, not from the file's ending. A Beta-disk file is recognised
    // too but has no catalogue to change, so it gets a message of its own.
    if (image.kind != Kind::trd && image.kind != Kind::scl) {
        say(image.kind == Kind::beta_file ? name + ": a Beta-disk file, not a disk image"
                                          : unknown_message(name, file.bytes));
        return image;
    }
    image.bytes = std::move(file.bytes);
    image.ok = true;
    return image;
}

// Turns a name as typed into an entry that `find_file` can look for: blanks fill the name to 8
// bytes, and the type is the byte after the last dot. "MY.DEMO.C" gives the name "MY.DEMO" with
// one blank, and the type 'C'.
Entry wanted_entry(std::string_view display) {
    Entry e;
    e.name.fill(' ');
    const std::size_t dot = display.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? display : display.substr(0, dot);
    for (std::size_t i = 0; i < 8 && i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    // With no dot, or with nothing after it, the type is 0.
    e.type = dot == std::string_view::npos || dot + 1 >= display.size() ? 0 : static_cast<std::uint8_t>(display[dot + 1]);
    return e;
}

int add(const Words& w) {
    if (w.positional.size() < 2) return usage_error("add needs an image and a file");
    if ((w.has_type || w.has_start) && !w.has_name) return usage_error("--type and --start go with --name");
    if (w.has_name && (!w.has_type || w.positional.size() != 2)) {
        return usage_error("--name adds one PC file, with --type");
    }
    // All changes below are made to this copy in memory, and it is stored once after the last
    // file. If any file is refused, the command leaves before that and the image on disk is
    // unchanged.
    Image image = load_image(w.positional[0]);
    if (!image.ok) return exit_problem;
    for (std::size_t n = 1; n < w.positional.size(); ++n) {
        const std::string& name = w.positional[n];
        const Loaded file = load(name);
        if (!file.ok) return exit_problem;
        // Both branches fill this in the same form, an entry and its whole sectors, so the search
        // and the adding further down do not care where the file came from.
        NewFile add;
        if (w.has_name) {
            if (w.type.size() != 1) return usage_error("--type is exactly one byte");
            std::uint16_t start = 0;
            if (w.has_start) {
                const betapack::StartAddress converted = betapack::convert_start_address(w.start);
                if (converted.RC != 0) return usage_error("--start is not a number: " + w.start);
                start = converted.low16();
            }
            // 65280 is 255 sectors of 256 bytes. The test must come before the length is narrowed
            // to 16 bits, where a size of 65536 would turn into 0.
            if (file.bytes.size() > betapack::max_data_length) {
                return refuse(name + format(": %zu bytes, longer than 65280", file.bytes.size()));
            }
            const auto length = static_cast<std::uint16_t>(file.bytes.size());
            add.entry.name = betapack::fill_name(std::string_view(w.name).substr(0, 8));
            add.entry.type = static_cast<std::uint8_t>(w.type[0]);
            add.entry.start = start;
            add.entry.length = length;
            add.entry.sectors = betapack::sector_count(length);
            std::array<std::uint8_t, sector_size> BUF{};
            // Each round fills one sector's buffer from the data and appends all of it, so
            // `sectors` ends up as whole sectors, as many as the entry states.
            for (std::size_t I = 0; I < add.entry.sectors; ++I) {
                betapack::fill_sector(BUF, file.bytes.data(), length, I);
                add.sectors.insert(add.sectors.end(), BUF.begin(), BUF.end());
            }
        } else {
            if (recognise(file.bytes) != Kind::beta_file) {
                // Both checksums are shown only when there is a header to read and the file is of
                // no known kind. A disk image, or a file under 17 bytes, gets the plainer message.
                if (file.bytes.size() >= 17 && recognise(file.bytes) == Kind::unknown) {
                    const BetaHeader h = read_beta_header(file.bytes);
                    return refuse(name + format(": not a Beta-disk file: its checksum is 0x%04X, its header's bytes "
                                                "give 0x%04X (a PC file goes with --name and --type)",
                                                h.checksum, h.computed));
                }
                return refuse(name + ": not a Beta-disk file (a PC file goes with --name and --type)");
            }
            const BetaHeader h = read_beta_header(file.bytes);
            // The header's sector count decides, not its length: 2 sectors need 17 + 512 = 529
            // bytes. A shorter file is refused, and bytes after that size are not taken along.
            const std::size_t size = 17 + sector_size * h.entry.sectors;
            if (file.bytes.size() < size) {
                return refuse(name + format(": truncated: %zu bytes, 17 + 256 x %u = %zu expected", file.bytes.size(),
                                            h.entry.sectors, size));
            }
            add.entry = h.entry;
            add.sectors.assign(file.bytes.begin() + 17, file.bytes.begin() + static_cast<long>(size));
        }
        // Searched in the image as changed so far, so a file given twice on one command line meets
        // its own first copy and needs --replace as well.
        const std::size_t existing = find_file(image.bytes, image.kind, add.entry);
        if (existing != static_cast<std::size_t>(-1)) {
            if (!w.replace) {
                return refuse(w.positional[0] + ": " + printable(add.entry.display_name()) +
                              " is there already; --replace replaces it");
            }
            // The old file goes first, so the new one doesn't stand beside an entry of the same
            // name. If the adding then fails, the removal is lost with the copy in memory and the
            // disk keeps the old file.
            if (const std::string why = remove_file(image.bytes, image.kind, existing); !why.empty()) {
                return refuse(w.positional[0] + ": " + why);
            }
        }
        if (const std::string why = add_file(image.bytes, image.kind, add); !why.empty()) {
            return refuse(w.positional[0] + ": cannot add " + printable(add.entry.display_name()) + ": " + why);
        }
    }
    return store(w.positional[0], image.bytes, true) ? 0 : exit_problem;
}

int remove(const Words& w) {
    if (w.positional.size() < 2) return usage_error("remove needs an image and a file name");
    Image image = load_image(w.positional[0]);
    if (!image.ok) return exit_problem;
    for (std::size_t n = 1; n < w.positional.size(); ++n) {
        // Looked up afresh for each name, because the removal before it has changed the image; an
        // index kept from an earlier search might no longer fit.
        const std::size_t index = find_file(image.bytes, image.kind, wanted_entry(w.positional[n]));
        if (index == static_cast<std::size_t>(-1)) {
            return refuse(w.positional[0] + ": no file " + printable(w.positional[n]));
        }
        if (const std::string why = remove_file(image.bytes, image.kind, index); !why.empty()) {
            return refuse(w.positional[0] + ": " + why);
        }
    }
    // Written once, after every name has been found and removed, so one unknown name means that no
    // file is deleted from the image on disk.
    return store(w.positional[0], image.bytes, true) ? 0 : exit_problem;
}

int convert(const Words& w) {
    if (w.positional.size() != 2) return usage_error("convert needs an input and an output");
    const Image in = load_image(w.positional[0]);
    if (!in.ok) return exit_problem;
    // Takes the live files only, so deleted entries do not reach the new image.
    const Files files = live_files(in.bytes, in.kind);
    if (!files.error.empty()) return refuse(w.positional[0] + ": " + files.error);
    Bytes converted;
    // The direction follows from what the input is; the output's ending is not looked at. An SCL
    // is built in one step from the list, while a TRD starts empty and takes the files one by one,
    // and each of them can be refused.
    if (in.kind == Kind::trd) {
        converted = build_scl(files.files);
    } else {
        converted = new_trd("");
        for (const NewFile& f : files.files) {
            if (const std::string why = add_file(converted, Kind::trd, f); !why.empty()) {
                return refuse(w.positional[1] + ": cannot add " + printable(f.entry.display_name()) + ": " + why);
            }
        }
    }
    return write_output(w.positional[1], converted, w.force) ? 0 : exit_problem;
}

}  // namespace

int run(int argc_as_given, const char* const* argv_as_given) {
    // The arguments are taken from the platform layer's answer from here on, not from the
    // parameters, so later code should use `argc` and `argv` only.
    const platform::Arguments args = platform::command_line(argc_as_given, argv_as_given);
    const int argc = args.count;
    const char* const* argv = args.values;
    platform::start_up();
    platform::report_oversize_writes();
    if (argc < 2) return usage_error("no command");
    const std::string_view command = argv[1];
    // Recognised only when it stands alone; with more words after it, "--help" falls through to
    // the unknown command message.
    if (command == "--help" && argc == 2) {
        out(help_text);
        return 0;
    }
    if (command == "--version" && argc == 2) {
        out("betadisk (betabridge) " BETABRIDGE_VERSION "\n");
        return 0;
    }
    // Each command names the options it accepts, and `parse` refuses the others, so the command
    // functions need not check for options that don't concern them.
    const auto words = [&](std::initializer_list<std::string_view> allowed) { return parse(argc, argv, allowed); };
    Words w;
    if (command == "list" || command == "check" || command == "remove") {
        // No options at all, yet the words still go through `parse`, so that "--" works and a
        // mistyped option is reported instead of being taken for a file name.
        w = words({});
    } else if (command == "extract") {
        w = words({"-C", "--data", "--force"});
    } else if (command == "new" || command == "convert") {
        w = words({"--force"});
    } else if (command == "add") {
        w = words({"--name", "--type", "--start", "--replace"});
    } else {
        return usage_error("unknown command " + printable(command));
    }
    if (!w.error.empty()) return usage_error(w.error);
    if ((command == "list" || command == "check") && w.positional.empty()) {
        return usage_error(std::string(command) + " needs a file");
    }
    if (command == "list") return list(w.positional);
    if (command == "check") return check_files(w.positional);
    if (command == "extract") return extract(w);
    if (command == "new") return make_new(w);
    if (command == "add") return add(w);
    if (command == "remove") return remove(w);
    // Only "convert" can arrive here: unknown commands were turned away above. A new command needs
    // both an option list there and a line here, or it would run as a conversion.
    return convert(w);
}

}  // namespace betadisk
