// betadisk's command line: the help, the options each command takes, and the command run.
#include "betadisk/commands.hpp"

#include <algorithm>

#include "betadisk/common.hpp"

#ifndef BETABRIDGE_VERSION
#define BETABRIDGE_VERSION "unknown"
#endif

namespace betadisk {
namespace {

constexpr std::string_view help_text =
    "Usage: betadisk COMMAND ARGUMENTS\n"
    "Inspects, checks and repairs Beta-disk files and TR-DOS disk images (TRD, FDI, UDI, TD0\n"
    "and SCL), reads tapes (TAP and TZX), and moves files in and out of them.\n"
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
    "  betadisk rename IMAGE FILE NEWNAME[.T]  a file's name, and its type with .T\n"
    "  betadisk label IMAGE LABEL        a TRD's label\n"
    "  betadisk move IMAGE [--force]     TR-DOS MOVE: deleted files go, the free space is one run;\n"
    "                                    sectors no file holds stay, and are written over only\n"
    "                                    with --force\n"
    "  betadisk repair IMAGE             rewrites a TRD's disk information, an SCL's count and\n"
    "                                    checksum, from the catalogue\n"
    "  betadisk convert IN OUT [--force] between disk images (.trd, .fdi, .udi; .td0 read only),\n"
    "                                    SCL and tapes (.tap, .tzx), as OUT's extension says;\n"
    "                                    what OUT cannot carry is refused and named, and --force\n"
    "                                    goes ahead, naming each loss\n"
    "  betadisk map IMAGE [-o OUT] [--svg] [--force]\n"
    "                                    where the files, the free sectors and the data no file\n"
    "                                    holds lie, a cell a sector: a grid with a legend (in\n"
    "                                    colour on a terminal), or an SVG (OUT ending .svg, or\n"
    "                                    --svg)\n"
    "  betadisk --help                   this help\n"
    "  betadisk --version                the version\n"
    "\n"
    "A FILE on an image is NAME.T (its name without trailing blanks, a dot, its type letter),\n"
    "its number in the catalogue as list shows it, or a pattern with * and ? ('*.C').\n"
    "--cp866 shows names' bytes from 0x80 on as code page 866 characters; without it they\n"
    "show as \\xNN. -- ends the options.\n"
    "Status: 0 done, 1 a problem found or a command refused, 2 a usage error.\n"
    "See betadisk(1).\n";

Words parse(int argc, const char* const* argv, std::initializer_list<std::string_view> allowed) {
    Words w;
    bool options = true;
    const auto allows = [&](std::string_view o) {
        return std::find(allowed.begin(), allowed.end(), o) != allowed.end();
    };
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            w.positional.emplace_back(a);
            continue;
        }
        if (!allows(a)) {
            w.error = "unknown option " + typed(a);
            return w;
        }
        const auto value = [&](std::string& into, bool& has) {
            if (i + 1 >= argc) {
                w.error = std::string(a) + " needs a value";
                return;
            }
            into = argv[++i];
            has = true;
        };
        bool unused = false;
        if (a == "--data") w.data = true;
        if (a == "--force") w.force = true;
        if (a == "--replace") w.replace = true;
        if (a == "--cp866") w.cp866 = true;
        if (a == "--json") w.json = true;
        if (a == "--svg") w.svg = true;
        if (a == "-C") value(w.directory, unused);
        if (a == "-o") value(w.output, w.has_output);
        if (a == "--name") value(w.name, w.has_name);
        if (a == "--type") value(w.type, w.has_type);
        if (a == "--start") value(w.start, w.has_start);
        if (a == "--autostart") value(w.autostart, w.has_autostart);
        if (a == "--program-length") value(w.program_length, w.has_program_length);
        if (a == "--tracks") value(w.tracks, unused);
        if (a == "--sides") value(w.sides, unused);
        if (!w.error.empty()) return w;
    }
    return w;
}

}  // namespace

int run(int argc_as_given, const char* const* argv_as_given) {
    const platform::Arguments args = cli::start(argc_as_given, argv_as_given);
    const int argc = args.count;
    const char* const* argv = args.values;
    if (argc < 2) return usage_error("no command");
    const std::string_view command = argv[1];
    if (command == "--help" && argc == 2) {
        return out(help_text) ? 0 : exit_problem;
    }
    if (command == "--version" && argc == 2) {
        return out("betadisk (betabridge) " BETABRIDGE_VERSION "\n") ? 0 : exit_problem;
    }
    const auto words = [&](std::initializer_list<std::string_view> allowed) { return parse(argc, argv, allowed); };
    Words w;
    if (command == "list" || command == "check") {
        w = words({"--cp866", "--json"});
    } else if (command == "remove") {
        w = words({"--cp866"});
    } else if (command == "repair") {
        w = words({});
    } else if (command == "extract") {
        w = words({"-C", "-o", "--data", "--force", "--cp866"});
    } else if (command == "new") {
        w = words({"--force", "--tracks", "--sides"});
    } else if (command == "convert") {
        w = words({"--force"});
    } else if (command == "rename" || command == "label") {
        w = words({"--cp866"});
    } else if (command == "move") {
        w = words({"--cp866", "--force"});
    } else if (command == "map") {
        w = words({"-o", "--svg", "--force"});
    } else if (command == "add") {
        w = words({"--name", "--type", "--start", "--autostart", "--program-length", "--replace", "--force"});
    } else {
        return usage_error("unknown command " + typed(command));
    }
    if (!w.error.empty()) return usage_error(w.error);
    if ((command == "list" || command == "check") && w.positional.empty()) {
        return usage_error(std::string(command) + " needs a file");
    }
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
    return convert(w);
}

}  // namespace betadisk
