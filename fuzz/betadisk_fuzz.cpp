// betadisk's image readers on any bytes: recognising, listing, checking, reading every file's
// sectors, and adding and removing a file on a copy, with no read outside the bytes (the
// sanitizers watch) and with the catalogue's counts kept when a change is made.
#include "betadisk/image.hpp"
#include "fuzz/support.hpp"

using namespace betadisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    const Kind kind = recognise(input);
    (void)check(input, kind);
    if (size >= 17) (void)read_beta_header(input);
    if (kind != Kind::trd && kind != Kind::scl) return 0;

    const std::vector<Entry> entries = entries_of(input, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Data d = file_data(input, kind, i);
        FUZZ_CHECK(d.error.empty() ? d.sectors.size() == sector_size * entries[i].sectors : d.sectors.empty());
        (void)entries[i].display_name();
    }
    (void)live_files(input, kind);

    NewFile file;
    file.entry.name = {'f', 'u', 'z', 'z', ' ', ' ', ' ', ' '};
    file.entry.type = 'C';
    file.entry.length = 300;
    file.entry.sectors = 2;
    file.sectors.assign(2 * sector_size, 0x5A);
    Bytes added = input;
    const bool there_before = find_file(input, kind, file.entry) != static_cast<std::size_t>(-1);
    if (!add_file(added, kind, file).empty()) {
        FUZZ_CHECK(added == input);  // a refusal changes nothing
    } else if (!there_before) {
        // The new file is there, its sectors read back as written, every file that was there
        // before still reads the same, and removing the new one takes it away again.
        const std::size_t at = find_file(added, kind, file.entry);
        FUZZ_CHECK(at != static_cast<std::size_t>(-1));
        FUZZ_CHECK(file_data(added, kind, at).sectors == file.sectors);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Data before = file_data(input, kind, i);
            if (before.error.empty()) FUZZ_CHECK(file_data(added, kind, i).sectors == before.sectors);
        }
        Bytes removed = added;
        FUZZ_CHECK(remove_file(removed, kind, at).empty());
        FUZZ_CHECK(find_file(removed, kind, file.entry) == static_cast<std::size_t>(-1));
    }
    if (!entries.empty()) {
        Bytes removed = input;
        (void)remove_file(removed, kind, 0);
    }
    return 0;
}
