/*
 * Sector bytes are views into shared, unchanging buffers, and a new buffer is made only for bytes
 * given outright or filled out with zeros.
 */
#include "disk/disk.hpp"

#include <algorithm>
#include <cstring>

namespace disk {

Held hold(Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); }

SectorBytes::SectorBytes(Bytes bytes) : count_(bytes.size()) {
    if (!bytes.empty()) held_ = hold(std::move(bytes));
}

SectorBytes::SectorBytes(Held held, std::size_t at, std::size_t count)
    : held_(count == 0 ? nullptr : std::move(held)), at_(count == 0 ? 0 : at), count_(count) {}

Bytes SectorBytes::copy(std::size_t size) const {
    Bytes bytes(begin(), begin() + std::min(size, count_));
    bytes.resize(size, 0);
    return bytes;
}

// With 1000 bytes held, 256 from 768 would end at 1024, so the 232 left are copied and 24 zeros
// follow. From 1000 on, all are zeros.
SectorBytes padded(const Held& held, std::size_t at, std::size_t size) {
    if (at + size <= held->size()) return {held, at, size};
    return SectorBytes(held, at, held->size() > at ? held->size() - at : 0).copy(size);
}

// Contents decide, not which buffer holds them. Empty runs skip memcmp, as their data pointer is
// null.
bool operator==(const SectorBytes& a, const SectorBytes& b) {
    return a.count_ == b.count_ && (a.count_ == 0 || std::memcmp(a.data(), b.data(), a.count_) == 0);
}

bool operator==(const SectorBytes& a, const Bytes& b) {
    return a.count_ == b.size() && (a.count_ == 0 || std::memcmp(a.data(), b.data(), a.count_) == 0);
}

const Sector* Disk::find(std::size_t track, unsigned id) const {
    if (track >= tracks.size()) return nullptr;
    for (const Sector& s : tracks[track].sectors) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

}  // namespace disk
