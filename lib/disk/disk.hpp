// A floppy disk as the controller sees it: cylinders × heads tracks, each the sectors found on
// it in their order, with their ID fields, their bytes and their marks. Image formats read
// into this value and write out from it; a file system reads its sectors through it and knows
// nothing of the format the disk came in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace disk {

using Bytes = std::vector<std::uint8_t>;

// Bytes that cannot change while anything holds them: an image a disk is read from, whose
// sectors then view it instead of each keeping a copy.
using Held = std::shared_ptr<const Bytes>;
[[nodiscard]] Held hold(Bytes bytes);

// A sector's bytes: a run of held bytes, which it keeps alive. Copying one copies no bytes;
// giving it bytes of its own holds them.
class SectorBytes {
public:
    SectorBytes() = default;
    SectorBytes(Bytes bytes);  // NOLINT: a sector's own bytes, as `s.data = bytes` gives them
    SectorBytes(Held held, std::size_t at, std::size_t count);

    [[nodiscard]] const std::uint8_t* data() const { return held_ == nullptr ? nullptr : held_->data() + at_; }
    [[nodiscard]] const std::uint8_t* begin() const { return data(); }
    [[nodiscard]] const std::uint8_t* end() const { return data() + count_; }
    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    // The bytes as a vector of their own, `size` long: cut, or filled with zeros.
    [[nodiscard]] Bytes copy(std::size_t size) const;
    // The held bytes they are a run of (null for none), and whether they run at that place of
    // those held bytes (and so need no copy to be there).
    [[nodiscard]] const Held& held() const { return held_; }
    [[nodiscard]] bool views(const Held& held, std::size_t at) const { return held_ == held && at_ == at; }
    void clear() { *this = {}; }

    friend bool operator==(const SectorBytes& a, const SectorBytes& b);
    friend bool operator==(const SectorBytes& a, const Bytes& b);

private:
    Held held_;
    std::size_t at_ = 0;
    std::size_t count_ = 0;
};

// `size` bytes of the held bytes from `at`: a view of them where the held bytes run that far,
// else what they hold from there, filled out with zeros (a last sector the bytes end inside).
[[nodiscard]] SectorBytes padded(const Held& held, std::size_t at, std::size_t size);

struct Sector {
    // The ID field: where the sector says it is, its number and its size (128 << size_code).
    std::uint8_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t id = 0;
    std::uint8_t size_code = 1;  // as the ID field holds it: the size takes its low 3 bits
    SectorBytes data;            // empty when the data field is missing
    bool data_missing = false;   // an ID field with no data field after it
    bool bad_crc = false;        // the data field's CRC does not hold
    bool deleted_mark = false;   // written with a deleted-data address mark

    [[nodiscard]] std::size_t size() const { return std::size_t{128} << (size_code & 7); }
};

struct Track {
    std::vector<Sector> sectors;
    bool fm = false;  // recorded in FM (single density), not MFM
    // The bytes of its gaps that are not filler, syncs or marks, where the image keeps its
    // gaps (a UDI): what a track written anew would not have.
    std::size_t gap_data = 0;
};

// A sector's new data, for a change made where the sector stands in an image: its track
// (cylinder x heads + head), its number and its bytes.
struct Replaced {
    std::size_t track = 0;
    std::uint8_t id = 0;
    Bytes data;
};

struct Disk {
    unsigned cylinders = 0;
    unsigned heads = 0;
    std::vector<Track> tracks;  // cylinder * heads + head
    // What the image says of itself, as its bytes: an FDI's text, a TD0's comment (the NULs
    // that part its lines made line feeds). Empty for none.
    std::string text;
    // What of the image's own blocks does not hold, read all the same (a comment block whose
    // CRC fails): each a line for check.
    std::vector<std::string> damage;

    // The sector of that number on the track, the first one found; null when there is none.
    [[nodiscard]] const Sector* find(std::size_t track, unsigned id) const;
};

// printf into a string, for the formats' evidence.
[[nodiscard]] std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace disk
