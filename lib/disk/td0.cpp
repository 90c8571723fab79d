// TD0, the images of Teledisk: a 12-byte header ("TD", or "td" for advanced compression, where
// everything after it is one LZSS stream with adaptive Huffman codes), an optional comment
// block, then each track: a 4-byte header (its sector count, cylinder, head and a CRC byte)
// and each sector: a 6-byte header (C H R N, flags, the CRC byte of its data) and, unless the
// flags say it has none, a data block of one of three encodings: the bytes as they are, a
// repeated 2-byte pattern, or runs. A sector count of 0xFF ends the image.
#include "disk/td0.hpp"

#include <algorithm>
#include <array>

#include "disk/crc16.hpp"
#include "disk/lzhuf.hpp"
#include "disk/trd.hpp"

namespace disk {
namespace {

constexpr std::size_t header_size = 12;

// Teledisk's CRC-16, preset 0.
std::uint16_t td0_crc(const std::uint8_t* bytes, std::size_t count) {
    return crc16<teledisk_polynomial>(bytes, count, 0);
}

// A sector's data block decoded to its `size` bytes; empty, or why not.
std::string decode(const std::uint8_t* p, std::size_t length, unsigned method, std::size_t size, Bytes& out) {
    out.clear();
    if (method == 0) {
        out.assign(p, p + std::min(length, size));
    } else if (method == 1) {
        // Each entry: a count, then the two bytes written that many times, up to the size.
        out.reserve(size);
        for (std::size_t at = 0; at + 4 <= length && out.size() < size; at += 4) {
            const std::size_t count = static_cast<std::size_t>(p[at] | p[at + 1] << 8);
            const std::size_t start = out.size();
            const std::size_t n = std::min(2 * count, (size - start + 1) & ~std::size_t{1});
            out.resize(start + n);
            for (std::size_t k = 0; k < n; ++k) out[start + k] = p[at + 2 + (k & 1)];
        }
    } else if (method == 2) {
        for (std::size_t at = 0; at + 2 <= length && out.size() < size;) {
            const std::size_t k = p[at];
            const std::size_t n = p[at + 1];
            if (k == 0) {
                if (at + 2 + n > length) return "a run of bytes runs past its block";
                out.insert(out.end(), p + at + 2, p + at + 2 + n);
                at += 2 + n;
            } else {
                const std::size_t block = 2 * k;
                if (at + 2 + block > length) return "a repeated block runs past its block";
                for (std::size_t r = 0; r < n; ++r) out.insert(out.end(), p + at + 2, p + at + 2 + block);
                at += 2 + block;
            }
        }
    } else {
        return format("encoding %u is none of 0, 1 and 2", method);
    }
    if (out.size() != size) return format("its data decode to %zu bytes, not %zu", out.size(), size);
    return {};
}

// What follows the header, unpacked where it is compressed, so that a second reading of the
// image decodes it no more.
struct Body {
    std::string why;  // empty, or why the bytes are no TD0 read here
    const Bytes* image = nullptr;
    bool packed = false;
    Bytes unpacked;

    [[nodiscard]] const std::uint8_t* data() const { return packed ? unpacked.data() : image->data() + header_size; }
    [[nodiscard]] std::size_t size() const { return packed ? unpacked.size() : image->size() - header_size; }
};

Body body_of(const Bytes& b) {
    Body body;
    body.image = &b;
    if (b.size() < header_size || !((b[0] == 'T' && b[1] == 'D') || (b[0] == 't' && b[1] == 'd'))) {
        body.why = "TD0: no TD or td signature";
        return body;
    }
    const std::uint16_t stored = static_cast<std::uint16_t>(b[10] | b[11] << 8);
    if (td0_crc(b.data(), 10) != stored) {
        body.why = format("TD0: its header's CRC 0x%04X does not hold", stored);
    } else if (b[2] != 0) {
        body.why = format("TD0: volume %u of a set, not the first", b[2]);
    } else if (b[0] == 't') {
        body.packed = true;
        body.unpacked = lzhuf(b.data() + header_size, b.size() - header_size);
    }
    return body;
}

// Reads the image; each sector is given to `take` with its cylinder and head and its data
// (the sector's own left to the taker). Empty, or why the bytes are no TD0 read here.
template <class Take>
std::string walk(const Body& body, Take take, std::string* comment = nullptr,
                 std::vector<std::string>* damage = nullptr) {
    if (!body.why.empty()) return body.why;
    const Bytes& b = *body.image;
    const std::uint8_t* p = body.data();
    const std::size_t size = body.size();
    std::size_t at = 0;
    if ((b[7] & 0x80) != 0) {  // the comment block
        if (at + 10 > size) return "TD0: its comment block runs past its end";
        const std::size_t length = static_cast<std::size_t>(p[at + 2] | p[at + 3] << 8);
        // Its CRC covers the 8 bytes after it and the text.
        if (damage != nullptr && at + 10 + length <= size &&
            td0_crc(p + at + 2, 8 + length) != static_cast<std::uint16_t>(p[at] | p[at + 1] << 8)) {
            damage->push_back("its comment block's CRC does not hold");
        }
        if (comment != nullptr) {
            // Its lines, each ended by a NUL; the NULs at its end end it.
            std::string text(p + at + 10, p + std::min(size, at + 10 + length));
            text.erase(text.find_last_not_of('\0') + 1);
            std::replace(text.begin(), text.end(), '\0', '\n');
            *comment = std::move(text);
        }
        at += 10 + length;
    }
    for (std::size_t track = 0;; ++track) {
        if (at + 1 > size) return "TD0: its tracks end without the end marker";
        const std::size_t count = p[at];
        if (count == 0xFF) return track == 0 ? "TD0: no tracks" : std::string();
        if (at + 4 > size) return "TD0: a track header runs past its end";
        const unsigned cylinder = p[at + 1];
        const unsigned head = p[at + 2] & 1u;
        const bool fm = (p[at + 2] & 0x80) != 0;  // the head byte's bit 7: an FM track
        if ((td0_crc(p + at, 3) & 0xFF) != p[at + 3]) {
            return format("TD0: the header of track %zu (cylinder %u head %u) fails its CRC", track, cylinder, head);
        }
        at += 4;
        Bytes data;
        for (std::size_t n = 0; n < count; ++n) {
            if (at + 6 > size) return "TD0: a sector header runs past its end";
            Sector s;
            s.cylinder = p[at];
            s.head = p[at + 1];
            s.id = p[at + 2];
            s.size_code = p[at + 3];
            const std::uint8_t flags = p[at + 4];
            const std::uint8_t crc = p[at + 5];
            at += 6;
            s.bad_crc = (flags & 0x02) != 0;
            s.deleted_mark = (flags & 0x04) != 0;
            if ((flags & 0x30) != 0 || s.size_code >= 8) {
                // No data block: an ID without data, or data the DOS did not allocate, which
                // Teledisk left out (read back as the E5 a format writes).
                s.data_missing = (flags & 0x20) != 0 || s.size_code >= 8;
                data.clear();
                if (!s.data_missing) data.assign(s.size(), 0xE5);
            } else {
                if (at + 3 > size) return "TD0: a data block runs past its end";
                const std::size_t length = static_cast<std::size_t>(p[at] | p[at + 1] << 8);
                if (length == 0 || at + 2 + length > size) return "TD0: a data block runs past its end";
                // A sector whose block does not decode, or whose bytes fail the image's CRC, is
                // said where `damage` is given, and read as one without data or with a bad CRC:
                // the block's length still leads to the next sector.
                if (const std::string why = decode(p + at + 3, length - 1, p[at + 2], s.size(), data); !why.empty()) {
                    const std::string said = format("sector %u of cylinder %u head %u: ", s.id, cylinder, head) + why;
                    if (damage == nullptr) return "TD0: " + said;
                    damage->push_back(said + ": read as having no data");
                    s.data_missing = true;
                    data.clear();
                } else if ((td0_crc(data.data(), data.size()) & 0xFF) != crc) {
                    const std::string said =
                        format("the data of sector %u of cylinder %u head %u fail their CRC", s.id, cylinder, head);
                    if (damage == nullptr) return "TD0: " + said;
                    damage->push_back(said + ": read as a sector with a bad CRC");
                    s.bad_crc = true;
                }
                at += 2 + length;
            }
            take(cylinder, head, std::move(s), data, fm);
        }
    }
}

}  // namespace

std::string td0_evidence(const Bytes& bytes) {
    return walk(body_of(bytes), [](unsigned, unsigned, Sector&&, const Bytes&, bool) {});
}

namespace {

// Reads the image as a disk of `heads` sides into `disk`, its sectors' data laid out as a TRD's;
// false when a sector lies on a side past them.
bool read_laid_out(const Body& body, unsigned heads, Disk& disk) {
    LaidOut blocks(256 * heads);  // every cylinder a TD0 can name; untouched room costs nothing
    std::vector<bool> fm_tracks;
    bool within = true;
    const std::string why = walk(
        body,
        [&](unsigned cylinder, unsigned head, Sector&& s, const Bytes& data, bool fm) {
            if (head >= heads) within = false;
            if (!within) return;
            const std::size_t track = std::size_t{cylinder} * heads + head;
            if (fm_tracks.size() <= track) fm_tracks.resize(track + 1, false);
            if (fm) fm_tracks[track] = true;
            disk.cylinders = std::max(disk.cylinders, cylinder + 1);
            blocks.add(track, std::move(s), data.data(), data.size());
        },
        &disk.text, &disk.damage);
    if (!why.empty()) {
        disk = {};
        return true;
    }
    if (!within) return false;
    disk.heads = heads;
    disk.tracks.resize(std::size_t{disk.cylinders} * heads);
    std::move(blocks).put_into(disk);
    for (std::size_t t = 0; t < fm_tracks.size() && t < disk.tracks.size(); ++t) disk.tracks[t].fm = fm_tracks[t];
    return true;
}

}  // namespace

Disk read_td0(const Held& held) {
    const Bytes& bytes = *held;
    Disk disk;
    if (bytes.size() < header_size) return disk;
    // The sides its header gives, or two where a sector lies on the second.
    const Body body = body_of(bytes);
    if (!body.why.empty()) return disk;
    if (!read_laid_out(body, bytes[9] == 1 ? 1 : 2, disk)) {
        disk = {};
        read_laid_out(body, 2, disk);
    }
    return disk;
}

}  // namespace disk
