// The snapshot readers on any bytes, each format in turn: a snapshot that reads holds whole
// banks, among them every bank the processor saw, whose memory, screen and program are had
// within them; the run-length unpacking is its plain definition; and the same bytes opened as
// a file of each snapshot name are read the same way.
#include <algorithm>

#include "containers/container.hpp"
#include "containers/snapshot.hpp"
#include "fuzz/support.hpp"

namespace {

void holds(const snapshot::Read& r) {
    if (!r.error.empty()) return;
    const snapshot::Snapshot& s = r.snapshot;
    for (const snapshot::Bytes& bank : s.banks) FUZZ_CHECK(bank.empty() || bank.size() == snapshot::bank_size);
    const unsigned last = s.machine == "16K" ? 1 : 3;
    for (unsigned quarter = 1; quarter <= last; ++quarter) {
        const unsigned n = snapshot::bank_at(s, quarter);
        FUZZ_CHECK(n < s.banks.size() && !s.banks[n].empty());
    }
    const snapshot::Block seen = snapshot::memory(s, 0x4000, last * snapshot::bank_size);
    FUZZ_CHECK(seen.error.empty() && seen.bytes.size() == last * snapshot::bank_size);
    FUZZ_CHECK(std::equal(s.banks[5].begin(), s.banks[5].end(), seen.bytes.begin()));
    const snapshot::Bytes screen = snapshot::screen(s);
    FUZZ_CHECK(screen.empty() || screen.size() == 6912);
    const snapshot::Program p = snapshot::basic_program(s);
    if (p.problem.empty()) {
        FUZZ_CHECK(p.data.size() + 1 == p.e_line - p.prog);
        FUZZ_CHECK(p.program_length == p.vars - p.prog);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const snapshot::Bytes input(data, data + size);
    holds(snapshot::read_sna(input));
    holds(snapshot::read_z80(input, true));
    holds(snapshot::read_z80(input, false));
    holds(snapshot::read_szx(input));
    // The unpacking a byte at a time and the one that copies between ED bytes agree.
    for (const std::size_t out : {std::size_t{0}, std::size_t{7}, std::size_t{300}, snapshot::bank_size}) {
        for (const bool marked : {false, true}) {
            const snapshot::Unpacked fast = snapshot::z80_unpacked(data, size, out, marked);
            const snapshot::Unpacked plain = snapshot::z80_unpacked_plain(data, size, out, marked);
            FUZZ_CHECK(fast.error == plain.error);
            FUZZ_CHECK(!plain.error.empty() || fast.bytes == plain.bytes);
        }
    }
    for (const char* name : {"x.sna", "x.z80", "x.szx", "x"}) {
        const containers::Opened opened = containers::open_recognised(input, name);
        if (!containers::is_snapshot(opened.recognition())) continue;
        const snapshot::Read r = containers::snapshot_of(opened);
        FUZZ_CHECK(r.error.empty());
        holds(r);
        FUZZ_CHECK(containers::check(opened).size() == r.snapshot.problems.size());
    }
    return 0;
}
