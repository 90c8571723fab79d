/*
 * Turns a catalogue entry into the header and bytes of a Beta-disk file and back, and judges
 * whether given bytes are such a file. Reading goes through read_header and then entry_of; writing
 * goes through header_of inside beta_file. The checks compare the size with 17 bytes first,
 * because read_header pads short input with zeros instead of failing.
 */
#include "containers/beta_file.hpp"

#include <algorithm>

namespace containers {

using betafile::header_size;
using trdos::Entry;
using trdos::format;

bool beta_size_agrees(const Bytes& b) {
    return b.size() >= header_size && betafile::size_agrees(read_header(b), b.size());
}

bool beta_checksum_holds(const Bytes& b) { return b.size() >= header_size && betafile::checksum_holds(read_header(b)); }

std::string beta_file_evidence(const Bytes& b) {
    if (b.size() < header_size) return format("%zu bytes, shorter than its 17-byte header", b.size());
    return betafile::evidence(read_header(b), b.size());
}

Entry entry_of(const betafile::BETAHEADER& header) {
    Entry e;
    e.name = header.INFO.FNAME;
    e.type = header.INFO.EXT;
    e.start = header.INFO.STADR;
    e.length = header.INFO.SIZE;
    e.sectors = header.INFO.SECT;
    return e;
}

betafile::BETAHEADER header_of(const Entry& entry) {
    betafile::BETAHEADER header;
    header.INFO.FNAME = entry.name;
    header.INFO.EXT = entry.type;
    header.INFO.STADR = entry.start;
    header.INFO.SIZE = entry.length;
    header.INFO.NULL_ = 0;
    header.INFO.SECT = entry.sectors;
    // Must follow the INFO assignments: CONT() takes the fields as they are now, and one set later
    // would leave A stale.
    header.A = betafile::checksum(header.CONT());
    return header;
}

betafile::BETAHEADER read_header(const Bytes& file) {
    std::array<std::uint8_t, header_size> bytes{};
    std::copy_n(file.begin(), std::min(file.size(), header_size), bytes.begin());
    return betafile::decode(bytes.data());
}

Bytes beta_file(const Entry& entry, const Bytes& sectors) {
    const auto header = betafile::encode(header_of(entry));
    // The size comes from `sectors`, not entry.sectors, so the caller keeps them in step: 512
    // bytes make a file of 529.
    Bytes file(header_size + sectors.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(sectors.begin(), sectors.end(), file.begin() + header_size);
    return file;
}

std::vector<std::string> check_beta_file(const Bytes& file) {
    if (file.size() < header_size) return {format("only %zu bytes, shorter than a 17-byte header", file.size())};
    return betafile::problems(read_header(file), file.size());
}

}  // namespace containers
