#include "disk/disk.hpp"

namespace disk {

const Sector* Disk::find(std::size_t track, unsigned id) const {
    if (track >= tracks.size()) return nullptr;
    for (const Sector& s : tracks[track].sectors) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

}  // namespace disk
