/*
 * Reads, checks, builds and changes SCL images held in memory as plain bytes. Reading goes from
 * the count of files to the entries to the sectors: where a file's sectors begin is not stored,
 * but follows from the sector counts of the files before it. Because of that, adding, removing and
 * renaming take the image apart into files and build it anew, while repair patches the count and
 * the checksum in a copy. The count is settled first, since the stored one may disagree with the
 * image's size.
 */
#include "containers/scl.hpp"

#include <cstring>

namespace containers {

using trdos::byte_at;
using trdos::Data;
using trdos::Entry;
using trdos::Files;
using trdos::format;
using trdos::NewFile;
using trdos::no_file;
using trdos::read_entry;
using trdos::sector_size;
using trdos::word_at;
using trdos::write_entry;

namespace {

constexpr std::size_t scl_signature_size = 8;
constexpr std::size_t scl_entry_size = trdos::entry_size;

// The sum wraps modulo 2^32. `end` leaves the stored checksum out when an existing image is
// summed, and is the whole size while a new one is being sealed.
std::uint32_t sum_of(const Bytes& b, std::size_t end) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < end; ++i) sum += b[i];
    return sum;
}

// The low 16-bit word comes first. The image must have at least 4 bytes, or the subtraction wraps;
// check_scl tests the size before it calls this, and scl_repaired has a fitting count by then.
std::uint32_t stored_scl_checksum(const Bytes& image) {
    const std::size_t end = image.size() - 4;
    return static_cast<std::uint32_t>(word_at(image, end)) | static_cast<std::uint32_t>(word_at(image, end + 2)) << 16;
}

// Must be the last step of a build: the sum is taken before the first of its four bytes is
// appended, lowest byte first, and anything added later would be outside it.
void seal_scl(Bytes& image) {
    const std::uint32_t sum = sum_of(image, image.size());
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
}

// The size must exceed the signature's 8 bytes, so that a true answer also means the count in byte
// 8 can be read.
bool has_scl_signature(const Bytes& b) {
    return b.size() > scl_signature_size && std::memcmp(b.data(), "SINCLAIR", scl_signature_size) == 0;
}

// The size an SCL holding `count` entries has, or 0 when the entries run past the file.
std::size_t scl_size_with(const Bytes& b, std::size_t count) {
    // With two entries of 5 and 3 sectors: the entries end at 8 + 1 + 2 * 14 = 37, the sectors
    // take 8 * 256 = 2048 bytes, the checksum 4, so 2089 in all.
    const std::size_t entries_end = scl_signature_size + 1 + scl_entry_size * count;
    if (entries_end > b.size()) return 0;
    std::size_t sectors = 0;
    for (std::size_t i = 0; i < count; ++i) sectors += b[scl_signature_size + 1 + scl_entry_size * i + 13];
    return entries_end + sector_size * sectors + 4;
}

}  // namespace

// The count whose entries give the file's size: the stored one when it does, else the only
// other that does; no_file when none (or more than one other) does.
std::size_t scl_fitting_count(const Bytes& b) {
    if (!has_scl_signature(b)) return no_file;
    const std::size_t declared = b[scl_signature_size];
    if (scl_size_with(b, declared) == b.size()) return declared;
    std::size_t found = no_file;
    // One byte holds the count, so 0 to 255 are all there is to try. A second match makes the
    // choice a guess, and the answer is then no_file.
    for (std::size_t n = 0; n < 256; ++n) {
        if (n == declared || scl_size_with(b, n) != b.size()) continue;
        if (found != no_file) return no_file;
        found = n;
    }
    return found;
}

namespace {

// The offset of each SCL file's sectors; the last element is where the checksum should stand.
std::vector<std::size_t> scl_offsets(const Scl& scl) {
    std::vector<std::size_t> offsets;
    // Two files of 5 and 3 sectors start at 37 and 1317, and the last element is 2085; check_scl
    // adds 4 to it for the whole size.
    std::size_t at = scl_signature_size + 1 + scl_entry_size * scl.count;
    for (const Entry& e : scl.entries) {
        offsets.push_back(at);
        at += sector_size * e.sectors;
    }
    offsets.push_back(at);
    return offsets;
}

// The live files in catalogue order, each with its sectors.
Files scl_files(const Bytes& image) {
    Files result;
    const std::vector<Entry> entries = read_scl(image).entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Data data = scl_file_data(image, i);
        // One file whose sectors are not all there refuses the whole list, so that a rebuilt image
        // does not silently lose it.
        if (!data.error.empty()) {
            result.error = trdos::shown(entries[i].display_name()) + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

}  // namespace

std::string scl_evidence(const Bytes& b) {
    if (!has_scl_signature(b)) {
        // The signature alone, cut before its count of files, is no signature that is missing.
        if (b.size() == scl_signature_size && std::memcmp(b.data(), "SINCLAIR", scl_signature_size) == 0)
            return "SCL: its SINCLAIR signature has no count of files after it";
        return "SCL: no SINCLAIR signature";
    }
    const std::size_t declared = b[scl_signature_size];
    const std::size_t size = scl_size_with(b, declared);
    if (size == 0) return format("SCL: its %zu entries run past its %zu bytes", declared, b.size());
    return format("SCL: its %zu entries give %zu bytes, not %zu", declared, size, b.size());
}

Scl read_scl(const Bytes& image) {
    Scl scl;
    scl.declared = byte_at(image, scl_signature_size);
    const std::size_t fitting = scl_fitting_count(image);
    scl.count = fitting == no_file ? scl.declared : fitting;
    for (std::size_t i = 0; i < scl.count; ++i) {
        const std::size_t at = scl_signature_size + 1 + scl_entry_size * i;
        if (at + scl_entry_size > image.size()) {
            scl.entries_complete = false;
            break;
        }
        scl.entries.push_back(read_entry(image, at));
    }
    return scl;
}

Data scl_file_data(const Bytes& image, std::size_t index) {
    const Scl scl = read_scl(image);
    if (index >= scl.entries.size()) return {{}, "no such file"};
    const std::size_t at = scl_offsets(scl)[index];
    const std::size_t count = sector_size * scl.entries[index].sectors;
    if (at + count > image.size()) {
        return {{}, format("its sectors end at byte %zu, past the image's end at %zu", at + count, image.size())};
    }
    Data data;
    data.sectors.assign(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
    return data;
}

std::vector<std::string> check_scl(const Bytes& file, bool cp866) {
    std::vector<std::string> problems;
    const Scl scl = read_scl(file);
    if (!scl.entries_complete) {
        return {format("%zu files declared, but the image ends inside their entries (%zu bytes)", scl.declared,
                       file.size())};
    }
    if (scl.count != scl.declared) {
        problems.push_back(format("the count says %zu files, but the image's size fits %zu", scl.declared, scl.count));
    }
    const std::size_t expected = scl_offsets(scl).back() + 4;
    if (file.size() != expected) {
        problems.push_back(format("%zu bytes, but its %zu entries imply %zu", file.size(), scl.count, expected));
    }
    // Below 13 bytes the last four would overlap the signature or the count, so there is no
    // checksum to compare.
    if (file.size() >= scl_signature_size + 1 + 4 && stored_scl_checksum(file) != sum_of(file, file.size() - 4)) {
        problems.push_back(format("checksum 0x%08X, but the bytes before it sum to 0x%08X",
                                  static_cast<unsigned>(stored_scl_checksum(file)),
                                  static_cast<unsigned>(sum_of(file, file.size() - 4))));
    }
    trdos::length_problems(scl.entries, cp866, problems);
    trdos::duplicate_problems(scl.entries, cp866, problems);
    return problems;
}

Bytes new_scl() {
    Bytes image(reinterpret_cast<const std::uint8_t*>("SINCLAIR"),
                reinterpret_cast<const std::uint8_t*>("SINCLAIR") + 8);
    image.push_back(0);
    // The 13 bytes end in 55 02 00 00: the letters of the signature sum to 597, or 0x255, and the
    // count of 0 adds nothing.
    seal_scl(image);
    return image;
}

Bytes build_scl(const std::vector<NewFile>& files) {
    Bytes image(reinterpret_cast<const std::uint8_t*>("SINCLAIR"),
                reinterpret_cast<const std::uint8_t*>("SINCLAIR") + 8);
    image.push_back(static_cast<std::uint8_t>(files.size()));
    // Entries go in first, all of them, then the sectors in the same order. Each entry's count of
    // sectors must agree with the sectors given, as the later files are found by adding up those
    // counts.
    for (const NewFile& f : files) {
        std::uint8_t entry[scl_entry_size];
        write_entry(entry, f.entry);
        image.insert(image.end(), entry, entry + scl_entry_size);
    }
    for (const NewFile& f : files) image.insert(image.end(), f.sectors.begin(), f.sectors.end());
    seal_scl(image);
    return image;
}

std::string scl_added(const Bytes& image, const NewFile& file, Bytes& changed) {
    const Scl scl = read_scl(image);
    if (!scl.entries_complete || scl.entries.size() >= trdos::catalogue_entries) {
        return format("the catalogue is full: %zu files, %zu at most", scl.entries.size(), trdos::catalogue_entries);
    }
    Files files = scl_files(image);
    if (!files.error.empty()) return files.error;
    files.files.push_back(file);
    changed = build_scl(files.files);
    return {};
}

std::string scl_removed(const Bytes& image, std::size_t index, Bytes& changed) {
    Files files = scl_files(image);
    if (!files.error.empty()) return files.error;
    if (index >= files.files.size()) return "no such file";
    files.files.erase(files.files.begin() + static_cast<long>(index));
    changed = build_scl(files.files);
    return {};
}

std::string scl_renamed(const Bytes& image, std::size_t index, const Entry& renamed, Bytes& changed) {
    Files files = scl_files(image);
    if (!files.error.empty()) return files.error;
    // Name and type are taken from `renamed`; its other fields are ignored, so the file keeps its
    // length and sectors.
    files.files[index].entry.name = renamed.name;
    files.files[index].entry.type = renamed.type;
    changed = build_scl(files.files);
    return {};
}

trdos::Repair scl_repaired(const Bytes& image, Bytes& changed) {
    trdos::Repair result;
    // Here `changed` is filled even when the repair is then refused, with a plain copy of the
    // image.
    changed = image;
    const Scl scl = read_scl(image);
    if (scl_fitting_count(image) == no_file) {
        result.refusal = "no count of entries gives the image's size (betadisk check tells more)";
        return result;
    }
    if (scl.count != scl.declared) {
        // The count goes before the checksum, because byte 8 is among the bytes summed: 3
        // corrected to 2 lowers the sum by 1.
        changed[scl_signature_size] = static_cast<std::uint8_t>(scl.count);
        result.changes.push_back(format("count of files %zu, now %zu", scl.declared, scl.count));
    }
    const std::size_t end = changed.size() - 4;
    const std::uint32_t sum = sum_of(changed, end);
    if (stored_scl_checksum(changed) != sum) {
        result.changes.push_back(format("checksum 0x%08X, now 0x%08X",
                                        static_cast<unsigned>(stored_scl_checksum(changed)),
                                        static_cast<unsigned>(sum)));
        for (std::size_t i = 0; i < 4; ++i) changed[end + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return result;
}

}  // namespace containers
