// list and check: the catalogue of an image or a tape, a Beta-disk file's header, and every
// problem found; as a table or as JSON.
#include "betadisk/common.hpp"

#include <algorithm>

#include "basic/basic.hpp"
#include "betadisk/json.hpp"

namespace betadisk {
namespace {

// `text` padded with blanks to `width` characters.
std::string padded(std::string text, std::size_t width) {
    // The width is counted in characters shown and not in bytes, so a name with letters of several
    // bytes still lines up. The comparison also keeps width - have from wrapping below zero: a
    // text already too wide comes back uncut.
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

// Sets each field of the header beside the value worked out from the others, and says whether the
// two agree. A disagreement is only told in the text; it does not change the status, which
// list_one takes from the writing alone.
std::string list_beta_file(const std::string& name, const Input& file, bool cp866) {
    const betafile::BETAHEADER header = read_header(file.bytes());
    const betafile::BETAINFO& h = header.INFO;
    const std::uint16_t computed = betafile::checksum(header.CONT());
    // Two separate expectations: `needed` is the sector count the length asks for, `size` the file
    // size the stated sector count asks for. So a wrong count can disagree with the length and
    // still agree with the file: 3 sectors expect 17 + 256 x 3 = 785 bytes, whatever the length
    // says.
    const unsigned needed = betafile::sector_count(h.SIZE);
    const std::size_t size = betafile::file_size(h.SECT);
    std::string text = typed(name) + ": Beta-disk file\n";
    text += "  name      " + shown(std::string(h.FNAME.begin(), h.FNAME.end()), cp866) + "\n";
    text += "  type      " + shown(std::string(1, static_cast<char>(h.EXT)), cp866) + "\n";
    if (h.EXT == 'B') {
        // The data after the header. A file shorter than the header gives no data, as the min
        // stops at its end.
        const Bytes sectors(
            file.bytes().begin() + static_cast<long>(std::min(file.bytes().size(), betafile::header_size)),
            file.bytes().end());
        text += "  " + basic_fields(entry_of(header), sectors) + "\n";
    } else {
        // In a BASIC file these two fields are what its lengths are worked out from, so the line
        // above is shown in their place.
        text += format("  start     %u\n  length    %u\n", h.STADR, h.SIZE);
    }
    text += format("  byte 13   %u (%s)\n", h.NULL_, h.NULL_ == 0 ? "agrees" : "should be 0");
    // More sectors than the length needs still agree; only too few do not. A length that needs 2
    // with 3 stated prints "agrees with the length: needs 2".
    text += format("  sectors   %u (%s %u)\n", h.SECT,
                   h.SECT >= needed ? "agrees with the length: needs" : "disagrees: the length needs", needed);
    text += header.A == computed
                ? format("  checksum  0x%04X (agrees)\n", header.A)
                : format("  checksum  0x%04X (disagrees: its bytes give 0x%04X)\n", header.A, computed);
    text +=
        format("  size      %zu bytes (%s %zu)\n", file.bytes().size(),
               file.bytes().size() == size ? "agrees: 17 + 256 x sectors =" : "disagrees: 17 + 256 x sectors =", size);
    return text;
}

// Declared ahead because the two call each other: list_one hands an archive to list_archive, which
// hands its members back. It ends there, since list_archive passes over members that are archives.
int list_archive(const std::string& name, const Input& file, bool cp866);

// A snapshot: what machine, where the processor stood, how its memory was paged, whether
// TR-DOS was paged in, and whether it holds a screen and a BASIC program.
std::string list_snapshot(const std::string& name, const snapshot::Snapshot& s) {
    const snapshot::Registers& g = s.registers;
    std::string text = typed(name) + ": " + std::string(s.format) + " snapshot" +
                       (s.version != 0 ? format(" (version %u)", s.version) : std::string()) + ", " + s.machine + "\n";
    // A snapshot may not tell PC; g.pc is then not to be shown as an address.
    text += s.pc_known ? format("  PC          0x%04X\n", g.pc)
                       : std::string("  PC          unknown: the stack lies in ROM\n");
    text += format("  SP          0x%04X\n", g.sp);
    text += format("  registers   AF 0x%04X  BC 0x%04X  DE 0x%04X  HL 0x%04X  IX 0x%04X  IY 0x%04X\n", g.af, g.bc, g.de,
                   g.hl, g.ix, g.iy);
    text += format("              AF' 0x%04X  BC' 0x%04X  DE' 0x%04X  HL' 0x%04X  I 0x%02X  R 0x%02X\n", g.af2, g.bc2,
                   g.de2, g.hl2, g.i, g.r);
    text += format("  interrupts  IM %u, %s\n", g.im, g.iff1 ? "enabled" : "disabled");
    if (s.paged) {
        // Bit 4 of the port chooses the ROM and bit 5 locks the paging. For 0x31 the shift gives 3
        // and the mask leaves 1, so ROM 1, and 0x31 & 0x20 is not zero, so "locked" is added.
        text += format("  paging      port 0x7FFD = 0x%02X: bank %u at 0xC000, screen in bank %u, ROM %u%s\n",
                       s.port_7ffd, snapshot::bank_at(s, 3), snapshot::screen_bank(s), s.port_7ffd >> 4 & 1,
                       (s.port_7ffd & 0x20) != 0 ? ", locked" : "");
    } else {
        text += "  paging      none: banks 5, 2 and 0 at 0x4000, 0x8000 and 0xC000\n";
    }
    // The third case has to stay apart from "not paged in": some files do not keep the state at
    // all.
    text += std::string("  TR-DOS      ") +
            (s.trdos == snapshot::TrDos::in    ? "its ROM paged in"
             : s.trdos == snapshot::TrDos::out ? "its ROM not paged in"
                                               : "not kept by the file") +
            "\n";
    // An empty result means that the screen's bank is not held. It is asked first, so that
    // screen_blank judges only bytes that are there.
    const snapshot::Bytes screen = snapshot::screen(s);
    text += format("  screen      bank %u, %s\n", snapshot::screen_bank(s),
                   screen.empty()                   ? "which is not in the file"
                   : snapshot::screen_blank(screen) ? "blank"
                                                    : "shows a picture");
    const snapshot::Program p = snapshot::basic_program(s);
    if (p.problem.empty()) {
        // The variables are what p.data holds after the program, hence the subtraction; it is
        // valid only while p.problem is empty.
        text += format(
            "  BASIC       %zu line%s, program %zu bytes, variables %zu bytes (PROG %u, VARS %u, E_LINE %u)\n", p.lines,
            p.lines == 1 ? "" : "s", p.program_length, p.data.size() - p.program_length, p.prog, p.vars, p.e_line);
    } else {
        text += "  BASIC       none: " + p.problem + "\n";
    }
    text += "  banks       " + banks_of(s) + "\n";
    return text;
}

// Lists one file by its kind and gives 0 or a problem status. Each kind returns from its own
// branch, so whatever passes the Beta-disk file test is treated as a disk image or an SCL.
int list_one(const std::string& name, const Input& file, bool cp866) {
    if (containers::is_archive(file.recognition())) return list_archive(name, file, cp866);
    if (containers::is_snapshot(file.recognition())) {
        const snapshot::Read read = containers::snapshot_of(file.opened);
        // Nothing has been written yet, so a snapshot that failed to read gives only the refusal
        // and no half-true table.
        if (!read.error.empty()) return refuse(typed(name) + ": " + read.error);
        return out(list_snapshot(name, read.snapshot)) ? 0 : exit_problem;
    }
    if (containers::is_tape(file.recognition())) {
        // A tape that is cut or damaged further on is listed as far as it goes, and said so.
        const std::string damage = tape::blocks_of(file.bytes()).damage;
        // The files come out before the refusal, so the reader has what could be read even though
        // the status tells of a problem.
        if (!out(list_tape(typed(name), file.bytes(), cp866))) return exit_problem;
        if (damage.empty()) return 0;
        return refuse(typed(name) + ": " + damage + " (betadisk check tells more)");
    }
    if (containers::is_single_file(file.recognition())) {
        // A wrong checksum is a warning here: the file is still listed and the status stays that
        // of the writing.
        if (file.recognition().checksum_off) say(checksum_warning(name, file.bytes()));
        return out(list_beta_file(name, file, cp866)) ? 0 : exit_problem;
    }
    // What the image says of itself, a line of the listing each line of it.
    std::string said;
    // find gives npos when no line break is left, and the min turns that into the end of the text.
    // "ab\ncd" goes from 0 to 2, then from 3 to 5, and 6 ends the loop. A break at the very end
    // adds no empty line.
    for (std::size_t from = 0; from < file.recognition().text.size();) {
        const std::size_t end = std::min(file.recognition().text.find('\n', from), file.recognition().text.size());
        said += "  " + std::string(file.recognition().format->text_name) + ": " +
                shown(file.recognition().text.substr(from, end - from), cp866) + "\n";
        from = end + 1;
    }
    if (!file.recognition().no_file_system.empty()) {
        // A disk of another system: no catalogue to list, a refusal that says what it holds.
        if (!said.empty()) said.pop_back();
        // Goes out through say and not as a listing, and the status is a problem even though the
        // disk was recognised.
        say(typed(name) + ": " + kind_name(file.recognition()) + " with " + file.recognition().no_file_system +
            (said.empty() ? "" : "\n" + said));
        return exit_problem;
    }
    const bool trd = containers::is_disk_image(file.recognition());
    std::string text = typed(name) + ": " + kind_name(file.recognition());
    // An SCL has no disk information; the empty Trd only lets `info` be const, and is read nowhere
    // unless `trd` holds.
    const Trd info = trd ? disk_information(file.opened) : Trd{};
    if (trd) text += ", label \"" + shown(info.label_text(), cp866) + "\"";
    text += "\n" + said;
    // The headings are spaced by hand to fit the widths in the row formats below; change them
    // together.
    text += trd ? "    #  name      type  start  length  sectors  track  sector\n"
                : "    #  name      type  start  length  sectors\n";
    const std::vector<Entry> entries = entries_of(file.opened);
    const std::size_t boots = containers::boot_file(file.opened);
    std::size_t deleted = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        deleted += e.deleted();
        // A deleted file's first byte shows as '?', as TR-DOS lists it.
        std::string shown_name(e.deleted() ? "?" : "");
        // For a deleted file the first byte is skipped, as the '?' already stands for it, so the
        // name keeps its eight places.
        shown_name += shown(std::string(e.name.begin() + (e.deleted() ? 1 : 0), e.name.end()), cp866);
        // Name and type go through padded() because a width in the format string would count bytes
        // and not characters.
        text += format("  %3zu  ", i + 1) + padded(shown_name, 8) + "  " +
                padded(shown(std::string(1, static_cast<char>(e.type)), cp866), 4) +
                format("  %5u  %6u  %7u", e.start, e.length, e.sectors);
        if (trd) text += format("  %5u  %6u", e.first_track, e.first_sector);
        if (e.deleted()) text += "  deleted";
        if (i == boots) text += "  boots";
        text += "\n";
    }
    // A second pass, so that the BASIC lines come after the whole table; the number i + 1 ties
    // each to its row. Deleted files are left out.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type != 'B' || entries[i].deleted()) continue;
        text += format("  %3zu  ", i + 1) + padded(shown(entries[i].display_name(), cp866), 10) + "  " +
                basic_fields(entries[i], file_data(file.opened, i).sectors) + "\n";
    }
    if (trd) {
        // The first count includes the deleted files: 10 entries of which 2 are deleted print "10
        // files, 2 deleted".
        text += typed(name) +
                format(": %zu files, %zu deleted, %u free sectors\n", entries.size(), deleted, info.free_sectors);
    } else {
        std::size_t sectors = 0;
        // An SCL has no free space to tell, so its total is the sum of its files' sectors.
        for (const Entry& e : entries) sectors += e.sectors;
        text += typed(name) + format(": %zu files, %zu sectors\n", entries.size(), sectors);
    }
    return out(text) ? 0 : exit_problem;
}

// An archive: its members as its directory gives them, then the listing of each member that
// is an image, a tape or a Beta-disk file (an archive inside it is only named: one that holds
// itself would never end).
int list_archive(const std::string& name, const Input& file, bool cp866) {
    const archive::Directory d = containers::members_of(file.opened);
    if (!d.error.empty()) return refuse(typed(name) + ": " + d.error);
    std::string text = typed(name) + ": " + kind_name(file.recognition()) +
                       format(", %zu member%s\n", d.members.size(), d.members.size() == 1 ? "" : "s");
    text += "    #       size     packed  method   name\n";
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        const archive::Member& m = d.members[i];
        // The first that holds wins: a folder is called so even when marked encrypted, and an
        // encrypted member shows that in place of its method.
        const std::string method = m.folder ? "folder" : m.encrypted ? "encrypted" : archive::method_name(m.method);
        text += format("  %3zu  %9llu  %9llu  ", i + 1, static_cast<unsigned long long>(m.size),
                       static_cast<unsigned long long>(m.packed)) +
                padded(method, 7) + "  " + typed(m.name) + "\n";
    }
    // The table is written before any member is opened, so that the members' own listings follow
    // it. If it cannot be written, the members are not tried.
    if (!out(text)) return exit_problem;
    int status = 0;
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        if (d.members[i].folder) continue;
        const std::string member_name = name + ":" + d.members[i].name;
        containers::Member member = containers::open_archive_member(file.opened, d, i);
        // One member that cannot be opened does not stop the rest; the problem is only kept in
        // `status`, which no later success resets.
        if (!member.error.empty()) {
            say(typed(member_name) + ": " + member.error);
            status = exit_problem;
            continue;
        }
        const Recognition& r = member.opened.recognition();
        // Passing over these members does not change the status; their names are already in the
        // table.
        if (!containers::recognised(r) || containers::is_archive(r)) continue;
        // The bytes move into `in`, and `r` referred into member.opened, so `r` must not be used
        // after this line. The member takes the identity of the archive file it came from.
        const Input in{std::move(member.opened), file.identity, true};
        if (list_one(member_name, in, cp866) != 0) status = exit_problem;
    }
    return status;
}

// Runs `show` over each file that can be read and is recognised; status 1 when any file
// could not be, or `show` found a problem.
template <class Show>
int for_each_file(const std::vector<std::string>& names, Show show) {
    int status = 0;
    Bytes buffer;  // one room for every file in turn
    for (const std::string& name : names) {
        // The buffer's memory goes into the file here and comes back through release() at the end
        // of the turn, so that the next file can reuse it. `show` must therefore keep no reference
        // to the file's bytes after it returns.
        Input file = read_input(name, std::move(buffer));
        // `ok` is asked first, so `show` never sees a file that failed to read. The loop goes on
        // after a failure, and the status stays a problem.
        if (!file.ok || show(name, file) != 0) status = exit_problem;
        buffer = std::move(file.opened).release();
    }
    return status;
}

// --json: an array of one object a file, every field of the table and the problems found.
int list_json(const Words& w, bool for_check) {
    std::string text = "[";
    bool problems = false;
    const int status = for_each_file(w.positional, [&](const std::string& name, const Input& file) {
        // The text starts as "[", one character, so more than that means an object is already in
        // and a comma is due. A file that could not be read adds neither object nor comma; with
        // none at all the output is "[]".
        if (text.size() > 1) text += ",\n";
        const std::vector<std::string> found = check(file.opened, w.cp866);
        text += containers::is_archive(file.recognition())    ? archive_json(name, file.opened, w.cp866, found)
                : containers::is_tape(file.recognition())     ? tape_json(name, file.bytes(), w.cp866, found)
                : containers::is_snapshot(file.recognition()) ? snapshot_json(name, file.opened, found)
                                                              : file_json(name, file.opened, w.cp866, found);
        problems = problems || !found.empty();
        // Problems found are kept in the flag and not in this status, because they count for check
        // but not for list.
        return 0;
    });
    // Written once, after the last file, so that the output is one complete array.
    if (!out(text + "]\n")) return exit_problem;
    // A file that could not be read gives a problem status for both commands, a problem found in a
    // file only when for_check is set.
    return status != 0 || (for_check && problems) ? exit_problem : 0;
}

}  // namespace

int list(const Words& w) {
    if (w.json) return list_json(w, false);
    return for_each_file(w.positional,
                         [&](const std::string& name, const Input& file) { return list_one(name, file, w.cp866); });
}

int check_files(const Words& w) {
    if (w.json) return list_json(w, true);
    return for_each_file(w.positional, [&](const std::string& name, const Input& file) {
        const std::vector<std::string> problems = check(file.opened, w.cp866);
        std::string text;
        for (const std::string& p : problems) text += typed(name) + ": " + p + "\n";
        // Either one line for each problem or this single line, never both.
        if (problems.empty()) text = typed(name) + ": sound (" + kind_name(file.recognition()) + ")\n";
        // A disk that boots nothing is sound, and said so.
        if (const std::string why = containers::no_boot(file.opened); !why.empty()) {
            // The warning goes apart from the result and leaves the status alone: a sound disk
            // without a boot file still gives 0.
            say(typed(name) + ": warning: " + why);
        }
        if (!out(text)) return exit_problem;
        return problems.empty() ? 0 : exit_problem;
    });
}

}  // namespace betadisk
