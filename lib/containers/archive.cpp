// Reading ZIP and gzip files: the directory from the records' fixed layout, the members
// through zlib's inflate.
#include "containers/archive.hpp"

#include <zlib.h>

#include <algorithm>

#include "charset/charset.hpp"
#include "trdos/entry.hpp"

namespace archive {
namespace {

using trdos::format;

// Finds the members of a ZIP or gzip file held whole in memory and unpacks them one at a time.
// zip_directory searches back for the end record and then walks forward through the central
// entries, while gzip_directory gives one member that spans the file. Both check positions and
// lengths before storing them in a Member; unpack uses them without measuring again, so it needs
// the same bytes the directory was read from. unpack and inflated_zlib share inflated, which
// bounds the output. The little-endian readers u16, u32 and u64 test no bounds, so a caller makes
// sure beforehand that the bytes exist.
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint64_t u64(const Bytes& b, std::size_t at) {
    return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

// Whether "PK", c, d stands at `at`.
bool signature_at(const Bytes& b, std::size_t at, std::uint8_t c, std::uint8_t d) {
    // The test of `at` against the size comes first because the subtraction after it is unsigned
    // and would wrap for a position past the end. Callers can thus pass offsets read from the
    // file, provided they fit a size_t.
    return at <= b.size() && b.size() - at >= 4 && b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == c && b[at + 3] == d;
}

// A name in code page 437 (a ZIP name without the UTF-8 flag), or in Latin-1 (a gzip's), as
// UTF-8; the bytes below 0x80 as they are.
std::string text_of(const std::uint8_t* bytes, std::size_t count, bool latin1) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] < 0x80) {
            text += static_cast<char>(bytes[i]);
        } else {
            // A Latin-1 byte is its own code point, so 0xE9 becomes U+00E9 and is written as C3
            // A9; a code page 437 byte has to go through the table.
            converters::append_utf8(
                text, latin1 ? char32_t{bytes[i]} : converters::character_of(converters::Charset::cp437, bytes[i]));
        }
    }
    return text;
}

std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t count) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (count > 0) {
        // zlib counts in uInt, which may be narrower than size_t, so the data goes in steps of at
        // most 1 GiB. With no bytes the loop is skipped and the result is 0, the CRC-32 of an
        // empty member.
        const uInt step = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
        crc = crc32(crc, bytes, step);
        bytes += step;
        count -= step;
    }
    return static_cast<std::uint32_t>(crc);
}

// The ZIP64 extra field (0x0001) holds, in this order, those of the sizes, the offset and the
// disk whose fields in the entry are all ones.
void read_zip64_extra(const Bytes& b, std::size_t at, std::size_t length, std::uint64_t& size, std::uint64_t& packed,
                      std::uint64_t& local) {
    std::size_t next = at;
    // Takes the next eight bytes only for a field that is all ones, so the order of the three
    // calls below decides which value goes where. With size and offset all ones and packed 1000, a
    // 16-byte extra gives its first eight bytes to the size and the next eight to the offset. If
    // the extra is too short, the field stays all ones and is left to the later bounds checks.
    const auto take = [&](std::uint64_t& field) {
        if (field != 0xFFFFFFFFu) return;
        if (next + 8 > at + length) return;
        field = u64(b, next);
        next += 8;
    };
    take(size);
    take(packed);
    take(local);
}

// The folder-free name a gzip member takes from its file: "game.trd.gz" gives "game.trd".
std::string gzip_member_name(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // The lower-case copy serves only the comparison; the result is cut from the name as given, so
    // "GAME.TRD.GZ" gives "GAME.TRD".
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The length test keeps a file called just ".gz" from ending up with an empty name.
    if (lower.size() > 3 && lower.ends_with(".gz")) return std::string(name.substr(0, name.size() - 3));
    if (lower.size() > 4 && lower.ends_with(".tgz")) return std::string(name.substr(0, name.size() - 4)) + ".tar";
    return std::string(name);
}

// What zlib's inflate makes of `count` bytes from `in`: `window_bits` -15 for a ZIP's raw
// deflate, 31 for gzip members back to back. It stops with an error once the output would
// pass `most` bytes, or pass `ratio_of` x 1000 past the size of any floppy's image.
struct Inflated {
    Bytes bytes;
    std::string error;
    // Set when the data inflated to its end but the stream's own checksum or length did not match,
    // as opposed to data that could not be decoded.
    bool check_failed = false;
    // Set when the output passed the limit. `error` stays empty then, so callers test this flag
    // before they look at `error`.
    bool too_large = false;
};
Inflated inflated(const std::uint8_t* in, std::size_t count, int window_bits, std::uint64_t most,
                  std::uint64_t expected) {
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, window_bits) != Z_OK) {
        result.error = "zlib could not start";
        return result;
    }
    // The extra byte lets output of exactly the expected size finish without growing the buffer,
    // and gives output over the limit a place to show itself: with `most` at 5000, a byte number
    // 5001 is what trips the test. `expected` only sizes the first buffer and limits nothing.
    std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(expected + 1, most + 1));
    room = std::max<std::size_t>(room, 4096);
    result.bytes.resize(room);
    std::size_t got = 0;
    std::size_t used = 0;
    for (;;) {
        if (got == result.bytes.size()) {
            if (got > most) {
                result.too_large = true;
                break;
            }
            // The buffer doubles but stops at one byte past the limit, so a stream that expands
            // without end cannot claim more memory than that. As `got` is at most `most` here, the
            // new size is larger than `got` and inflate has room to go on.
            result.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(got * 2, most + 1)));
        }
        z.next_in = const_cast<Bytef*>(in + used);  // zlib's input is not written, its type aside
        // Input and output are both offered in pieces of at most 1 GiB, since zlib's counters are
        // uInt. The pointers are set again from `used` and `got` on each pass, so these two hold
        // the position, even across a reset for the next gzip member.
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(count - used, 1u << 30));
        z.next_out = result.bytes.data() + got;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(result.bytes.size() - got, 1u << 30));
        const uInt in_before = z.avail_in;
        const uInt out_before = z.avail_out;
        const int status = inflate(&z, Z_NO_FLUSH);
        used += in_before - z.avail_in;
        got += out_before - z.avail_out;
        if (got > most) {
            result.too_large = true;
            break;
        }
        if (status == Z_STREAM_END) {
            // A gzip file may hold more members after this one; zeros after the last are padding.
            if (window_bits > 15 && used < count && in[used] == 0x1F) {
                if (inflateReset(&z) != Z_OK) {
                    result.error = "zlib could not go on to its next member";
                    break;
                }
                continue;
            }
            if (window_bits > 15 && std::any_of(in + used, in + count, [](std::uint8_t b) { return b != 0; })) {
                result.error = format("%zu bytes after its last member are no gzip member", count - used);
            }
            break;
        }
        if (status == Z_DATA_ERROR) {
            const std::string why = z.msg != nullptr ? z.msg : "invalid data";
            // zlib reports a wrong trailer and undecodable data with the same status, so its
            // message text is the only way to tell them apart. Raw deflate has no trailer; for a
            // ZIP member unpack compares the CRC-32 itself.
            result.check_failed = why == "incorrect data check" || why == "incorrect length check";
            result.error = result.check_failed ? (why == "incorrect data check" ? "its CRC-32 does not hold"
                                                                                : "its length does not hold")
                                               : "its packed data is damaged (" + why + ")";
            break;
        }
        // Z_BUF_ERROR means that inflate could make no progress. There is room for output on each
        // pass, so with the input used up too the stream must be cut short; with input left the
        // loop simply goes round again.
        if (status == Z_BUF_ERROR && used == count) {
            result.error = "its packed data ends before its last block";
            break;
        }
        // This also catches Z_NEED_DICT, a zlib stream that asks for a preset dictionary.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            result.error = status == Z_MEM_ERROR ? "zlib ran out of memory" : "its packed data is damaged";
            break;
        }
    }
    // The exits from the loop are breaks rather than returns so that zlib's state is released
    // here.
    inflateEnd(&z);
    // Cuts off the unused room. After an error this still holds the partial output, which the
    // callers do not pass on.
    result.bytes.resize(std::min(got, result.bytes.size()));
    return result;
}

std::string bomb(std::uint64_t size, std::uint64_t packed) {
    // When inflated stops at the 64 MiB limit, its output is one byte longer than largest_member,
    // which selects this message. A stop at a lower limit falls through to the one about the
    // ratio.
    if (size > largest_member) {
        return format(
            "it unpacks to more than %llu bytes, more than the %llu MiB betadisk unpacks of a member "
            "(an archive bomb?)",
            static_cast<unsigned long long>(largest_member), static_cast<unsigned long long>(largest_member >> 20));
    }
    return format("it unpacks to %llu bytes from %llu, more than %llu times its packed size (an archive bomb?)",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed),
                  static_cast<unsigned long long>(largest_ratio));
}

// The most a member of `packed` bytes may unpack to.
std::uint64_t most_of(std::uint64_t packed) {
    // 100 packed bytes may become 4 MiB, since 1000 times 100 is less than that floor; 10,000 may
    // become 10,000,000; 1 MiB is held to the 64 MiB ceiling. An empty member counts as one byte.
    return std::min(largest_member, std::max(ratio_from, largest_ratio * std::max<std::uint64_t>(packed, 1)));
}

}  // namespace

bool is_zip(const Bytes& bytes) {
    // The third form is the marker of a split archive standing before the first local header. Only
    // the beginning is examined, so a program with an archive appended is not recognised here,
    // although zip_directory can read one.
    return signature_at(bytes, 0, 3, 4) || signature_at(bytes, 0, 5, 6) ||
           (signature_at(bytes, 0, 7, 8) && signature_at(bytes, 4, 3, 4));
}

// 18 bytes are the fixed header of 10 and the trailer of 8. gzip_directory relies on this minimum
// when it reads the flags, the length of the extra field and the trailer.
bool is_gzip(const Bytes& bytes) { return bytes.size() >= 18 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8; }

Directory zip_directory(const Bytes& b) {
    Directory d{"ZIP", {}, {}};
    // The end record: the last one whose comment reaches the end exactly, else the last one.
    std::size_t end = b.size();
    // b.size() stands for "not found" in both `end` and `last`, as no record can begin there.
    // `last` keeps the signature nearest the end as a fallback, for instance when stray bytes
    // follow the archive and no comment length fits.
    std::size_t last = b.size();
    if (b.size() >= 22) {
        // Starting 22 bytes before the end, the record's fixed size, keeps its fields within the
        // file wherever a signature is found.
        for (std::size_t at = b.size() - 22;; --at) {
            if (signature_at(b, at, 5, 6)) {
                if (at + 22 + u16(b, at + 20) == b.size()) {
                    end = at;
                    break;
                }
                if (last == b.size()) last = at;
            }
            // A comment's length is a 16-bit number, so a record further back than 65,535 bytes
            // plus its own size could not reach the end. The test for 0 must come before the
            // decrement, which would wrap.
            if (at == 0 || b.size() - 22 - at >= 0xFFFF) break;
        }
    }
    if (end == b.size()) end = last;
    if (end == b.size()) {
        d.error = "a damaged ZIP: no end record of its directory in its last 64 KiB";
        return d;
    }
    std::uint64_t count = u16(b, end + 10);
    std::uint64_t directory_size = u32(b, end + 12);
    std::uint64_t directory_at = u32(b, end + 16);
    // The place where the central directory has to end: the end record or, in a ZIP64 archive, the
    // ZIP64 end record that precedes it.
    std::size_t records = end;
    // The ZIP64 locator is 20 bytes long and stands directly before the end record. If it is
    // there, count, size and offset all come from the 64-bit record, since the short fields may be
    // all ones, and the test for a split archive below is not made.
    if (end >= 20 && signature_at(b, end - 20, 6, 7)) {
        const std::uint64_t at = u64(b, end - 20 + 8);
        // The 56 bytes are the fixed part of the ZIP64 end record, which covers the reads up to
        // offset 48 + 8 below.
        if (at > b.size() || b.size() - at < 56 || !signature_at(b, static_cast<std::size_t>(at), 6, 6)) {
            d.error = "a damaged ZIP: its ZIP64 end record is not where its locator says";
            return d;
        }
        records = static_cast<std::size_t>(at);
        count = u64(b, records + 32);
        directory_size = u64(b, records + 40);
        directory_at = u64(b, records + 48);
    } else if (u16(b, end + 4) != 0 || u16(b, end + 6) != 0) {
        d.error = "one part of a ZIP split over several files: betadisk reads a ZIP whole";
        return d;
    }
    // The directory ends where the end records begin; bytes before the archive (a program that
    // unpacks it) move every offset by as many.
    if (directory_size > records || directory_at > records - directory_size) {
        d.error = "a damaged ZIP: its directory is said to lie beyond its end";
        return d;
    }
    const std::size_t first = records - static_cast<std::size_t>(directory_size);
    // With the end record at 6000, a directory of 500 bytes and a stated offset of 4500, the
    // directory really begins at 5500, so 1000 bytes precede the archive and are added to each
    // local header's offset.
    const std::size_t shift = first - static_cast<std::size_t>(directory_at);
    // An entry takes at least 46 bytes. The division avoids the overflow that count * 46 could run
    // into with a 64-bit count.
    if (count > directory_size / 46) {
        d.error = format("a damaged ZIP: %llu entries cannot fit its directory of %llu bytes",
                         static_cast<unsigned long long>(count), static_cast<unsigned long long>(directory_size));
        return d;
    }
    std::size_t at = first;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 46 > records || !signature_at(b, at, 1, 2)) {
            d.error = format("a damaged ZIP: entry %llu of its directory is not where the one before it ends",
                             static_cast<unsigned long long>(i + 1));
            // A directory with an error lists no members, so the entries read so far are dropped.
            d.members.clear();
            return d;
        }
        const std::uint16_t flags = u16(b, at + 8);
        const std::size_t n = u16(b, at + 28);
        const std::size_t m = u16(b, at + 30);
        const std::size_t k = u16(b, at + 32);
        if (at + 46 + n + m + k > records) {
            d.error =
                format("a damaged ZIP: entry %llu runs past its directory", static_cast<unsigned long long>(i + 1));
            d.members.clear();
            return d;
        }
        Member member;
        member.method = u16(b, at + 10);
        member.crc = u32(b, at + 16);
        member.packed = u32(b, at + 20);
        member.size = u32(b, at + 24);
        member.encrypted = (flags & 1) != 0;
        std::uint64_t local = u32(b, at + 42);
        const std::uint8_t* raw = b.data() + at + 46;
        // Bit 11 of the flags says that the name is already UTF-8, so it is copied as it is.
        member.name = (flags & 0x800) != 0 ? std::string(raw, raw + n) : text_of(raw, n, false);
        // The extra data is a run of blocks, each with a two-byte id, a two-byte length and its
        // content. A block that claims to run past the end stops the walk without an error, and
        // the entry keeps what has been gathered.
        for (std::size_t x = at + 46 + n; x + 4 <= at + 46 + n + m;) {
            const std::uint16_t id = u16(b, x);
            const std::size_t length = u16(b, x + 2);
            if (x + 4 + length > at + 46 + n + m) break;
            if (id == 0x0001) read_zip64_extra(b, x + 4, length, member.size, member.packed, local);
            // Info-ZIP's Unicode path: the UTF-8 name, for the name whose CRC-32 it keeps.
            if (id == 0x7075 && length >= 5 && b[x + 4] == 1 && u32(b, x + 5) == crc_of(raw, n)) {
                member.name.assign(b.begin() + static_cast<long>(x + 9), b.begin() + static_cast<long>(x + 4 + length));
            }
            x += 4 + length;
        }
        // This comes after the extra data because the Unicode path may have replaced the name.
        member.folder = !member.name.empty() && (member.name.back() == '/' || member.name.back() == '\\');
        const std::uint64_t header = local + shift;
        // A bad local header spoils only this member: the reason goes into `problem`, the listing
        // continues, and unpack returns it as its error. The 30 bytes are the header's fixed part,
        // needed for the two lengths read below.
        if (header >= b.size() || !signature_at(b, static_cast<std::size_t>(header), 3, 4) || b.size() - header < 30) {
            member.problem = format("its local header is not at byte %llu, where the directory says",
                                    static_cast<unsigned long long>(header));
        } else {
            const std::size_t h = static_cast<std::size_t>(header);
            // The local header has name and extra lengths of its own, which may differ from those
            // of the central entry, so the start of the data has to be worked out from these.
            member.data_at = h + 30 + u16(b, h + 26) + u16(b, h + 28);
            if (member.data_at > b.size() || b.size() - member.data_at < member.packed) {
                member.problem = "its packed data runs past the archive's end";
            }
        }
        d.members.push_back(std::move(member));
        at += 46 + n + m + k;
    }
    return d;
}

Directory gzip_directory(const Bytes& b, std::string_view name) {
    Directory d{"gzip", {}, {}};
    if (!is_gzip(b)) {
        d.error = "not a gzip file";
        return d;
    }
    const std::uint8_t flags = b[3];
    std::size_t at = 10;
    // A position of b.size() + 1 marks a header that does not fit; the checks below skip the
    // remaining fields and the test before the trailer reports it. A length that leads past the
    // end has the same effect.
    if ((flags & 4) != 0) at = at + 2 <= b.size() ? at + 2 + u16(b, at) : b.size() + 1;
    Member member;
    member.name = gzip_member_name(name);
    // The name it keeps (Latin-1, with no folder of its own), and its comment, end in a NUL.
    for (const std::uint8_t field : {std::uint8_t{8}, std::uint8_t{16}}) {
        if ((flags & field) == 0 || at >= b.size()) continue;
        const auto nul = std::find(b.begin() + static_cast<long>(at), b.end(), 0);
        if (nul == b.end()) {
            at = b.size() + 1;
            break;
        }
        const std::size_t length = static_cast<std::size_t>(nul - b.begin()) - at;
        // An empty stored name leaves the one derived from the file's name in place.
        if (field == 8 && length > 0) member.name = text_of(b.data() + at, length, true);
        at += length + 1;
    }
    // Steps over the header's two-byte CRC.
    if ((flags & 2) != 0) at += 2;
    if (at > b.size() || b.size() - at < 8) {
        d.error = "a damaged gzip file: its header runs past its end";
        return d;
    }
    member.method = 8;
    member.data_at = at;
    // Everything between the first header and the last eight bytes, including any further members
    // with their headers and trailers.
    member.packed = b.size() - at - 8;
    member.crc = u32(b, b.size() - 8);
    member.size = u32(b, b.size() - 4);
    d.members.push_back(std::move(member));
    return d;
}

Unpacked unpack(const Bytes& archive, const Directory& directory, const Member& member) {
    Unpacked result;
    // A folder gives no bytes and no error, and this comes before the other tests, so a problem
    // with its local header is not reported.
    if (member.folder) return result;
    if (!member.problem.empty()) {
        result.error = member.problem;
        return result;
    }
    if (member.encrypted) {
        result.error = "it is encrypted: betadisk unpacks no encrypted member (unpack it with its password first)";
        return result;
    }
    if (member.method != 0 && member.method != 8) {
        result.error = "it is packed by " + method_name(member.method) + ", which betadisk does not unpack";
        return result;
    }
    const std::uint8_t* data = archive.data() + member.data_at;
    const std::size_t packed = static_cast<std::size_t>(member.packed);
    if (directory.format == "gzip") {
        // Goes back to the start of the file, since zlib in gzip mode wants to read the header
        // itself. The limit follows from the whole file's size; 64 KiB is only the first buffer,
        // as the trailer's size covers just the last member.
        Inflated in = inflated(data - (member.data_at), archive.size(), 31, most_of(archive.size()), 1u << 16);
        if (in.too_large) {
            result.error = bomb(in.bytes.size(), archive.size());
        } else {
            result.error = std::move(in.error);
            result.crc_failed = in.check_failed;
            if (result.error.empty()) result.bytes = std::move(in.bytes);
        }
        return result;
    }
    // Compares the size the directory states before memory is set aside for it, since that size
    // determines the first buffer below.
    if (member.size > most_of(member.packed)) {
        result.error = bomb(member.size, member.packed);
        return result;
    }
    if (member.method == 0) {
        if (member.packed != member.size) {
            result.error =
                format("it is stored, yet its directory gives %llu bytes packed and %llu unpacked",
                       static_cast<unsigned long long>(member.packed), static_cast<unsigned long long>(member.size));
            return result;
        }
        result.bytes.assign(data, data + packed);
    } else {
        // The stated size is also the limit, so output that is one byte too long ends the work at
        // once; output that is too short is caught by the comparison below.
        Inflated in = inflated(data, packed, -15, member.size, member.size);
        if (in.too_large) {
            result.error = format("it unpacks to more than the %llu bytes its directory says",
                                  static_cast<unsigned long long>(member.size));
            return result;
        }
        if (!in.error.empty()) {
            result.error = std::move(in.error);
            return result;
        }
        if (in.bytes.size() != member.size) {
            result.error = format("it unpacks to %zu bytes, not the %llu its directory says", in.bytes.size(),
                                  static_cast<unsigned long long>(member.size));
            return result;
        }
        result.bytes = std::move(in.bytes);
    }
    // Covers stored and deflated members alike. On a mismatch the bytes are discarded, and
    // crc_failed tells this apart from data that could not be unpacked.
    if (const std::uint32_t crc = crc_of(result.bytes.data(), result.bytes.size()); crc != member.crc) {
        result.error = format("its CRC-32 does not hold (its bytes give 0x%08X, the directory says 0x%08X)",
                              static_cast<unsigned>(crc), static_cast<unsigned>(member.crc));
        result.crc_failed = true;
        result.bytes.clear();
    }
    return result;
}

Unpacked inflated_zlib(const std::uint8_t* in, std::size_t count, std::size_t most) {
    // 15 selects a zlib header and an Adler-32 trailer. With `most` as the expected size too, the
    // whole buffer is allocated at the start and does not have to grow.
    Inflated z = inflated(in, count, 15, most, most);
    Unpacked u;
    if (z.too_large) {
        u.error = format("it inflates past %zu bytes", most);
    } else if (!z.error.empty()) {
        // inflated words any failed checksum as a CRC-32, but a zlib stream carries an Adler-32.
        // The comparison depends on the exact text set there, so the two have to change together.
        u.error = z.error == "its CRC-32 does not hold" ? "its Adler-32 does not hold" : z.error;
    } else {
        u.bytes = std::move(z.bytes);
    }
    return u;
}

std::string method_name(unsigned method) {
    switch (method) {
    case 0:
        return "stored";
    case 8:
        return "deflate";
    case 9:
        return "deflate64";
    case 12:
        return "bzip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstandard";
    case 95:
        return "XZ";
    case 99:
        return "AES encryption";
    default:
        // A number not listed is still named, as in "method 97", so both a listing and unpack's
        // refusal can show it.
        return format("method %u", method);
    }
}

}  // namespace archive
