// The commands that change an image, or make one: new, add, remove, rename, label, move and
// repair. A changed image is written as a new file beside the old one and renamed over it
// only when it is complete and has taken on the old one's owner and mode, while the image is
// held locked from its read; so it is never left half-written, and two runs at once change
// it one after the other.
#include "betadisk/common.hpp"

#include <algorithm>

#include "basic/basic.hpp"
#include "betafile/start_address.hpp"

namespace betadisk {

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
        image = new_scl();
    } else {
        return usage_error("new makes IMAGE.trd or IMAGE.scl");
    }
    return write_output(name, image, w.force, {}) ? 0 : exit_problem;
}

namespace {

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

// The file `name`, read and opened as `file`, as it goes onto a disk.
ToAdd file_to_add(const Words& w, const std::string& name, const Opened& file) {
    ToAdd add;
    // A snapshot holds no files: stored as one code file, what the user wants of it would not
    // reach the disk. Named and typed, it is a PC file as the user says.
    if (!w.has_name && !w.has_type &&
        (containers::is_snapshot(file.recognition()) ||
         containers::kind_of_extension(name) == containers::Kind::snapshot)) {
        const std::string why =
            containers::is_snapshot(file.recognition()) ? held_files(file, false).refusal : file.recognition().why;
        return {{}, refuse(typed(name) + ": " + why + " (--name and --type store it as one PC file)")};
    }
    // A disk image of a format read here that does not read as one: said, never wrapped.
    if (const disk::Format* f = disk::format_of_extension(name); f != nullptr && !f->in_place &&
                                                                 f->evidence != nullptr && !w.has_name && !w.has_type &&
                                                                 !containers::recognised(file.recognition())) {
        return {{},
                refuse(typed(name) + ": not " + with_article(std::string(f->name) + " image") + ": " +
                       f->evidence(file.bytes()) + " (--name and --type store it as one PC file)")};
    }
    if (tape::named(name) && !w.has_name && !w.has_type) {
        return {{},
                refuse(typed(name) + ": not a tape image: " + tape::not_a_tape(file.bytes()) +
                       " (--name and --type store it as one PC file)")};
    }
    // A Beta-disk file goes on as it is, renamed or retyped by --name and --type. A PC file:
    // named or typed on the command line, or one that is neither a Beta-disk file (by its
    // bytes or its extension) nor a disk image.
    const Recognition& r = file.recognition();
    const bool as_wrapped = containers::is_single_file(r) && !w.has_start && !w.has_autostart && !w.has_program_length;
    const bool pc =
        !as_wrapped && (w.has_name || w.has_type || w.has_start || w.has_autostart || w.has_program_length ||
                        (!containers::recognised(r) && !containers::named_single_file(name)));
    if (pc) {
        Words named = w;
        if (!w.has_name) {
            if (name == "-") return {{}, usage_error("a PC file on standard input needs --name")};
            named.name = name_from(name);
        }
        if (!w.has_type) named.type = "C";
        if (const std::string fault = name_and_type_fault(w); !fault.empty()) return {{}, usage_error(fault)};
        if (named.name.empty()) return {{}, usage_error(typed(name) + ": no name to take; give one with --name")};
        std::uint16_t start = 0;
        if (w.has_start) {
            const betafile::StartAddress converted = start_address_of(w.start);
            if (converted.RC != 0) return {{}, usage_error("--start is not a number: " + typed(w.start))};
            start = converted.low16();
        }
        if (file.bytes().size() > betafile::max_data_length) {
            return {{}, refuse(typed(name) + format(": %zu bytes, longer than 65280", file.bytes().size()))};
        }
        if (named.type == "B") return basic_to_add(named, name, file.bytes());
        const betafile::BETAHEADER header =
            betafile::build_header(std::string_view(named.name).substr(0, 8), static_cast<std::uint8_t>(named.type[0]),
                                   start, static_cast<std::uint16_t>(file.bytes().size()));
        add.file.entry = entry_of(header);
        add.file.sectors = betafile::zero_filled_sectors(file.bytes().data(), file.bytes().size());
        return add;
    }
    if (!containers::is_single_file(r)) {
        return {{},
                refuse(typed(name) + ": not a Beta-disk file: " +
                       (!containers::recognised(r) ? beta_file_evidence(file.bytes())
                        : containers::is_archive(r)
                            ? with_article(kind_name(r)) + ", whose members are named " + "ARCHIVE:MEMBER"
                            : std::string("a disk image")) +
                       " (a PC file goes with --name and --type)")};
    }
    if (r.checksum_off) say(checksum_warning(name, file.bytes()));
    const Entry header = entry_of(read_header(file.bytes()));
    const std::size_t size = betafile::file_size(header.sectors);
    if (file.bytes().size() < size) {
        return {{},
                refuse(typed(name) + format(": truncated: %zu bytes, 17 + 256 x %u = %zu expected", file.bytes().size(),
                                            header.sectors, size))};
    }
    add.file.entry = header;
    if (const std::string fault = name_and_type_fault(w); !fault.empty()) return {{}, usage_error(fault)};
    if (w.has_name) add.file.entry.name = betafile::fill_name(w.name);
    if (w.has_type) add.file.entry.type = static_cast<std::uint8_t>(w.type[0]);
    add.file.sectors.assign(file.bytes().begin() + betafile::header_size,
                            file.bytes().begin() + static_cast<long>(size));
    return add;
}

}  // namespace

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
        // A file of the PC, or one inside an archive or an image (ARCHIVE:MEMBER).
        const Input read = read_input(name, {}, false);
        if (!read.ok) return exit_problem;
        const Opened& file = read.opened;
        // A tape's files, each; standard input is a PC file or a Beta-disk file.
        if (!w.has_name && !w.has_type && name != "-" && containers::is_tape(file.recognition())) {
            const Held held = held_files(file, w.force);
            if (!held.refusal.empty()) return refuse(typed(name) + ": " + held.refusal);
            for (const std::string& warning : held.warnings) say(typed(name) + ": " + warning);
            if (!losses_allowed(name, held.losses, w.force, true)) return exit_problem;
            adding.insert(adding.end(), held.files.begin(), held.files.end());
            continue;
        }
        const ToAdd add = file_to_add(w, name, file);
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
        const std::size_t existing = find_file(image.opened, file.entry);
        if (existing != no_file) {
            if (!w.replace)
                return refuse(typed(image_name) + ": " + shown_name + " is there already; --replace replaces it");
            if (const std::string why = remove_file(image.opened, existing); !why.empty()) {
                return refuse(typed(image_name) + ": cannot replace " + shown_name + ": " + why);
            }
        }
        if (const std::string why = add_file(image.opened, file); !why.empty()) {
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
    Chosen chosen = choose(entries_of(image.opened), {w.positional.begin() + 1, w.positional.end()}, true, w.cp866);
    if (!chosen.error.empty()) return refuse(typed(image_name) + ": " + chosen.error);
    // From the last to the first, so that an SCL's numbers still hold for the files before.
    std::sort(chosen.indices.rbegin(), chosen.indices.rend());
    for (const std::size_t index : chosen.indices) {
        if (const std::string why = remove_file(image.opened, index); !why.empty()) {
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
    Chosen chosen = choose(entries_of(image.opened), {w.positional[1]}, true, w.cp866);
    if (!chosen.error.empty()) return refuse(typed(image_name) + ": " + chosen.error);
    if (chosen.indices.size() != 1) return refuse(typed(image_name) + ": rename takes one file");
    const std::size_t index = chosen.indices.front();
    const Entry old = entries_of(image.opened)[index];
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
    if (const std::string why = rename_file(image.opened, index, renamed); !why.empty()) {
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
    if (const std::string why = no_label(image.opened.recognition()); !why.empty()) {
        return refuse(typed(image_name) + ": " + why);
    }
    if (const std::string why = set_label(image.opened, w.positional[1]); !why.empty()) {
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
    if (const std::string why = no_free_space(image.opened.recognition()); !why.empty()) {
        return refuse(typed(image_name) + ": " + why);
    }
    // Files that overlap, or stand off the disk or in its system track, would be moved over one
    // another. Disk information that disagrees with the catalogue leaves open which sectors
    // are free: repair says what it was and mends it first.
    std::string disk_information;
    for (const std::string& problem : check(image.opened, w.cp866)) {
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
    Opened moved = image.opened;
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
    image.opened = std::move(moved);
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
    const Repair repaired = repair(image.opened);
    if (!repaired.refusal.empty()) return refuse(typed(image_name) + ": " + repaired.refusal);
    if (repaired.changes.empty()) {
        return out(typed(image_name) + ": nothing to repair\n") ? 0 : exit_problem;
    }
    if (!commit(image)) return exit_problem;
    std::string text;
    for (const std::string& change : repaired.changes) text += typed(image_name) + ": " + change + "\n";
    return out(text) ? 0 : exit_problem;
}

}  // namespace betadisk
