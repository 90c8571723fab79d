// Reading an input whole and writing an output whole.
#include "output/files.hpp"

#include "charset/charset.hpp"

namespace output {
namespace {

// Failures travel through this code as text: a reader leaves it in Whole::error, a writer returns
// it, and empty means success. write_whole first refuses an output that is one of the inputs, then
// acts on what stands at the name: standard output, devices and FIFOs take the bytes directly,
// while a missing or regular file goes through write_beside, which fills a neighbouring file and
// renames it. replace_whole puts its own checks before that same step. Changing joins reading and
// writing: open takes the lock, reads the bytes and keeps the file's facts, which replace later
// hands to replace_whole, so replace needs an open that succeeded.
std::string text(const char* what, int error) { return std::string(what) + platform::error_text(error); }

constexpr const char* exists_already = "exists already; --force replaces it";

std::string no_link(const std::string& program) {
    return "a symbolic link: " + program + " writes no file through a link in its output folder";
}

// Writes all of `bytes`, makes them durable when `durable`, and closes the file; the first error.
int fill(platform::File file, const std::vector<std::uint8_t>& bytes, bool durable) {
    int error = platform::write(file, bytes.data(), bytes.size()).error;
    if (error == 0 && durable) error = platform::sync(file);
    // The file is closed even after a failed write, and a failure that shows only at the close is
    // still reported, unless an earlier one came first.
    const int closed = platform::close(file);
    return error != 0 ? error : closed;
}

// Why a file of these facts is not one whose place a new file may take, or empty.
std::string not_replaceable(const platform::FileFacts& facts) {
    // With two names for one file, a rename over one name gives it the new contents while the
    // other name goes on leading to the old ones.
    if (facts.links > 1) {
        return "it has " + std::to_string(facts.links) +
               " hard links, which a changed file written in its place would split";
    }
    return {};
}

// Writes the bytes into a new file beside `place`, then hands it to `put` (which renames it
// into place) and makes the folder's new entry durable; the file beside is gone afterwards
// whatever happened. `facts`: the file it is to replace, whose owner, group and mode it takes;
// null for a new one.
std::string write_beside(const std::string& place, const std::vector<std::uint8_t>& bytes,
                         const platform::FileFacts* facts, int (*put)(const char*, const char*)) {
    const std::string folder = folder_of(place);
    platform::remove_stale_pieces(folder);
    std::string beside;
    // No signal between the file's making and its naming for removal. A file to replace
    // another is made with no more than its owner's rights of it: never readable by anyone
    // the file it replaces keeps out, before it has that file's owner and mode.
    platform::hold_ending_signals(true);
    const auto created = platform::create_unique(folder, beside, facts != nullptr ? facts->mode & 0700 : 0666);
    if (created.ok()) platform::remove_on_signal(beside.c_str());
    platform::hold_ending_signals(false);
    if (!created.ok()) return text("cannot create a file beside it: ", created.error);
    // The owner, group and mode go on after the bytes: a write may clear the set-id bits.
    std::string step = "cannot write: ";
    int error = platform::write(created.value, bytes.data(), bytes.size()).error;
    if (error == 0 && facts != nullptr) {
        error = platform::adopt(created.value, *facts);
        if (error != 0) step = "cannot keep its owner, group and mode: ";
    }
    if (error == 0) error = platform::sync(created.value);
    const int closed = platform::close(created.value);
    if (error == 0) error = closed;
    if (error == 0) {
        error = put(beside.c_str(), place.c_str());
        if (error != 0) step = platform::exists_error(error) ? "" : "cannot put it in place: ";
    }
    if (error != 0) (void)platform::remove_file(beside.c_str());
    platform::remove_on_signal(nullptr);
    if (error == 0) {
        if (const int synced = platform::sync_folder(folder); synced != 0)
            return text("written, but its folder could not be made durable (a power cut may undo it): ", synced);
        return {};
    }
    if (step.empty()) return exists_already;
    return text(step.c_str(), error) + (facts != nullptr ? "; it is left as it was" : "");
}

// Puts `bytes` in the place of the plain file that stands as `standing`: the file itself,
// where a link leads to it, so that the link stays a link.
std::string replace_standing(const platform::Standing& standing, const std::vector<std::uint8_t>& bytes) {
    if (std::string why = not_replaceable(standing.facts); !why.empty()) return why;
    if (const int error = platform::may_write(standing.target.c_str()); error != 0)
        return text("cannot write: ", error);
    return write_beside(standing.target, bytes, &standing.facts, platform::replace_file);
}

}  // namespace

std::string own_folder(const std::string& path, const std::string& program) {
    const auto standing = platform::look_at(path.c_str());
    if (!standing.ok()) return text("cannot examine: ", standing.error);
    if (standing.value.facts.link || standing.value.facts.kind == platform::FileKind::dangling_link) {
        return no_link(program);
    }
    if (const int error = platform::make_directories(path.c_str()); error != 0) {
        return text("cannot create the folder: ", error);
    }
    return {};
}

std::string shown_name(const std::string& name) { return converters::terminal_safe(name); }

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    if (slash == std::string::npos) return {};
    // The separator stays in the result, so "/x" gives "/" and not the empty string that stands
    // for a name without a folder.
    return path.substr(0, slash + 1);
}

Whole read_open(platform::File file, std::size_t limit, std::vector<std::uint8_t> reuse) {
    Whole whole;
    whole.bytes = std::move(reuse);
    whole.bytes.clear();
    const auto identity = platform::identity(file);
    if (!identity.ok()) {
        whole.error = text("cannot examine: ", identity.error);
        return whole;
    }
    whole.identity = identity.value;
    // A file on a disk is read in one call of its length and one more byte, which finds its
    // end; a pipe, or a file that grew, goes on in steps of 64 KB.
    std::size_t step = 65536;
    if (identity.value.size > 0 && identity.value.size <= limit)
        step = static_cast<std::size_t>(identity.value.size) + 1;
    std::size_t got = 0;
    // The room for the first read is had at once: a fresh megabyte would otherwise cost a page
    // fault each 4 KB as it is first written, which on some machines is more than the read.
    if (whole.bytes.capacity() < step) {
        whole.bytes.reserve(step);
        platform::populate(whole.bytes.data(), step);
    }
    for (;;) {
        whole.bytes.resize(got + step);
        const auto read = platform::read(file, whole.bytes.data() + got, step);
        got += read.value;
        if (!read.ok()) {
            whole.error = text("cannot read: ", read.error);
            break;
        }
        if (read.value < step) break;
        if (got > limit) {
            whole.error = "larger than " + std::to_string(limit) + " bytes";
            whole.too_large = true;
            break;
        }
        step = 65536;
    }
    whole.bytes.resize(whole.error.empty() ? got : 0);
    return whole;
}

namespace {

// Runs `read` over the input `name` ("-": standard input) opened, and closes it again.
template <class Read>
Whole read_named(const std::string& name, Read read) {
    const auto opened = name == "-" ? platform::standard_input() : platform::open_read(name.c_str());
    if (!opened.ok()) {
        Whole whole;
        whole.error = text("cannot open: ", opened.error);
        return whole;
    }
    Whole whole = read(opened.value);
    if (name != "-") (void)platform::close(opened.value);
    return whole;
}

}  // namespace

Whole read_whole(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse) {
    return read_named(name, [&](platform::File file) { return read_open(file, limit, std::move(reuse)); });
}

Whole read_whole_starting(const std::string& name, std::size_t limit, const std::vector<std::uint8_t>& signature,
                          const std::string& refusal) {
    return read_named(name, [&](platform::File file) {
        Whole whole;
        std::vector<std::uint8_t> first(signature.size());
        const auto got = platform::read(file, first.data(), first.size());
        if (!got.ok()) {
            whole.error = text("cannot read: ", got.error);
        } else if (got.value != first.size() || first != signature) {
            whole.error = refusal;
        } else {
            whole = read_open(file, limit > first.size() ? limit - first.size() : 0);
            if (whole.error.empty()) whole.bytes.insert(whole.bytes.begin(), first.begin(), first.end());
            if (whole.too_large) whole.error = "larger than " + std::to_string(limit) + " bytes";
        }
        return whole;
    });
}

std::string write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes, const OutputRules& rules) {
    const auto is_input = [&](const platform::FileIdentity& output) {
        for (const platform::FileIdentity& input : rules.inputs) {
            if (platform::same_file(input, output)) return true;
        }
        return false;
    };
    if (name == "-") {
        const auto out = platform::standard_output();
        if (!out.ok()) return text("cannot write: ", out.error);
        if (const int missing = platform::missing_standard_output(); missing != 0)
            return text("cannot write: ", missing);
        const auto identity = platform::identity(out.value);
        if (!identity.ok()) return text("cannot examine: ", identity.error);
        if (is_input(identity.value)) return "leads to the input file";
        const int error = platform::write(out.value, bytes.data(), bytes.size()).error;
        if (platform::reader_gone(error)) return std::string(reader_gone);
        return error == 0 ? std::string() : text("cannot write: ", error);
    }
    // What stands there is learnt from the file itself, and held against the inputs by its
    // identity: a look at the name that fails is a refusal, never taken for "nothing there".
    // A name found free is taken only while it still is (a file that appears meanwhile is
    // looked at again).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto standing = platform::look_at(name.c_str());
        if (!standing.ok()) return text("cannot examine: ", standing.error);
        const platform::FileFacts& facts = standing.value.facts;
        if (facts.kind != platform::FileKind::missing && is_input(standing.value.identity)) return "is the input file";
        if (facts.link && !rules.through_links) return no_link(rules.program);
        switch (facts.kind) {
        case platform::FileKind::missing: {
            std::string why = write_beside(name, bytes, nullptr, platform::place_new);
            if (why == exists_already && rules.replace) continue;
            return why;
        }
        case platform::FileKind::regular:
            if (!rules.replace) return exists_already;
            return replace_standing(standing.value, bytes);
        case platform::FileKind::special: {
            if (!rules.devices) return "a FIFO or a device, not a file: " + rules.program + " writes only files";
            // A device or a FIFO takes the bytes as they come, and is never removed.
            const auto opened = platform::create_write(name.c_str());
            if (!opened.ok()) return text("cannot open: ", opened.error);
            const int error = fill(opened.value, bytes, false);
            return error == 0 ? std::string() : text("cannot write: ", error);
        }
        case platform::FileKind::directory:
            return "a folder, not a file";
        case platform::FileKind::dangling_link:
            return "a symbolic link to nothing";
        }
        return {};
    }
    return text("cannot examine: ", platform::unsettled_error);
}

std::string not_replaceable(const platform::FileFacts& facts, const std::string& program) {
    switch (facts.kind) {
    case platform::FileKind::missing:
        return "no such file";
    case platform::FileKind::directory:
        return "a folder, not a file";
    case platform::FileKind::special:
        return "a FIFO or a device, not a file: " + program + " writes only files";
    case platform::FileKind::dangling_link:
        return "a symbolic link to nothing";
    case platform::FileKind::regular:
        break;
    }
    return {};
}

std::string Changing::open(const std::string& name, std::size_t limit, const std::string& program,
                           const std::string& too_large) {
    const auto before = platform::look_at(name.c_str());
    if (!before.ok()) return text("cannot examine: ", before.error);
    if (before.value.facts.kind != platform::FileKind::regular) return not_replaceable(before.value.facts, program);
    // The file itself is locked, read and replaced: where a link leads to it, the link stays.
    const std::string target = before.value.target;
    const auto locked = platform::open_locked(target.c_str(), lock_);
    if (!locked.ok()) return text("cannot open: ", locked.error);
    Whole whole = read_open(locked.value, limit);
    (void)platform::close(locked.value);
    if (!whole.error.empty()) return whole.too_large ? too_large : whole.error;
    // Its owner, group and mode as they are now that it is locked (a run before this one may
    // have put a new file in its place), from that very file: a look that fails or finds
    // another file refuses the change rather than guess them.
    const auto now = platform::look_at(target.c_str());
    if (!now.ok()) return text("cannot examine: ", now.error);
    if (now.value.facts.kind != platform::FileKind::regular || now.value.facts.link ||
        !platform::same_file(now.value.identity, whole.identity)) {
        return text("cannot examine: ", platform::unsettled_error);
    }
    standing_ = now.value;
    bytes = std::move(whole.bytes);
    return {};
}

std::string Changing::replace(const std::vector<std::uint8_t>& changed) const {
    return replace_standing(standing_, changed);
}

}  // namespace output
