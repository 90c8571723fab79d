// The JSON objects of list --json and check --json, written with nlohmann/json.
#include "betadisk/json.hpp"

#include <nlohmann/json.hpp>

#include "basic/basic.hpp"
#include "tape/tape.hpp"

namespace betadisk {
namespace {

using nlohmann::json;

std::string text_of(const std::array<std::uint8_t, 8>& bytes, bool cp866) {
    return trdos::shown(std::string(bytes.begin(), bytes.end()), cp866);
}

json basic_json(const trdos::Entry& e, const trdos::Bytes& sectors) {
    const basic::Fields f = basic::fields_of(e.start, e.length, sectors);
    return {{"program_length", f.program},
            {"variables_length", f.variables},
            {"autostart", f.autostart >= 0 ? json(f.autostart) : json(nullptr)}};
}

json entry_json(const trdos::Bytes& image, trdos::Kind kind, std::size_t index, const trdos::Entry& e, bool cp866) {
    json entry = {{"number", index + 1},
                  {"file", trdos::shown(e.display_name(), cp866)},
                  {"name", text_of(e.name, cp866)},
                  {"type", trdos::shown(std::string(1, static_cast<char>(e.type)), cp866)},
                  {"start", e.start},
                  {"length", e.length},
                  {"sectors", e.sectors},
                  {"deleted", e.deleted()}};
    if (kind == trdos::Kind::trd) {
        entry["track"] = e.first_track;
        entry["sector"] = e.first_sector;
    }
    if (e.type == 'B' && !e.deleted()) entry["basic"] = basic_json(e, trdos::file_data(image, kind, index).sectors);
    return entry;
}

}  // namespace

std::string file_json(const std::string& name, const trdos::Bytes& bytes, const trdos::Recognition& r, bool cp866,
                      const std::vector<std::string>& problems) {
    json object = {{"file", name}};
    if (r.kind == trdos::Kind::beta_file) {
        const betafile::BETAHEADER header = trdos::read_header(bytes);
        const trdos::Entry e = trdos::entry_of(header);
        object["kind"] = "beta-disk file";
        object["name"] = text_of(e.name, cp866);
        object["type"] = trdos::shown(std::string(1, static_cast<char>(e.type)), cp866);
        object["start"] = e.start;
        object["length"] = e.length;
        object["byte13"] = header.INFO.NULL_;
        object["sectors"] = e.sectors;
        object["checksum"] = header.A;
        object["checksum_holds"] = betafile::checksum_holds(header);
        object["size"] = bytes.size();
        if (e.type == 'B') {
            const trdos::Bytes sectors(bytes.begin() + static_cast<long>(std::min(bytes.size(), betafile::header_size)),
                                       bytes.end());
            object["basic"] = basic_json(e, sectors);
        }
    } else {
        const bool trd = r.kind == trdos::Kind::trd;
        object["kind"] = trd ? "trd" : "scl";
        const std::vector<trdos::Entry> entries = trdos::entries_of(bytes, r.kind);
        json files = json::array();
        std::size_t deleted = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            deleted += entries[i].deleted();
            files.push_back(entry_json(bytes, r.kind, i, entries[i], cp866));
        }
        object["files"] = files;
        if (trd) {
            const trdos::Trd info = trdos::read_trd(bytes);
            object["label"] = text_of(info.label, cp866);
            object["deleted"] = deleted;
            object["free_sectors"] = info.free_sectors;
            object["disk_type"] = info.disk_type;
        }
    }
    object["problems"] = problems;
    return object.dump(2);
}

std::string tape_json(const std::string& name, const trdos::Bytes& bytes, bool cp866,
                      const std::vector<std::string>& problems) {
    const tape::Blocks blocks = tape::blocks_of(bytes);
    json files = json::array();
    std::size_t number = 0;
    for (const tape::File& f : tape::files_of(blocks)) {
        static constexpr const char* types[] = {"program", "numbers", "characters", "bytes"};
        json file = {{"number", ++number},
                     {"block", f.first_block},
                     {"name", trdos::shown(f.name, cp866)},
                     {"type", f.type == tape::Type::headerless ? "headerless" : types[static_cast<int>(f.type)]},
                     {"length", f.data.size()}};
        if (f.type == tape::Type::program) {
            file["autostart"] = f.param1 < 32768 ? json(f.param1) : json(nullptr);
            file["program_length"] = f.param2;
        } else if (f.type == tape::Type::bytes) {
            file["start"] = f.param1;
        }
        files.push_back(file);
    }
    const json object = {{"file", name}, {"kind", "tap"}, {"files", files}, {"problems", problems}};
    return object.dump(2);
}

}  // namespace betadisk
