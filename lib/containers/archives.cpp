// The rows of the archives (ZIP and gzip): containers of PC files, read only, whose members
// are opened as any file is; what check finds in them.
#include <algorithm>
#include <array>

#include "charset/charset.hpp"
#include "containers/container.hpp"
#include "containers/parts.hpp"
#include "trdos/pc_names.hpp"

namespace containers {

using namespace parts;

namespace {

// Fits ZIP and gzip into the row table that the other containers use, with one shared builder and
// two short rows that differ in how they recognise bytes and list members. Control comes in
// through a row: members_of asks it for the directory, and open_archive_member unpacks one member
// and opens the result as a file in its own right. Both archive_problems and archive_member build
// on those two steps. Changing functions refuse with one shared text and leave their output bytes
// empty. Members are numbered from 1 in messages and commands, from 0 inside the code.
std::string shown(std::string_view name) { return converters::terminal_safe(name); }

// Whether a member's name would climb out of the folder it is unpacked in, as it stands: a
// ".." part, a root, a drive.
bool climbs_out(std::string_view name) {
    // An empty name counts as climbing out too. The second character is enough to tell a drive, so
    // "C:x" is caught without any slash.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) return true;
    // Walks the parts between slashes of either kind. In "a/../b" the parts start at 0, 2 and 5,
    // and the second is ".."; "a..b" is one part and passes. The bound is <= because a start equal
    // to the size is still valid for substr and gives the empty last part after a trailing slash;
    // the next step goes past the size and ends the loop.
    for (std::size_t from = 0; from <= name.size();) {
        const std::size_t end = std::min(name.find_first_of("/\\", from), name.size());
        if (name.substr(from, end - from) == "..") return true;
        from = end + 1;
    }
    return false;
}

// The numbers (from 1) of the members of the name, in their order.
std::vector<std::size_t> named(const archive::Directory& d, std::string_view name) {
    std::vector<std::size_t> numbers;
    // Names are compared exactly, case included, and the index is turned into the number a user
    // types.
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        if (d.members[i].name == name) numbers.push_back(i + 1);
    }
    return numbers;
}

std::string numbers_of(const std::vector<std::size_t>& numbers) {
    std::string text;
    // The separator goes before each number but the first, so {1, 3} gives "1, 3".
    for (const std::size_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

std::vector<std::string> archive_problems(const Opened& file, bool cp866) {
    const archive::Directory d = members_of(file);
    // Without a directory there are no members to go through, so its error is the one problem
    // given.
    if (!d.error.empty()) return {d.error};
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        const archive::Member& m = d.members[i];
        const std::string label = shown(m.name);
        const std::vector<std::size_t> same = named(d, m.name);
        // Reported once, at the first bearer of the name. For members A, B, A the list is {1, 3}:
        // index 0 matches its front and reports, index 2 does not.
        if (same.size() > 1 && same.front() == i + 1) {
            problems.push_back(label + ": " + std::to_string(same.size()) + " members have this name (numbers " +
                               numbers_of(same) + "): name one by its number");
        }
        // Asked before the folder test below, so a folder with such a name is reported as well.
        if (climbs_out(m.name)) {
            problems.push_back(label + ": its name leads out of the folder it is unpacked in; extract names it " +
                               trdos::pc_name_of_member(m.name).whole());
        }
        // open_archive_member refuses a folder with an error, which would show up here as a
        // problem of the archive.
        if (m.folder) continue;
        Member member = open_archive_member(file, d, i);
        if (!member.error.empty()) {
            problems.push_back(label + ": " + member.error);
            continue;
        }
        // What each member holds is checked as a file of its own; an archive in an archive is
        // only unpacked, so that no archive that holds itself runs on.
        const Recognition& r = member.opened.recognition();
        // A member of unknown kind is no fault of the archive: it has been unpacked without error,
        // and nothing more is asked of it.
        if (!recognised(r) || is_archive(r)) continue;
        for (const std::string& p : check(member.opened, cp866)) problems.push_back(label + ": " + p);
    }
    return problems;
}

// Shared by the refusals below and by the last value of the row, so that they all say the same.
constexpr std::string_view read_only_archive =
    "an archive is read only here: convert the member out (betadisk convert ARCHIVE:MEMBER FILE), change "
    "that, and put it back with the archiver";

// The changed bytes stay untouched: add_file and its like return on a refusal before they look at
// them.
std::string read_only_add(const Opened&, const NewFile&, Bytes&) { return std::string(read_only_archive); }
std::string read_only_rename(const Opened&, std::size_t, const Entry&, Bytes&) {
    return std::string(read_only_archive);
}
std::string read_only_remove(const Opened&, std::size_t, Bytes&) { return std::string(read_only_archive); }
Repair read_only_repair(const Opened&, Bytes&) { return {{}, std::string(read_only_archive)}; }
Data no_archive_data(const Opened&, std::size_t) {
    return {{}, "an archive: name one of its members (ARCHIVE:MEMBER)"};
}
std::vector<Entry> no_archive_entries(const Opened&) { return {}; }
// A refusal, not an empty list of files: converted stops at it, where an empty list would go on to
// build an output with nothing in it.
Held held_by_member(const Opened&, bool) {
    Held held;
    held.refusal = "an archive holds PC files: name the member to convert (ARCHIVE:MEMBER)";
    return held;
}
Built built_by_archiver(const Held&, std::string_view) {
    return {{}, {}, {}, "betadisk writes no archive: convert to an image, and pack that with the archiver"};
}

constexpr std::array<std::string_view, 1> zip_extensions{"zip"};
constexpr std::array<std::string_view, 2> gzip_extensions{"gz", "tgz"};

}  // namespace

namespace parts {

// An archive's row: what is asked of it, and its own readings and directory.
constexpr Row archive_row(Kind kind, std::string_view name, std::span<const std::string_view> extensions,
                          void (*readings)(const Opened&, Kind, std::vector<Reading>&),
                          archive::Directory (*directory)(const Opened&)) {
    // The values go by position, so they must keep the order of Row's fields. The lambdas capture
    // nothing, since the row holds plain function pointers. The name and extensions are only
    // viewed, so what is passed in must live as long as the row does.
    return {kind,
            name,
            extensions,
            false,
            readings,
            [](const Bytes&) { return std::string(); },
            false,
            false,
            false,
            "an archive has no label",
            "an archive holds no free space to gather",
            no_archive_entries,
            no_archive_data,
            archive_problems,
            read_only_add,
            read_only_rename,
            read_only_remove,
            read_only_repair,
            [] { return Bytes{}; },
            held_by_member,
            built_by_archiver,
            directory,
            read_only_archive};
}

const Row zip_row = archive_row(
    Kind::zip, "ZIP archive", zip_extensions,
    [](const Opened& opened, Kind named, std::vector<Reading>& fits) {
        // A ZIP begins with a local header; one with bytes before it (a program that unpacks
        // it) is read when it is named .zip and its directory is found.
        if (archive::is_zip(opened.bytes()) ||
            (named == Kind::zip && archive::zip_directory(opened.bytes()).error.empty())) {
            // The smallest rank wins where the name does not decide, so -1 puts an archive ahead
            // even of a Beta-disk file whose checksum and size agree, which has rank 0.
            fits.push_back({Kind::zip, -1, false});
        }
    },
    [](const Opened& opened) { return archive::zip_directory(opened.bytes()); });

const Row gzip_row = archive_row(
    Kind::gzip, "gzip file", gzip_extensions,
    [](const Opened& opened, Kind, std::vector<Reading>& fits) {
        // The name plays no part here: a file named .gz whose bytes are not gzip gets no reading
        // from this row.
        if (archive::is_gzip(opened.bytes())) fits.push_back({Kind::gzip, -1, false});
    },
    [](const Opened& opened) { return archive::gzip_directory(opened.bytes(), opened.name()); });

}  // namespace parts

archive::Directory members_of(const Opened& file) {
    const Row& row = row_of(file.kind());
    // row_of gives a row even for an unknown kind, so the recognition is asked as well as the
    // pointer.
    if (row.directory == nullptr || !recognised(file.recognition())) return {{}, {}, "not an archive"};
    return row.directory(file);
}

Member open_archive_member(const Opened& file, const archive::Directory& directory, std::size_t index) {
    // The index counts from 0 and is not checked here: callers pass one that lies within this same
    // directory.
    const archive::Member& m = directory.members[index];
    if (m.folder) return {{}, "a folder, which holds nothing of its own"};
    archive::Unpacked unpacked = archive::unpack(file.bytes(), directory, m);
    // The failed checksum is passed on beside the message, so a caller can tell it from other
    // errors without reading the text.
    if (!unpacked.error.empty()) return {{}, std::move(unpacked.error), {}, unpacked.crc_failed};
    // The member's own name goes with its bytes, so that its extension can count in deciding what
    // they are, as it does for a file on disk.
    return {open_recognised(std::move(unpacked.bytes), m.name), {}};
}

namespace parts {

Member archive_member(const Opened& file, std::string_view name) {
    const archive::Directory d = members_of(file);
    if (!d.error.empty()) return {{}, d.error};
    // An exact name comes before a number: a member called "2" is found by "2" even if it stands
    // fifth. A name borne by several members is refused at once, since taking the first would hide
    // the others.
    const std::vector<std::size_t> same = named(d, name);
    if (same.size() > 1) {
        return {{},
                std::to_string(same.size()) + " members have this name (numbers " + numbers_of(same) +
                    "): name one by its number"};
    }
    // The member count stands for "not found"; the number below may still replace it.
    std::size_t index = same.empty() ? d.members.size() : same.front() - 1;
    // At most five digits, and digits alone, keep stoul from throwing or overflowing. With 5
    // members "3" gives index 2, while "0" and "6" leave the index at "not found".
    if (same.empty() && !name.empty() && name.size() <= 5 &&
        name.find_first_not_of("0123456789") == std::string_view::npos) {
        const std::size_t number = static_cast<std::size_t>(std::stoul(std::string(name)));
        if (number >= 1 && number <= d.members.size()) index = number - 1;
    }
    if (index == d.members.size()) {
        std::string none = "no member of this name in it";
        // Only the first name that matches without regard to case is suggested; it is not opened.
        for (const archive::Member& m : d.members) {
            if (folded(m.name) == folded(name)) {
                none += " (" + shown(m.name) + " differs only in case)";
                break;
            }
        }
        return {{}, none};
    }
    return open_archive_member(file, d, index);
}

}  // namespace parts

}  // namespace containers
