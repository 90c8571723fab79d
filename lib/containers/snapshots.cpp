// The row of the snapshots (SNA, Z80, SZX): read only, no catalogue of files; what is had of
// one is its screen, its BASIC program and blocks of its memory, which the programs ask for.
#include <array>

#include "containers/container.hpp"
#include "containers/parts.hpp"

namespace containers {

using namespace parts;

namespace {

constexpr std::array<std::string_view, 3> snapshot_extensions{"sna", "z80", "szx"};

constexpr std::string_view read_only_snapshot =
    "a snapshot is read only here: betadisk extract SNAPSHOT --from ADDRESS --length BYTES makes a file of its "
    "memory";

// The snapshot read by the format its marks and its name give: SZX by its signature, Z80 by
// its second header or its name, SNA by its size.
snapshot::Read read_by_marks(const Bytes& bytes, std::string_view extension) {
    if (snapshot::szx_signed(bytes)) return snapshot::read_szx(bytes);
    const bool z80_named = extension == "z80";
    if (z80_named || (snapshot::z80_marked(bytes) && extension != "sna")) {
        snapshot::Read z80 = snapshot::read_z80(bytes, z80_named);
        if (z80.error.empty() || z80_named || !snapshot::sna_sized(bytes)) return z80;
    }
    return snapshot::read_sna(bytes);
}

bool marked(const Bytes& bytes) {
    return snapshot::szx_signed(bytes) || snapshot::z80_marked(bytes) || snapshot::sna_sized(bytes);
}

std::string read_only_add(const Opened&, const NewFile&, Bytes&) { return std::string(read_only_snapshot); }
std::string read_only_rename(const Opened&, std::size_t, const Entry&, Bytes&) {
    return std::string(read_only_snapshot);
}
std::string read_only_remove(const Opened&, std::size_t, Bytes&) { return std::string(read_only_snapshot); }
Repair read_only_repair(const Opened&, Bytes&) { return {{}, std::string(read_only_snapshot)}; }

}  // namespace

namespace parts {

const Row snapshot_row{
    Kind::snapshot,
    "snapshot",
    snapshot_extensions,
    false,
    [](const Opened& opened, Kind named, std::vector<Reading>& fits) {
        // A version 1 Z80 has no mark but its name; any other snapshot is read where its marks
        // are, and fits when the whole of it reads.
        const Bytes& bytes = opened.bytes();
        const std::string extension = disk::extension_of(opened.name());
        if (!marked(bytes) && !(named == Kind::snapshot && extension == "z80")) return;
        if (read_by_marks(bytes, extension).error.empty()) {
            fits.push_back({Kind::snapshot, snapshot::szx_signed(bytes) ? 1 : 3, false});
        }
    },
    [](const Bytes& bytes) { return marked(bytes) ? read_by_marks(bytes, {}).error : std::string(); },
    false,
    false,
    false,
    "a snapshot has no label",
    "a snapshot holds no free space to gather",
    [](const Opened&) { return std::vector<Entry>{}; },
    [](const Opened&, std::size_t) {
        return Data{{}, "a snapshot holds no files: betadisk extract SNAPSHOT --from ADDRESS --length BYTES"};
    },
    [](const Opened& file, bool) { return snapshot_of(file).snapshot.problems; },
    read_only_add,
    read_only_rename,
    read_only_remove,
    read_only_repair,
    [] { return Bytes{}; },
    [](const Opened&, bool) {
        Held held;
        held.refusal =
            "a snapshot holds no TR-DOS files: betadisk extract SNAPSHOT --from ADDRESS --length BYTES makes one "
            "of its memory";
        return held;
    },
    [](const Held&, std::string_view) {
        return Built{{}, {}, {}, "betadisk writes no snapshot"};
    },
    nullptr,
    read_only_snapshot,
    [](const Bytes& bytes, std::string_view extension) { return read_by_marks(bytes, extension).error; },
};

}  // namespace parts

bool is_snapshot(const Recognition& r) { return r.kind == Kind::snapshot; }

snapshot::Read snapshot_of(const Opened& file) {
    if (file.kind() != Kind::snapshot) return {{}, "not a snapshot"};
    return read_by_marks(file.bytes(), disk::extension_of(file.name()));
}

}  // namespace containers
