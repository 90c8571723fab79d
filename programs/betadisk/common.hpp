// What betadisk's commands share, and the commands themselves, one file a group: listing and
// checking, extracting, changing an image, converting. Each reads whole files into memory (an
// image is at most a few MiB) and asks the containers for what it needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.hpp"
#include "containers/container.hpp"
#include "containers/tap.hpp"
#include "betafile/start_address.hpp"
#include "inputs/inputs.hpp"
#include "output/files.hpp"
#include "platform/platform.hpp"
#include "trdos/pc_names.hpp"

namespace betadisk {

using namespace containers;
using tape::check_tape;
using tape::disk_file_of;
using tape::list_tape;
using tape::tape_file_of;
using tape::ToDisk;
using tape::ToTape;
using trdos::entry_label;
using trdos::format;
using trdos::Moved;
using trdos::pc_name_of;
using trdos::PcName;
using trdos::PcNames;
using trdos::shown;
using trdos::shown_width;
using trdos::Trd;
using trdos::Unfiled;
using trdos::wanted_entry;
using trdos::wildcard_match;

inline constexpr int exit_problem = 1;
inline constexpr int exit_usage = 2;
// An SCL of 255 files of 255 sectors each, and some room: nothing larger is an image.
inline constexpr std::size_t largest_file = 17u << 20;

// The command line after the command: the words, and the options among them.
struct Words {
    std::vector<std::string> positional;
    bool data = false, force = false, replace = false, cp866 = false, json = false, svg = false;
    std::string directory, name, type, start, autostart, program_length, tracks = "80", sides = "2", output;
    bool has_output = false;
    bool boot_rename = false;            // boot --rename
    bool help = false, version = false;  // -h or --help, --version after the command
    bool has_name = false, has_type = false, has_start = false, has_autostart = false, has_program_length = false;
    std::string from, length, bank;  // extract of a snapshot: a block of its memory, or a bank
    bool has_from = false, has_length = false, has_bank = false;
    std::string error;
};

// The commands, each over the words after its name; the status it ends with.
int list(const Words& w);
int check_files(const Words& w);
int extract(const Words& w);
int make_new(const Words& w);
int add(const Words& w);
int remove(const Words& w);
int rename(const Words& w);
int relabel(const Words& w);
int move(const Words& w);
int repair_image(const Words& w);
int convert(const Words& w);
int map(const Words& w);
int boot(const Words& w);

// Messages: "betadisk: TEXT" on standard error; `out` writes to standard output, and a failure
// there (a full disk, a pipe whose reader has gone, a closed descriptor) is said, and the
// command ends with status 1. usage_error ends with status 2, refuse with 1.
void write_text(cli::Writer write, std::string_view text);
void say(std::string_view text);
[[nodiscard]] bool out(std::string_view text);
int usage_error(std::string_view text);
int refuse(std::string_view text);
// A name as typed, in a message: the bytes a terminal would act on are shown, not sent.
[[nodiscard]] std::string typed(std::string_view name);
[[nodiscard]] std::string lower(std::string_view text);
[[nodiscard]] bool ends_with(std::string_view text, std::string_view end);

// Writes an output file of extract, new or convert: a new one, or with --force in the place
// of a plain file that stands there; never one of `inputs`, with or without --force.
[[nodiscard]] bool write_output(const std::string& path, const Bytes& bytes, bool force,
                                const std::vector<platform::FileIdentity>& inputs, bool devices = false);
// The same for a file that extract names itself, after a file of the image, in its output
// folder: a symbolic link that stands at that name (planted there, or left by another run) is
// refused, --force or not, so that no file goes outside the folder through it.
[[nodiscard]] bool write_extracted(const std::string& path, const Bytes& bytes, bool force,
                                   const std::vector<platform::FileIdentity>& inputs);

[[nodiscard]] std::string checksum_warning(const std::string& name, const Bytes& bytes);

// A number as an address or a length is given: decimal, $8000, #8000 (as GENS writes it) or
// 0x8000; `address_of` is false when the text is none, or more than `most`.
[[nodiscard]] betafile::StartAddress start_address_of(const std::string& text);
// The name a PC file takes from its file name: without folders and extension, the PC form's
// %XX back as bytes, 8 bytes at most.
[[nodiscard]] std::string name_from(const std::string& path);
[[nodiscard]] bool address_of(const std::string& text, unsigned long most, unsigned long& value);
// What is wrong with --name and --type as given (1 to 8 bytes, exactly one byte), or empty.
[[nodiscard]] std::string name_and_type_fault(const Words& w);
// The banks a snapshot holds, "0 1 2 ...", for a message.
[[nodiscard]] std::string banks_of(const snapshot::Snapshot& s);

// A file that was read and opened (containers::open_recognised): what it is, and for a disk
// image its disk, read once. Read whole ("-": standard input), a FIFO or a device too, up to
// the size of the largest image, a member of a container by its path; `reuse`: a buffer
// whose room it may take; `known_only`: a file of no kind betadisk reads is refused (false:
// it is a PC file, to add). A failure is reported.
using Input = inputs::Read;
[[nodiscard]] Input read_input(const std::string& name, Bytes reuse = {}, bool known_only = true);

// The catalogue entries that the words name: NAME.T, a number as list shows it, or a pattern.
// For remove, a name that two live files share is refused: the number tells which.
struct Chosen {
    std::vector<std::size_t> indices;
    std::string error;
};
[[nodiscard]] bool is_number(std::string_view word);
[[nodiscard]] Chosen choose(const std::vector<Entry>& entries, const std::vector<std::string>& words, bool for_remove,
                            bool cp866);

// The image to change: recognised as a disk image or an SCL, held locked (by `file`) from
// its read until the changed image has been renamed over it.
class Image {
public:
    std::string name;
    Opened opened;
    output::Changing file;
    bool ok = false;
};

void load_image(const std::string& name, Image& image);
// The changed image in the place of the old one, while the lock is still held.
[[nodiscard]] bool commit(const Image& image);

// What a conversion cannot carry, one line a file: refused (each said) unless --force, which
// goes ahead and says each as lost. True when the run may go on. `adding`: the files go onto
// a disk by add, and the words are add's.
[[nodiscard]] bool losses_allowed(const std::string& name, const std::vector<std::string>& losses, bool force,
                                  bool adding = false);

}  // namespace betadisk
