// Whole files for the programs that read their input at once and write their output at once:
// a file, or "-" for standard input or standard output. This is the one way betadisk, basin and
// basout write a file: never onto an input, whole or not at all, and keeping what the user set
// on a file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace output {

struct Whole {
    std::vector<std::uint8_t> bytes;
    std::string error;  // "cannot open: ...", "cannot read: ...", "larger than N bytes"
    bool too_large = false;
    platform::FileIdentity identity;  // of the file read, for the outputs to be held against
};

// The file's bytes, at most `limit` of them (a larger file is an error), read through one
// open of it (a FIFO is opened once). `reuse`: a buffer whose room the bytes may take, so that
// a run over many files does not ask the system for fresh memory for each. A file whose
// identity cannot be learnt is an error: no output could be told apart from it.
[[nodiscard]] Whole read_whole(const std::string& name, std::size_t limit, std::vector<std::uint8_t> reuse = {});
// The same, for a file that must begin with `signature`: its first bytes are read and held
// against it before the rest, and a file that begins otherwise is refused with `refusal`
// at once (not after megabytes of it have been read).
[[nodiscard]] Whole read_whole_starting(const std::string& name, std::size_t limit,
                                        const std::vector<std::uint8_t>& signature, const std::string& refusal);
// The same from a file opened already, which stays open.
[[nodiscard]] Whole read_open(platform::File file, std::size_t limit, std::vector<std::uint8_t> reuse = {});

// What an output must not be, and whether it may take the place of a file.
struct OutputRules {
    std::vector<platform::FileIdentity> inputs;  // the files read: an output that is one is refused
    bool replace = true;                         // false: a file standing there is refused
    bool devices = true;                         // false: a device or a FIFO is refused too
    std::string program = "the program";         // who refuses it, in the message
    bool through_links = true;                   // false: a symbolic link standing there is refused
};

// What write_whole says when standard output's reader has gone (a pipe closed by `| head`):
// a program then ends quietly, with status 1, as a filter ended by the signal would.
inline constexpr std::string_view reader_gone = "its reader has gone";

// Writes `bytes` as the file `name` ("-": standard output):
// - never onto an input, by the identity of the file whatever name or link leads to it;
// - a plain file is written beside its place under a name of its own and renamed there when it
//   is whole and durable, so that a failure or a signal leaves what stood there (or nothing);
//   one that stood there gives its owner, group and mode to the new one, and a symbolic link
//   to it stays a link (the file it leads to is replaced); a file with other hard links is
//   refused, since the new one would split them;
// - a device or a FIFO (or a link to one) takes the bytes as they come, and is never replaced
//   (or, where the rules say so, is refused: a name a program chose itself may be one by chance).
// Empty, or why not.
[[nodiscard]] std::string write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                      const OutputRules& rules);

// A file to change in place: read whole under a lock that is held until it is replaced, or
// until this goes, so that two runs at once change it one after the other and neither loses
// the other's change. Only a plain file is opened (checked before the open, as a FIFO would
// keep it waiting); what stands at the name is examined again after the read, since a run
// before this one may have put a new file in its place.
class Changing {
public:
    Changing() = default;
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
    ~Changing() { platform::unlock(lock_); }

    // Reads `name`, at most `limit` bytes; empty, or why not: "cannot examine: ...", what
    // stands there when it is no plain file (`program` writes only files), "cannot open: ...",
    // "cannot read: ...", or `too_large`.
    [[nodiscard]] std::string open(const std::string& name, std::size_t limit, const std::string& program,
                                   const std::string& too_large);
    // The changed bytes in the file's place, as write_whole puts them, while the lock holds.
    [[nodiscard]] std::string replace(const std::vector<std::uint8_t>& changed) const;

    std::vector<std::uint8_t> bytes;

private:
    platform::Standing standing_;
    platform::Lock lock_;
};

// A folder of a name the program makes itself inside its output folder (one for each member
// of an archive): made where nothing stands, taken where a folder does, and refused where a
// symbolic link stands, so that no file goes outside the output folder through one. Empty,
// or why not.
[[nodiscard]] std::string own_folder(const std::string& path, const std::string& program);

// Why a file of these facts cannot be replaced by a new one, or empty: "no such file", "a
// folder, not a file", "a FIFO or a device, not a file: PROGRAM writes only files", "a
// symbolic link to nothing".
[[nodiscard]] std::string not_replaceable(const platform::FileFacts& facts, const std::string& program);

// A file name as typed, for a message: UTF-8 characters as they are (a Windows path keeps its
// single backslashes), and only the bytes a terminal would act on (control bytes, C1 controls,
// bytes that are no UTF-8) as \xNN, so that no name can move the cursor or change the colours.
[[nodiscard]] std::string shown_name(const std::string& name);

// The folder part of a path ("" for a name alone), for the file written beside it.
[[nodiscard]] std::string folder_of(const std::string& path);

}  // namespace output
