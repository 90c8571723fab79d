// TD0, the images of Teledisk, plain or with its advanced compression; read only (see td0.cpp).
#pragma once

#include <string>

#include "disk/disk.hpp"

namespace disk {

// Why the bytes are no TD0 read here, "TD0: ..."; empty when its header, every track and
// sector header and every sector's data decode and their CRCs hold.
[[nodiscard]] std::string td0_evidence(const Bytes& bytes);
// The disk, its sectors' decoded data held in one block of its own.
[[nodiscard]] Disk read_td0(const Held& bytes);

}  // namespace disk
