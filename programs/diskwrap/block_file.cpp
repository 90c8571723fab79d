// DISKWRAP's block files over the platform layer.
#include "diskwrap/block_file.hpp"

namespace diskwrap {

using platform::Operation;

// Turns platform calls on one open file into Failures a caller can test and report, each with a
// DOS error number, a place chosen by the file's role, and the name. open_existing or create comes
// first, since it sets the handle and name the other methods use. A destination is then compared
// by identity, and either emptied and written or discarded. Only the pointer to the name is kept,
// so its text must outlive the object and its Failures.
const char* place_text(Place place) {
    switch (place) {
    case Place::open_sourcefile:
        return "open sourcefile";
    case Place::read_sourcefile:
        return "read sourcefile";
    case Place::close_sourcefile:
        return "close sourcefile";
    case Place::create_destfile:
        return "create destfile";
    case Place::write_destfile:
        return "write destfile";
    case Place::close_destfile:
        return "close destfile";
    case Place::write_console:
        return "write console";
    }
    return "";
}

// Error 0 gives a default Failure, which tests as false. Callers pass both places because
// identity, for one, serves either role: on a destination its failure reads "create destfile".
Failure BlockFile::failure(int error, Operation operation, Place source_place, Place destination_place) const {
    if (error == 0) return {};
    return {platform::dos_error_number(error, operation, name_),
            role_ == Role::source ? source_place : destination_place, name_};
}

// The name "-" stands for standard input as the source, and for standard output as the
// destination.
bool is_standard(const char* name) { return name[0] == '-' && name[1] == '\0'; }

Failure BlockFile::open_existing(const char* name) {
    // Stored before the open, so that a failed open can still name the file.
    name_ = name;
    const auto opened = is_standard(name) ? platform::standard_input() : platform::open_read(name);
    file_ = opened.value;
    return failure(opened.error, Operation::open, Place::open_sourcefile, Place::create_destfile);
}

Failure BlockFile::create(const char* name) {
    name_ = name;
    // Cleared first because standard output never sets it; open_output receives it by reference,
    // and discard relies on it later.
    created_ = false;
    const auto created = is_standard(name) ? platform::standard_output() : platform::open_output(name, created_);
    file_ = created.value;
    return failure(created.error, Operation::create, Place::open_sourcefile, Place::create_destfile);
}

Failure BlockFile::empty() {
    // Standard output is written where the shell put it (appended to, say), never emptied.
    if (is_standard(name_)) return {};
    return failure(platform::empty_file(file_), Operation::create, Place::open_sourcefile, Place::create_destfile);
}

void BlockFile::discard() {
    // Standard output belongs to whoever started the program, so it is neither closed nor removed
    // here.
    if (is_standard(name_)) return;
    (void)platform::close(file_);
    // Removal follows the close, since Windows as a rule refuses to delete an open file. A file
    // that was there before the run is only closed.
    if (created_) (void)platform::remove_file(name_);
}

Failure BlockFile::read(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& numread) {
    const auto got = platform::read(file_, buffer, count);
    // The cast loses nothing, as no more than the 16-bit count is asked for. numread is set on
    // failure too, so test the Failure first.
    numread = static_cast<std::uint16_t>(got.value);
    return failure(got.error, Operation::read, Place::read_sourcefile, Place::read_sourcefile);
}

Failure BlockFile::write(const std::uint8_t* buffer, std::uint16_t count) {
    const auto stored = platform::write(file_, buffer, count);
    // Only the error is tested, not the number of bytes stored: a short write has to arrive as an
    // error.
    return failure(stored.error, Operation::write, Place::write_destfile, Place::write_destfile);
}

Failure BlockFile::close() {
    // Tested like a write, because a system may report a delayed write error only at the close.
    return failure(platform::close(file_), role_ == Role::source ? Operation::close_input : Operation::close_output,
                   Place::close_sourcefile, Place::close_destfile);
}

Failure BlockFile::identity(platform::FileIdentity& identity) const {
    const auto identified = platform::identity(file_);
    // Assigned even when the call failed, so the value counts only if the returned Failure is
    // false.
    identity = identified.value;
    return failure(identified.error, Operation::open, Place::open_sourcefile, Place::create_destfile);
}

}  // namespace diskwrap
