// Reading an input whole and writing an output whole.
#include "output/files.hpp"

namespace output {
namespace {

std::string text(const char* what, int error) { return std::string(what) + platform::error_text(error); }

// Writes all of `bytes`, makes them durable when `durable`, and closes the file; the first error.
int fill(platform::File file, const std::vector<std::uint8_t>& bytes, bool durable) {
    int error = platform::write(file, bytes.data(), bytes.size()).error;
    if (error == 0 && durable) error = platform::sync(file);
    const int closed = platform::close(file);
    return error != 0 ? error : closed;
}

// Why a file of these facts is not one whose place a new file may take, or empty.
std::string not_replaceable(const platform::FileFacts& facts) {
    if (facts.links > 1) {
        return "it has " + std::to_string(facts.links) +
               " hard links, which a changed file written in its place would split";
    }
    return {};
}

// Writes the bytes into a new file beside `place`, then hands it to `put` (which renames it
// into place); the file beside is gone afterwards whatever happened. `facts`: the file it is to
// replace, whose owner, group and mode it takes; null for a new one.
std::string write_beside(const std::string& place, const std::vector<std::uint8_t>& bytes,
                         const platform::FileFacts* facts, int (*put)(const char*, const char*)) {
    std::string beside;
    // No signal between the file's making and its naming for removal.
    platform::hold_ending_signals(true);
    const auto created = platform::create_unique(folder_of(place), beside);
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
    if (error == 0) return {};
    if (step.empty()) return "exists already; --force replaces it";
    return text(step.c_str(), error) + (facts != nullptr ? "; it is left as it was" : "");
}

}  // namespace

std::string shown(const std::string& name) {
    std::string text;
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        std::size_t length = c < 0x80                 ? 1
                             : c >= 0xC2 && c <= 0xDF ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        for (std::size_t i = 1; i < length; ++i) {
            if (at + i >= name.size() || (static_cast<unsigned char>(name[at + i]) & 0xC0) != 0x80) length = 0;
        }
        const bool escape = length == 0 || c < 0x20 || c == 0x7F ||
                            (length == 2 && c == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0);
        if (escape) {
            static constexpr char digits[] = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
            ++at;
            continue;
        }
        text.append(name, at, length);
        at += length;
    }
    return text;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    if (slash == std::string::npos) return {};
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

Whole read_whole(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse) {
    const auto opened = name == "-" ? platform::standard_input() : platform::open_read(name.c_str());
    if (!opened.ok()) {
        Whole whole;
        whole.error = text("cannot open: ", opened.error);
        return whole;
    }
    Whole whole = read_open(opened.value, limit, std::move(reuse));
    if (name != "-") (void)platform::close(opened.value);
    return whole;
}

std::string replace_whole(const std::string& name, const std::vector<std::uint8_t>& bytes,
                          const platform::FileFacts& facts) {
    if (std::string why = not_replaceable(facts); !why.empty()) return why;
    std::string target = name;
    if (facts.link) {
        const auto resolved = platform::final_path(name.c_str());
        if (!resolved.ok()) return text("cannot follow its link: ", resolved.error);
        target = resolved.value;
    }
    if (const int error = platform::may_write(target.c_str()); error != 0) return text("cannot write: ", error);
    return write_beside(target, bytes, &facts, platform::replace_file);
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
        return error == 0 ? std::string() : text("cannot write: ", error);
    }
    for (const platform::FileIdentity& input : rules.inputs) {
        const auto same = platform::names_file(name.c_str(), input);
        if (!same.ok()) return text("cannot examine: ", same.error);
        if (same.value) return "is the input file";
    }
    const auto facts = platform::examine(name.c_str());
    if (!facts.ok()) return text("cannot examine: ", facts.error);
    switch (facts.value.kind) {
    case platform::FileKind::missing:
        return write_beside(name, bytes, nullptr, rules.replace ? platform::replace_file : platform::place_new);
    case platform::FileKind::regular:
        if (!rules.replace) return "exists already; --force replaces it";
        return replace_whole(name, bytes, facts.value);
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
    name_ = name;
    const auto before = platform::examine(name.c_str());
    if (!before.ok()) return std::string("cannot examine: ") + platform::error_text(before.error);
    if (before.value.kind != platform::FileKind::regular) return not_replaceable(before.value, program);
    const auto locked = platform::open_locked(name.c_str(), lock_);
    if (!locked.ok()) return std::string("cannot open: ") + platform::error_text(locked.error);
    Whole whole = read_open(locked.value, limit);
    (void)platform::close(locked.value);
    // What stands there now: a run before this one may have put a new file in its place.
    const auto now = platform::examine(name.c_str());
    if (!now.ok()) return std::string("cannot examine: ") + platform::error_text(now.error);
    if (!whole.error.empty()) return whole.too_large ? too_large : whole.error;
    facts_ = now.value;
    bytes = std::move(whole.bytes);
    return {};
}

std::string Changing::replace(const std::vector<std::uint8_t>& changed) const {
    return replace_whole(name_, changed, facts_);
}

}  // namespace output
