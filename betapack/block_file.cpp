// DISKWRAP's block files over the platform layer.
#include "betapack/block_file.hpp"

namespace betapack {

using platform::Operation;

// Passes 0 through as success and turns any other platform error into a DOS error number for the
// operation and the current `name_`, which the opening methods therefore set first.
int BlockFile::failure(int error, Operation operation) const {
    return error == 0 ? 0 : platform::dos_error_number(error, operation, name_);
}

// Only the pointer is kept, so the name must stay valid as long as operations on this file can
// fail.
int BlockFile::open_existing(const char* name) {
    name_ = name;
    output_ = false;
    const auto opened = platform::open_read(name);
    file_ = opened.value;
    return failure(opened.error, Operation::open);
}

int BlockFile::create(const char* name) {
    name_ = name;
    output_ = true;
    const auto created = platform::create_write(name);
    file_ = created.value;
    return failure(created.error, Operation::create);
}

int BlockFile::read(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& numread) {
    const auto got = platform::read(file_, buffer, count);
    numread = static_cast<std::uint16_t>(got.value);
    return failure(got.error, Operation::read);
}

int BlockFile::write(const std::uint8_t* buffer, std::uint16_t count,
                     std::uint16_t& numwritten) {
    const auto stored = platform::write(file_, buffer, count);
    numwritten = static_cast<std::uint16_t>(stored.value);
    return failure(stored.error, Operation::write);
}

// `output_`, set on opening, chooses which operation a failed close is reported as.
int BlockFile::close() {
    return failure(platform::close(file_),
                   output_ ? Operation::close_output : Operation::close_input);
}

int BlockFile::identity(platform::FileIdentity& identity) const {
    const auto identified = platform::identity(file_);
    identity = identified.value;
    return failure(identified.error, Operation::open);
}

// Sets `name_` and `output_` as create does but leaves `file_` alone. Call it on the object about
// to be created: on one open for reading, later errors would be reported under the new name.
int BlockFile::names(const char* name, const platform::FileIdentity& identity, bool& same) {
    name_ = name;
    output_ = true;
    const auto looked = platform::names_file(name, identity);
    same = looked.value;
    return failure(looked.error, Operation::create);
}

}  // namespace betapack
