// The ZIP and gzip readers over bytes put together here record by record: the directory as
// each record lays it out (ZIP64, names, bytes before the archive), a table of damage that
// each must be refused with its reason, and the bounds that stop a bomb.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "containers/archive.hpp"
#include "trdos/pc_names.hpp"

namespace {

using archive::Bytes;

// Low byte first, as ZIP and gzip store numbers: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so the byte order stays the same throughout: 0x12345678 becomes 78 56
// 34 12.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put64(Bytes& b, std::uint64_t v) {
    put32(b, static_cast<std::uint32_t>(v));
    put32(b, static_cast<std::uint32_t>(v >> 32));
}
// The left side is taken by value, so it is the copy that grows and the caller's bytes stay as
// they were. This lets the tests join gzip members and padding in one expression.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Appends the characters alone, with no length and no closing zero; formats that need either have
// it written by the caller.
void put(Bytes& b, const std::string& text) {
    for (const char c : text) b.push_back(static_cast<std::uint8_t>(c));
}

// Negative window bits make zlib write raw deflate data, without its own header and checksum. ZIP
// and gzip both hold the data in that form and keep a CRC-32 of their own.
Bytes deflated(const Bytes& data, int window_bits = -15) {
    z_stream z{};
    // EXPECT and not ASSERT, since an ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst case, so a single call with Z_FINISH has room to reach the end
    // of the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    // zlib may declare its input pointer without const; deflate only reads through it.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer to what was really written; the count lives in the stream, so it is read
    // before deflateEnd.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Starts from 0, as zlib's crc32 asks. Empty data gives 0, which is also what a folder's entry
// carries.
std::uint32_t crc(const Bytes& data) {
    return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// Repeatable bytes, so an expected value can be made again by calling this with the same size. The
// i / 251 term keeps the run from repeating every 256 bytes: byte 0 is 0, while byte 256 is 1792 +
// 1 = 1793, stored as 1.
Bytes pattern(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

// A member as a writer puts it: its name's bytes, flags, method, and the fields as they are
// written (a test may make them lie).
struct Entry {
    // The tests fill this struct by position, as in {"secret.bin", data, 8, 1}, so a new field
    // belongs at the end and the order must stay.
    std::string name;
    Bytes data;
    // 8 is deflate and 0 is stored. Any other number is written as given over unpacked data, which
    // is enough for a member refused by its method alone.
    unsigned method = 8;
    unsigned flags = 0;
    bool zip64 = false;         // sizes as 0xFFFFFFFF with the ZIP64 extra
    bool descriptor = false;    // local CRC and sizes 0, a data descriptor after the data
    Bytes extra = {};           // more of the central entry's extra field
    // Signed and 64 bits wide, so that -1 can mean "not set" while 0 and sizes past 4 GiB remain
    // possible values.
    std::int64_t size = -1;     // the unpacked size the directory says; -1: the data's
    // Wider than the CRC itself, so that every 32-bit value can be asked for beside the -1.
    std::int64_t crc_of = -1;   // the CRC-32 the directory says; -1: the data's
};

// A ZIP of the entries, `prefix` before it, with a ZIP64 end record and locator if asked.
Bytes zip_of(const std::vector<Entry>& entries, const Bytes& prefix = {}, bool zip64_end = false) {
    Bytes b = prefix;
    Bytes central;
    for (const Entry& e : entries) {
        const Bytes packed = e.method == 8 ? deflated(e.data) : e.data;
        const std::uint32_t c = e.crc_of >= 0 ? static_cast<std::uint32_t>(e.crc_of) : crc(e.data);
        const std::uint64_t size = e.size >= 0 ? static_cast<std::uint64_t>(e.size) : e.data.size();
        // Taken before the local header is written, and counted from the end of the prefix: with
        // 1234 bytes in front, the first entry still says 0. The reader has to find the shift
        // itself.
        const std::uint32_t offset = static_cast<std::uint32_t>(b.size() - prefix.size());
        Bytes zip64;
        if (e.zip64) {
            // The ZIP64 extra: id 1, 16 bytes of content, then the unpacked size before the packed
            // one. The order is fixed, as nothing in the field labels the two.
            put16(zip64, 1);
            put16(zip64, 16);
            put64(zip64, size);
            put64(zip64, packed.size());
        }
        put(b, "PK\3\4");
        put16(b, 20);
        // Bit 3 of the flags says that the CRC and sizes follow the data.
        put16(b, e.flags | (e.descriptor ? 8 : 0));
        put16(b, e.method);
        put32(b, 0);
        put32(b, e.descriptor ? 0 : c);
        // The descriptor is asked first, so an entry with both options has zeros here and not the
        // ZIP64 mark.
        put32(b, e.descriptor ? 0 : e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(packed.size()));
        put32(b, e.descriptor ? 0 : e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
        put16(b, static_cast<unsigned>(e.name.size()));
        // Only the ZIP64 part goes into the local header; e.extra goes into the central entry
        // alone. The two lengths can therefore differ, and the data is found by the local one.
        put16(b, static_cast<unsigned>(zip64.size()));
        put(b, e.name);
        b.insert(b.end(), zip64.begin(), zip64.end());
        b.insert(b.end(), packed.begin(), packed.end());
        if (e.descriptor) {
            // The escapes are octal: \10 is the byte 8.
            put(b, "PK\7\10");
            put32(b, c);
            put32(b, static_cast<std::uint32_t>(packed.size()));
            put32(b, static_cast<std::uint32_t>(size));
        }
        const Bytes extra = zip64 + e.extra;
        // A central entry has 46 fixed bytes before its name, a number the damage test below
        // counts on.
        put(central, "PK\1\2");
        put16(central, 20);
        put16(central, 20);
        put16(central, e.flags | (e.descriptor ? 8 : 0));
        put16(central, e.method);
        put32(central, 0);
        put32(central, c);
        put32(central, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(packed.size()));
        put32(central, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
        put16(central, static_cast<unsigned>(e.name.size()));
        put16(central, static_cast<unsigned>(extra.size()));
        // No comment, first disk, and no internal or external attributes.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        put(central, e.name);
        central.insert(central.end(), extra.begin(), extra.end());
    }
    // Like the entries' offsets, this leaves the prefix out.
    const std::size_t directory_at = b.size() - prefix.size();
    b.insert(b.end(), central.begin(), central.end());
    if (zip64_end) {
        // This position is counted from the first byte of the buffer, so it includes the prefix.
        const std::size_t end64 = b.size();
        put(b, "PK\6\6");
        // The length of the record after this field: two versions (4 bytes), two disk numbers (8)
        // and four 64-bit values (32) make 44.
        put64(b, 44);
        put16(b, 45);
        put16(b, 45);
        put32(b, 0);
        put32(b, 0);
        put64(b, entries.size());
        put64(b, entries.size());
        put64(b, central.size());
        put64(b, directory_at);
        put(b, "PK\6\7");
        put32(b, 0);
        put64(b, end64);
        put32(b, 1);
    }
    put(b, "PK\5\6");
    put16(b, 0);
    put16(b, 0);
    // All ones in the counts, size and offset send the reader to the ZIP64 record for the real
    // values.
    put16(b, zip64_end ? 0xFFFF : static_cast<unsigned>(entries.size()));
    put16(b, zip64_end ? 0xFFFF : static_cast<unsigned>(entries.size()));
    put32(b, zip64_end ? 0xFFFFFFFFu : static_cast<std::uint32_t>(central.size()));
    put32(b, zip64_end ? 0xFFFFFFFFu : static_cast<std::uint32_t>(directory_at));
    // With no archive comment the end record has exactly 22 bytes, which lets the tests find it at
    // size - 22.
    put16(b, 0);
    return b;
}

std::string error_of(const Bytes& zip) { return archive::zip_directory(zip).error; }

// A failed EXPECT does not stop the function, so the index is checked before it is used; the error
// returned for a missing member then shows up in the caller's own checks.
archive::Unpacked unpacked(const Bytes& zip, std::size_t index = 0) {
    const archive::Directory d = archive::zip_directory(zip);
    EXPECT_EQ(d.error, "");
    if (index >= d.members.size()) return {{}, "no such member"};
    return archive::unpack(zip, d, d.members[index]);
}

TEST(Zip, MembersAreReadByTheirDirectoryAndUnpackToTheirBytes) {
    const Bytes text = pattern(5000);
    // The content of the Unicode path extra: version 1, the CRC-32 of the name in the header, then
    // the UTF-8 name. The CRC ties the extra to that name.
    Bytes unicode_path{1};
    const std::string cp437_name = "\x8E.txt";  // "Ä.txt" in code page 437
    const std::uint32_t name_crc = crc(Bytes(cp437_name.begin(), cp437_name.end()));
    put32(unicode_path, name_crc);
    put(unicode_path, "\xC3\x96.txt");  // "Ö.txt": the name the Unicode path extra gives
    Bytes extra;
    put16(extra, 0x7075);
    // 1 byte of version, 4 of CRC and 6 of name: 11.
    put16(extra, static_cast<unsigned>(unicode_path.size()));
    extra.insert(extra.end(), unicode_path.begin(), unicode_path.end());
    const std::vector<Entry> entries{
        {"stored.bin", text, 0},
        {"game.trd", Bytes(655360, 0), 8},
        {cp437_name, text, 8},
        {"\xD0\x98.txt", text, 8, 0x800},  // UTF-8 flag: the name as it is
        {cp437_name, text, 0, 0, false, false, extra},
        {"folder/", {}, 0},
        {"streamed.bin", text, 8, 0, false, true},
        {"big.bin", text, 8, 0, true},
    };
    // All four mixes of a prefix and a ZIP64 end, as each changes how the directory is found.
    for (const bool prefixed : {false, true}) {
        for (const bool zip64_end : {false, true}) {
            // Bytes before the archive (a program that unpacks it) move every offset.
            const Bytes zip = zip_of(entries, prefixed ? pattern(1234) : Bytes{}, zip64_end);
            const archive::Directory d = archive::zip_directory(zip);
            ASSERT_EQ(d.error, "") << prefixed << zip64_end;
            // An ASSERT, because the loop below indexes the members by the entries' count.
            ASSERT_EQ(d.members.size(), entries.size());
            const std::vector<std::string> names{"stored.bin", "game.trd", "\xC3\x84.txt", "\xD0\x98.txt",
                                                 "\xC3\x96.txt", "folder/",  "streamed.bin", "big.bin"};
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(d.members[i].name, names[i]) << i;
                EXPECT_EQ(d.members[i].size, entries[i].data.size()) << i;
                // Entry 5 is "folder/"; inserting an entry before it means changing this number
                // and the list of names.
                EXPECT_EQ(d.members[i].folder, i == 5) << i;
                const archive::Unpacked u = archive::unpack(zip, d, d.members[i]);
                EXPECT_EQ(u.error, "") << i;
                EXPECT_EQ(u.bytes, entries[i].data) << i;
            }
        }
    }
    EXPECT_TRUE(archive::is_zip(zip_of(entries)));
    // An empty archive is its end record alone, so it begins with a different signature from one
    // with members.
    EXPECT_TRUE(archive::is_zip(zip_of({})));
    EXPECT_EQ(archive::zip_directory(zip_of({})).members.size(), 0u);
    // is_zip goes by the first bytes, so it says no to an archive behind a prefix, although
    // zip_directory reads one.
    EXPECT_FALSE(archive::is_zip(zip_of(entries, pattern(10))));
}

TEST(Zip, ADamagedDirectoryIsRefusedWithItsReason) {
    const Bytes good = zip_of({{"a.bin", pattern(300), 8}, {"b.bin", pattern(200), 0}});
    // Where the 22-byte end record begins. In it the disk number is at 4, the total of entries at
    // 10 and the directory's offset at 16 to 19.
    const std::size_t end = good.size() - 22;
    const auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // Each case spoils one thing. A count of 200 needs at least 200 x 46 = 9200 bytes, while the
    // directory has 2 x 51 = 102; 0x7F in the top byte of the offset points about 2 GB into the
    // file.
    const struct {
        const char* label;
        Bytes zip;
        const char* error;
    } cases[] = {
        {"no end record", Bytes(good.begin(), good.end() - 22), "no end record"},
        {"cut in its directory", Bytes(good.begin() + 40, good.end()), "beyond its end"},
        {"more entries than fit", patched(end + 10, 200), "cannot fit its directory"},
        {"a directory offset past it", patched(end + 19, 0x7F), "beyond its end"},
        {"a second disk", patched(end + 4, 1), "split over several files"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(error_of(c.zip).find(c.error), std::string::npos) << c.label << ": " << error_of(c.zip);
    }
    // The second central entry's signature spoilt; an entry's name running past the directory.
    const archive::Directory d = archive::zip_directory(good);
    // The last central entry ends where the end record begins, and has 46 fixed bytes and the 5 of
    // "b.bin".
    const std::size_t second = good.size() - 22 - (46 + 5);
    EXPECT_NE(error_of(patched(second, 'X')).find("entry 2 of its directory"), std::string::npos);
    // Byte 28 of a central entry is the low byte of its name length: 46 + 60 = 106 bytes are
    // wanted where 51 remain.
    EXPECT_NE(error_of(patched(second + 28, 60)).find("entry 2 runs past its directory"), std::string::npos);
    // A local header that is not where the entry says is the member's problem, not the archive's.
    Bytes moved = good;
    // With no prefix, byte 0 is the first member's local header. The directory is untouched, so it
    // must still read, and the second member must still unpack.
    moved[0] = 'X';
    const archive::Directory m = archive::zip_directory(moved);
    ASSERT_EQ(m.error, "");
    EXPECT_NE(m.members[0].problem.find("its local header is not at byte 0"), std::string::npos);
    EXPECT_NE(archive::unpack(moved, m, m.members[0]).error.find("local header"), std::string::npos);
    EXPECT_EQ(archive::unpack(moved, m, m.members[1]).bytes, pattern(200));
    EXPECT_EQ(d.members.size(), 2u);
}

TEST(Zip, AMemberThatCannotBeHadSaysWhy) {
    const Bytes data = pattern(3000);
    const Bytes zeros(8u << 20, 0);
    Entry crc_fails{"crc.bin", data, 8};
    // One flipped bit is enough. The deflated and the stored member each get a wrong CRC, so both
    // ways of unpacking are seen to check it.
    crc_fails.crc_of = crc(data) ^ 1;
    Entry stored_crc{"crc.bin", data, 0};
    stored_crc.crc_of = crc(data) ^ 0x100;
    // The data has 3000 bytes. A size one too small and one too large are told apart by their
    // messages.
    Entry short_size{"short.bin", data, 8};
    short_size.size = 2999;
    Entry long_size{"long.bin", data, 8};
    long_size.size = 3001;
    Entry huge{"huge.bin", data, 8};
    // One byte over 64 MiB. The data is small, so it is the size in the directory that is refused
    // here.
    huge.size = (64ll << 20) + 1;
    // A stored member's packed and unpacked sizes must agree; here they are 3000 and 10.
    Entry stored_sizes{"stored.bin", data, 0};
    stored_sizes.size = 10;
    const struct {
        Entry entry;
        const char* error;
        bool crc_failed;
    } cases[] = {
        {crc_fails, "its CRC-32 does not hold", true},
        {stored_crc, "its CRC-32 does not hold", true},
        {{"secret.bin", data, 8, 1}, "it is encrypted", false},
        {{"bz.bin", data, 12}, "packed by bzip2, which betadisk does not unpack", false},
        {{"lzma.bin", data, 14}, "packed by LZMA", false},
        {short_size, "more than the 2999 bytes its directory says", false},
        {long_size, "it unpacks to 3000 bytes, not the 3001", false},
        {huge, "more than the 64 MiB", false},
        {stored_sizes, "it is stored, yet", false},
        // 8 MiB of zeros pack into about 8 KB: over 1000 times, past a floppy's size.
        {{"bomb.bin", zeros, 8}, "more than 1000 times its packed size", false},
    };
    for (const auto& c : cases) {
        const archive::Unpacked u = unpacked(zip_of({c.entry}));
        EXPECT_NE(u.error.find(c.error), std::string::npos) << c.entry.name << ": " << u.error;
        // Only a wrong CRC sets this flag; the other refusals leave it false.
        EXPECT_EQ(u.crc_failed, c.crc_failed) << c.entry.name;
        // A refusal gives no bytes at all, even when, as with a wrong CRC, all of them could be
        // unpacked.
        EXPECT_TRUE(u.bytes.empty()) << c.entry.name;
    }
    // Damaged deflate data, and data cut short.
    Bytes zip = zip_of({{"a.bin", data, 8}});
    // 30 fixed bytes of local header and the 5 of "a.bin" lead to the first byte of the deflate
    // data. The wording of the error is left open here.
    zip[30 + 5] ^= 0xFF;
    EXPECT_NE(unpacked(zip).error, "");
    // A blank disk's image packs about 975 to 1: not a bomb.
    const archive::Unpacked blank = unpacked(zip_of({{"blank.trd", Bytes(655360, 0), 8}}));
    EXPECT_EQ(blank.error, "");
    EXPECT_EQ(blank.bytes.size(), 655360u);
}

Bytes gzip_member(const Bytes& data, unsigned flags, const std::string& name) {
    // The signature, method 8, the flags, four bytes of time at 0, then 2 for the strongest
    // compression and 3 for Unix.
    Bytes b{0x1F, 0x8B, 8, static_cast<std::uint8_t>(flags), 0, 0, 0, 0, 2, 3};
    // The optional fields must come in this order: extra, name, comment, header CRC. The flags say
    // only which are there, not where.
    if (flags & 4) {
        put16(b, 3);
        put(b, "abc");
    }
    if (flags & 8) {
        put(b, name);
        b.push_back(0);
    }
    if (flags & 16) {
        put(b, "a comment");
        b.push_back(0);
    }
    // Covers every header byte before it, so it has to be written last; gzip keeps the low 16 bits
    // of the CRC-32.
    if (flags & 2) put16(b, crc(b) & 0xFFFF);  // the header's own CRC, which zlib checks
    const Bytes packed = deflated(data);
    b.insert(b.end(), packed.begin(), packed.end());
    put32(b, crc(data));
    // The trailer is 8 bytes, the CRC and then the unpacked size.
    put32(b, static_cast<std::uint32_t>(data.size()));
    return b;
}

TEST(Gzip, OneFileOfEveryMemberBackToBack) {
    const Bytes a = pattern(4000);
    const Bytes b = pattern(1000);
    const Bytes whole = gzip_member(a, 0, "");
    // Takes off the 8-byte trailer and the last 12 bytes of the deflate data.
    const Bytes cut(whole.begin(), whole.end() - 20);
    const struct {
        const char* label;
        Bytes file;
        const char* file_name;
        const char* member_name;
        Bytes expected;
        const char* error;
    } cases[] = {
        {"named", gzip_member(a, 8, "game.trd"), "x.gz", "game.trd", a, ""},
        {"a Latin-1 name", gzip_member(a, 8, "\xE9t\xE9.trd"), "x.gz", "\xC3\xA9t\xC3\xA9.trd", a, ""},
        {"every field", gzip_member(a, 2 | 4 | 8 | 16, "g.scl"), "x.gz", "g.scl", a, ""},
        {"no name: the file's", gzip_member(a, 0, ""), "dir/GAME.TRD.GZ", "GAME.TRD", a, ""},
        {"a .tgz", gzip_member(a, 0, ""), "all.tgz", "all.tar", a, ""},
        {"two members", gzip_member(a, 8, "g") + gzip_member(b, 0, ""), "g.gz", "g", a + b, ""},
        {"zeros after it", gzip_member(a, 0, "") + Bytes(100, 0), "g.gz", "g", a, ""},
        {"other bytes after it", gzip_member(a, 0, "") + Bytes{1, 2, 3}, "g.gz", "g", {}, "3 bytes after its last member"},
        {"cut short", cut, "g.gz", "g", {}, "ends before"},
    };
    for (const auto& c : cases) {
        const archive::Directory d = archive::gzip_directory(c.file, c.file_name);
        // Even the files that are cut or have bytes after them give a directory; their damage is
        // reported only by unpack.
        ASSERT_EQ(d.error, "") << c.label;
        ASSERT_EQ(d.members.size(), 1u);
        EXPECT_EQ(d.members[0].name, c.member_name) << c.label;
        const archive::Unpacked u = archive::unpack(c.file, d, d.members[0]);
        EXPECT_NE(u.error.find(c.error), std::string::npos) << c.label << ": " << u.error;
        // Searching for an empty text always succeeds, so the cases without an error need this
        // exact comparison.
        if (std::string(c.error).empty()) {
            EXPECT_EQ(u.error, "") << c.label;
        }
        EXPECT_EQ(u.bytes, c.expected) << c.label;
    }
    Bytes spoilt = gzip_member(a, 0, "");
    // The CRC takes the first four of the last 8 bytes, so size - 6 falls inside it and the size
    // field stays right.
    spoilt[spoilt.size() - 6] ^= 1;  // the trailer's CRC-32
    const archive::Directory d = archive::gzip_directory(spoilt, "g.gz");
    const archive::Unpacked u = archive::unpack(spoilt, d, d.members[0]);
    EXPECT_TRUE(u.crc_failed);
    EXPECT_NE(u.error.find("CRC-32"), std::string::npos);
    // Flag 8 promises a name, but the file ends before the zero that would close it.
    EXPECT_NE(archive::gzip_directory(Bytes{0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3, 'a', 'b'}, "g.gz").error, "");
    // Method 9 where gzip has 8, so the right first two bytes are not enough.
    EXPECT_FALSE(archive::is_gzip(Bytes{0x1F, 0x8B, 9, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Zip, AMemberNameIsOneSafePcName) {
    // Separators, the colon and the percent sign are escaped, which keeps a name to one path
    // component. A dot is escaped at the start or the end, so ".." loses both; CON, a Windows
    // device name, has its first letter escaped. Valid UTF-8 stays as it is, a stray 0xFF becomes
    // %FF, and an empty name becomes %20.
    const struct {
        const char* name;
        const char* pc;
    } cases[] = {
        {"game.trd", "game.trd"},
        {"games/elite.trd", "games%2Felite.trd"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {"..", "%2E%2E"},
        {"/abs.trd", "%2Fabs.trd"},
        {"C:\\x.trd", "C%3A%5Cx.trd"},
        {"CON.trd", "%43ON.trd"},
        {"trailing.", "trailing%2E"},
        {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0.scl", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0.scl"},
        {"bad\xFF.trd", "bad%FF.trd"},
        {"100%.trd", "100%25.trd"},
        {"", "%20"},
    };
    for (const auto& c : cases) EXPECT_EQ(trdos::pc_name_of_member(c.name).whole(), c.pc) << c.name;
}

}  // namespace
