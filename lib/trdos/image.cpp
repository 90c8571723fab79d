// The formats of TR-DOS disk images and Beta-disk files, in memory.
#include "trdos/image.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "betafile/header.hpp"
#include "charset/charset.hpp"

namespace trdos {
namespace {

constexpr std::size_t info_offset = 8 * sector_size;  // the disk information, sector 8
constexpr std::size_t system_sectors = 9;             // the catalogue and the disk information
constexpr std::size_t scl_signature_size = 8;
constexpr std::size_t scl_entry_size = 14;
using betafile::header_size;
using betafile::sector_count;

// A read past the end gives 0, so read_trd and read_entry can decode an image of any length, even
// an empty one, without a check of their own. A trimmed image then reads as if the missing part
// were zeros.
std::uint8_t byte_at(const Bytes& b, std::size_t at) { return at < b.size() ? b[at] : 0; }
// Low byte first: the bytes 0x34 0x12 give 0x1234. Each half goes through byte_at, so a word that
// straddles the end of the image still has its low byte.
std::uint16_t word_at(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(byte_at(b, at) | byte_at(b, at + 1) << 8);
}
// The inverse of word_at. It writes two bytes with no bounds check, so the caller must have made
// room for both.
void put_word(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// The buffer bounds the message: snprintf cuts a longer text at 511 characters and still ends it
// with a zero. The values travel as C varargs, so a std::string has to be passed as c_str() and a
// size_t needs %zu.
std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The 14 bytes an entry shares between the catalogues: name, type, start, length, sectors.
Entry read_entry(const Bytes& b, std::size_t at) {
    // Only the shared bytes are read. The position on the disk and `on_trd` are not set here;
    // read_trd fills them from the two bytes that follow in its 16-byte slots. An entry cut off by
    // the end of the image comes out with zeros, so read_scl tests the length before it calls
    // this.
    Entry e;
    for (std::size_t i = 0; i < 8; ++i) e.name[i] = byte_at(b, at + i);
    e.type = byte_at(b, at + 8);
    e.start = word_at(b, at + 9);
    e.length = word_at(b, at + 11);
    e.sectors = byte_at(b, at + 13);
    return e;
}
// Exactly 14 bytes are written, unchecked. In a TRD slot bytes 14 and 15, the first sector and
// track, stay as they were, so the code that places a file has to set them itself.
void write_entry(std::uint8_t* at, const Entry& e) {
    std::memcpy(at, e.name.data(), 8);
    at[8] = e.type;
    put_word(at + 9, e.start);
    put_word(at + 11, e.length);
    at[13] = e.sectors;
}

// The bytes are read without a bounds check, so `end` must not be more than the size of `b`. The
// sum is unsigned and wraps rather than overflows.
std::uint32_t sum_of(const Bytes& b, std::size_t end) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < end; ++i) sum += b[i];
    return sum;
}

// The image must have at least 4 bytes, or the subtraction wraps around. check_scl tests the size
// first, and repair comes here only after a count of entries has been found to fit, which takes 13
// bytes at least.
std::uint32_t stored_scl_checksum(const Bytes& image) {
    const std::size_t end = image.size() - 4;
    return static_cast<std::uint32_t>(word_at(image, end)) | static_cast<std::uint32_t>(word_at(image, end + 2)) << 16;
}

// The sum is taken before the first of its four bytes is appended, so it covers the signature, the
// count, the entries and the data but not itself. Call it once, as the last step of building an
// image.
void seal_scl(Bytes& image) {
    const std::uint32_t sum = sum_of(image, image.size());
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
}

// The size has to be greater than the signature's, not just equal, so that the count byte behind
// it exists. Callers index that byte directly once this has returned true.
bool has_scl_signature(const Bytes& b) {
    return b.size() > scl_signature_size && std::memcmp(b.data(), "SINCLAIR", scl_signature_size) == 0;
}

// The size an SCL holding `count` entries has, or 0 when the entries run past the file.
std::size_t scl_size_with(const Bytes& b, std::size_t count) {
    // Two entries of 3 and 5 sectors: the entries end at 8 + 1 + 28 = 37, the data adds 256 × 8 =
    // 2048 and the checksum 4, which makes 2089 bytes.
    const std::size_t entries_end = scl_signature_size + 1 + scl_entry_size * count;
    // This has to come before the loop, which reads the sector counts without a check. The last
    // byte it reads is the one just before `entries_end`.
    if (entries_end > b.size()) return 0;
    std::size_t sectors = 0;
    for (std::size_t i = 0; i < count; ++i) sectors += b[scl_signature_size + 1 + scl_entry_size * i + 13];
    return entries_end + sector_size * sectors + 4;
}

// The count whose entries give the file's size: the stored one when it does, else the only
// other that does; no_file when none (or more than one other) does.
std::size_t scl_fitting_count(const Bytes& b) {
    // The SCL's size follows from its count and its entries' sector counts, so the size can
    // confirm the stored count or suggest another. The result no_file also covers an image without
    // the signature.
    if (!has_scl_signature(b)) return no_file;
    const std::size_t declared = b[scl_signature_size];
    if (scl_size_with(b, declared) == b.size()) return declared;
    std::size_t found = no_file;
    // The count is stored in one byte, so 0 to 255 are the candidates. Entries that run past the
    // file give size 0, which cannot equal the size of a file that has a signature.
    for (std::size_t n = 0; n < 256; ++n) {
        if (n == declared || scl_size_with(b, n) != b.size()) continue;
        // A second fitting count makes the answer ambiguous, and neither is preferred.
        if (found != no_file) return no_file;
        found = n;
    }
    return found;
}

// The offset of each SCL file's sectors; the last element is where the checksum should stand.
std::vector<std::size_t> scl_offsets(const Scl& scl) {
    // The result has one element more than there are entries. With two files of 3 and 5 sectors it
    // is 37, 805 and 2085. The first offset comes from `count`, not from the number of entries
    // read, so the last element is meaningful only when the entries are complete.
    std::vector<std::size_t> offsets;
    std::size_t at = scl_signature_size + 1 + scl_entry_size * scl.count;
    for (const Entry& e : scl.entries) {
        offsets.push_back(at);
        at += sector_size * e.sectors;
    }
    offsets.push_back(at);
    return offsets;
}

// An image trimmed after its last used sector still fits, as long as the system sectors are there
// and the size is whole sectors. The size tests must stand before the identifier is read at byte
// 2048 + 231 = 2279, which a shorter image does not have.
bool trd_fits(const Bytes& b) {
    return b.size() % sector_size == 0 && b.size() <= trd_full_size && b.size() >= system_sectors * sector_size &&
           b[info_offset + 0xE7] == 0x10;
}

// The length is tested first because read_header fills a short file up with zeros, and a header
// made of padding should not be compared with anything.
bool beta_size_agrees(const Bytes& b) {
    return b.size() >= header_size && betafile::size_agrees(read_header(b), b.size());
}

bool beta_checksum_holds(const Bytes& b) { return b.size() >= header_size && betafile::checksum_holds(read_header(b)); }

}  // namespace

Kind kind_of_extension(std::string_view name) {
    // The directories go first, so that a dot in one of them is not taken for the start of an
    // extension: "disks.trd/game" has none and gives unknown.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return Kind::unknown;
    std::string extension(name.substr(dot + 1));
    // Only the letters A to Z are folded, independent of the locale; other bytes are compared as
    // they are.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension == "scl") return Kind::scl;
    if (extension == "trd") return Kind::trd;
    // A two-character extension that begins with '$' counts whatever the second character is, so
    // "game.$B" and "game.$C" are both Beta-disk files by name.
    if (extension == "hob" || extension == "hbt" || (extension.size() == 2 && extension[0] == '$')) {
        return Kind::beta_file;
    }
    return Kind::unknown;
}

namespace {

// Written for an image that scl_fitting_count has turned down: the last message takes it for
// granted that the declared count does not give the file's size.
std::string scl_evidence(const Bytes& b) {
    if (!has_scl_signature(b)) return "SCL: no SINCLAIR signature";
    const std::size_t declared = b[scl_signature_size];
    const std::size_t size = scl_size_with(b, declared);
    if (size == 0) return format("SCL: its %zu entries run past its %zu bytes", declared, b.size());
    return format("SCL: its %zu entries give %zu bytes, not %zu", declared, size, b.size());
}

// These tests mirror those of trd_fits, with the identifier last. A rule added there needs its
// message here, or an image refused for the new reason would be reported as having a wrong
// identifier.
std::string trd_evidence(const Bytes& b) {
    if (b.size() % sector_size != 0) return format("TRD: %zu bytes are not whole sectors", b.size());
    if (b.size() > trd_full_size) return format("TRD: %zu bytes, more than the 655360 of the largest disk", b.size());
    if (b.size() < system_sectors * sector_size) {
        return format("TRD: %zu bytes, shorter than the 2304 of its catalogue and disk information", b.size());
    }
    return format("TRD: identifier 0x%02X at byte 2279, not 0x10", b[info_offset + 0xE7]);
}

}  // namespace

std::string beta_file_evidence(const Bytes& b) {
    if (b.size() < header_size) return format("%zu bytes, shorter than its 17-byte header", b.size());
    return betafile::evidence(read_header(b), b.size());
}

namespace {

// Only the counters, the free position and the disk type are written. The identifier and the label
// in the same sector stay as the image has them, so a caller that changes those must do it
// separately.
void write_disk_info(Bytes& image, const Trd& trd) {
    // An image trimmed inside its system sector gets the whole of it.
    if (image.size() < info_offset + sector_size) image.resize(info_offset + sector_size, 0);
    // Taken after the resize, which may move the bytes elsewhere and would leave an earlier
    // pointer dangling.
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = trd.first_free_sector;
    info[0xE2] = trd.first_free_track;
    info[0xE3] = trd.disk_type;
    info[0xE4] = trd.files;
    put_word(info + 0xE5, trd.free_sectors);
    info[0xF4] = trd.deleted;
}

// A catalogue has at most 128 entries, so the result fits the single byte the disk information
// keeps for it.
std::size_t deleted_count(const Trd& trd) {
    return static_cast<std::size_t>(
        std::count_if(trd.entries.begin(), trd.entries.end(), [](const Entry& e) { return e.deleted(); }));
}

// The linear sector after the last one a catalogue's files use (deleted ones included, as
// TR-DOS does not free their sectors); track 0 is the system's.
std::size_t used_end(const Trd& trd) {
    // The start value makes an empty catalogue end at track 1 sector 0. The maximum is taken over
    // all entries because the last entry need not lie last on the disk: files at 16 with 5 sectors
    // and at 35 with 4 end at 39, which is track 2 sector 7.
    std::size_t end = 16;
    for (const Entry& e : trd.entries) end = std::max(end, e.linear_start() + e.sectors);
    return end;
}

}  // namespace

// Indexes count from 0 in the code and from 1 in messages: index 0 appears as "file 1 (boot.B)".
// The name goes through shown because catalogue bytes need not be printable.
std::string entry_label(std::size_t index, const Entry& e, bool cp866) {
    return format("file %zu (%s)", index + 1, shown(e.display_name(), cp866).c_str());
}

std::string Entry::display_name() const {
    // Only the blanks at the end are padding; those at the front or inside belong to the name. A
    // name of eight blanks leaves just the dot and the type, as in ".B".
    std::size_t n = 8;
    while (n > 0 && name[n - 1] == ' ') --n;
    std::string text(name.begin(), name.begin() + static_cast<long>(n));
    text += '.';
    text += static_cast<char>(type);
    return text;
}

// The bytes decide which kinds are possible and the name only chooses among those. An extension
// that contradicts the contents is therefore ignored, and a file with no useful name is still
// recognised by rank, where the lowest wins.
Recognition recognise(const Bytes& file, std::string_view name) {
    // Each reading that fits, with its rank when the extension does not decide.
    struct Reading {
        Kind kind;
        int rank;
        bool checksum_off;
    };
    std::vector<Reading> fits;
    const bool checksum = beta_checksum_holds(file);
    const bool size = beta_size_agrees(file);
    const std::size_t count = scl_fitting_count(file);
    // Both the checksum and the size agreeing is the strongest evidence, so this ranks before an
    // SCL or TRD reading.
    if (checksum && size) fits.push_back({Kind::beta_file, 0, false});
    // The test for no_file also guards the index: a count is found only in a file that has the
    // signature and the count byte behind it. A corrected count ranks with the weakest readings,
    // after a TRD.
    if (count != no_file) fits.push_back({Kind::scl, count == file[scl_signature_size] ? 1 : 3, false});
    if (trd_fits(file)) fits.push_back({Kind::trd, 2, false});
    // Exactly one of the two tests holds here, so this and the full match above exclude each
    // other. `checksum_off` tells the caller that the size was right and the checksum was not.
    if (checksum != size) fits.push_back({Kind::beta_file, 3, !checksum});
    if (fits.empty()) {
        return {Kind::unknown, false,
                "not a TRD or SCL image nor a Beta-disk file: " + scl_evidence(file) + "; " + trd_evidence(file) +
                    "; Beta-disk file: " + beta_file_evidence(file)};
    }
    // An unknown extension matches no reading, so the rank decides. Where ranks are equal,
    // min_element keeps the earlier one: an SCL with a corrected count comes before a Beta-disk
    // file with half its evidence.
    const Kind named = kind_of_extension(name);
    const auto by_name = std::find_if(fits.begin(), fits.end(), [&](const Reading& r) { return r.kind == named; });
    const Reading chosen = by_name != fits.end()
                               ? *by_name
                               : *std::min_element(fits.begin(), fits.end(),
                                                   [](const Reading& a, const Reading& b) { return a.rank < b.rank; });
    return {chosen.kind, chosen.checksum_off, {}};
}

// The entry gets no position on a disk, since the header holds none; adding the file to an image
// gives it one.
Entry entry_of(const betafile::BETAHEADER& header) {
    Entry e;
    e.name = header.INFO.FNAME;
    e.type = header.INFO.EXT;
    e.start = header.INFO.STADR;
    e.length = header.INFO.SIZE;
    e.sectors = header.INFO.SECT;
    return e;
}

betafile::BETAHEADER header_of(const Entry& entry) {
    betafile::BETAHEADER header;
    header.INFO.FNAME = entry.name;
    header.INFO.EXT = entry.type;
    header.INFO.STADR = entry.start;
    header.INFO.SIZE = entry.length;
    header.INFO.NULL_ = 0;
    header.INFO.SECT = entry.sectors;
    // The checksum is computed from the other fields, so it has to be set after all of them.
    header.A = betafile::checksum(header.CONT());
    return header;
}

betafile::BETAHEADER read_header(const Bytes& file) {
    // A file shorter than the header is padded with zeros, so that decode has its full 17 bytes to
    // read. Callers for whom the length matters test it themselves.
    std::array<std::uint8_t, header_size> bytes{};
    std::copy_n(file.begin(), std::min(file.size(), header_size), bytes.begin());
    return betafile::decode(bytes.data());
}

// The sectors are copied as given and not compared with the entry's sector count. A caller that
// passes a different amount gets a file whose header disagrees with its size.
Bytes beta_file(const Entry& entry, const Bytes& sectors) {
    const auto header = betafile::encode(header_of(entry));
    Bytes file(header_size + sectors.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(sectors.begin(), sectors.end(), file.begin() + header_size);
    return file;
}

// Tracks times 16 sectors; type 0x16 gives 2560 sectors, or 655360 bytes. Types 0x17 and 0x18 have
// the same size, so a size alone cannot tell them apart. Callers take 0 as the sign of an unknown
// type and skip or refuse whatever depends on the disk's size.
std::size_t disk_sectors(std::uint8_t disk_type) {
    switch (disk_type) {
    case 0x16:
        return 160 * 16;
    case 0x17:
        return 80 * 16;
    case 0x18:
        return 80 * 16;
    case 0x19:
        return 40 * 16;
    default:
        return 0;
    }
}

// This does not fail: whatever the bytes hold is returned for others to judge. Deleted entries are
// kept in the list, so an index into `entries` is also the slot's number in the catalogue, which
// the code that renames, removes and adds files relies on to find the slot at 16 × index.
Trd read_trd(const Bytes& image) {
    Trd trd;
    // Declared outside the loop because the second loop goes on from where the first one stopped,
    // one past the end marker. With all 128 slots in use there is no marker and the second loop
    // does not run.
    std::size_t i = 0;
    for (; i < catalogue_entries; ++i) {
        const std::size_t at = 16 * i;
        if (byte_at(image, at) == 0x00) break;
        Entry e = read_entry(image, at);
        e.first_sector = byte_at(image, at + 14);
        e.first_track = byte_at(image, at + 15);
        e.on_trd = true;
        trd.entries.push_back(e);
    }
    // A slot after the end whose first byte is not 0 becomes a file as soon as the slots
    // before it are filled.
    for (++i; i < catalogue_entries; ++i) {
        if (byte_at(image, 16 * i) != 0x00) trd.after_end.push_back(i);
    }
    trd.first_free_sector = byte_at(image, info_offset + 0xE1);
    trd.first_free_track = byte_at(image, info_offset + 0xE2);
    trd.disk_type = byte_at(image, info_offset + 0xE3);
    trd.files = byte_at(image, info_offset + 0xE4);
    trd.free_sectors = word_at(image, info_offset + 0xE5);
    trd.identifier = byte_at(image, info_offset + 0xE7);
    trd.deleted = byte_at(image, info_offset + 0xF4);
    for (std::size_t j = 0; j < 8; ++j) trd.label[j] = byte_at(image, info_offset + 0xF5 + j);
    return trd;
}

Scl read_scl(const Bytes& image) {
    Scl scl;
    scl.declared = byte_at(image, scl_signature_size);
    const std::size_t fitting = scl_fitting_count(image);
    // When no single count fits the size, the stored count is used as it is, and the check can
    // then report the mismatch.
    scl.count = fitting == no_file ? scl.declared : fitting;
    for (std::size_t i = 0; i < scl.count; ++i) {
        const std::size_t at = scl_signature_size + 1 + scl_entry_size * i;
        // An entry is taken only when all 14 of its bytes are there. After this stop `entries` is
        // shorter than `count`, and `entries_complete` is how callers learn of it.
        if (at + scl_entry_size > image.size()) {
            scl.entries_complete = false;
            break;
        }
        scl.entries.push_back(read_entry(image, at));
    }
    return scl;
}

// Everything other than a TRD is read as an SCL, so this is meant for the two image kinds; a
// Beta-disk file has no catalogue to read.
std::vector<Entry> entries_of(const Bytes& image, Kind kind) {
    return kind == Kind::trd ? read_trd(image).entries : read_scl(image).entries;
}

// The index counts every catalogue entry, and a deleted file's sectors can be read as well. A
// failure comes back as text in `error`, with no sectors.
Data file_data(const Bytes& image, Kind kind, std::size_t index) {
    Data data;
    std::size_t at = 0;
    std::size_t count = 0;
    if (kind == Kind::trd) {
        const Trd trd = read_trd(image);
        if (index >= trd.entries.size()) return {{}, "no such file"};
        const Entry& e = trd.entries[index];
        // A sector number above 15 would carry over into a later track and read bytes that belong
        // to something else, so the position is refused instead.
        if (e.first_sector > 15) return {{}, format("first sector %u is not 0 to 15", e.first_sector)};
        at = sector_size * e.linear_start();
        count = sector_size * e.sectors;
    } else if (kind == Kind::scl) {
        const Scl scl = read_scl(image);
        if (index >= scl.entries.size()) return {{}, "no such file"};
        at = scl_offsets(scl)[index];
        count = sector_size * scl.entries[index].sectors;
    } else {
        return {{}, "not a disk image"};
    }
    // A file that ends exactly at the image's end is accepted. In a trimmed TRD this refuses a
    // file whose sectors were cut off, where byte_at would have returned zeros. The largest
    // position and length are a few thousand sectors, so the sum cannot overflow.
    if (at + count > image.size()) {
        return {{}, format("its sectors end at byte %zu, past the image's end at %zu", at + count, image.size())};
    }
    data.sectors.assign(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
    return data;
}

namespace {

// Each live file that has the name and type of one before it.
void find_duplicates(const std::vector<Entry>& entries, bool cp866, std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (!entries[j].deleted() && entries[j].same_name(entries[i])) {
                problems.push_back(
                    format("%s: the same name and type as file %zu", entry_label(i, entries[i], cp866).c_str(), j + 1));
                // Each repeated file is reported once, against the first that has the name: with
                // three alike, the second and the third both name file 1.
                break;
            }
        }
    }
}

void check_length(std::size_t index, const Entry& e, bool cp866, std::vector<std::string>& problems) {
    // More sectors than the length needs is no fault: a loader keeps its code after the
    // program, and a disk's sectors are whole.
    if (e.sectors < sector_count(e.length)) {
        problems.push_back(format("%s: a length of %u needs %u sectors, it has %u",
                                  entry_label(index, e, cp866).c_str(), e.length, sector_count(e.length), e.sectors));
    }
}

std::vector<std::string> check_beta_file(const Bytes& file) {
    // A short file gets this one message. Decoding it would judge padding zeros as if they were
    // header fields.
    if (file.size() < header_size) return {format("only %zu bytes, shorter than a 17-byte header", file.size())};
    return betafile::problems(read_header(file), file.size());
}

std::vector<std::string> check_scl(const Bytes& file, bool cp866) {
    std::vector<std::string> problems;
    const Scl scl = read_scl(file);
    if (!scl.entries_complete) {
        // This problem is returned alone, as the offsets and the expected size cannot be worked
        // out from entries that are not there.
        return {format("%zu files declared, but the image ends inside their entries (%zu bytes)", scl.declared,
                       file.size())};
    }
    if (scl.count != scl.declared) {
        problems.push_back(format("the count says %zu files, but the image's size fits %zu", scl.declared, scl.count));
    }
    // When read_scl found a fitting count, this equals the file's size by construction. A
    // difference therefore appears where it fell back on the declared count.
    const std::size_t expected = scl_offsets(scl).back() + 4;
    if (file.size() != expected) {
        problems.push_back(format("%zu bytes, but its %zu entries imply %zu", file.size(), scl.count, expected));
    }
    // 13 bytes are the smallest SCL: signature, count and checksum. The test keeps `size() - 4`
    // from wrapping and keeps the checksum from overlapping the count.
    if (file.size() >= scl_signature_size + 1 + 4 && stored_scl_checksum(file) != sum_of(file, file.size() - 4)) {
        problems.push_back(format("checksum 0x%08X, but the bytes before it sum to 0x%08X",
                                  static_cast<unsigned>(stored_scl_checksum(file)),
                                  static_cast<unsigned>(sum_of(file, file.size() - 4))));
    }
    for (std::size_t i = 0; i < scl.entries.size(); ++i) check_length(i, scl.entries[i], cp866, problems);
    find_duplicates(scl.entries, cp866, problems);
    return problems;
}

// The problems of the catalogue's files themselves, which no rewrite of the disk information
// mends: positions, overlaps, files past the disk or the image.
std::vector<std::string> trd_file_problems(const Trd& trd, std::size_t total, std::size_t image_size, bool cp866) {
    // `total` is the disk's size in sectors, with 0 for an unknown type, which turns off the test
    // against the disk's end. `image_size` is tested separately, because a trimmed image can be
    // shorter than its disk. One entry can give several problems.
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < trd.entries.size(); ++i) {
        const Entry& e = trd.entries[i];
        const std::string name = entry_label(i, e, cp866);
        const std::size_t begin = e.linear_start();
        const std::size_t end = begin + e.sectors;
        if (e.first_sector > 15)
            problems.push_back(format("%s: first sector %u is not 0 to 15", name.c_str(), e.first_sector));
        if (begin < 16) {
            problems.push_back(format("%s: starts at track %u sector %u, in track 0, the system track", name.c_str(),
                                      e.first_track, e.first_sector));
        }
        if (total != 0 && end > total) {
            problems.push_back(format("%s: ends at sector %zu, past the disk's %zu", name.c_str(), end, total));
        }
        if (sector_size * end > image_size) {
            problems.push_back(format("%s: ends at byte %zu, past the image's end at %zu", name.c_str(),
                                      sector_size * end, image_size));
        }
        // Each entry is compared with the earlier ones only, so a pair that overlaps is reported
        // once, at the later file. Deleted files take part because their sectors are still theirs.
        for (std::size_t j = 0; j < i; ++j) {
            const Entry& other = trd.entries[j];
            const std::size_t other_begin = other.linear_start();
            const std::size_t other_end = other_begin + other.sectors;
            // The ranges are half-open: a file at 16 with 5 sectors ends at 21, and one that
            // starts at 21 does not overlap it. Files without sectors have to be left out
            // explicitly, as an empty range at 18 would pass both comparisons against 16 to 21.
            if (e.sectors > 0 && other.sectors > 0 && begin < other_end && other_begin < end) {
                problems.push_back(format("%s: sectors %zu to %zu overlap %s at %zu to %zu", name.c_str(), begin,
                                          end - 1, entry_label(j, other, cp866).c_str(), other_begin, other_end - 1));
            }
        }
    }
    return problems;
}

std::vector<std::string> check_trd(const Bytes& file, bool cp866) {
    std::vector<std::string> problems;
    const Trd trd = read_trd(file);
    const std::size_t total = disk_sectors(trd.disk_type);
    if (trd.identifier != 0x10) problems.push_back(format("identifier 0x%02X, not 0x10", trd.identifier));
    if (total == 0) problems.push_back(format("disk type 0x%02X is none of 0x16 to 0x19", trd.disk_type));
    if (trd.files != trd.entries.size()) {
        problems.push_back(format("the disk says %u files, its catalogue holds %zu", trd.files, trd.entries.size()));
    }
    const std::size_t deleted = deleted_count(trd);
    if (trd.deleted != deleted) {
        problems.push_back(format("the disk says %u deleted files, its catalogue holds %zu", trd.deleted, deleted));
    }
    // Such a slot is outside `entries`, so it is read again from the image, just for its name.
    for (const std::size_t slot : trd.after_end) {
        Entry ghost = read_entry(file, 16 * slot);
        problems.push_back(
            format("entry %zu (%s) stands after the catalogue's end at entry %zu: adding a file would "
                   "bring it back",
                   slot + 1, shown(ghost.display_name(), cp866).c_str(), trd.entries.size() + 1));
    }
    for (std::size_t i = 0; i < trd.entries.size(); ++i) check_length(i, trd.entries[i], cp866, problems);
    const std::vector<std::string> files = trd_file_problems(trd, total, file.size(), cp866);
    problems.insert(problems.end(), files.begin(), files.end());
    find_duplicates(trd.entries, cp866, problems);
    const std::size_t end = used_end(trd);
    if (trd.first_free_sector > 15)
        problems.push_back(format("first free sector %u is not 0 to 15", trd.first_free_sector));
    // Equality is allowed: on a full disk the first free sector is one past the last, which for
    // 2560 sectors is track 160 sector 0.
    if (total != 0 && trd.first_free() > total) {
        problems.push_back(format("first free sector at track %u sector %u is off the disk's %zu sectors",
                                  trd.first_free_track, trd.first_free_sector, total));
    }
    if (trd.first_free() != end) {
        problems.push_back(format("first free sector at track %u sector %u, but the files end at track %zu sector %zu",
                                  trd.first_free_track, trd.first_free_sector, end / 16, end % 16));
    }
    // The minimum keeps the subtraction from wrapping when a file ends past the disk; the free
    // count expected is then 0. With files ending at 39 on a disk of 2560 sectors it is 2521.
    if (total != 0 && trd.free_sectors != total - std::min(total, end)) {
        problems.push_back(format("%u free sectors, but %zu of %zu are free after the files", trd.free_sectors,
                                  total - std::min(total, end), total));
    }
    return problems;
}

}  // namespace

// A kind that is neither SCL nor TRD is checked as a Beta-disk file, including unknown.
std::vector<std::string> check(const Bytes& file, Kind kind, bool cp866) {
    if (kind == Kind::scl) return check_scl(file, cp866);
    if (kind == Kind::trd) return check_trd(file, cp866);
    return check_beta_file(file);
}

Bytes new_trd(std::string_view label, unsigned tracks, unsigned sides) {
    // Only the exact value 40 gives a 40-track disk and only the exact value 1 a single side.
    // Other numbers are taken as 80 tracks and as two sides.
    const std::uint8_t type = tracks == 40 ? (sides == 1 ? 0x19 : 0x17) : (sides == 1 ? 0x18 : 0x16);
    const std::size_t total = disk_sectors(type);
    // The zeros already make an empty catalogue, since a first byte of 0 marks its end.
    Bytes image(total * sector_size, 0);
    std::uint8_t* info = image.data() + info_offset;
    info[0xE1] = 0;
    info[0xE2] = 1;
    info[0xE3] = type;
    info[0xE4] = 0;
    // Track 0 is not available to files, so a disk of 2560 sectors starts with 2544 free, the
    // first at track 1 sector 0.
    put_word(info + 0xE5, static_cast<std::uint16_t>(total - 16));
    // Without this identifier trd_fits would not accept the new image as a TRD.
    info[0xE7] = 0x10;
    std::memset(info + 0xEA, ' ', 9);
    info[0xF4] = 0;
    // The blanks go in first and the label over them, so "GAME" is followed by four blanks. A
    // longer label is cut to 8 bytes here, whereas set_label refuses it.
    std::memset(info + 0xF5, ' ', 8);
    std::memcpy(info + 0xF5, label.data(), std::min<std::size_t>(label.size(), 8));
    return image;
}

// The result has 13 bytes. The signature's letters add up to 597, or 0x255, and the count adds 0,
// so the checksum is stored as 55 02 00 00 in hexadecimal.
Bytes new_scl() {
    Bytes image(reinterpret_cast<const std::uint8_t*>("SINCLAIR"),
                reinterpret_cast<const std::uint8_t*>("SINCLAIR") + 8);
    image.push_back(0);
    seal_scl(image);
    return image;
}

// The count goes into one byte, so at most 255 files can be passed. Each file's `sectors` must
// hold 256 times its entry's sector count: the format stores no offsets, and a wrong amount would
// shift the data of the files behind it.
Bytes build_scl(const std::vector<NewFile>& files) {
    Bytes image(reinterpret_cast<const std::uint8_t*>("SINCLAIR"),
                reinterpret_cast<const std::uint8_t*>("SINCLAIR") + 8);
    image.push_back(static_cast<std::uint8_t>(files.size()));
    for (const NewFile& f : files) {
        std::uint8_t entry[scl_entry_size];
        write_entry(entry, f.entry);
        image.insert(image.end(), entry, entry + scl_entry_size);
    }
    // A second loop, because an SCL has all its entries before any data. The order must be that of
    // the entries, from which scl_offsets works out where each file lies.
    for (const NewFile& f : files) image.insert(image.end(), f.sectors.begin(), f.sectors.end());
    seal_scl(image);
    return image;
}

// Deleted entries are skipped, so a position in the result is not a catalogue index once a deleted
// file comes before it. The first unreadable file ends the work with `error` set; the files
// gathered until then are an incomplete list, so callers must test the error first.
Files live_files(const Bytes& image, Kind kind) {
    Files result;
    const std::vector<Entry> entries = entries_of(image, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].deleted()) continue;
        Data data = file_data(image, kind, i);
        if (!data.error.empty()) {
            result.error = shown(entries[i].display_name()) + ": " + data.error;
            return result;
        }
        result.files.push_back({entries[i], std::move(data.sectors)});
    }
    return result;
}

// The first live entry with the name and type wins where there are duplicates. Deleted entries are
// passed over, and no match gives no_file.
std::size_t find_file(const Bytes& image, Kind kind, const Entry& wanted) {
    const std::vector<Entry> entries = entries_of(image, kind);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deleted() && entries[i].same_name(wanted)) return i;
    }
    return no_file;
}

// Compares an image before and after a change. `removed` is an index in the old catalogue, or
// no_file, and `added` is how many new files stand at the end of the new one. An empty result
// means that the other files kept their entries and their data.
std::string kept_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t removed, std::size_t added) {
    // The made-up extension steers recognise to the expected kind as long as the bytes fit it, so
    // an image that could also be read as another kind is not refused for that.
    if (recognise(after, kind == Kind::trd ? ".trd" : ".scl").kind != kind) {
        return kind == Kind::trd ? "it would no longer read as a TRD image" : "it would no longer read as an SCL image";
    }
    const std::vector<Entry> old_entries = entries_of(before, kind);
    const std::vector<Entry> new_entries = entries_of(after, kind);
    // The surviving files are paired by their order. When the second of three is removed, the old
    // side keeps 0 and 2; the new side has 0 and 2 in a TRD, where the slot is only marked, and 0
    // and 1 in an SCL, which closes the gap.
    std::vector<std::size_t> old_kept;
    std::vector<std::size_t> new_kept;
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        if (i != removed) old_kept.push_back(i);
    }
    for (std::size_t i = 0; i < new_entries.size(); ++i) {
        // A TRD keeps a removed file's entry, marked deleted.
        if (kind == Kind::trd && i == removed && new_entries[i].deleted()) continue;
        new_kept.push_back(i);
    }
    // The first comparison protects the unsigned subtraction in the second one from wrapping.
    if (new_kept.size() < added || new_kept.size() - added != old_kept.size()) {
        return format("its catalogue would hold %zu other files, not %zu",
                      new_kept.size() - std::min(new_kept.size(), added), old_kept.size());
    }
    // The loop covers the old files alone. Added ones stand behind them in the new catalogue and
    // are not looked at here; add_file compares its own.
    for (std::size_t n = 0; n < old_kept.size(); ++n) {
        const Entry& a = old_entries[old_kept[n]];
        const Entry& b = new_entries[new_kept[n]];
        const bool same_entry = a.same_name(b) && a.start == b.start && a.length == b.length &&
                                a.sectors == b.sectors && a.first_sector == b.first_sector &&
                                a.first_track == b.first_track;
        const Data old_data = file_data(before, kind, old_kept[n]);
        const Data new_data = file_data(after, kind, new_kept[n]);
        // The errors are compared too, so a file that could not be read before does not block the
        // change, provided it fails in the same way afterwards.
        if (!same_entry || old_data.sectors != new_data.sectors || old_data.error != new_data.error) {
            return format("%s would not stay as it is", entry_label(old_kept[n], a, false).c_str());
        }
    }
    return {};
}

namespace {

// Why a TRD has no place for one more file of `sectors` sectors: its disk information, its
// catalogue or its free space do not hold together. Empty when it has one, at `start`.
std::string trd_place_refusal(const Bytes& image, const Trd& trd, unsigned sectors, std::size_t& start) {
    // The tests run from the disk type to the room left, and later ones rely on earlier ones: the
    // slot tests need a file count that agrees with the catalogue, and the room needs a first free
    // sector on the disk. `start` may be set even when a reason is returned, so use it only when
    // the result is empty.
    const std::size_t total = disk_sectors(trd.disk_type);
    if (total == 0) {
        return format("disk type 0x%02X is unknown (betadisk repair sets it from the image's size)", trd.disk_type);
    }
    // The new entry goes to slot "number of files": where that is not the catalogue's end, it
    // would overwrite a file or stand where no one reads it.
    if (trd.files != trd.entries.size()) {
        return format("the disk says %u files, its catalogue holds %zu (betadisk check tells more)", trd.files,
                      trd.entries.size());
    }
    if (trd.files >= catalogue_entries) {
        return format("the catalogue is full: %u files, %zu at most", trd.files, catalogue_entries);
    }
    // With 3 files the new one takes slot 3, and slot 4 becomes the end marker, so its first byte
    // must be 0. With 127 files the new one takes the last slot and there is none behind it to
    // test.
    if (trd.files + 1u < catalogue_entries && byte_at(image, 16u * (trd.files + 1u)) != 0x00) {
        return format(
            "entry %u, after the catalogue's end, is not empty: the new file would bring it back "
            "(betadisk check tells more)",
            trd.files + 2u);
    }
    start = trd.first_free();
    // `start` may equal `total` on a full disk; the room is then 0 and the last test refuses a
    // file that has any sectors.
    if (trd.first_free_sector > 15 || start < 16 || start > total) {
        return format("the first free sector, track %u sector %u, is not on the disk", trd.first_free_track,
                      trd.first_free_sector);
    }
    // Free space that files still occupy would overwrite them, and the catalogue written anew
    // would overwrite a file that claims the system track.
    for (const Entry& e : trd.entries) {
        if (e.sectors > 0 && e.linear_start() < 16) {
            return format("%s lies in track 0, the system track (betadisk check tells more)",
                          shown(e.display_name()).c_str());
        }
        if (e.sectors > 0 && e.linear_start() + e.sectors > start) {
            return format("the first free sector, track %u sector %u, lies inside %s (betadisk check tells more)",
                          trd.first_free_track, trd.first_free_sector, shown(e.display_name()).c_str());
        }
    }
    // The stored free count may disagree with the position of the first free sector, so the
    // smaller of the two limits the file.
    const std::size_t room = std::min<std::size_t>(trd.free_sectors, total - start);
    if (sectors > room) return format("too few free sectors: %u needed, %zu free", sectors, room);
    return {};
}

// The TRD with the file at its first free sector and in the catalogue slot after the last.
std::string added_to_trd(const Bytes& image, const NewFile& file, Bytes& changed) {
    Trd trd = read_trd(image);
    std::size_t start = 0;
    if (std::string why = trd_place_refusal(image, trd, file.entry.sectors, start); !why.empty()) return why;
    // For a file of 5 sectors at 39, `end` is 44: the image must reach 11264 bytes, the slot gets
    // sector 7 and track 2, and the next free sector becomes track 2 sector 12.
    const std::size_t end = start + file.entry.sectors;
    changed = image;
    // A trimmed image grows just far enough for the new file, not to the full disk. As `start` is
    // at least 16, the image then covers track 0 too, and the catalogue slot lies inside it.
    if (changed.size() < sector_size * end) changed.resize(sector_size * end, 0);
    std::copy(file.sectors.begin(), file.sectors.end(), changed.begin() + static_cast<long>(sector_size * start));
    // The file count is also the index of the first unused slot, which trd_place_refusal has
    // confirmed against the catalogue.
    std::uint8_t* slot = changed.data() + 16 * trd.files;
    write_entry(slot, file.entry);
    slot[14] = static_cast<std::uint8_t>(start % 16);
    slot[15] = static_cast<std::uint8_t>(start / 16);
    trd.first_free_sector = static_cast<std::uint8_t>(end % 16);
    trd.first_free_track = static_cast<std::uint8_t>(end / 16);
    trd.free_sectors = static_cast<std::uint16_t>(trd.free_sectors - file.entry.sectors);
    trd.files = static_cast<std::uint8_t>(trd.files + 1);
    write_disk_info(changed, trd);
    return {};
}

// The SCL built anew from its files and the new one behind them.
std::string added_to_scl(const Bytes& image, const NewFile& file, Bytes& changed) {
    const Scl scl = read_scl(image);
    if (!scl.entries_complete || scl.entries.size() >= catalogue_entries) {
        return format("the catalogue is full: %zu files, %zu at most", scl.entries.size(), catalogue_entries);
    }
    // Rebuilding needs every file's data in memory, so one that cannot be read refuses the
    // addition.
    Files files = live_files(image, Kind::scl);
    if (!files.error.empty()) return files.error;
    files.files.push_back(file);
    changed = build_scl(files.files);
    return {};
}

}  // namespace

// The change is made in a copy, which replaces `image` only after it has been read back and
// compared. Whenever a reason is returned, the image is as it was.
std::string add_file(Bytes& image, Kind kind, const NewFile& file) {
    if (file.sectors.size() != sector_size * file.entry.sectors) return "its sectors do not match its sector count";
    // The first byte of the name doubles as the slot's state in the catalogue: 0x00 ends it and
    // 0x01 marks a deleted file. A file so named could be written but not found again.
    if (file.entry.name[0] <= 0x01) {
        return format("its name begins with byte %u, which a catalogue reads as its end or a deleted file",
                      file.entry.name[0]);
    }
    Bytes changed;
    const std::string refusal =
        kind == Kind::scl ? added_to_scl(image, file, changed) : added_to_trd(image, file, changed);
    if (!refusal.empty()) return refusal;
    if (std::string why = kept_files(image, changed, kind, no_file, 1); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    // kept_files has compared only the files that were there before, so the new one is checked
    // here: it must be the last entry, with the same name, type and data.
    const std::vector<Entry> entries = entries_of(changed, kind);
    if (entries.empty() || !entries.back().same_name(file.entry) ||
        file_data(changed, kind, entries.size() - 1).sectors != file.sectors) {
        return "the new file would not read back as it was given";
    }
    image = std::move(changed);
    return {};
}

namespace {

// Why `after` does not hold `before`'s files with entry `index` changed to `renamed` (no_file:
// none changed), each with its data; empty when it does.
std::string same_files(const Bytes& before, const Bytes& after, Kind kind, std::size_t index, const Entry* renamed) {
    // No name is given, so the bytes alone have to lead to the same kind, a stricter test than the
    // one in kept_files.
    if (recognise(after).kind != kind) return "it would no longer read as the same kind of image";
    const std::vector<Entry> old_entries = entries_of(before, kind);
    const std::vector<Entry> new_entries = entries_of(after, kind);
    if (old_entries.size() != new_entries.size()) return "its catalogue would change its length";
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        Entry expected = old_entries[i];
        // `renamed` is used only at this index, so it may be null when `index` is no_file.
        // Otherwise it must point to an entry.
        if (i == index) {
            expected.name = renamed->name;
            expected.type = renamed->type;
        }
        const Entry& got = new_entries[i];
        // The position is compared for a TRD alone, where each entry stores one. An SCL's data
        // follows from the order and the sector counts, which are compared for both kinds.
        if (got.name != expected.name || got.type != expected.type || got.start != expected.start ||
            got.length != expected.length || got.sectors != expected.sectors ||
            (kind == Kind::trd && got.linear_start() != expected.linear_start())) {
            return entry_label(i, old_entries[i]) + " would change";
        }
        if (file_data(before, kind, i).sectors != file_data(after, kind, i).sectors) {
            return entry_label(i, old_entries[i]) + " would lose its data";
        }
    }
    return {};
}

}  // namespace

std::string set_label(Bytes& image, std::string_view label) {
    if (label.size() > 8) return format("a label has at most 8 bytes, not %zu", label.size());
    Bytes changed = image;
    if (changed.size() < info_offset + sector_size) return "the image has no disk information";
    // The field is blanked first, so that a short label does not keep the tail of a longer old
    // one.
    std::memset(changed.data() + info_offset + 0xF5, ' ', 8);
    std::memcpy(changed.data() + info_offset + 0xF5, label.data(), label.size());
    if (std::string why = same_files(image, changed, Kind::trd, no_file, nullptr); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(changed);
    return {};
}

// Only the name and type of `renamed` are used; the start address, length and sectors stay those
// of the file.
std::string rename_file(Bytes& image, Kind kind, std::size_t index, const Entry& renamed) {
    const std::vector<Entry> entries = entries_of(image, kind);
    if (index >= entries.size() || entries[index].deleted()) return "no such file";
    if (renamed.name[0] <= 0x01) {
        return format("a name that begins with byte %u reads as the catalogue's end or a deleted file",
                      renamed.name[0]);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The file itself is left out of the comparison, so renaming it to the name it already has
        // is allowed.
        if (i != index && !entries[i].deleted() && entries[i].same_name(renamed)) {
            return entry_label(i, entries[i]) + " has that name and type already";
        }
    }
    Bytes changed;
    // An SCL's checksum covers its entries, so the image is built anew and sealed. In a TRD
    // nothing else depends on the name, and changing the nine bytes of name and type in the slot
    // is enough.
    if (kind == Kind::scl) {
        Files files = live_files(image, kind);
        if (!files.error.empty()) return files.error;
        files.files[index].entry.name = renamed.name;
        files.files[index].entry.type = renamed.type;
        changed = build_scl(files.files);
    } else {
        changed = image;
        std::memcpy(changed.data() + 16 * index, renamed.name.data(), 8);
        changed[16 * index + 8] = renamed.type;
    }
    if (std::string why = same_files(image, changed, kind, index, &renamed); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(changed);
    return {};
}

namespace {

// "track 2 sector 13 to track 3 sector 12": a run of linear sectors, for a message.
std::string sector_run(std::size_t first, std::size_t last) {
    // The division gives the track and the remainder the sector: 45 is 2 × 16 + 13 and 60 is 3 ×
    // 16 + 12.
    if (first == last) return format("track %zu sector %zu", first / 16, first % 16);
    return format("track %zu sector %zu to track %zu sector %zu", first / 16, first % 16, last / 16, last % 16);
}

// The runs of sectors in `wanted` (one flag a linear sector), for a message.
std::vector<std::string> sector_runs(const std::vector<bool>& wanted) {
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!wanted[i]) continue;
        std::size_t last = i;
        while (last + 1 < wanted.size() && wanted[last + 1]) ++last;
        runs.push_back(sector_run(i, last));
        // The loop's own step then moves past the run to a sector already known to be unwanted.
        // Flags at 3, 4, 5 and 9 give two runs, 3 to 5 and 9 alone.
        i = last;
    }
    return runs;
}

bool sector_is_blank(const Bytes& image, std::size_t linear) {
    // A sector past the end of a trimmed image counts as blank, and one that the end cuts through
    // is judged by the bytes it has.
    const std::size_t at = sector_size * linear;
    if (at >= image.size()) return true;
    const auto begin = image.begin() + static_cast<long>(at);
    const auto end = image.begin() + static_cast<long>(std::min(image.size(), at + sector_size));
    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

Unfiled unfiled(const Bytes& image) {
    Unfiled result;
    const Trd trd = read_trd(image);
    // Whole sectors only; bytes left over at the end of the image are not looked at.
    const std::size_t count = image.size() / sector_size;
    std::vector<bool> held(count, false);
    for (const Entry& e : trd.entries) {
        // A deleted file is counted but its sectors are not marked as held, so that any data left
        // in them shows up in the runs.
        if (e.deleted()) {
            ++result.deleted;
            continue;
        }
        // The bound matters for an entry that points past the image, which this function does not
        // refuse.
        for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < count; ++n) held[e.linear_start() + n] = true;
    }
    std::vector<bool> outside(count, false);
    // The search begins at sector 9, so the rest of track 0 behind the disk information is
    // included.
    for (std::size_t linear = system_sectors; linear < count; ++linear) {
        outside[linear] = !held[linear] && !sector_is_blank(image, linear);
        result.sectors += outside[linear];
    }
    result.runs = sector_runs(outside);
    return result;
}

// The work goes in stages: read the live files, assign their targets, look for data that would be
// lost, build a copy and compare it with the original. `image` is replaced at the very end, so a
// refusal at any stage leaves it untouched.
Moved move_files(Bytes& image, bool force) {
    Moved result;
    const Trd trd = read_trd(image);
    const Files files = live_files(image, Kind::trd);
    if (!files.error.empty()) {
        result.refusal = files.error;
        return result;
    }
    const std::size_t total = disk_sectors(trd.disk_type);
    if (total == 0) {
        result.refusal =
            format("disk type 0x%02X is unknown (betadisk repair sets it from the image's size)", trd.disk_type);
        return result;
    }
    // Where each live file goes: one after another from track 1 on, in catalogue order.
    std::vector<std::size_t> targets;
    // Take live files of 5 sectors at 16 and 4 at 24 with a deleted one of 3 between them: the
    // targets are 16 and 21 and `at` ends at 25. On a disk of 2560 sectors that leaves 2535 free,
    // from track 1 sector 9.
    std::size_t at = 16;
    bool moves = deleted_count(trd) != 0;
    for (std::size_t i = 0, live = 0; i < trd.entries.size(); ++i) {
        if (trd.entries[i].deleted()) continue;
        targets.push_back(at);
        moves = moves || trd.entries[i].linear_start() != at || i != live;
        // `live` advances once for each live entry, which keeps the list from live_files in step
        // with the catalogue, where deleted entries are still counted.
        at += files.files[live++].entry.sectors;
    }
    if (at > total) {
        result.refusal = "its files do not fit on its disk";
        return result;
    }
    if (!moves) {
        result.nothing = true;
        return result;
    }
    // The sectors an entry holds, live or deleted: MOVE may write over those of deleted files.
    std::vector<bool> held(std::max(total, image.size() / sector_size), false);
    for (const Entry& e : trd.entries) {
        for (std::size_t n = 0; n < e.sectors && e.linear_start() + n < held.size(); ++n)
            held[e.linear_start() + n] = true;
    }
    // The sectors a moved file lands on that no entry holds and that hold something: data the
    // catalogue does not describe, which the move would destroy.
    std::vector<bool> lost(held.size(), false);
    bool any_lost = false;
    for (std::size_t f = 0; f < files.files.size(); ++f) {
        for (std::size_t n = 0; n < files.files[f].entry.sectors; ++n) {
            const std::size_t linear = targets[f] + n;
            if (linear < held.size() && !held[linear] && !sector_is_blank(image, linear)) {
                lost[linear] = true;
                any_lost = true;
            }
        }
    }
    if (any_lost) {
        // The runs are listed before `force` is considered, so the caller gets them both with a
        // refusal and after a forced move.
        result.overwritten = sector_runs(lost);
        if (!force) {
            std::string runs;
            for (const std::string& run : result.overwritten) runs += (runs.empty() ? "" : ", ") + run;
            result.refusal = "the files would be moved over sectors that belong to no file and hold data: " + runs +
                             " (--force moves them all the same)";
            return result;
        }
    }
    Bytes changed = image;
    Trd moved = trd;
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        const NewFile& f = files.files[i];
        const std::size_t to = targets[i];
        if (changed.size() < sector_size * (to + f.entry.sectors))
            changed.resize(sector_size * (to + f.entry.sectors), 0);
        // The data comes from the copies that live_files made, not from the image. A file can thus
        // be written over sectors that another file still to be moved occupied.
        std::copy(f.sectors.begin(), f.sectors.end(), changed.begin() + static_cast<long>(sector_size * to));
        // The slots close up: the i-th live file takes slot i, whatever slot it had before. Its
        // entry also comes from the list read earlier, so overwriting slots in turn loses none.
        std::uint8_t* slot = changed.data() + 16 * i;
        write_entry(slot, f.entry);
        slot[14] = static_cast<std::uint8_t>(to % 16);
        slot[15] = static_cast<std::uint8_t>(to / 16);
    }
    // The slots the old catalogue used after the live entries: the first one is the new end.
    for (std::size_t i = files.files.size(); i < trd.entries.size(); ++i) std::fill_n(changed.begin() + 16 * i, 16, 0);
    moved.files = static_cast<std::uint8_t>(files.files.size());
    moved.deleted = 0;
    moved.first_free_sector = static_cast<std::uint8_t>(at % 16);
    moved.first_free_track = static_cast<std::uint8_t>(at / 16);
    moved.free_sectors = static_cast<std::uint16_t>(total - at);
    write_disk_info(changed, moved);
    // Every live file, in its order, with its data; every sector that no moved file lands on
    // as it was.
    const Files after = live_files(changed, Kind::trd);
    if (!after.error.empty() || after.files.size() != files.files.size() || recognise(changed).kind != Kind::trd) {
        result.refusal = "the moved image would not read back";
        return result;
    }
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        if (!after.files[i].entry.same_name(files.files[i].entry) || after.files[i].sectors != files.files[i].sectors ||
            after.files[i].entry.start != files.files[i].entry.start ||
            after.files[i].entry.length != files.files[i].entry.length) {
            result.refusal = "the moved image would lose " + shown(files.files[i].entry.display_name());
            return result;
        }
    }
    // One flag more than there are whole sectors, for an incomplete sector at the end of the
    // image.
    std::vector<bool> landed(changed.size() / sector_size + 1, false);
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        for (std::size_t n = 0; n < files.files[i].entry.sectors; ++n) landed[targets[i] + n] = true;
    }
    // The catalogue and the disk information are left out because the move rewrites them.
    for (std::size_t linear = system_sectors; linear < landed.size(); ++linear) {
        const std::size_t from = sector_size * linear;
        // Sectors that the old image did not reach have nothing to be compared with. For the
        // others the copy is long enough, as it is only ever enlarged.
        if (landed[linear] || from >= image.size()) continue;
        if (!std::equal(image.begin() + static_cast<long>(from),
                        image.begin() + static_cast<long>(std::min(image.size(), from + sector_size)),
                        changed.begin() + static_cast<long>(from))) {
            result.refusal = "the move would change " + sector_run(linear, linear) + ", which no file lands on";
            return result;
        }
    }
    image = std::move(changed);
    return result;
}

std::string remove_file(Bytes& image, Kind kind, std::size_t index) {
    Bytes changed;
    if (kind == Kind::scl) {
        Files files = live_files(image, kind);
        if (!files.error.empty()) return files.error;
        if (index >= files.files.size()) return "no such file";
        // The files behind the removed one move up in the rebuilt image, so their indexes drop by
        // one.
        files.files.erase(files.files.begin() + static_cast<long>(index));
        changed = build_scl(files.files);
    } else {
        Trd trd = read_trd(image);
        if (index >= trd.entries.size()) return "no such file";
        const Entry& e = trd.entries[index];
        if (e.deleted()) return "deleted already";
        changed = image;
        std::uint8_t* slot = changed.data() + 16 * index;
        // Taking a file back requires that the catalogue, the file count and the first free sector
        // all agree that it is the last. With 5 sectors at 39 the first free sector must be 44. If
        // any of them differs, the file is marked deleted instead.
        const bool last = index + 1 == trd.entries.size() && index + 1 == trd.files &&
                          e.linear_start() + e.sectors == trd.first_free() && e.linear_start() >= 16;
        if (last) {
            // The last file on the disk is taken back entirely: its sectors are free again.
            slot[0] = 0x00;
            // The free position goes back to the file's own start, so the next file added will
            // reuse its sectors and its slot.
            trd.first_free_sector = e.first_sector;
            trd.first_free_track = e.first_track;
            trd.free_sectors = static_cast<std::uint16_t>(trd.free_sectors + e.sectors);
            trd.files = static_cast<std::uint8_t>(trd.files - 1);
        } else {
            // The mark replaces the first byte of the name; the rest of the slot and the sectors
            // stay. The free count and the first free sector do not change, because the space
            // remains occupied until the files are moved.
            slot[0] = 0x01;
            trd.deleted = static_cast<std::uint8_t>(trd.deleted + 1);
        }
        write_disk_info(changed, trd);
    }
    if (std::string why = kept_files(image, changed, kind, index, 0); !why.empty()) {
        return "the changed image would lose what it holds: " + why;
    }
    image = std::move(changed);
    return {};
}

namespace {

// The disk type an image of this size is: the stored one when its disk has that size, else
// the one of that size (40 tracks two-sided for 1280 sectors, which 80 one-sided shares);
// an image trimmed after its last used track keeps a stored type it fits in, or else is
// taken for the usual 80-track two-sided disk.
std::uint8_t type_for_size(std::size_t size, std::uint8_t stored) {
    // An image of 1280 sectors keeps a stored 0x18, but becomes 0x17 if the stored type is
    // unknown. One of 100 sectors keeps a stored 0x19, whose disk has 640. One of 1300 with a
    // stored 0x17 is too large for it and becomes 0x16.
    const std::size_t sectors = size / sector_size;
    if (disk_sectors(stored) == sectors) return stored;
    if (sectors == 160 * 16) return 0x16;
    if (sectors == 80 * 16) return 0x17;
    if (sectors == 40 * 16) return 0x19;
    if (disk_sectors(stored) >= sectors) return stored;
    return 0x16;
}

std::string place(std::size_t linear) { return format("track %zu sector %zu", linear / 16, linear % 16); }

}  // namespace

Repair repair(Bytes& image, Kind kind) {
    Repair result;
    Bytes changed = image;
    if (kind == Kind::scl) {
        const Scl scl = read_scl(image);
        // The size is the only evidence of the true count. Without one count that fits it there is
        // nothing to repair from, and a new checksum would only confirm a wrong catalogue.
        if (scl_fitting_count(image) == no_file) {
            result.refusal = "no count of entries gives the image's size (betadisk check tells more)";
            return result;
        }
        if (scl.count != scl.declared) {
            // The count must be mended before the checksum, which covers it: a count changed from
            // 3 to 2 lowers the sum by 1.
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
    } else if (kind == Kind::trd) {
        const Trd trd = read_trd(image);
        Trd fixed = trd;
        // The type is settled first because the disk's size comes from it, and the file problems
        // and the free count are both measured against that size.
        fixed.disk_type = type_for_size(image.size(), trd.disk_type);
        const std::size_t total = disk_sectors(fixed.disk_type);
        const std::vector<std::string> problems = trd_file_problems(trd, total, image.size(), false);
        // The disk information is derived from the catalogue, so overlapping or misplaced files
        // would yield wrong values. These are refused, and only the first problem is quoted.
        if (!problems.empty()) {
            result.refusal =
                "its catalogue itself is inconsistent: " + problems.front() + " (betadisk check tells more)";
            return result;
        }
        const std::size_t end = used_end(trd);
        fixed.files = static_cast<std::uint8_t>(trd.entries.size());
        fixed.deleted = static_cast<std::uint8_t>(deleted_count(trd));
        fixed.first_free_sector = static_cast<std::uint8_t>(end % 16);
        fixed.first_free_track = static_cast<std::uint8_t>(end / 16);
        // Files that end past the disk were refused above, so their end can be taken from `total`.
        fixed.free_sectors = static_cast<std::uint16_t>(total - end);
        if (fixed.disk_type != trd.disk_type) {
            result.changes.push_back(format("disk type 0x%02X, now 0x%02X", trd.disk_type, fixed.disk_type));
        }
        if (fixed.files != trd.files)
            result.changes.push_back(format("number of files %u, now %u", trd.files, fixed.files));
        if (fixed.deleted != trd.deleted) {
            result.changes.push_back(format("deleted files %u, now %u", trd.deleted, fixed.deleted));
        }
        // Two different pairs can name the same linear sector: track 1 sector 20 and track 2
        // sector 4 are both 36. The extra test reports the rewrite of such a sector number
        // although the position is the same.
        if (fixed.first_free() != trd.first_free() || trd.first_free_sector > 15) {
            result.changes.push_back(format("first free sector track %u sector %u, now %s", trd.first_free_track,
                                            trd.first_free_sector, place(end).c_str()));
        }
        if (fixed.free_sectors != trd.free_sectors) {
            result.changes.push_back(format("free sectors %u, now %u", trd.free_sectors, fixed.free_sectors));
        }
        write_disk_info(changed, fixed);
    } else {
        result.refusal = "not a disk image";
        return result;
    }
    if (std::string why = kept_files(image, changed, kind, no_file, 0); !why.empty()) {
        // The list is emptied so that a refused repair does not report changes that were not made.
        result.changes.clear();
        result.refusal = "the repaired image would lose what it holds: " + why;
        return result;
    }
    image = std::move(changed);
    return result;
}

std::string shown(std::string_view bytes, bool cp866) {
    std::string text;
    for (const char c : bytes) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail
        // the comparisons below.
        const auto b = static_cast<unsigned char>(c);
        // The backslash is doubled so that an escape can be told from text: the byte 0x01 appears
        // as \x01, while a name that really contains those four characters shows two backslashes.
        if (b == '\\') {
            text += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            text += c;
        } else if (cp866 && b >= 0x80) {
            converters::append_utf8(text, converters::character_of(converters::Charset::cp866, b));
        } else {
            text += format("\\x%02X", b);
        }
    }
    return text;
}

// Counts the characters of UTF-8 text by leaving out continuation bytes, those whose top two bits
// are 10. A Cyrillic letter of two bytes counts as one, which std::string's size would not give.
std::size_t shown_width(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

Entry wanted_entry(std::string_view display) {
    Entry e;
    e.name.fill(' ');
    // The last dot separates the type, so "a.b.C" has the name "a.b" and the type 'C'. Only one
    // character after it is used, and without a dot, or with nothing behind it, the type is 0.
    const std::size_t dot = display.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? display : display.substr(0, dot);
    // A longer name is cut at 8 bytes and a shorter one keeps the blanks filled in above, which is
    // how a catalogue pads it. Escapes made by shown are not turned back into bytes.
    for (std::size_t i = 0; i < 8 && i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type =
        dot == std::string_view::npos || dot + 1 >= display.size() ? 0 : static_cast<std::uint8_t>(display[dot + 1]);
    return e;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    // `star` remembers the latest asterisk and `resume` where in the name its match ends so far.
    // Going back to that one place is enough, so no recursion is needed. Letters are compared byte
    // for byte, upper and lower case being different.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // The latest asterisk takes in one more character and the rest of the pattern is tried
            // again. For "*.B" against "a.B.B" the first ".B" matches too early, with name left
            // over; the retries then reach the second one, which ends both strings.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so what is left of the pattern must have been asterisks, which can
    // match nothing.
    return p == pattern.size();
}

}  // namespace trdos
