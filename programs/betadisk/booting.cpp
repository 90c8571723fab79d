// boot: makes an image start a program when TR-DOS boots it. TR-DOS runs the B file named
// "boot" on a disk it boots; boot writes one whose single line runs the program (the loader
// TR-DOS users write), or gives the program itself that name.
#include "betadisk/common.hpp"

#include <algorithm>

#include "basic/basic.hpp"

namespace betadisk {
namespace {

// The program's name as RUN names it: its bytes without the blanks that fill the entry.
std::string run_name_of(const Entry& e) {
    std::string name(e.name.begin(), e.name.end());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// `10 RANDOMIZE USR 15619: REM : RUN "NAME"`: USR 15619 enters TR-DOS, which takes the REM's
// text as its command. The line is tokenised by the text reader with a stand-in name, whose
// byte is then replaced by the name's own bytes, which the reader would take as text.
NewFile loader_for(const Entry& program) {
    const basic::LineBytes line = basic::tokenise_line("RANDOMIZE USR 15619: REM : RUN \"@\"");
    Bytes data{0, 10, 0, 0};
    for (const std::uint8_t b : line.bytes) {
        if (b != '@') {
            data.push_back(b);
            continue;
        }
        for (const char c : run_name_of(program)) data.push_back(static_cast<std::uint8_t>(c));
    }
    const std::size_t length = data.size() - 4;
    data[2] = static_cast<std::uint8_t>(length);
    data[3] = static_cast<std::uint8_t>(length >> 8);
    NewFile loader;
    loader.sectors = basic::b_sectors(data, 10);
    loader.entry = entry_of(basic::b_header("boot", data.size(), data.size(), loader.sectors.size()));
    return loader;
}

}  // namespace

int boot(const Words& w) {
    if (w.positional.empty() || w.positional.size() > 2) return usage_error("boot needs an image and at most one file");
    const std::string& image_name = w.positional[0];
    Image image;
    load_image(image_name, image);
    if (!image.ok) return exit_problem;
    const std::vector<Entry> entries = entries_of(image.opened);
    const Entry boot_entry = trdos::wanted_entry("boot.B");
    std::vector<std::size_t> programs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted() && entries[i].type == 'B' && !entries[i].same_name(boot_entry)) programs.push_back(i);
    }
    std::size_t program = no_file;
    if (w.positional.size() == 2) {
        const Chosen chosen = choose(entries, {w.positional[1]}, false, w.cp866);
        if (!chosen.error.empty()) return refuse(typed(image_name) + ": " + chosen.error);
        if (chosen.indices.size() != 1) return refuse(typed(image_name) + ": boot runs one program: name one");
        program = chosen.indices.front();
        if (entries[program].type != 'B') {
            return refuse(typed(image_name) + ": " + entry_label(program, entries[program], w.cp866) +
                          " is no BASIC program: TR-DOS boots a B file");
        }
        if (entries[program].same_name(boot_entry)) return refuse(typed(image_name) + ": boot.B boots already");
    } else if (programs.size() == 1) {
        program = programs.front();
    } else if (programs.empty()) {
        if (const std::size_t existing = containers::boot_file(image.opened); existing != no_file) {
            return refuse(typed(image_name) + ": " + entry_label(existing, entries[existing], w.cp866) +
                          " boots already, and no other BASIC program is on it");
        }
        return refuse(typed(image_name) + ": no BASIC program on it to boot");
    } else {
        std::string named;
        for (const std::size_t i : programs) named += (named.empty() ? "" : ", ") + entry_label(i, entries[i], w.cp866);
        return refuse(typed(image_name) + ": " + std::to_string(programs.size()) + " BASIC programs on it (" + named +
                      "): name the one to boot");
    }
    const Entry& chosen = entries[program];
    const std::string name = run_name_of(chosen);
    if (!w.boot_rename && name.find('"') != std::string::npos) {
        return refuse(typed(image_name) + ": " + entry_label(program, chosen, w.cp866) +
                      ": a name with a quote cannot be run by RUN \"...\" (--rename names it boot)");
    }
    // A boot file that is there already is kept, unless --force.
    if (const std::size_t existing = containers::boot_file(image.opened); existing != no_file) {
        if (!w.force) {
            return refuse(typed(image_name) + ": " + entry_label(existing, entries[existing], w.cp866) +
                          " is there already; --force replaces it");
        }
        if (const std::string why = remove_file(image.opened, existing); !why.empty()) {
            return refuse(typed(image_name) + ": cannot replace boot.B: " + why);
        }
        // An SCL's catalogue closes up over a removed file; a disk's keeps its entry, deleted.
        if (existing < program && entries_of(image.opened).size() < entries.size()) --program;
    }
    if (w.boot_rename) {
        Entry renamed = entries[program];
        renamed.name = betafile::fill_name("boot");
        if (const std::string why = rename_file(image.opened, program, renamed); !why.empty()) {
            return refuse(typed(image_name) + ": cannot rename " + entry_label(program, chosen, w.cp866) + ": " + why);
        }
        return commit(image) ? 0 : exit_problem;
    }
    if (const std::string why = add_file(image.opened, loader_for(chosen)); !why.empty()) {
        return refuse(typed(image_name) + ": cannot add boot.B: " + why);
    }
    return commit(image) ? 0 : exit_problem;
}

}  // namespace betadisk
