// Archives as containers of PC files: a ZIP's directory (its end record, ZIP64 records,
// central entries and local headers) and a gzip file's members, read from the bytes; the
// members unpacked through zlib (stored or deflated), each checked against its size and CRC-32
// and never beyond the bounds a bomb would pass. Read only: nothing here writes an archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

using Bytes = std::vector<std::uint8_t>;

// A member as the archive's directory gives it.
struct Member {
    std::string name;          // as stored: UTF-8 (bit 11, or the Unicode path extra) or CP437 made UTF-8
    std::uint64_t size = 0;    // unpacked, as the directory says (a gzip's: its last trailer's)
    std::uint64_t packed = 0;  // the packed data's length
    std::uint32_t crc = 0;
    unsigned method = 0;  // 0 stored, 8 deflate; another is named and not unpacked
    bool encrypted = false;
    bool folder = false;       // a name ending in '/': a folder, with nothing to unpack
    std::size_t data_at = 0;   // where its packed data begins
    std::string problem = {};  // why it cannot be had, found in the directory (its local header)
};

struct Directory {
    std::string_view format;  // "ZIP" or "gzip"
    std::vector<Member> members;
    std::string error;  // a damaged directory: nothing of it is read
};

// Whether the bytes begin as a ZIP (a local header, or the end record of an empty one) or a
// gzip file does.
[[nodiscard]] bool is_zip(const Bytes& bytes);
[[nodiscard]] bool is_gzip(const Bytes& bytes);
// The directory of a ZIP or gzip file. A gzip member is named by the name its header keeps,
// else by `name` (the file's own) without its ".gz" (".tgz": ".tar").
[[nodiscard]] Directory zip_directory(const Bytes& bytes);
[[nodiscard]] Directory gzip_directory(const Bytes& bytes, std::string_view name);

// The largest member unpacked, and the most it may be unpacked beyond its packed size past
// the size of any floppy's image (a bomb fills the memory of whatever unpacks it).
inline constexpr std::uint64_t largest_member = std::uint64_t{64} << 20;
inline constexpr std::uint64_t largest_ratio = 1000;
inline constexpr std::uint64_t ratio_from = std::uint64_t{4} << 20;

// A member's bytes, or why there are none: encrypted, a method not read here, larger than
// the bounds, data that does not inflate, or a size or CRC-32 that does not hold (`crc_failed`:
// the bytes came out whole, but are not the ones that went in).
struct Unpacked {
    Bytes bytes;
    std::string error;
    bool crc_failed = false;
};
[[nodiscard]] Unpacked unpack(const Bytes& archive, const Directory& directory, const Member& member);

// A zlib stream (its header, deflate data and Adler-32) inflated, never past `most` bytes: its
// bytes, or why not ("it inflates past N bytes", damaged data, a check that fails).
[[nodiscard]] Unpacked inflated_zlib(const std::uint8_t* in, std::size_t count, std::size_t most);

// "stored", "deflate", "bzip2"...: a method's name, for a listing.
[[nodiscard]] std::string method_name(unsigned method);

}  // namespace archive
