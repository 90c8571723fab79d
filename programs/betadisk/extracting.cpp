// extract: files out of an image or a tape, as Beta-disk files or as their data, under names
// every system takes.
#include "betadisk/common.hpp"

#include <algorithm>

#include "basic/basic.hpp"

namespace betadisk {
namespace {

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

// How many bytes --data gives of a file: a B file's program and variables (the length in its
// start field), or, where its program-length field claims more (a damaged field, seen on real
// boot files), every byte that field claims, and the warning that says so.
std::size_t data_length(const Entry& e, const std::string& image_name, const std::string& label) {
    if (e.type != 'B') return e.length;
    if (e.length > e.start) {
        say(typed(image_name) + ": warning: " + label +
            format(": its program-length field %u is more than its program-and-variables field %u: all %u bytes "
                   "are given",
                   e.length, e.start, e.length));
        return e.length;
    }
    return e.start;
}

// The one file of extract -o: standard output for "-", else the file named (in -C's folder).
bool write_named_output(const Words& w, const Bytes& bytes, const Input& from) {
    return write_output(w.output == "-" ? w.output : in_directory(w.directory, w.output), bytes, w.force,
                        {from.identity}, true);
}

int extract_beta_file(const Words& w, const std::string& image_name, const Input& file) {
    if (!w.data) return refuse(typed(image_name) + ": a Beta-disk file already; --data unwraps it");
    if (w.positional.size() > 1) return usage_error("a Beta-disk file holds one file: no names after it");
    if (file.recognition().checksum_off) say(checksum_warning(image_name, file.bytes()));
    const Entry h = entry_of(read_header(file.bytes()));
    const std::size_t length = data_length(h, image_name, "its file");
    if (file.bytes().size() < betafile::header_size + length) {
        return refuse(typed(image_name) +
                      format(": truncated: %zu bytes, 17 + a length of %zu expected", file.bytes().size(), length));
    }
    const auto data_start = file.bytes().begin() + betafile::header_size;
    const Bytes data(data_start, data_start + static_cast<long>(length));
    if (w.has_output) return write_named_output(w, data, file) ? 0 : exit_problem;
    PcNames names;
    const std::string pc = run_name(names, pc_name_of(h.name, h.type, true, w.cp866), image_name, "its file");
    return write_extracted(in_directory(w.directory, pc), data, w.force, {file.identity}) ? 0 : exit_problem;
}

// A tape's files as Beta-disk files (or their data with --data): all of them, or those whose
// numbers (as list shows them) are given.
int extract_tape(const Words& w, const std::string& image_name, const Input& file) {
    const tape::Blocks blocks = tape::blocks_of(file.bytes());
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
                                 : write_extracted(in_directory(w.directory, pc), bytes, w.force, {file.identity});
        if (!written) status = exit_problem;
    }
    return status;
}

int extract_from(const Words& w, const std::string& image_name, const Input& file);

// A snapshot holds no files: a block of the memory the processor saw (--from, --length), or
// one RAM bank (--bank), goes out as a Beta-disk file (its data alone with --data), named and
// typed by --name and --type, else by OUT (block.C), else after the snapshot, as type C.
int extract_snapshot(const Words& w, const std::string& snapshot_name, const Input& file) {
    const bool range = w.has_from || w.has_length;
    if (w.positional.size() > 1 || (!range && !w.has_bank)) {
        return usage_error(
            "a snapshot holds no files: name a block of its memory (--from ADDRESS --length BYTES) or a bank "
            "(--bank N)");
    }
    if (range && w.has_bank) return usage_error("--bank, or --from and --length: not both");
    if (range && !(w.has_from && w.has_length)) return usage_error("--from and --length go together");
    const snapshot::Read read = snapshot_of(file.opened);
    if (!read.error.empty()) return refuse(typed(snapshot_name) + ": " + read.error);
    const snapshot::Snapshot& s = read.snapshot;
    snapshot::Block block;
    unsigned long start = 0xC000;
    if (w.has_bank) {
        unsigned long bank = 0;
        if (!address_of(w.bank, 255, bank)) return usage_error("--bank takes a bank's number: " + typed(w.bank));
        if (bank >= s.banks.size() || s.banks[bank].empty()) {
            return refuse(typed(snapshot_name) + format(": bank %lu is not in it; it holds banks ", bank) +
                          banks_of(s));
        }
        block.bytes = s.banks[bank];
    } else {
        unsigned long length = 0;
        if (!address_of(w.from, 0xFFFF, start))
            return usage_error("--from takes an address up to 0xFFFF: " + typed(w.from));
        if (!address_of(w.length, 0x10000, length) || length == 0) {
            return usage_error("--length takes a number of bytes, 1 to 65536: " + typed(w.length));
        }
        block = snapshot::memory(s, start, length);
        if (!block.error.empty()) return refuse(typed(snapshot_name) + ": " + block.error);
    }
    if (w.has_start) {
        const betafile::StartAddress given = start_address_of(w.start);
        if (given.RC != 0) return usage_error("--start is not a number: " + typed(w.start));
        start = given.low16();
    }
    // Its name and type: given, or OUT's (its stem, and a one-letter extension or .$T), or the
    // snapshot's stem and C.
    std::string name = w.has_output && w.output != "-" ? name_from(w.output) : name_from(snapshot_name);
    std::string type = "C";
    if (w.has_output) {
        const std::string out_name = w.output.substr(w.output.find_last_of("/\\") + 1);
        const std::size_t dot = out_name.rfind('.');
        const std::string extension = dot == std::string::npos || dot == 0 ? "" : out_name.substr(dot + 1);
        if (extension.size() == 1) type = extension;
        if (extension.size() == 2 && extension[0] == '$') type = extension.substr(1);
    }
    if (const std::string fault = name_and_type_fault(w); !fault.empty()) return usage_error(fault);
    if (w.has_name) name = w.name;
    if (w.has_type) type = w.type;
    if (name.empty()) return usage_error("no name to take: give one with --name");
    const betafile::BETAHEADER header =
        betafile::build_header(name, static_cast<std::uint8_t>(type[0]), static_cast<std::uint16_t>(start),
                               static_cast<std::uint16_t>(block.bytes.size()));
    const Entry entry = entry_of(header);
    const Bytes bytes =
        w.data ? block.bytes : beta_file(entry, betafile::zero_filled_sectors(block.bytes.data(), block.bytes.size()));
    if (w.has_output) return write_named_output(w, bytes, file) ? 0 : exit_problem;
    PcNames names;
    const std::string pc =
        run_name(names, pc_name_of(entry.name, entry.type, w.data, w.cp866), snapshot_name, "its block");
    return write_extracted(in_directory(w.directory, pc), bytes, w.force, {file.identity}) ? 0 : exit_problem;
}

// An archive: each member unpacked first, so that one that cannot be (its CRC-32 fails, it is
// encrypted...) stops the run before anything is written, unless --force lets the sound ones
// out. Then every file of each image, tape or Beta-disk file goes into a folder of the
// member's name, and any other member is written as itself.
int extract_archive(const Words& w, const std::string& archive_name, const Input& file) {
    if (w.positional.size() > 1 || w.has_output) {
        return usage_error("an archive's member is named in its path: betadisk extract ARCHIVE:MEMBER [FILE...]");
    }
    const archive::Directory d = containers::members_of(file.opened);
    if (!d.error.empty()) return refuse(typed(archive_name) + ": " + d.error);
    std::vector<bool> sound(d.members.size(), true);
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        if (d.members[i].folder) continue;
        const containers::Member member = containers::open_archive_member(file.opened, d, i);
        if (member.error.empty()) continue;
        sound[i] = false;
        failures.push_back(typed(archive_name + ":" + d.members[i].name) + ": " + member.error);
    }
    for (const std::string& failure : failures) say(failure);
    if (!failures.empty() && !w.force) {
        return refuse(typed(archive_name) + ": nothing extracted (--force extracts the members that unpack whole)");
    }
    int status = failures.empty() ? 0 : exit_problem;
    PcNames names;
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        if (d.members[i].folder || !sound[i]) continue;
        const std::string member_name = archive_name + ":" + d.members[i].name;
        containers::Member member = containers::open_archive_member(file.opened, d, i);
        const std::string pc = run_name(names, trdos::pc_name_of_member(d.members[i].name), archive_name,
                                        "member " + typed(d.members[i].name));
        const Recognition& r = member.opened.recognition();
        const bool holds_files = containers::holds_named_files(r) && r.no_file_system.empty();
        if (containers::is_single_file(r) && w.data) {
            // A Beta-disk file's data, --data asked: beside the other members, as NAME.T.
            Words inner = w;
            inner.positional = {member_name};
            const Input in{std::move(member.opened), file.identity, true};
            if (extract_beta_file(inner, member_name, in) != 0) status = exit_problem;
            continue;
        }
        if (!holds_files) {
            if (!write_extracted(in_directory(w.directory, pc), member.opened.bytes(), w.force, {file.identity}))
                status = exit_problem;
            continue;
        }
        Words inner = w;
        inner.directory = in_directory(w.directory, pc);
        inner.positional = {member_name};
        if (const std::string why = output::own_folder(inner.directory, "betadisk"); !why.empty()) {
            say(typed(inner.directory) + ": " + why);
            status = exit_problem;
            continue;
        }
        const Input in{std::move(member.opened), file.identity, true};
        if (extract_from(inner, member_name, in) != 0) status = exit_problem;
    }
    return status;
}

int extract_from(const Words& w, const std::string& image_name, const Input& file) {
    if (containers::is_single_file(file.recognition())) return extract_beta_file(w, image_name, file);
    if (containers::is_tape(file.recognition())) return extract_tape(w, image_name, file);
    if (containers::is_snapshot(file.recognition())) return extract_snapshot(w, image_name, file);
    if (w.has_from || w.has_length || w.has_bank || w.has_name || w.has_type || w.has_start) {
        return usage_error("--from, --length, --bank, --name, --type and --start take a block of a snapshot");
    }
    const std::vector<Entry> entries = entries_of(file.opened);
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
        const Data data = file_data(file.opened, i);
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
            const std::size_t length = std::min<std::size_t>(data_length(e, image_name, label), data.sectors.size());
            bytes.assign(data.sectors.begin(), data.sectors.begin() + static_cast<long>(length));
        } else {
            bytes = beta_file(e, data.sectors);
        }
        if (w.has_output) {
            if (!write_named_output(w, bytes, file)) status = exit_problem;
        } else if (!write_extracted(in_directory(w.directory, pc), bytes, w.force, {file.identity})) {
            status = exit_problem;
        }
    }
    return status;
}

}  // namespace

int extract(const Words& w) {
    if (w.positional.empty()) return usage_error("extract needs an image");
    if (w.has_output && w.output == "-" && platform::is_terminal(platform::standard_output().value)) {
        return refuse("standard output is a terminal: name an output file, or redirect it (a file is binary)");
    }
    const std::string& image_name = w.positional[0];
    const Input file = read_input(image_name);
    if (!file.ok) return exit_problem;
    if (!file.recognition().no_file_system.empty()) {
        return refuse(typed(image_name) + ": " + kind_name(file.recognition()) + " with " +
                      file.recognition().no_file_system);
    }
    if (!w.directory.empty()) {
        if (const int error = platform::make_directories(w.directory.c_str()); error != 0) {
            return refuse(typed(w.directory) + ": cannot create the folder: " + platform::error_text(error));
        }
    }
    if (containers::is_archive(file.recognition())) return extract_archive(w, image_name, file);
    return extract_from(w, image_name, file);
}

}  // namespace betadisk
