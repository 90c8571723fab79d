// Reading an input whole and writing an output whole.
#include "cli/files.hpp"

#include "platform/platform.hpp"

namespace cli {

// The buffer travels through the call: a caller that moves its old vector in gets the same storage
// back in `bytes`, also when opening or reading fails. A file with an `error` has no bytes.
Whole read_whole(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse) {
    Whole file;
    file.bytes = std::move(reuse);
    file.bytes.clear();
    const auto opened = name == "-" ? platform::standard_input() : platform::open_read(name.c_str());
    if (!opened.ok()) {
        file.error = std::string("cannot open: ") + platform::error_text(opened.error);
        return file;
    }
    std::size_t got = 0;
    for (;;) {
        file.bytes.resize(got + 65536);
        // Each turn reads behind what has come so far; the resize before it may move the buffer,
        // so the address is taken anew every time.
        const auto read = platform::read(opened.value, file.bytes.data() + got, 65536);
        got += read.value;
        if (!read.ok()) {
            file.error = std::string("cannot read: ") + platform::error_text(read.error);
            break;
        }
        // A read that comes back short marks the end of the input. A file of exactly 65536 bytes
        // therefore takes a second read, which yields 0.
        if (read.value < 65536) break;
        if (got > limit) {
            file.error = "larger than " + std::to_string(limit) + " bytes";
            file.too_large = true;
            break;
        }
    }
    // Reached after a failed read as well, so an opened file is closed on each path. Standard
    // input stays open, since it was not opened here.
    if (name != "-") (void)platform::close(opened.value);
    // Cuts off the unused rest of the last 65536-byte step, or drops everything after an error, so
    // that no caller takes a part for the whole.
    file.bytes.resize(file.error.empty() ? got : 0);
    return file;
}

namespace {

// Writes all of `bytes` (platform::write stores all or fails) and closes the file; the error,
// or 0.
int fill(platform::File file, const std::vector<std::uint8_t>& bytes, bool close) {
    // The file is closed even when the write failed, and a close that fails counts as a failed
    // write. The write's error comes first, as it is the earlier cause.
    int error = platform::write(file, bytes.data(), bytes.size()).error;
    if (close) {
        const int closed = platform::close(file);
        if (error == 0) error = closed;
    }
    return error;
}

}  // namespace

std::string write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& input) {
    if (name == "-") {
        const auto out = platform::standard_output();
        if (!out.ok()) return std::string("cannot write: ") + platform::error_text(out.error);
        const int error = fill(out.value, bytes, false);
        return error == 0 ? std::string() : std::string("cannot write: ") + platform::error_text(error);
    }
    // Names alone cannot tell whether two paths lead to one file, so the identity of the opened
    // input is compared with what `name` designates. Standard input has no name to compare.
    if (input != "-") {
        const auto in = platform::open_read(input.c_str());
        if (in.ok()) {
            const auto identity = platform::identity(in.value);
            (void)platform::close(in.value);
            if (identity.ok()) {
                const auto same = platform::names_file(name.c_str(), identity.value);
                if (!same.ok()) return std::string("cannot examine: ") + platform::error_text(same.error);
                if (same.value) return "is the input file";
            }
        }
    }
    const auto facts = platform::examine(name.c_str());
    if (!facts.ok()) return std::string("cannot examine: ") + platform::error_text(facts.error);
    // Only a missing or a regular file takes the way through a second file below: putting a new
    // file in the place of a FIFO would leave its reader without the bytes.
    if (facts.value.kind != platform::FileKind::missing && facts.value.kind != platform::FileKind::regular) {
        // A device or a FIFO takes the bytes as they come, and is never removed.
        const auto opened = platform::create_write(name.c_str());
        if (!opened.ok()) return std::string("cannot open: ") + platform::error_text(opened.error);
        const int error = fill(opened.value, bytes, true);
        return error == 0 ? std::string() : std::string("cannot write: ") + platform::error_text(error);
    }
    // A file is written beside its place and put there whole, so that a failure leaves what
    // stood there (or nothing) and no half-written file.
    std::string beside = name + ".new";
    auto created = platform::create_new(beside.c_str());
    // Tries "x.new", then "x.new2" up to "x.new99", and goes on only while the name is taken. Any
    // other error, such as a directory that cannot be written, ends the search at once.
    for (int n = 2; !created.ok() && platform::exists_error(created.error) && n < 100; ++n) {
        beside = name + ".new" + std::to_string(n);
        created = platform::create_new(beside.c_str());
    }
    if (!created.ok()) return std::string("cannot create: ") + platform::error_text(created.error);
    int error = fill(created.value, bytes, true);
    // The new file takes the name only after all its bytes are written and it is closed without
    // error.
    if (error == 0) error = platform::replace_file(beside.c_str(), name.c_str());
    // A failed write and a failed replacement both end here, and the file beside is removed.
    if (error != 0) {
        (void)platform::remove_file(beside.c_str());
        return std::string("cannot write: ") + platform::error_text(error);
    }
    return {};
}

}  // namespace cli
