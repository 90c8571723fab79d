// A track as the bytes a controller reads off it, the bytes written with a missing clock (the
// sync marks) marked: the form a UDI keeps, and the one an HFE's cells decode to. The sectors
// are found in it as a controller finds them, and a track is laid out in it as a TR-DOS drive
// formats one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "disk/disk.hpp"

namespace disk {

inline constexpr std::size_t standard_track = 6250;  // the bytes of a double-density track at 300 rpm

// The floppy controller's CRC-16, preset 0xFFFF, over the sync bytes, the mark and the field.
[[nodiscard]] std::uint16_t floppy_crc(const std::uint8_t* bytes, std::size_t count);

struct RawTrack {
    std::uint8_t type = 0;  // 0 MFM, 1 FM
    const std::uint8_t* bytes = nullptr;
    const std::uint8_t* marks = nullptr;  // a bit a byte, the lowest first
    std::size_t length = 0;

    [[nodiscard]] bool marked(std::size_t i) const { return (marks[i >> 3] >> (i & 7) & 1) != 0; }
    // The first marked byte from i on (a mark can stand only there), or the track's length.
    [[nodiscard]] std::size_t next_marked(std::size_t i) const;
    // Where the address mark `mark` (or `other`) that stands at i lies: MFM, three marked A1
    // and the mark, which lies 3 on; FM, the marked mark itself. `none` when none stands there.
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    [[nodiscard]] std::size_t mark_at(std::size_t i, std::uint8_t mark, std::uint8_t other) const;
    // The bytes the CRC covers before a field whose mark is at `m`.
    [[nodiscard]] std::size_t crc_start(std::size_t m) const { return type == 0 ? m - 3 : m; }
};

// The sectors of a track in their order, their data viewing `held` (the bytes the track lies
// in) when given; `data_marks`, when given, the place of each one's data mark in the track
// (RawTrack::none for a sector without data).
// `fields`, when given: where each ID and data field lies (from its sync's marks to its CRC's
// end), in the order of the track.
using Span = std::pair<std::size_t, std::size_t>;
[[nodiscard]] std::vector<Sector> sectors_of(const RawTrack& t, const Held* held,
                                             std::vector<std::size_t>* data_marks = nullptr,
                                             std::vector<Span>* fields = nullptr);

// Puts `data` into the data field of the first sector numbered `id` of the track (`found` and
// `data_marks` as sectors_of gives them), in `out`, which holds the track's bytes: its CRC made
// anew over its sync and mark too, and spoilt again where it did not hold. The place of its
// data mark, or RawTrack::none where no such sector has a data field of that size (nothing
// is put then).
[[nodiscard]] std::size_t put_sector(const RawTrack& t, const std::vector<Sector>& found,
                                     const std::vector<std::size_t>& data_marks, std::uint8_t id, const Bytes& data,
                                     std::uint8_t* out);

// The bytes of a track as a TR-DOS drive formats it, and their marks.
struct TrackWriter {
    Bytes bytes;
    Bytes marks;  // 1 for a marked byte, a byte a byte

    void put(std::uint8_t value, std::size_t count = 1, bool mark = false);
    void put(const Bytes& field);
    // A sync, a mark, the field and its CRC (spoilt where the sector's CRC did not hold): in
    // MFM 12 zeros, three marked A1 and the mark; in FM 6 zeros and the marked mark.
    void field(std::uint8_t mark, const Bytes& body, bool spoil, bool fm = false);
};

// A track as a controller formats it, in one revolution of `revolution` bytes of MFM (half as
// many in FM): the gap after each data field is the usual one where the sectors leave room
// for it, less where they do not (at least one byte); filler to the revolution's end.
[[nodiscard]] TrackWriter formatted_track(const Track& track, std::size_t revolution);

}  // namespace disk
