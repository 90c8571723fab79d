// The files of a container had for another one and the other built of them, a disk image in
// another format, a tape in the other tape format, and what convert makes of a file: what each
// output cannot carry is named.
#include "containers/container.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "containers/parts.hpp"
#include "containers/tape_formats.hpp"
#include "containers/tap.hpp"
#include "containers/tzx.hpp"
#include "disk/trd.hpp"

namespace containers {

using trdos::entry_label;
using trdos::format;
using trdos::sector_size;
using namespace parts;

namespace parts {

// A tape's files as disk files: every one whole and with a name no other one has, since a
// disk keeps one file of a name and type.
Held held_on_tape(const Bytes& bytes, bool force) {
    Held held;
    // A damaged tape is refused; with --force its whole files go on, each problem said.
    if (const std::vector<std::string> problems = tape::check_tape(bytes); !problems.empty()) {
        if (!force) {
            held.refusal = problems.front() + " (betadisk check tells more; --force takes its whole files)";
            return held;
        }
        for (const std::string& problem : problems) held.warnings.push_back("warning: " + problem);
    }
    // What a tape holds besides ROM-loader data (a TZX's tones, pulses, recordings,
    // information) no disk file carries.
    for (const std::string& left : tape::format_of(bytes).beyond_tap(bytes)) held.losses.push_back(left);
    for (const tape::File& f : tape::files_of(tape::blocks_of(bytes))) {
        if (!f.has_data) {
            held.losses.push_back(format("block %zu, a header whose data block never came", f.first_block));
            continue;
        }
        tape::ToDisk converted = tape::disk_file_of(f);
        for (const std::string& loss : converted.losses) {
            held.losses.push_back(format("file %zu (", held.files.size() + 1) +
                                  trdos::shown(converted.file.entry.display_name()) + "): " + loss);
        }
        for (std::size_t j = 0; j < held.files.size(); ++j) {
            if (held.files[j].entry.same_name(converted.file.entry)) {
                held.refusal = format("files %zu and %zu would both be ", j + 1, held.files.size() + 1) +
                               trdos::shown(converted.file.entry.display_name()) +
                               " on a disk, which keeps one file of a name";
                return held;
            }
        }
        held.numbers.push_back(held.files.size() + 1);
        held.files.push_back(std::move(converted.file));
    }
    return held;
}

}  // namespace parts

namespace parts {

// The live files of a catalogue, each with its number in it.
Held held_in_catalogue(const Opened& image) {
    Held held;
    Files files = live_files(image);
    if (!files.error.empty()) {
        held.refusal = files.error;
        return held;
    }
    const std::vector<Entry> entries = entries_of(image);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted()) held.numbers.push_back(i + 1);
    }
    held.files = std::move(files.files);
    return held;
}

// The warning that what a disk says of itself (its label, its text) has no place in the output.
std::string no_place_for(std::string_view what, const std::string& said) {
    return "warning: its " + std::string(what) + " \"" + trdos::shown(said) + "\", which the output has no place for";
}

// What a disk's text says, for an output that has no place for it; empty for no text.
std::string text_warning(const disk::Format& f, const disk::Disk& d) {
    return d.text.empty() ? std::string() : no_place_for(f.text_name, d.text);
}

// The tracks whose gaps hold bytes other than filler, syncs and marks, one line a track.
std::vector<std::string> gap_losses(const disk::Disk& d) {
    std::vector<std::string> said;
    for (std::size_t t = 0; t < d.tracks.size(); ++t) {
        if (d.tracks[t].gap_data == 0) continue;
        said.push_back(trdos::track_name(d, t) +
                       format(": %zu bytes in its gaps that are not filler", d.tracks[t].gap_data));
    }
    return said;
}

// The tracks inside a live file that hold no sectors at all (unformatted, or past the image's
// end): a volume has zeros there, which are not the file's bytes. One line a file.
std::vector<std::string> files_over_empty_tracks(const disk::Disk& d, const Bytes& volume) {
    std::vector<std::string> said;
    const trdos::Trd trd = trdos::read_trd(volume);
    for (std::size_t i = 0; i < trd.entries.size(); ++i) {
        const Entry& e = trd.entries[i];
        if (e.deleted() || e.sectors == 0) continue;
        std::string tracks;
        const std::size_t first = e.linear_start() / disk::trd_track_sectors;
        const std::size_t last = (e.linear_start() + e.sectors - 1) / disk::trd_track_sectors;
        for (std::size_t t = first; t <= last; ++t) {
            if (t < d.tracks.size() && !d.tracks[t].sectors.empty()) continue;
            tracks += (tracks.empty() ? "" : ", ") + std::to_string(t);
        }
        if (!tracks.empty()) {
            said.push_back(entry_label(i, e) + ": its sectors on track " + tracks +
                           ", which holds no sectors (they would be zeros)");
        }
    }
    return said;
}

// A disk's live files, and what it holds besides them, which a container of files does not
// carry: its deleted files and the sectors no live file holds; its label and text are said.
Held held_on_disk(const Opened& image, bool) {
    Held held = held_in_catalogue(image);
    if (!held.refusal.empty()) return held;
    const trdos::Unfiled left = unfiled(image);
    for (const std::string& deleted : left.deleted_files) held.losses.push_back(deleted);
    if (!left.runs.empty()) {
        std::string runs;
        for (std::size_t i = 0; i < left.runs.size() && i < 4; ++i) runs += (i == 0 ? "" : ", ") + left.runs[i];
        if (left.runs.size() > 4) runs += format(" and %zu runs more", left.runs.size() - 4);
        held.losses.push_back(format("%zu sectors that no file holds, which hold data: ", left.sectors) + runs);
    }
    // A protected disk's odd tracks hold what no TR-DOS sector does.
    std::string text;
    if (image.decoded()) {
        for (const trdos::OddTrack& odd : trdos::odd_tracks(image.read_disk())) {
            if (odd.holds_data) held.losses.push_back(odd.what);
        }
        for (const std::string& gap : gap_losses(image.read_disk())) held.losses.push_back(gap);
        text = text_warning(image.format(), image.read_disk());
    }
    const std::string label = disk_information(image).label_text();
    if (label.find_first_not_of(' ') != std::string::npos) {
        held.warnings.push_back(no_place_for("label", label));
    }
    if (!text.empty()) held.warnings.push_back(text);
    return held;
}

// A new disk of the files, one after another.
Built built_on_disk(const Held& held, std::string_view output) {
    const disk::Format* format = disk::format_of_extension(output);
    Built built;
    Opened disk = open_as(new_disk(""), Kind::disk);
    for (const NewFile& f : held.files) {
        if (const std::string why = add_file(disk, f); !why.empty()) {
            built.refusal = "cannot add " + trdos::shown(f.entry.display_name()) + ": " + why;
            return built;
        }
    }
    built.bytes = disk.bytes();
    if (format != nullptr && !format->in_place) {
        if (format->write == nullptr) return {{}, {}, {}, read_only(*format)};
        built.bytes = format->write(disk::formats().front().read(disk::hold(std::move(built.bytes))));
        if (built.bytes.empty())
            built.refusal = "its tracks hold more than " + with_article(std::string(format->name) + " image") + " can";
    }
    return built;
}

// A tape of the files, each as a tape holds it.
Built built_on_tape(const Held& held, std::string_view output) {
    Built built;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < held.files.size(); ++i) {
        const tape::ToTape t = tape::tape_file_of(held.files[i]);
        for (const std::string& loss : t.losses) {
            built.losses.push_back(entry_label(held.numbers[i] - 1, held.files[i].entry) + ": " + loss);
        }
        filled += t.filler;
        const Bytes blocks = tape::tape_of(t.file);
        built.bytes.insert(built.bytes.end(), blocks.begin(), blocks.end());
    }
    if (filled != 0) {
        built.warnings.push_back(
            format("warning: the last sectors of %zu files hold bytes after their data (stale filler, as a rule), "
                   "which a tape does not keep",
                   filled));
    }
    if (const tape::TapeFormat* to = tape::format_of_extension(output); to != nullptr) {
        built.bytes = to->of_tap(built.bytes);
    }
    return built;
}

}  // namespace parts

Built converted_disk(const Opened& image, const disk::Format& to) {
    const disk::Format& from = image.format();
    if (to.write == nullptr) return {{}, {}, {}, read_only(to)};
    const disk::Disk d = image.disk();
    Built built;
    if (!to.carries_text) {
        if (const std::string said = text_warning(from, d); !said.empty()) built.warnings.push_back(said);
    }
    // Gaps are written anew by every writer: bytes in them other than filler are named.
    for (const std::string& gap : gap_losses(d)) built.losses.push_back(gap);
    if (!to.in_place) {
        // A track recorded in FM where the output cannot say so would come out as MFM.
        if (!to.carries_fm) {
            for (std::size_t t = 0; t < d.tracks.size(); ++t) {
                if (!d.tracks[t].fm) continue;
                built.losses.push_back(trdos::track_name(d, t) + " is recorded in FM, which " +
                                       with_article(std::string(to.name) + " image") + " cannot say: it would be MFM");
            }
        }
        built.bytes = to.write(d);
        if (built.bytes.empty())
            built.refusal = "its tracks hold more than " + with_article(std::string(to.name) + " image") + " can";
        return built;
    }
    // A TRD keeps TR-DOS's sectors alone: a disk of another system has none, and a track
    // that is not a standard one is dropped, named as a loss.
    if (const std::string none = trdos::file_system_evidence(d); !none.empty()) {
        return {{},
                {},
                {},
                "it holds " + none + ", and " + with_article(std::string(to.name) + " image") + " holds a TR-DOS disk"};
    }
    for (const trdos::OddTrack& odd : trdos::odd_tracks(d)) {
        if (odd.holds_data) built.losses.push_back(odd.what);
    }
    const disk::Held volume = trdos::held_volume_of(d);
    for (const std::string& empty : files_over_empty_tracks(d, *volume)) built.losses.push_back(empty);
    built.bytes = to.write(to.read(volume));
    // A TRD ends at 86 cylinders, which betadisk itself reads: the cylinders beyond are named,
    // and go with --force.
    const std::size_t cylinder_bytes = std::size_t{d.heads} * disk::trd_track_sectors * disk::trd_sector_size;
    if (built.bytes.size() > disk::trd_largest && cylinder_bytes != 0) {
        const std::size_t cylinders = (built.bytes.size() + cylinder_bytes - 1) / cylinder_bytes;
        const std::size_t kept = disk::trd_largest / cylinder_bytes;
        built.losses.push_back(format("cylinders %zu to %zu, beyond the %zu that %s holds", kept, cylinders - 1, kept,
                                      with_article(std::string(to.name) + " image").c_str()));
        built.bytes.resize(kept * cylinder_bytes);
    }
    return built;
}

namespace {

// The extensions convert writes, from the tables: each disk format that is written, an SCL's,
// each tape format's (".trd, .fdi, ... or .tzx").
std::string output_kinds() {
    std::vector<std::string_view> kinds;
    for (const disk::Format& f : disk::formats()) {
        if (f.write != nullptr) kinds.push_back(f.extensions.front());
    }
    kinds.push_back(scl_row.extensions.front());
    for (const tape::TapeFormat& f : tape::formats()) kinds.push_back(f.extension);
    std::string text;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        text += (i == 0 ? "." : i + 1 == kinds.size() ? " or ." : ", .") + std::string(kinds[i]);
    }
    return text;
}

}  // namespace

Converted converted(const Opened& in, std::string_view output, bool force) {
    Converted c;
    const Recognition& r = in.recognition();
    const Kind kind = r.kind;
    if (is_single_file(r)) {
        c.input_refusal = "a Beta-disk file, not a disk image";
        return c;
    }
    // The output's extension says what it is to be, and must be another kind than the input's.
    const Kind wanted = kind_of_extension(output);
    if (wanted == Kind::unknown || wanted == Kind::beta_file) {
        c.usage = "name the output " + output_kinds();
        return c;
    }
    if (wanted == kind && kind == Kind::tape) {
        // Between TAP and TZX, block by block; a tape of the input's own format is refused.
        Built built = converted_tape(in, output);
        if (!built.refusal.empty()) {
            c.output_refusal = "names a tape image, as its input is";
            return c;
        }
        c.losses = std::move(built.losses);
        c.bytes = std::move(built.bytes);
        return c;
    }
    const disk::Format* to = disk::format_of_extension(output);
    if (wanted == kind && to == r.format) {
        c.output_refusal = "names " + with_article(kind_name(r)) + ", as its input is: convert writes another kind (" +
                           output_kinds() + ")";
        return c;
    }
    if (wanted == Kind::disk && kind == Kind::disk) {
        // From one disk image format to another: sector by sector.
        Built built = converted_disk(in, *to);
        if (!built.refusal.empty()) {
            c.input_refusal = built.refusal;
            return c;
        }
        c.losses = std::move(built.losses);
        c.warnings = std::move(built.warnings);
        c.bytes = std::move(built.bytes);
        return c;
    }
    if (!r.no_file_system.empty()) {
        c.input_refusal =
            kind_name(r) + " with " + r.no_file_system + ": only its sectors convert, to another disk image";
        return c;
    }
    const Held held = held_files(in, force);
    if (!held.refusal.empty()) {
        c.input_refusal = held.refusal;
        return c;
    }
    c.input_warnings = held.warnings;
    Built built = built_from(wanted, held, output);
    if (!built.refusal.empty()) {
        c.output_refusal = built.refusal;
        return c;
    }
    c.losses = held.losses;
    c.losses.insert(c.losses.end(), built.losses.begin(), built.losses.end());
    c.warnings = std::move(built.warnings);
    c.bytes = std::move(built.bytes);
    return c;
}

Held held_files(const Opened& file, bool force) { return row_of(file.kind()).held(file, force); }

Built built_from(Kind kind, const Held& held, std::string_view output) { return row_of(kind).built(held, output); }

Built converted_tape(const Opened& opened, std::string_view output) {
    const Bytes& tape = opened.bytes();
    Built built;
    // Through a TAP's blocks: what the input's format holds beyond them is named.
    const tape::TapeFormat& from = tape::format_of(tape);
    const tape::TapeFormat* to = tape::format_of_extension(output);
    if (to == nullptr) to = &tape::formats().front();
    if (to == &from) {
        built.refusal = "the output is of the input's own tape format";
        return built;
    }
    built.bytes = to->of_tap(from.as_tap(tape));
    built.losses = from.beyond_tap(tape);
    return built;
}

}  // namespace containers
