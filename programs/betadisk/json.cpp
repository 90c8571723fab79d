// The JSON objects of list --json and check --json.
#include "betadisk/json.hpp"

#include "basic/basic.hpp"
#include "betadisk/common.hpp"
#include "charset/charset.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "json/json.hpp"

namespace betadisk {
namespace {

using json::Value;

// All eight bytes are passed on, blanks at the end included; entry_json's "file" takes
// display_name() instead.
std::string text_of(const std::array<std::uint8_t, 8>& bytes, bool cp866) {
    return trdos::shown(std::string(bytes.begin(), bytes.end()), cp866);
}

// `sectors` must start at the file's first data byte, with no header before it: entry_json passes
// what file_data gives, file_value cuts the header off first. For a BASIC file the start and
// length fields are handed to fields_of, which works the two lengths and the line out of them and
// the data.
Value basic_json(const trdos::Entry& e, const trdos::Bytes& sectors) {
    const basic::Fields f = basic::fields_of(e.start, e.length, sectors);
    Value basic = Value::object();
    basic.set("program_length", f.program);
    basic.set("variables_length", f.variables);
    // A negative autostart means there is none. The key is set all the same, with an empty Value,
    // so that a script finds the same keys in every "basic" object made here.
    basic.set("autostart", f.autostart >= 0 ? Value(f.autostart) : Value());
    return basic;
}

// `index` counts from 0 and must be the place of `e` in entries_of(image), because file_data and
// boot_file go by the same index. Only the "number" shown counts from 1: index 0 is file 1.
Value entry_json(const containers::Opened& image, std::size_t index, const trdos::Entry& e, bool cp866) {
    Value entry = Value::object();
    entry.set("number", index + 1);
    entry.set("file", trdos::shown(e.display_name(), cp866));
    entry.set("name", text_of(e.name, cp866));
    entry.set("type", trdos::shown(std::string(1, static_cast<char>(e.type)), cp866));
    entry.set("start", e.start);
    entry.set("length", e.length);
    entry.set("sectors", e.sectors);
    entry.set("deleted", e.deleted());
    // Only a disk image's entries get a track and a sector; for other images the two keys are left
    // out, not set empty.
    if (containers::is_disk_image(image.recognition())) {
        entry.set("track", e.first_track);
        entry.set("sector", e.first_sector);
    }
    // The data is fetched only for a BASIC file that is not deleted, the same choice as the
    // table's second pass in list_one.
    if (e.type == 'B' && !e.deleted()) entry.set("basic", basic_json(e, containers::file_data(image, index).sectors));
    // boot_file gives one index for the whole image, so at most one entry has true here.
    entry.set("boots", index == containers::boot_file(image));
    return entry;
}

// The PC name of the file read: as it is when it is UTF-8; else with each stray byte as \xNN,
// and its bytes in hexadecimal beside it, so that a script can still find the file.
Value named(const std::string& name) {
    Value object = Value::object();
    object.set("file", name);
    if (!json::is_utf8(name)) object.set("file_bytes", json::hex(name));
    return object;
}

}  // namespace

// These three are declared ahead because archive_json calls them before they are defined. They
// return a Value and not text, so that the same object can be dumped alone or set as the
// "contents" of an archive's member.
Value file_value(const std::string& name, const containers::Opened& file, bool cp866,
                 const std::vector<std::string>& problems);
Value tape_value(const std::string& name, const trdos::Bytes& bytes, bool cp866,
                 const std::vector<std::string>& problems);
Value snapshot_value(const std::string& name, const containers::Opened& file, const std::vector<std::string>& problems);

std::string file_json(const std::string& name, const containers::Opened& file, bool cp866,
                      const std::vector<std::string>& problems) {
    return file_value(name, file, cp866, problems).dump();
}

std::string tape_json(const std::string& name, const trdos::Bytes& bytes, bool cp866,
                      const std::vector<std::string>& problems) {
    return tape_value(name, bytes, cp866, problems).dump();
}

std::string archive_json(const std::string& name, const containers::Opened& archive, bool cp866,
                         const std::vector<std::string>& problems) {
    const archive::Directory d = containers::members_of(archive);
    Value object = named(name);
    // The directory's own format name in lower case, or plain "archive" when the directory names
    // none.
    object.set("kind", d.format.empty() ? std::string("archive") : lower(d.format));
    Value members = Value::array();
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        const archive::Member& m = d.members[i];
        Value member = Value::object();
        member.set("number", i + 1);
        // Unlike named(), this adds no hexadecimal bytes beside a name that is not UTF-8. When the
        // member gets a "contents" object, its exact bytes are there, since that object goes
        // through named() with the inner name.
        member.set("name", json::is_utf8(m.name) ? m.name : converters::terminal_safe(m.name));
        member.set("size", static_cast<long long>(m.size));
        member.set("packed", static_cast<long long>(m.packed));
        member.set("method", archive::method_name(m.method));
        member.set("encrypted", m.encrypted);
        member.set("folder", m.folder);
        // Stays empty for a folder, a member that cannot be opened, one that is not recognised and
        // an archive within the archive. The key is set in each of these cases too.
        Value contents;
        if (!m.folder) {
            // `opened` owns what `r` refers to and what the builders below read, so `contents` has
            // to be finished before this block ends.
            containers::Member opened = containers::open_archive_member(archive, d, i);
            const containers::Recognition& r = opened.opened.recognition();
            // The error is looked at first, so a member that failed to open is neither checked nor
            // listed further. An inner archive is passed over without a word, which keeps the
            // nesting one level deep.
            if (!opened.error.empty()) {
                member.set("error", opened.error);
            } else if (containers::recognised(r) && !containers::is_archive(r)) {
                // The archive's name and the member's joined by a colon, as list_archive does:
                // games.zip and demo.trd give "games.zip:demo.trd".
                const std::string inner = name + ":" + m.name;
                // The member is checked by itself and its findings go into the "problems" of its
                // own object. The archive's "problems" hold only what the caller passed in.
                const std::vector<std::string> found = containers::check(opened.opened, cp866);
                // A tape and a snapshot are picked out first; file_value takes what remains, a
                // Beta-disk file or an image, and tells those two apart itself.
                contents = containers::is_tape(r)       ? tape_value(inner, opened.opened.bytes(), cp866, found)
                           : containers::is_snapshot(r) ? snapshot_value(inner, opened.opened, found)
                                                        : file_value(inner, opened.opened, cp866, found);
            }
        }
        member.set("contents", std::move(contents));
        members.push(std::move(member));
    }
    object.set("members", std::move(members));
    // An error in the directory does not stop the object: whatever members were read stand beside
    // it. The table's list_archive refuses such an archive instead.
    if (!d.error.empty()) object.set("error", d.error);
    object.set("problems", Value::array_of(problems));
    return object.dump();
}

// The object is built in full even when the read reports an error, which is then added near the
// end. list_one refuses the file in that case.
Value snapshot_value(const std::string& name, const containers::Opened& file,
                     const std::vector<std::string>& problems) {
    const snapshot::Read read = containers::snapshot_of(file);
    const snapshot::Snapshot& s = read.snapshot;
    Value object = named(name);
    object.set("kind", "snapshot");
    object.set("format", s.format);
    // Version 0 stands for a format without one and gives an empty Value.
    object.set("version", s.version != 0 ? Value(s.version) : Value());
    object.set("machine", s.machine);
    const snapshot::Registers& g = s.registers;
    Value registers = Value::object();
    // One table of name and value widens every register to unsigned, so that all are set by the
    // same loop, in this order.
    const std::pair<const char*, unsigned> words[] = {{"pc", g.pc},   {"sp", g.sp},   {"af", g.af},   {"bc", g.bc},
                                                      {"de", g.de},   {"hl", g.hl},   {"ix", g.ix},   {"iy", g.iy},
                                                      {"af'", g.af2}, {"bc'", g.bc2}, {"de'", g.de2}, {"hl'", g.hl2},
                                                      {"i", g.i},     {"r", g.r},     {"im", g.im}};
    for (const auto& [field, value] : words) {
        // `field` is a const char*, so a plain == would compare addresses; the string_view makes
        // it compare the text. Only "pc" can be empty here, when the snapshot does not tell where
        // the processor stood.
        registers.set(field, field == std::string_view("pc") && !s.pc_known ? Value() : Value(value));
    }
    registers.set("iff1", g.iff1);
    registers.set("iff2", g.iff2);
    object.set("registers", std::move(registers));
    object.set("border", s.border);
    // The port's value means something only on a machine that pages; without paging the key holds
    // an empty Value and not a number that looks real.
    object.set("port_7ffd", s.paged ? Value(unsigned{s.port_7ffd}) : Value());
    // Slot 3 is the fourth 16K of the address space: 3 x 0x4000 = 0xC000.
    object.set("bank_at_c000", snapshot::bank_at(s, 3));
    // Three states in one key: true when the TR-DOS ROM is paged in, false when it is out, empty
    // when the file does not keep it.
    object.set("trdos_paged", s.trdos == snapshot::TrDos::not_kept ? Value() : Value(s.trdos == snapshot::TrDos::in));
    Value screen = Value::object();
    screen.set("bank", snapshot::screen_bank(s));
    screen.set("blank", snapshot::screen_blank(snapshot::screen(s)));
    object.set("screen", std::move(screen));
    const snapshot::Program p = snapshot::basic_program(s);
    Value basic = Value::object();
    basic.set("prog", p.prog);
    basic.set("vars", p.vars);
    basic.set("e_line", p.e_line);
    // The three addresses above are given in either case; the counts only when a program was
    // found, otherwise the reason stands in their place.
    if (p.problem.empty()) {
        basic.set("lines", p.lines);
        basic.set("program_length", p.program_length);
        // p.data holds the program and then its variables, so the rest after the program is the
        // variables: 300 bytes with a program of 250 leave 50.
        basic.set("variables_length", p.data.size() - p.program_length);
    } else {
        basic.set("problem", p.problem);
    }
    object.set("basic", std::move(basic));
    Value banks = Value::array();
    for (const unsigned n : snapshot::held_banks(s)) banks.push(n);
    object.set("banks", std::move(banks));
    if (!read.error.empty()) object.set("error", read.error);
    object.set("problems", Value::array_of(problems));
    return object;
}

std::string snapshot_json(const std::string& name, const containers::Opened& file,
                          const std::vector<std::string>& problems) {
    return snapshot_value(name, file, problems).dump();
}

// Serves two kinds of input: a Beta-disk file, described from its header, and an image, described
// by its catalogue. The caller must have sorted out archives, tapes and snapshots before.
Value file_value(const std::string& name, const containers::Opened& file, bool cp866,
                 const std::vector<std::string>& problems) {
    const trdos::Bytes& bytes = file.bytes();
    const containers::Recognition& r = file.recognition();
    Value object = named(name);
    if (containers::is_single_file(r)) {
        const betafile::BETAHEADER header = containers::read_header(bytes);
        // The header is turned into a catalogue entry so that basic_json can serve both branches.
        const trdos::Entry e = containers::entry_of(header);
        object.set("kind", "beta-disk file");
        object.set("name", text_of(e.name, cp866));
        object.set("type", trdos::shown(std::string(1, static_cast<char>(e.type)), cp866));
        object.set("start", e.start);
        object.set("length", e.length);
        object.set("byte13", header.INFO.NULL_);
        object.set("sectors", e.sectors);
        object.set("checksum", header.A);
        object.set("checksum_holds", betafile::checksum_holds(header));
        object.set("size", bytes.size());
        if (e.type == 'B') {
            // The min keeps the start within the file: 10 bytes, fewer than a header, give an
            // empty `sectors` and not an iterator past the end.
            const trdos::Bytes sectors(bytes.begin() + static_cast<long>(std::min(bytes.size(), betafile::header_size)),
                                       bytes.end());
            object.set("basic", basic_json(e, sectors));
        }
    } else {
        // What is not a disk image is taken as SCL from here on.
        const bool trd = containers::is_disk_image(r);
        // A disk image's kind is its format's name in lower case.
        object.set("kind", lower(trd && r.format != nullptr ? r.format->name : trd ? "TRD" : "SCL"));
        // The key itself comes from the format, so a recognition that carries text must carry a
        // format too.
        if (!r.text.empty()) object.set(std::string(r.format->text_name), trdos::shown(r.text, cp866));
        if (!r.no_file_system.empty()) {
            // A disk of another system: what its track 0 holds, and no catalogue to give.
            object.set("no_file_system", r.no_file_system);
            object.set("problems", Value::array_of(problems));
            return object;
        }
        const std::vector<trdos::Entry> entries = containers::entries_of(file);
        Value files = Value::array();
        std::size_t deleted = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // deleted() counts as 0 or 1.
            deleted += entries[i].deleted();
            files.push(entry_json(file, i, entries[i], cp866));
        }
        object.set("files", std::move(files));
        if (trd) {
            const trdos::Trd info = containers::disk_information(file);
            object.set("label", trdos::shown(info.label_text(), cp866));
            object.set("deleted", deleted);
            object.set("free_sectors", info.free_sectors);
            object.set("disk_type", info.disk_type);
        }
    }
    object.set("problems", Value::array_of(problems));
    return object;
}

Value tape_value(const std::string& name, const trdos::Bytes& bytes, bool cp866,
                 const std::vector<std::string>& problems) {
    // The files are put together from the blocks, so both kinds of tape go through the same loop
    // below; only a TZX has its blocks listed as well.
    const tape::Blocks blocks = tape::blocks_of(bytes);
    Value files = Value::array();
    std::size_t number = 0;
    for (const tape::File& f : tape::files_of(blocks)) {
        static constexpr const char* types[] = {"program", "numbers", "characters", "bytes"};
        Value file = Value::object();
        file.set("number", ++number);
        file.set("block", f.first_block);
        file.set("name", trdos::shown(f.name, cp866));
        // The table above is indexed by the enum's value, so its order must follow tape::Type.
        // Headerless is asked first because the table has no name for it.
        file.set("type", f.type == tape::Type::headerless ? "headerless" : types[static_cast<int>(f.type)]);
        file.set("length", f.data.size());
        if (f.type == tape::Type::program) {
            // A start line below 32768 is a real one: 10 gives 10, while 32768 or more means no
            // autostart and gives an empty Value.
            file.set("autostart", f.param1 < 32768 ? Value(f.param1) : Value());
            file.set("program_length", f.param2);
        } else if (f.type == tape::Type::bytes) {
            file.set("start", f.param1);
        }
        files.push(std::move(file));
    }
    Value object = named(name);
    // A TZX keeps the kind "tap" as well; its "format" key is what tells it apart.
    object.set("kind", "tap");
    if (tape::is_tzx(bytes)) {
        // A TZX's version and its blocks, numbered from 0 as tzxlist numbers them.
        const tape::Tzx tzx = tape::read_tzx(bytes);
        object.set("format", "tzx");
        // The minor number always takes two digits or more: 1 and 20 give "1.20", 1 and 1 give
        // "1.01".
        object.set("version",
                   std::to_string(tzx.major) + "." + (tzx.minor < 10 ? "0" : "") + std::to_string(tzx.minor));
        Value list = Value::array();
        for (const tape::TzxBlock& block : tzx.blocks) {
            Value entry = Value::object();
            if (block.id == 0x5A) {
                entry.set("number", Value());  // a glue block: tzxlist does not count it
            } else {
                entry.set("number", block.number);
            }
            entry.set("id", block.id);
            entry.set("name", block.name);
            entry.set("length", block.length);
            entry.set("details", block.details);
            list.push(std::move(entry));
        }
        object.set("blocks", std::move(list));
    }
    object.set("files", std::move(files));
    object.set("problems", Value::array_of(problems));
    return object;
}

}  // namespace betadisk
