// betadisk's image readers on any bytes: recognising, listing, checking, reading every file's
// sectors, and adding, removing and repairing on a copy, with no read outside the bytes (the
// sanitizers watch). After every change that is taken, the image reads as the same kind and
// every file the change did not name reads back as it was.
#include "containers/container.hpp"
#include "trdos/pc_names.hpp"
#include "fuzz/support.hpp"

using namespace containers;
using trdos::entry_label;
using trdos::pc_name_of;
using trdos::PcName;
using trdos::PcNames;
using trdos::sector_size;
using trdos::shown;
using trdos::shown_width;
using trdos::wanted_entry;
using trdos::wildcard_match;

namespace {

// A file as read afresh from an image: its entry's fields and its sectors (or why not).
struct Seen {
    Entry entry;
    Data data;
    bool operator==(const Seen& other) const {
        const Entry& a = entry;
        const Entry& b = other.entry;
        return a.name == b.name && a.type == b.type && a.start == b.start && a.length == b.length &&
               a.sectors == b.sectors && a.first_sector == b.first_sector && a.first_track == b.first_track &&
               data.sectors == other.data.sectors && data.error == other.data.error;
    }
};

std::vector<Seen> seen(const containers::Opened& image) {
    std::vector<Seen> files;
    const std::vector<Entry> entries = entries_of(image);
    for (std::size_t i = 0; i < entries.size(); ++i) files.push_back({entries[i], file_data(image, i)});
    return files;
}

bool same_kind(const Bytes& image, Kind kind) {
    return recognise(image, kind == Kind::disk ? "x.trd" : "x.scl").kind == kind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    // Opened once, as the programs open a file: every question below is asked of it.
    const containers::Opened opened = containers::open_recognised(input);
    const Kind kind = opened.kind();
    (void)check(opened);
    (void)check(opened, true);
    if (size >= betafile::header_size) (void)read_header(input);
    if (kind != Kind::disk && kind != Kind::scl) return 0;

    const std::vector<Entry> entries = entries_of(opened);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Data d = file_data(opened, i);
        FUZZ_CHECK(d.error.empty() ? d.sectors.size() == sector_size * entries[i].sectors : d.sectors.empty());
        (void)shown(entries[i].display_name(), true);
        (void)pc_name_of(entries[i].name, entries[i].type, false);
    }
    (void)live_files(opened);
    const std::vector<Seen> before = seen(opened);

    NewFile file;
    file.entry.name = {'f', 'u', 'z', 'z', ' ', ' ', ' ', ' '};
    file.entry.type = 'C';
    file.entry.length = 300;
    file.entry.sectors = 2;
    file.sectors.assign(2 * sector_size, 0x5A);
    containers::Opened added = opened;
    const bool there_before = find_file(opened, file.entry) != no_file;
    if (!add_file(added, file).empty()) {
        FUZZ_CHECK(added.bytes() == input);  // a refusal changes nothing
    } else {
        // The files before are all there as they were (an SCL keeps only the live ones), and
        // the new one is last, reading back as written.
        FUZZ_CHECK(same_kind(added.bytes(), kind));
        std::vector<Seen> after = seen(added);
        FUZZ_CHECK(!after.empty());
        FUZZ_CHECK(after.back().entry.same_name(file.entry) && after.back().data.sectors == file.sectors);
        after.pop_back();
        std::vector<Seen> expected;
        for (const Seen& s : before) {
            if (kind == Kind::disk || !s.entry.deleted()) expected.push_back(s);
        }
        FUZZ_CHECK(after == expected);
        if (!there_before) {
            containers::Opened removed = added;
            FUZZ_CHECK(remove_file(removed, after.size()).empty());
            FUZZ_CHECK(find_file(removed, file.entry) == no_file);
        }
    }
    if (!entries.empty()) {
        containers::Opened removed = opened;
        if (remove_file(removed, 0).empty()) {
            FUZZ_CHECK(same_kind(removed.bytes(), kind));
            std::vector<Seen> after = seen(removed);
            // A TRD keeps the entry, marked deleted, unless it was the last file on the disk.
            if (kind == Kind::disk && !after.empty() && after.size() == before.size()) {
                FUZZ_CHECK(after.front().entry.deleted());
                after.erase(after.begin());
            }
            FUZZ_CHECK(std::vector<Seen>(before.begin() + 1, before.end()) == after);
        } else {
            FUZZ_CHECK(removed.bytes() == input);
        }
    }
    // MOVE keeps every live file, in its order, with its data, and leaves no deleted one; every
    // sector past the system ones that no file of the moved catalogue covers is as it was.
    if (kind == Kind::disk) {
        Bytes moved = input;
        const Files live_before = live_files(opened);
        const trdos::Moved result = containers::move_files(moved, true);
        if (result.refusal.empty() && !result.nothing) {
            FUZZ_CHECK(same_kind(moved, kind));
            const Files live_after = live_files(moved, kind);
            FUZZ_CHECK(live_after.files.size() == live_before.files.size());
            for (std::size_t i = 0; i < live_after.files.size(); ++i) {
                FUZZ_CHECK(live_after.files[i].entry.same_name(live_before.files[i].entry));
                FUZZ_CHECK(live_after.files[i].sectors == live_before.files[i].sectors);
            }
            const std::vector<Entry> moved_entries = entries_of(moved, kind);
            FUZZ_CHECK(moved_entries.size() == live_before.files.size());
            for (std::size_t at = 9 * 256; at < input.size(); ++at) {
                const std::size_t linear = at / 256;
                bool covered = false;
                for (const Entry& e : moved_entries) {
                    covered = covered || (linear >= 16u * e.first_track + e.first_sector &&
                                          linear < 16u * e.first_track + e.first_sector + e.sectors);
                }
                if (!covered) FUZZ_CHECK(moved[at] == input[at]);
            }
        } else {
            FUZZ_CHECK(moved == input);
        }
    }
    // A label changes the eight bytes at 0xF5 of sector 8 alone: the label, blank-padded.
    // In an image of another format, the label's bytes where its sector stands, and the CRCs
    // over them, alone: at most 8 + 2 + 4 bytes.
    if (kind == Kind::disk) {
        Bytes labelled = input;
        const disk::Format* format = recognise(input).format;
        if (!set_label(labelled, "AB").empty()) {
            FUZZ_CHECK(labelled == input);
        } else if (format != nullptr && !format->in_place) {
            FUZZ_CHECK(labelled.size() == input.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < input.size(); ++i) differ += labelled[i] != input[i];
            FUZZ_CHECK(differ <= 14);
            FUZZ_CHECK(disk_information(labelled).label_text() == "AB      ");
        } else {
            FUZZ_CHECK(labelled.size() == input.size());
            for (std::size_t i = 0; i < input.size(); ++i) {
                const bool label = i >= 2048 + 0xF5 && i < 2048 + 0xFD;
                if (!label) FUZZ_CHECK(labelled[i] == input[i]);
                if (label) FUZZ_CHECK(labelled[i] == (i == 2048 + 0xF5 ? 'A' : i == 2048 + 0xF6 ? 'B' : ' '));
            }
        }
    }
    // A rename changes that one entry's name alone, or nothing.
    if (!entries.empty()) {
        Bytes renamed = input;
        Entry to = entries[0];
        to.name = {'r', 'e', 'n', 'a', 'm', 'e', 'd', ' '};
        if (rename_file(renamed, kind, 0, to).empty()) {
            FUZZ_CHECK(same_kind(renamed, kind));
            FUZZ_CHECK(entries_of(renamed, kind)[0].name == to.name);
        } else {
            FUZZ_CHECK(renamed == input);
        }
    }
    Bytes repaired = input;
    const Repair r = repair(repaired, kind);
    if (r.refusal.empty()) {
        FUZZ_CHECK(same_kind(repaired, kind));
        FUZZ_CHECK(seen(containers::open_as(repaired, kind)) == before);
        FUZZ_CHECK(r.changes.empty() == (repaired == input));
    } else {
        FUZZ_CHECK(repaired == input);
    }
    return 0;
}
