// betadisk's command line: the help, the options each command takes, and the command run.
#include "betadisk/commands.hpp"

#include <algorithm>

#include "betadisk/common.hpp"

#ifndef BETABRIDGE_VERSION
// Used when the build does not define the version. It is joined to the text around it as adjacent
// string literals, so a definition from the build must be a quoted string, not a bare number.
#define BETABRIDGE_VERSION "unknown"
#endif

namespace betadisk {
namespace {

// Printed as it stands by betadisk --help. It is separate from the table of commands below, which
// feeds each command's own help, so a new command or option has to be written in both.
constexpr std::string_view help_text =
    "Usage: betadisk COMMAND ARGUMENTS\n"
    "Inspects, checks and repairs Beta-disk files (the layout known as Hobeta), TR-DOS disk\n"
    "images (TRD, FDI, UDI, TD0, HFE and SCL) and tapes (TAP and TZX), and moves files in and\n"
    "out of them; reads archives (ZIP, gzip) and snapshots (SNA, Z80, SZX).\n"
    "\n"
    "  betadisk list FILE... [--json] [--cp866]   the catalogue of an image or a tape, or a\n"
    "                                    Beta-disk file's header\n"
    "  betadisk check FILE... [--json] [--cp866]  every problem found, one line each; status 1\n"
    "                                    if any\n"
    "  betadisk extract IMAGE [FILE...] [-C DIR] [-o OUT] [--data] [--force] [--cp866]\n"
    "                                    files as Beta-disk files NAME.$T (all when none is named);\n"
    "                                    --data: their data alone, as NAME.T; given a Beta-disk\n"
    "                                    file, --data unwraps it; -o: the one file to OUT\n"
    "                                    (- : standard output)\n"
    "  betadisk extract SNAPSHOT (--from ADDRESS --length BYTES | --bank N) [--name N] [--type T]\n"
    "                   [--start S] [-o OUT] [--data]\n"
    "                                    a block of a snapshot's memory (SNA, Z80, SZX) or a\n"
    "                                    RAM bank, as a Beta-disk file\n"
    "  betadisk new IMAGE.trd [LABEL] [--tracks 80|40] [--sides 2|1] [--force]\n"
    "                                    an empty TRD (80 tracks, two sides unless said)\n"
    "  betadisk new IMAGE.scl [--force]           an empty SCL\n"
    "  betadisk add IMAGE FILE... [--replace] [--force]\n"
    "                                    Beta-disk files, and tapes' files, onto an image\n"
    "  betadisk add IMAGE FILE... [--name N] [--type T] [--start S] [--replace]\n"
    "                                    PC files, wrapped as diskwrap wraps them (N: the file's\n"
    "                                    name by default, T: C; S: decimal,\n"
    "                                    $8000, #8000 or 0x8000; --type B: a BASIC program's\n"
    "                                    bytes, with [--autostart LINE] [--program-length N])\n"
    "  betadisk remove IMAGE FILE... [--cp866]    deletes files as TR-DOS does\n"
    "  betadisk rename IMAGE FILE NEWNAME[.T] [--cp866]\n"
    "                                    a file's name, and its type with .T\n"
    "  betadisk label IMAGE LABEL        a TRD's label\n"
    "  betadisk move IMAGE [--force]     TR-DOS MOVE: deleted files go, the free space is one run;\n"
    "                                    sectors no file holds stay, and are written over only\n"
    "                                    with --force\n"
    "  betadisk repair IMAGE             rewrites a TRD's disk information, an SCL's count and\n"
    "                                    checksum, from the catalogue\n"
    "  betadisk convert IN OUT [--force] between disk images (.trd, .fdi, .udi, .hfe; .td0 read\n"
    "                                    only; .img, a plain sector image, written only),\n"
    "                                    SCL and tapes (.tap, .tzx), as OUT's extension says;\n"
    "                                    what OUT cannot carry is refused and named, and --force\n"
    "                                    goes ahead, naming each loss\n"
    "  betadisk boot IMAGE [FILE] [--rename] [--force]\n"
    "                                    makes TR-DOS start a BASIC program when it boots the\n"
    "                                    disk: a boot file that runs FILE (the only B file when\n"
    "                                    none is named), or, with --rename, FILE renamed boot\n"
    "  betadisk map IMAGE [-o OUT] [--svg] [--force]\n"
    "                                    where the files, the free sectors and the data no file\n"
    "                                    holds lie, a cell a sector: a grid with a legend (in\n"
    "                                    colour on a terminal), or an SVG (OUT ending .svg, or\n"
    "                                    --svg)\n"
    "  betadisk COMMAND --help           that command's own help\n"
    "  -h, --help                        show this help\n"
    "  --version                         show the version\n"
    "\n"
    "A FILE to read may be a member of an archive or a file on an image, named after it:\n"
    "game.zip:game.trd, game.trd:boot.B.\n"
    "A FILE on an image is NAME.T (its name without trailing blanks, a dot, its type letter),\n"
    "its number in the catalogue as list shows it, or a pattern with * and ? ('*.C').\n"
    "--cp866 shows names' bytes from 0x80 on as code page 866 characters; without it they\n"
    "show as \\xNN. -- ends the options.\n"
    "Exit status: 0 done, 1 a problem found or a command refused, 2 a usage error.\n"
    "See the manual page: man betadisk\n";

// What each command's own --help adds after its usage lines.
constexpr std::string_view file_words =
    "A FILE is NAME.T, its number as list shows it, or a pattern with * and ? ('*.C').\n";
// Shared by the commands that show or take names. The two blanks at its start matter: help_of uses
// them to tell an option's line from a general remark such as file_words.
constexpr std::string_view cp866_option =
    "  --cp866           show names' bytes from 0x80 on as code page 866 characters\n";
// For commands where --force does nothing but replace an output file. Those where it permits more,
// such as add and move, have their own wording in the table.
constexpr std::string_view force_option = "  --force           replace an existing output file\n";

// A command: its name, its usage lines, what it does, its options (each explained), and the
// options it takes.
struct Command {
    // Compared with the word on the command line exactly, capitals included, and again in run to
    // choose the function.
    std::string_view name;
    // One or more lines, each of which must end in a newline. help_of takes off a line at a time
    // up to its newline, and a last line without one would keep its loop from ending.
    std::string_view usage;
    // Whole lines as well, with the final newline; help_of puts an empty line after them.
    std::string_view does;
    // An element that starts with two blanks is printed among the options; any other goes after
    // them as a remark. An element may run over several lines, and only its start is looked at.
    std::vector<std::string_view> options_text;
    // The exact words that parse lets through for this command. The text above is for the reader
    // only, so an option explained there but absent here would be refused. Help and version are
    // not listed, because parse takes them before it looks here.
    std::vector<std::string_view> options;
};

// The table is built on the first call and lives until the program ends, so pointers and
// references to its entries stay good. Its views point at string literals, which last as long.
const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        {"list",
         "betadisk list FILE... [--json] [--cp866]\n",
         "Shows the catalogue of each image or tape, or a Beta-disk file's header and whether it agrees\n"
         "with itself.\n",
         {"  --json            an array of one object a file, for scripts\n", cp866_option},
         {"--cp866", "--json"}},
        {"check",
         "betadisk check FILE... [--json] [--cp866]\n",
         "Reports every problem found in each file, one line each; the status is 1 if there is any.\n",
         {"  --json            an array of one object a file, with its problems\n", cp866_option},
         {"--cp866", "--json"}},
        {"extract",
         "betadisk extract IMAGE [FILE...] [-C DIR] [-o OUT] [--data] [--force] [--cp866]\n"
         "betadisk extract SNAPSHOT (--from ADDRESS --length BYTES | --bank N) [--name N] [--type T]\n"
         "                 [--start S] [-C DIR] [-o OUT] [--data] [--force]\n",
         "Writes the files of an image or a tape (all of them when none is named) as Beta-disk files\n"
         "NAME.$T; of a snapshot, a block of its memory or one of its RAM banks as one.\n",
         {"  -C DIR            write into DIR, made when it is not there\n",
          "  -o OUT            write the one file named to OUT; - writes standard output\n",
          "  --data            write the data alone, as NAME.T; given a Beta-disk file, unwrap it\n",
          "  --force           replace existing files\n",
          "  --from ADDRESS    a snapshot: where the block begins in the memory the processor saw\n"
          "                    (0x4000 to 0xFFFF: decimal, $8000, #8000 or 0x8000)\n",
          "  --length BYTES    a snapshot: how long the block is\n",
          "  --bank N          a snapshot: its RAM bank N (0 to 7 on a 128K machine; 5, 2 and 0 on a\n"
          "                    48K)\n",
          "  --name N          a snapshot's block: its name on a disk (OUT's or the snapshot's by\n"
          "                    default)\n",
          "  --type T          a snapshot's block: its type letter (OUT's one-letter extension, or C)\n",
          "  --start S         a snapshot's block: its start address (--from, or 0xC000 for a bank)\n", cp866_option,
          file_words},
         {"-C", "-o", "--data", "--force", "--cp866", "--from", "--length", "--bank", "--name", "--type", "--start"}},
        {"new",
         "betadisk new IMAGE.trd [LABEL] [--tracks 80|40] [--sides 2|1] [--force]\nbetadisk new IMAGE.scl [--force]\n",
         "Writes an empty TRD (80 tracks, two sides, 2544 free sectors unless said) or an empty SCL.\n",
         {"  --tracks 80|40    the cylinders of the TRD\n", "  --sides 2|1       the sides of the TRD\n", force_option},
         {"--force", "--tracks", "--sides"}},
        {"add",
         "betadisk add IMAGE FILE... [--replace] [--force]\n"
         "betadisk add IMAGE FILE --name N --type T [--start S] [--replace]\n"
         "betadisk add IMAGE FILE --name N --type B [--autostart LINE] [--program-length N] [--replace]\n",
         "Puts Beta-disk files, a tape's files, or PC files wrapped as diskwrap wraps them, onto an\n"
         "image where TR-DOS would; - adds standard input.\n",
         {"  --name N          the name on the disk (a PC file's own name by default)\n",
          "  --type T          the type letter (C by default)\n",
          "  --start S         the start address: decimal, $8000, #8000 or 0x8000\n",
          "  --autostart LINE  with --type B: the line a program starts at\n",
          "  --program-length N  with --type B: where the variables start\n",
          "  --replace         replace a file of that name and type\n",
          "  --force           add a tape's files even where a disk cannot carry all of them, naming\n"
          "                    each loss\n"},
         {"--name", "--type", "--start", "--autostart", "--program-length", "--replace", "--force"}},
        {"remove",
         "betadisk remove IMAGE FILE... [--cp866]\n",
         "Deletes files as TR-DOS does: the entry is marked deleted, and only the last file on a disk\n"
         "gives its sectors back.\n",
         {cp866_option, file_words},
         {"--cp866"}},
        {"rename",
         "betadisk rename IMAGE FILE NEWNAME[.T] [--cp866]\n",
         "Changes a file's name (1 to 8 bytes) and, given .T, its type.\n",
         {cp866_option, file_words},
         {"--cp866"}},
        {"label",
         "betadisk label IMAGE LABEL\n",
         "Sets a TRD's label (8 bytes at most).\n",
         {cp866_option},
         {"--cp866"}},
        {"move",
         "betadisk move IMAGE [--force]\n",
         "TR-DOS's MOVE: the files keep their order, deleted files go, and the free space becomes one\n"
         "run at the end.\n",
         {"  --force           write over sectors that no file holds and that are not all zeros\n", cp866_option},
         {"--cp866", "--force"}},
        {"repair",
         "betadisk repair IMAGE\n",
         "Rewrites a TRD's disk information, or an SCL's count and checksum, from the catalogue.\n",
         {},
         {}},
        {"convert",
         "betadisk convert IN OUT [--force]\n",
         "Turns an image or a tape into another kind, as OUT's extension says: .trd, .scl, .fdi, .udi,\n"
         ".tap or .tzx. What OUT cannot carry is refused and named.\n",
         {"  --force           go ahead, naming each loss; replace an existing OUT\n"},
         {"--force"}},
        {"boot",
         "betadisk boot IMAGE [FILE] [--rename] [--force]\n",
         "Makes TR-DOS start a BASIC program when it boots the disk: writes a boot file whose one line\n"
         "runs FILE (the image's only B file when none is named).\n",
         {"  --rename          rename FILE to boot instead\n",
          "  --force           replace a boot file that is there already\n", cp866_option, file_words},
         {"--rename", "--force", "--cp866"}},
        {"map",
         "betadisk map IMAGE [-o OUT] [--svg] [--force]\n",
         "Shows where the files, the free sectors and the data no file holds lie, a cell a sector: a\n"
         "grid with a legend (in colour on a terminal), or an SVG.\n",
         {"  -o OUT            write to OUT; an SVG when OUT ends in .svg\n", "  --svg             write an SVG\n",
          force_option},
         {"-o", "--svg", "--force"}},
    };
    return table;
}

// Gives null for a word that is no command, and run turns that into a usage error. Otherwise the
// pointer is into the static table and nobody has to free it.
const Command* command_named(std::string_view name) {
    for (const Command& c : commands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Builds one command's help in a fixed order: usage, what it does, its options, the two options
// that parse accepts for each command, its remarks and the exit statuses. The options text is gone
// through twice, so its elements may be mixed in the table.
std::string help_of(const Command& c) {
    std::string text;
    std::string_view usage = c.usage;
    // The first line gets "Usage: " and the later ones seven blanks, the same width, so the lines
    // of a command with several forms stand under each other.
    for (bool first = true; !usage.empty(); first = false) {
        const std::size_t end = usage.find('\n');
        text += first ? "Usage: " : "       ";
        // The + 1 takes the newline along, both in the copy and in what is removed, so the next
        // pass starts at the next line.
        text += usage.substr(0, end + 1);
        usage.remove_prefix(end + 1);
    }
    text += c.does;
    text += "\n";
    for (const std::string_view line : c.options_text) {
        // Finding the two blanks at position 0, and searching nowhere else, is a test of how the
        // text starts.
        if (line.rfind("  ", 0) == 0) text += line;
    }
    text += "  -h, --help        show this help\n";
    text += "  --version         show the version\n";
    text += "\n";
    for (const std::string_view line : c.options_text) {
        // The opposite test, so each element is printed in exactly one of the two passes.
        if (line.rfind("  ", 0) != 0) text += line;
    }
    text += "Exit status: 0 done, 1 a problem found or a command refused, 2 a usage error.\n";
    text += "See the manual page: man betadisk\n";
    return text;
}

// Sorts the words after the command into options and positional arguments. It prints nothing and
// judges no values: the first mistake is left as text in error and ends the reading, and run
// decides what to do with it. Numbers stay text for the commands to interpret.
Words parse(int argc, const char* const* argv, const std::vector<std::string_view>& allowed) {
    Words w;
    // Turned off by --, after which words that start with a dash are taken as names.
    bool options = true;
    // A whole-word match, so an option and its value must be two words: --name=game or -oOUT
    // written as one is an unknown option.
    const auto allows = [&](std::string_view o) {
        return std::find(allowed.begin(), allowed.end(), o) != allowed.end();
    };
    // Word 0 is the program and word 1 the command, which run has already looked up.
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Only the first -- is dropped. A second one finds options off and becomes a positional
        // argument.
        if (options && a == "--") {
            options = false;
            continue;
        }
        // A lone dash is an argument because it stands for standard input or output. The test for
        // an empty word comes before a[0] is read, and an empty word is passed on as an argument.
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            w.positional.emplace_back(a);
            continue;
        }
        // Reading goes on after this, but an earlier mistake has already ended it: list --help
        // --bogus shows the help, while list --bogus --help is a usage error.
        if (a == "-h" || a == "--help") {
            w.help = true;
            continue;
        }
        if (a == "--version") {
            w.version = true;
            continue;
        }
        // Past this point the word is known to suit the command, so the assignments below need not
        // ask which command it is.
        if (!allows(a)) {
            w.error = "unknown option " + typed(a);
            return w;
        }
        // Takes the next word as the value, whatever it looks like: after --name, the word --type
        // is the name. When the option is the last word there is nothing to take, and error is set
        // instead.
        const auto value = [&](std::string& into, bool& has) {
            if (i + 1 >= argc) {
                w.error = std::string(a) + " needs a value";
                return;
            }
            // Advances the loop's own counter, so that the value is not read again as an option or
            // an argument. The view a still shows the option, as it was made before the step.
            into = argv[++i];
            has = true;
        };
        // Stands in for the flag of those options that have no has_ field: -C, --tracks and
        // --sides. For them a command sees only the text.
        bool unused = false;
        // The names differ, so at most one of these lines acts on a word. An option given twice is
        // no error; the later value replaces the earlier.
        if (a == "--data") w.data = true;
        if (a == "--force") w.force = true;
        if (a == "--replace") w.replace = true;
        if (a == "--cp866") w.cp866 = true;
        if (a == "--json") w.json = true;
        if (a == "--svg") w.svg = true;
        if (a == "--rename") w.boot_rename = true;
        if (a == "-C") value(w.directory, unused);
        // The flag sets an OUT given as an empty word apart from no OUT at all, which the text
        // alone could not show.
        if (a == "-o") value(w.output, w.has_output);
        if (a == "--name") value(w.name, w.has_name);
        if (a == "--type") value(w.type, w.has_type);
        if (a == "--start") value(w.start, w.has_start);
        if (a == "--autostart") value(w.autostart, w.has_autostart);
        if (a == "--program-length") value(w.program_length, w.has_program_length);
        if (a == "--from") value(w.from, w.has_from);
        if (a == "--length") value(w.length, w.has_length);
        if (a == "--bank") value(w.bank, w.has_bank);
        if (a == "--tracks") value(w.tracks, unused);
        if (a == "--sides") value(w.sides, unused);
        // Stops at a missing value, the one mistake the lines above can make.
        if (!w.error.empty()) return w;
    }
    return w;
}

}  // namespace

// The program after main: settles the arguments, answers general help and version, finds the
// command, reads its options and calls its function, whose result is the exit status. From here on
// only the arguments that cli::start returned are used, not those given.
int run(int argc_as_given, const char* const* argv_as_given) {
    const platform::Arguments args = cli::start(argc_as_given, argv_as_given);
    const int argc = args.count;
    const char* const* argv = args.values;
    // Checked before argv[1] is read below.
    if (argc < 2) return usage_error("no command");
    const std::string_view command = argv[1];
    // Only when it is the sole word. With anything after it, --help is looked up as a command and
    // refused as unknown.
    if ((command == "--help" || command == "-h") && argc == 2) {
        // Help that could not be written counts as a problem, so a script does not take a failed
        // write for success.
        return out(help_text) ? 0 : exit_problem;
    }
    if (command == "--version" && argc == 2) {
        return out("betadisk (betabridge) " BETABRIDGE_VERSION "\n") ? 0 : exit_problem;
    }
    const Command* known = command_named(command);
    if (known == nullptr) return usage_error("unknown command " + typed(command));
    // The command must be known first, since its entry says which options parse may accept.
    const Words w = parse(argc, argv, known->options);
    // A command's --help and --version answer before anything else is looked at.
    if (w.help) return out(help_of(*known)) ? 0 : exit_problem;
    // After help, so a command given both options shows its help.
    if (w.version) return out("betadisk (betabridge) " BETABRIDGE_VERSION "\n") ? 0 : exit_problem;
    // Comes after help and version on purpose: a mistake that follows --help on the line does not
    // keep the help from being shown.
    if (!w.error.empty()) return usage_error(w.error);
    // These two take any number of files but need at least one. Other commands look at their own
    // arguments; map, for one, insists on exactly one.
    if ((command == "list" || command == "check") && w.positional.empty()) {
        return usage_error(std::string(command) + " needs a file");
    }
    // Each name in the table needs its line here, spelled the same way. A name without one would
    // run into the last return and be treated as convert.
    if (command == "list") return list(w);
    if (command == "check") return check_files(w);
    if (command == "extract") return extract(w);
    if (command == "new") return make_new(w);
    if (command == "add") return add(w);
    if (command == "remove") return remove(w);
    if (command == "rename") return rename(w);
    if (command == "label") return relabel(w);
    if (command == "move") return move(w);
    if (command == "repair") return repair_image(w);
    if (command == "map") return map(w);
    if (command == "boot") return boot(w);
    // The one command left, as unknown words were turned away above.
    return convert(w);
}

}  // namespace betadisk
