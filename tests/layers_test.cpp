// The layers under betadisk, each over bytes or a value made in memory: a sector disk read from
// and written to TRD, the TR-DOS file system over a disk however its tracks were found, and
// the containers' round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>

#include "containers/container.hpp"
#include "disk/crc16.hpp"
#include "disk/fdi.hpp"
#include "disk/formats.hpp"
#include "disk/lzhuf.hpp"
#include "disk/td0.hpp"
#include "disk/trd.hpp"
#include "disk/udi.hpp"
#include "tests/support/disk_images.hpp"

namespace {

using namespace testing_support;

const File hello{"hello", 'C', 32768, pattern(300, 1)};
const File boot{"boot", 'B', 10, pattern(40, 2)};

trdos::NewFile new_file(const File& f) {
    return {containers::entry_of(containers::read_header(f.hobeta())), f.stored()};
}

TEST(SectorDisk, TrdReadsAndWritesBackByteForByte) {
    Bytes one_sided = trd_with({hello}, "one");
    one_sided[8 * 256 + 0xE3] = 0x18;
    const Bytes whole = trd_with({hello});
    const struct {
        const char* what;
        Bytes image;
        unsigned heads, tracks;
    } cases[] = {
        {"a whole disk, two sides", trd_with({hello, boot}, "two"), 2, 160},
        {"one side: cylinder = track", one_sided, 1, 160},
        {"cut inside track 3", Bytes(whole.begin(), whole.begin() + 256 * (3 * 16 + 5)), 2, 4},
        {"the system sectors alone", Bytes(whole.begin(), whole.begin() + 256 * 9), 2, 2},
    };
    for (const auto& c : cases) {
        const disk::Disk d = disk::read_trd(disk::hold(c.image));
        EXPECT_EQ(d.heads, c.heads) << c.what;
        EXPECT_EQ(d.tracks.size(), c.tracks) << c.what;
        EXPECT_EQ(disk::write_trd(d), c.image) << c.what;
        // What the format row lets the file system read in place.
        EXPECT_TRUE(disk::format_of_extension(".trd")->in_place);
        EXPECT_EQ(trdos::volume_of(d), c.image) << c.what;
    }
    // Track 3 of a two-sided disk is cylinder 1, side 1; its sectors are numbered 1 to 16.
    const disk::Disk d = disk::read_trd(disk::hold(trd_with({hello})));
    const disk::Sector* s = d.find(3, 16);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cylinder, 1);
    EXPECT_EQ(s->head, 1);
    EXPECT_EQ(s->size(), 256u);
    EXPECT_EQ(d.find(3, 0), nullptr);
    EXPECT_EQ(d.find(3, 17), nullptr);
    // A sector that is not there is written as zeros, and the image ends after the last one.
    disk::Disk holed = disk::read_trd(disk::hold(trd_with({hello})));
    holed.tracks[1].sectors.erase(holed.tracks[1].sectors.begin() + 2);
    Bytes expected = trd_with({hello});
    std::fill_n(expected.begin() + 256 * (16 + 2), 256, 0);
    EXPECT_EQ(disk::write_trd(holed), expected);
}

TEST(SectorDisk, TheTableNamesEachFormat) {
    ASSERT_NE(disk::format_of_extension("games/ELITE.TRD"), nullptr);
    EXPECT_EQ(disk::format_of_extension("a.trd")->name, "TRD");
    EXPECT_EQ(disk::format_of_extension("a.scl"), nullptr);
    EXPECT_EQ(disk::format_of_extension("trd"), nullptr);
    EXPECT_EQ(disk::extension_of("dir.x/NAME.Tap"), "tap");
    EXPECT_EQ(disk::extension_of("dir.x/NAME"), "");
    Bytes no_identifier = trd_with({});
    no_identifier[2279] = 0;
    const struct {
        Bytes bytes;
        const char* evidence;
    } cases[] = {
        {trd_with({}), ""},
        {Bytes(257, 0), "TRD: 257 bytes are not whole sectors"},
        {Bytes(256 * 8, 0), "TRD: 2048 bytes, shorter than the 2304 of its catalogue and disk information"},
        {Bytes(256 * 2753, 0), "TRD: 704768 bytes, more than the 704512 of an 86-cylinder disk"},
        {no_identifier, "TRD: identifier 0x00 at byte 2279, not 0x10"},
    };
    for (const auto& c : cases) EXPECT_EQ(disk::trd_evidence(c.bytes), c.evidence);
}

// A small protected disk: one cylinder, two sides; a standard sector beside a 1024-byte one
// with a bad CRC and a wrong cylinder, a deleted one, and an ID with no data.
disk::Disk protected_disk() {
    disk::Disk d;
    d.cylinders = 1;
    d.heads = 2;
    d.tracks.resize(2);
    disk::Sector plain{0, 0, 1, 1, pattern(256, 3), false, false, false};
    disk::Sector big{5, 0, 200, 3, pattern(1024, 4), false, true, false};
    disk::Sector deleted{0, 1, 2, 1, pattern(256, 5), false, false, true};
    disk::Sector no_data{0, 1, 3, 2, {}, true, false, false};
    d.tracks[0].sectors = {plain, big};
    d.tracks[1].sectors = {deleted, no_data};
    return d;
}

void expect_same_sectors(const disk::Disk& a, const disk::Disk& b, const char* what) {
    ASSERT_EQ(a.tracks.size(), b.tracks.size()) << what;
    EXPECT_EQ(a.heads, b.heads) << what;
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        ASSERT_EQ(a.tracks[t].sectors.size(), b.tracks[t].sectors.size()) << what << " track " << t;
        for (std::size_t i = 0; i < a.tracks[t].sectors.size(); ++i) {
            const disk::Sector& x = a.tracks[t].sectors[i];
            const disk::Sector& y = b.tracks[t].sectors[i];
            EXPECT_EQ(
                std::tie(x.cylinder, x.head, x.id, x.size_code, x.data, x.data_missing, x.bad_crc, x.deleted_mark),
                std::tie(y.cylinder, y.head, y.id, y.size_code, y.data, y.data_missing, y.bad_crc, y.deleted_mark))
                << what << " track " << t << " sector " << i;
        }
    }
}

TEST(SectorDisk, FdiAndUdiCarryEverySectorAndMark) {
    const disk::Disk d = protected_disk();
    const Bytes fdi = disk::write_fdi(d);
    ASSERT_EQ(disk::fdi_evidence(fdi), "");
    expect_same_sectors(disk::read_fdi(disk::hold(fdi)), d, "FDI");
    // The FDI's own bytes: the header, then each sector's descriptor and its flags.
    EXPECT_EQ(Bytes(fdi.begin(), fdi.begin() + 4), (Bytes{'F', 'D', 'I', 0}));
    EXPECT_EQ(fdi[14 + 7 + 4], 0x02);        // the standard sector: the CRC bit of its size
    EXPECT_EQ(fdi[14 + 14 + 4], 0x00);       // the 1024-byte one: no CRC bit, a CRC error
    EXPECT_EQ(fdi[14 + 21 + 7 + 4], 0x82);   // deleted, its CRC good
    EXPECT_EQ(fdi[14 + 21 + 14 + 4], 0x40);  // no data
    const Bytes udi = disk::write_udi(d);
    ASSERT_EQ(disk::udi_evidence(udi), "");
    expect_same_sectors(disk::read_udi(disk::hold(udi)), d, "UDI");
    expect_same_sectors(disk::read_fdi(disk::hold(disk::write_fdi(disk::read_udi(disk::hold(udi))))), d, "UDI to FDI");
    // A track of 6250 bytes at least, its first sync marked from byte 22: bits 6 and 7 of map
    // byte 2 and bit 0 of byte 3.
    const std::size_t length = udi[17] | udi[18] << 8;
    EXPECT_EQ(length, 6250u);
    EXPECT_EQ(udi[16 + 3 + length + 2], 0xC0);
    EXPECT_EQ(udi[16 + 3 + length + 3] & 1, 1);
    // The CRC by its table is the CRC of its steps, over every length of the image's start.
    for (std::size_t n = 0; n < 300; ++n) EXPECT_EQ(disk::udi_crc(udi, n), disk::udi_crc_plain(udi, n)) << n;
    Bytes spoilt = udi;
    spoilt[100] ^= 1;
    EXPECT_NE(disk::udi_evidence(spoilt).find("UDI: its CRC-32"), std::string::npos);
    // What is no FDI or UDI read here.
    Bytes past = fdi;
    past.resize(past.size() - 1);
    Bytes three_heads = fdi;
    three_heads[6] = 3;
    const struct {
        Bytes bytes;
        std::string (*evidence)(const Bytes&);
        const char* starts;
    } cases[] = {
        {Bytes(20, 0), disk::fdi_evidence, "FDI: no FDI signature"},
        {past, disk::fdi_evidence, "FDI: the data of sector"},
        {three_heads, disk::fdi_evidence, "FDI: 3 heads"},
        {fdi, disk::udi_evidence, "UDI: no UDI! signature"},
        {Bytes(udi.begin(), udi.end() - 1), disk::udi_evidence, "UDI: its size field"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.evidence(c.bytes).rfind(c.starts, 0), 0u) << c.evidence(c.bytes);
}

// The lengths of a UDI's tracks, in their order.
std::vector<std::size_t> udi_track_lengths(const Bytes& udi, std::vector<std::uint8_t>* types = nullptr) {
    std::vector<std::size_t> lengths;
    const std::size_t tracks = (std::size_t{udi[9]} + 1) * (std::size_t{udi[10]} + 1);
    for (std::size_t t = 0, at = 16; t < tracks; ++t) {
        const std::size_t length = udi[at + 1] | udi[at + 2] << 8;
        if (types != nullptr) types->push_back(udi[at]);
        lengths.push_back(length);
        at += 3 + length + (length + 7) / 8;
    }
    return lengths;
}

// A UDI keeps an FM track as FM, and writes each track as a controller formats it, in one
// revolution: 6250 bytes in MFM, 3125 in FM, however many sectors it holds (17 of 256 bytes,
// which the usual gaps would make too long); a TD0's FM track (bit 7 of its head byte) reads
// as FM.
TEST(SectorDisk, UdiKeepsFmAndEveryTrackFitsARevolution) {
    disk::Disk d = protected_disk();
    d.tracks[1].fm = true;
    for (std::uint8_t r = 1; r <= 17; ++r)
        d.tracks[0].sectors.push_back({0, 0, r, 1, pattern(256, r), false, false, false});
    d.tracks[0].sectors.erase(d.tracks[0].sectors.begin(), d.tracks[0].sectors.begin() + 2);
    const Bytes udi = disk::write_udi(d);
    ASSERT_EQ(disk::udi_evidence(udi), "");
    const disk::Disk back = disk::read_udi(disk::hold(udi));
    expect_same_sectors(back, d, "UDI with an FM track");
    EXPECT_FALSE(back.tracks[0].fm);
    EXPECT_TRUE(back.tracks[1].fm);
    std::vector<std::uint8_t> types;
    EXPECT_EQ(udi_track_lengths(udi, &types), (std::vector<std::size_t>{6250, 3125}));
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0x00, 0x01}));
    // Odd to TR-DOS: named as FM where a disk's tracks are listed.
    const std::vector<trdos::OddTrack> odd = trdos::odd_tracks(back);
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[1].what.rfind("track 1 (cylinder 0 side 1): FM, ", 0), 0u) << odd[1].what;
    // A byte in a gap that is no filler: counted, and named where the gaps are written anew.
    EXPECT_EQ(back.tracks[0].gap_data, 0u);
    Bytes planted = udi;
    planted[16 + 3 + 2] = 0x55;
    // The size is the same; the CRC-32 is made to hold again.
    const std::uint32_t crc = disk::udi_crc(planted, planted.size() - 4);
    for (int k = 0; k < 4; ++k)
        planted[planted.size() - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(crc >> (8 * k));
    EXPECT_EQ(disk::read_udi(disk::hold(planted)).tracks[0].gap_data, 1u);
    const containers::Built gaps = containers::converted_disk(planted, *disk::format_of_extension("x.fdi"));
    EXPECT_NE(std::find(gaps.losses.begin(), gaps.losses.end(),
                        "track 0 (cylinder 0 side 0): 1 bytes in its gaps that are not filler"),
              gaps.losses.end());
    // An FDI cannot say FM: the conversion names it; another UDI keeps it.
    const containers::Built to_fdi = containers::converted_disk(udi, *disk::format_of_extension("x.fdi"));
    EXPECT_NE(
        std::find(to_fdi.losses.begin(), to_fdi.losses.end(),
                  "track 1 (cylinder 0 side 1) is recorded in FM, which an FDI image cannot say: it would be MFM"),
        to_fdi.losses.end());
}

// A UDI track that ends inside a data field's CRC: the sector has no data field a controller
// could read, and no byte past the track is looked at.
TEST(SectorDisk, UdiDataFieldCutByTheTracksEnd) {
    disk::Disk d;
    d.cylinders = 1;
    d.heads = 1;
    d.tracks.resize(1);
    d.tracks[0].sectors = {{0, 0, 1, 1, pattern(256, 7), false, false, false}};
    const Bytes whole = disk::write_udi(d);
    const std::size_t length = whole[17] | whole[18] << 8;
    const Bytes track(whole.begin() + 19, whole.begin() + 19 + static_cast<long>(length));
    const Bytes map(whole.begin() + 19 + static_cast<long>(length), whole.end() - 4);
    // The data field: 10 + 22 + 22 bytes on, its mark 15 bytes into it, its CRC 257 after that.
    const std::size_t cut = 10 + 22 + 22 + 15 + 1 + 256 + 1;
    for (const std::size_t end : {cut, cut + 1}) {
        Bytes udi(whole.begin(), whole.begin() + 16);
        udi.insert(udi.end(), {0x00, static_cast<std::uint8_t>(end & 0xFF), static_cast<std::uint8_t>(end >> 8)});
        udi.insert(udi.end(), track.begin(), track.begin() + static_cast<long>(end));
        udi.insert(udi.end(), map.begin(), map.begin() + static_cast<long>((end + 7) / 8));
        const std::uint32_t size = static_cast<std::uint32_t>(udi.size());
        for (int k = 0; k < 4; ++k) udi[4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
        udi.resize(udi.size() + 4);
        const std::uint32_t crc = disk::udi_crc(udi, udi.size() - 4);
        for (int k = 0; k < 4; ++k)
            udi[udi.size() - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(crc >> (8 * k));
        ASSERT_EQ(disk::udi_evidence(udi), "") << end;
        const disk::Disk read = disk::read_udi(disk::hold(std::move(udi)));
        ASSERT_EQ(read.tracks[0].sectors.size(), 1u) << end;
        EXPECT_EQ(read.tracks[0].sectors[0].data_missing, end == cut) << end;
    }
}

// A change in place writes the changed sectors where they stand and keeps every other byte:
// an FDI's text, a UDI's gaps; a sector that is not there as one of its size and with data
// is refused.
TEST(SectorDisk, PatchesKeepEveryOtherByte) {
    const disk::Disk d = protected_disk();
    // An FDI with a text of its own between its headers and its data.
    Bytes fdi = disk::write_fdi(d);
    const std::string text = "imaged by hand";
    const std::size_t text_at = put_fdi_text(fdi, text);
    ASSERT_EQ(disk::fdi_evidence(fdi), "");
    // A UDI whose first gap is not the usual filler.
    Bytes udi = disk::write_udi(d);
    for (std::size_t i = 16 + 3; i < 16 + 3 + 10; ++i) udi[i] = 0x55;
    const std::size_t crc_at = udi.size() - 4;
    const std::uint32_t crc = disk::udi_crc(udi, crc_at);
    for (int i = 0; i < 4; ++i) udi[crc_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    ASSERT_EQ(disk::udi_evidence(udi), "");

    const std::vector<disk::Replaced> change{{0, 1, pattern(256, 77)}, {1, 2, pattern(256, 78)}};
    disk::Disk expected = d;
    expected.tracks[0].sectors[0].data = pattern(256, 77);
    expected.tracks[1].sectors[0].data = pattern(256, 78);
    const Bytes fdi_after = disk::patch_fdi(fdi, change);
    ASSERT_EQ(fdi_after.size(), fdi.size());
    expect_same_sectors(disk::read_fdi(disk::hold(fdi_after)), expected, "FDI patched");
    std::size_t differ = 0;
    for (std::size_t i = 0; i < fdi.size(); ++i) differ += fdi[i] != fdi_after[i];
    EXPECT_LE(differ, 512u);
    EXPECT_EQ(std::string(fdi_after.begin() + static_cast<long>(text_at),
                          fdi_after.begin() + static_cast<long>(text_at + text.size())),
              text);
    const Bytes udi_after = disk::patch_udi(udi, change);
    ASSERT_EQ(udi_after.size(), udi.size());
    EXPECT_EQ(disk::udi_evidence(udi_after), "");
    // The data CRCs hold anew, the deleted mark stays: the same sectors as the disk changed.
    expect_same_sectors(disk::read_udi(disk::hold(udi_after)), expected, "UDI patched");
    EXPECT_EQ(Bytes(udi_after.begin() + 19, udi_after.begin() + 29), Bytes(10, 0x55));
    // What is not there to change: no sector 9, a sector without data, one of another size.
    for (const auto& r : std::vector<disk::Replaced>{{0, 9, pattern(256, 1)}, {1, 3, pattern(512, 1)},
                                                     {0, 200, pattern(256, 1)}}) {
        EXPECT_TRUE(disk::patch_fdi(fdi, {r}).empty()) << unsigned{r.id};
        EXPECT_TRUE(disk::patch_udi(udi, {r}).empty()) << unsigned{r.id};
    }
}

// The CRC-16 of Teledisk (0xA097, from 0) of the bytes.
std::uint16_t td0_crc(const Bytes& b, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ b[i] << 8);
        for (int k = 0; k < 8; ++k) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    return crc;
}

TEST(SectorDisk, Crc16TablesGiveTheCrcOfTheirSteps) {
    // The controller's CRC of the usual check text, and of an ID field's marks.
    const std::string check = "123456789";
    const auto* text = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(disk::crc16_plain<disk::floppy_polynomial>(text, 9, 0xFFFF), 0x29B1);
    EXPECT_EQ(disk::crc16<disk::floppy_polynomial>(text, 9, 0xFFFF), 0x29B1);
    Bytes bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + (i >> 3));
    for (const std::uint16_t preset : {0x0000, 0xFFFF, 0x1234}) {
        for (std::size_t n = 0; n < bytes.size(); n += 7) {
            EXPECT_EQ(disk::crc16<disk::floppy_polynomial>(bytes.data(), n, preset),
                      disk::crc16_plain<disk::floppy_polynomial>(bytes.data(), n, preset))
                << n;
            EXPECT_EQ(disk::crc16<disk::teledisk_polynomial>(bytes.data(), n, preset),
                      disk::crc16_plain<disk::teledisk_polynomial>(bytes.data(), n, preset))
                << n;
        }
    }
}

// An encoder of the advanced compression, written from its description apart from the decoder:
// the same adaptive tree, a symbol's bits read from its leaf up to the root.
class Td0StreamWriter {
public:
    Td0StreamWriter() {
        for (std::size_t s = 0; s < chars; ++s) {
            freq_[s] = 1;
            son_[s] = static_cast<std::uint16_t>(s + table);
            parent_[s + table] = static_cast<std::uint16_t>(s);
        }
        for (std::size_t i = 0, j = chars; j < table; i += 2, ++j) {
            freq_[j] = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            son_[j] = static_cast<std::uint16_t>(i);
            parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
        }
        freq_[table] = 0xFFFF;
        out_.assign(4096, 0x20);  // what a match may reach back to before the first byte
    }

    void literal(std::uint8_t byte) {
        symbol(byte);
        out_.push_back(byte);
    }
    // `length` 3 to 60 bytes from `distance` + 1 bytes back, distance below 4096.
    void match(unsigned length, unsigned distance) {
        symbol(253 + length);
        // The upper 6 bits by a prefix code: its first byte the lowest that gives them.
        unsigned first = 0;
        while (upper(first) != distance >> 6) ++first;
        static constexpr unsigned lengths[16] = {3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8};
        const unsigned bits = lengths[first >> 4];
        put(first >> (8 - bits), bits);
        put(distance & 0x3F, 6);
        for (unsigned k = 0; k < length; ++k) out_.push_back(out_[out_.size() - distance - 1]);
    }
    Bytes stream() const {
        Bytes b = bytes_;
        if (used_ % 8 != 0) b.push_back(static_cast<std::uint8_t>(last_ << (8 - used_ % 8)));
        return b;
    }
    Bytes decoded() const { return Bytes(out_.begin() + 4096, out_.end()); }
    std::size_t size() const { return out_.size() - 4096; }

private:
    static constexpr std::size_t chars = 314, table = 2 * chars - 1, root = table - 1;

    static unsigned upper(unsigned b) {
        const unsigned steps[] = {0x20, 0x50, 0x90, 0xC0, 0xF0, 0x100};
        const unsigned widths[] = {32, 16, 8, 4, 2, 1};
        unsigned u = 0, from = 0;
        for (int i = 0; i < 6; ++i) {
            if (b < steps[i]) return u + (b - from) / widths[i];
            u += (steps[i] - from) / widths[i];
            from = steps[i];
        }
        return u;
    }

    void put(unsigned value, unsigned count) {
        for (unsigned k = count; k-- > 0;) {
            last_ = static_cast<std::uint8_t>(last_ << 1 | (value >> k & 1));
            if (++used_ % 8 == 0) bytes_.push_back(last_);
        }
    }

    void symbol(unsigned s) {
        std::vector<unsigned> up;
        for (std::size_t k = parent_[s + table]; k != root; k = parent_[k]) up.push_back(k & 1);
        for (std::size_t i = up.size(); i-- > 0;) put(up[i], 1);
        update(s);
    }

    void update(unsigned s) {
        if (freq_[root] == 0x8000) {
            // Halve the leaves' counts and build the tree anew.
            std::size_t j = 0;
            for (std::size_t i = 0; i < table; ++i) {
                if (son_[i] >= table) {
                    freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
                    son_[j++] = son_[i];
                }
            }
            for (std::size_t i = 0, k = chars; k < table; i += 2, ++k) {
                const std::uint16_t f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
                std::size_t l = k;
                while (l > 0 && f < freq_[l - 1]) --l;
                std::copy_backward(freq_.begin() + l, freq_.begin() + k, freq_.begin() + k + 1);
                std::copy_backward(son_.begin() + l, son_.begin() + k, son_.begin() + k + 1);
                freq_[l] = f;
                son_[l] = static_cast<std::uint16_t>(i);
            }
            for (std::size_t i = 0; i < table; ++i) {
                parent_[son_[i]] = static_cast<std::uint16_t>(i);
                if (son_[i] < table) parent_[son_[i] + 1] = static_cast<std::uint16_t>(i);
            }
        }
        // Each node from the leaf up counts one more, moving past the nodes of its old count.
        // The root's parent is 0, which is also where the rarest leaf stands.
        std::size_t c = parent_[s + table];
        do {
            const std::uint16_t k = ++freq_[c];
            std::size_t l = c;
            while (freq_[l + 1] < k) ++l;
            if (l != c) {
                std::swap(freq_[c], freq_[l]);
                const std::size_t i = son_[c], j = son_[l];
                std::swap(son_[c], son_[l]);
                parent_[i] = static_cast<std::uint16_t>(l);
                if (i < table) parent_[i + 1] = static_cast<std::uint16_t>(l);
                parent_[j] = static_cast<std::uint16_t>(c);
                if (j < table) parent_[j + 1] = static_cast<std::uint16_t>(c);
                c = l;
            }
            c = parent_[c];
        } while (c != 0);
    }

    std::array<std::uint16_t, table + 1> freq_{};
    std::array<std::uint16_t, table> son_{};
    std::array<std::uint16_t, table + chars> parent_{};
    Bytes out_, bytes_;
    std::uint8_t last_ = 0;
    std::size_t used_ = 0;
};

// The advanced compression decodes what an encoder wrote, on the loop and on the fast decoder
// alike, and the fast decoder gives the loop's bytes on any stream: streams that end inside a
// symbol, bits that walk the tree's edges, enough symbols for the counts to be halved again
// and again, and output cut at a limit inside a match.
TEST(SectorDisk, Td0StreamDecodesAsItsLoop) {
    std::mt19937 random(29);
    const auto noise = [&](std::size_t size) {
        Bytes b(size);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        return b;
    };
    // Written: runs of a few letters, then mostly long matches, then bytes of every value, so
    // that the most frequent symbols change and the top of the tree moves; 100000 symbols.
    Td0StreamWriter writer;
    for (int phase = 0; phase < 12; ++phase) {
        for (int n = 0; n < 8000 + phase * 300; ++n) {
            const unsigned pick = static_cast<unsigned>(random());
            if (phase % 3 == 0 || writer.size() < 100) {
                writer.literal(static_cast<std::uint8_t>('A' + pick % (phase + 3)));
            } else if (phase % 3 == 1) {
                if (pick % 5 == 0) writer.literal(0x0D);
                else writer.match(pick % 8 == 0 ? 3 + pick % 58 : 60, pick % 8 == 0 ? 4095 : (pick >> 8) % 64);
            } else {
                if (pick % 4 == 0) writer.match(3 + pick % 58, (pick >> 8) % 4096);
                else writer.literal(static_cast<std::uint8_t>(pick >> 16));
            }
        }
    }
    const Bytes written = writer.stream();
    // The bits that fill the last byte may decode to one symbol more.
    for (const Bytes& decoded : {disk::lzhuf_plain(written.data(), written.size()), disk::lzhuf(written.data(), written.size())}) {
        ASSERT_GE(decoded.size(), writer.size());
        EXPECT_LE(decoded.size(), writer.size() + 60);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + static_cast<long>(writer.size()), writer.decoded().begin()));
    }

    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {0x5A}},
        {"seven bytes", noise(7)},
        {"zero bits", Bytes(3000, 0x00)},
        {"bytes that happen to be 0x0D, 0x1A", Bytes(5000, 0x0D)},
        {"0xE0 again and again", Bytes(4000, 0xE0)},
        {"a kilobyte", noise(1001)},
        {"noise, many halvings", noise(120000)},
        {"noise with runs", [&] {
             Bytes b = noise(60000);
             for (std::size_t i = 0; i < b.size(); i += 97) std::fill_n(b.begin() + i, 20, b[i]);
             return b;
         }()},
        {"one bits", Bytes(4000, 0xFF)},
        {"written, cut short", Bytes(written.begin(), written.begin() + 7777)},
    };
    for (const auto& c : cases) {
        const Bytes plain = disk::lzhuf_plain(c.stream.data(), c.stream.size());
        const Bytes fast = disk::lzhuf(c.stream.data(), c.stream.size());
        ASSERT_EQ(fast.size(), plain.size()) << c.what;
        EXPECT_TRUE(fast == plain) << c.what;
        EXPECT_EQ(plain.empty(), c.stream.empty()) << c.what;
        // Stopped by a limit: at the first symbol that reaches it, a match perhaps past it.
        for (const std::size_t limit : {std::size_t{1}, std::size_t{1000}, plain.size() / 2}) {
            const Bytes cut = disk::lzhuf(c.stream.data(), c.stream.size(), limit);
            EXPECT_TRUE(cut == disk::lzhuf_plain(c.stream.data(), c.stream.size(), limit)) << c.what << limit;
            if (plain.size() <= limit) continue;
            EXPECT_GE(cut.size(), limit) << c.what;
            EXPECT_LT(cut.size(), limit + 60) << c.what;
            EXPECT_TRUE(std::equal(cut.begin(), cut.end(), plain.begin())) << c.what;
        }
    }
}

TEST(SectorDisk, Td0ReadsItsThreeEncodings) {
    // One track of three 256-byte sectors: as they are, repeated pairs, runs; an ID with no
    // data; and a second sector 1.
    const Bytes raw = pattern(256, 6);
    Bytes expected_pair;
    for (int i = 0; i < 128; ++i) expected_pair.insert(expected_pair.end(), {0xAB, 0xCD});
    for (std::size_t i = 200; i < 256; i += 2) {
        expected_pair[i] = 0x12;
        expected_pair[i + 1] = 0x34;
    }
    Bytes runs = {0x00, 4, 'a', 'b', 'c', 'd', 0x01, 126, 0xE5, 0xE6};  // 4 bytes, then 126 x 2
    Bytes expected_runs = {'a', 'b', 'c', 'd'};
    for (int i = 0; i < 126; ++i) expected_runs.insert(expected_runs.end(), {0xE5, 0xE6});
    Bytes td0 = {'T', 'D', 0, 0, 0x15, 0, 3, 0, 0, 1};
    const std::uint16_t header = td0_crc(td0, 10);
    td0.push_back(static_cast<std::uint8_t>(header & 0xFF));
    td0.push_back(static_cast<std::uint8_t>(header >> 8));
    Bytes track = {5, 0, 0};
    track.push_back(static_cast<std::uint8_t>(td0_crc(track, 3) & 0xFF));
    td0.insert(td0.end(), track.begin(), track.end());
    const auto sector = [&](std::uint8_t id, std::uint8_t flags, const Bytes& data, std::uint8_t method,
                            const Bytes& payload) {
        td0.insert(td0.end(), {0, 0, id, 1, flags, static_cast<std::uint8_t>(td0_crc(data, data.size()) & 0xFF)});
        if (payload.empty() && data.empty()) return;
        const std::size_t length = payload.size() + 1;
        td0.insert(td0.end(),
                   {static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), method});
        td0.insert(td0.end(), payload.begin(), payload.end());
    };
    sector(1, 0, raw, 0, raw);
    sector(2, 0x04, expected_pair, 1, {100, 0, 0xAB, 0xCD, 40, 0, 0x12, 0x34});  // the second cut at 256 bytes
    sector(3, 0x02, expected_runs, 2, runs);
    sector(4, 0x20, {}, 0, {});
    const Bytes second = pattern(256, 9);
    sector(1, 0, second, 0, second);
    Bytes one_side_more = td0;
    td0.push_back(0xFF);
    ASSERT_EQ(disk::td0_evidence(td0), "");
    {
        // Edges: runs whose literal run ends exactly at its block's end; sectors of 512 bytes
        // numbered 1 and 2, which are no TR-DOS sectors and keep their own bytes whole.
        Bytes edges(td0.begin(), td0.begin() + 12);
        Bytes header_of_track = {3, 1, 0};
        header_of_track.push_back(static_cast<std::uint8_t>(td0_crc(header_of_track, 3) & 0xFF));
        edges.insert(edges.end(), header_of_track.begin(), header_of_track.end());
        Bytes last_literal;
        for (int i = 0; i < 126; ++i) last_literal.insert(last_literal.end(), {0xE5, 0xE6});
        last_literal.insert(last_literal.end(), {'w', 'x', 'y', 'z'});
        const Bytes ending_runs = {0x01, 126, 0xE5, 0xE6, 0x00, 4, 'w', 'x', 'y', 'z'};
        const auto put_sector = [&](std::uint8_t id, std::uint8_t size_code, const Bytes& data, std::uint8_t method,
                                    const Bytes& payload) {
            edges.insert(edges.end(),
                         {1, 0, id, size_code, 0, static_cast<std::uint8_t>(td0_crc(data, data.size()) & 0xFF)});
            const std::size_t length = payload.size() + 1;
            edges.insert(edges.end(),
                         {static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), method});
            edges.insert(edges.end(), payload.begin(), payload.end());
        };
        put_sector(5, 1, last_literal, 2, ending_runs);
        put_sector(1, 2, pattern(512, 21), 0, pattern(512, 21));
        put_sector(2, 2, pattern(512, 22), 0, pattern(512, 22));
        edges.push_back(0xFF);
        ASSERT_EQ(disk::td0_evidence(edges), "");
        const disk::Disk e = disk::read_td0(disk::hold(edges));
        ASSERT_EQ(e.tracks.size(), 2u);
        ASSERT_EQ(e.tracks[1].sectors.size(), 3u);  // cylinder 1 of a disk of one side
        EXPECT_EQ(e.tracks[1].sectors[0].data, last_literal);
        EXPECT_EQ(e.tracks[1].sectors[1].data, pattern(512, 21));
        EXPECT_EQ(e.tracks[1].sectors[2].data, pattern(512, 22));
        // One sector whose bytes fail the image's CRC: said, and read as a sector with a bad
        // CRC; the others as they are. The evidence still names it.
        Bytes spoilt = edges;
        const std::size_t crc_at = 12 + 4 + 5;  // the first sector's header: its CRC byte
        spoilt[crc_at] ^= 0xFF;
        EXPECT_NE(disk::td0_evidence(spoilt).find("fail their CRC"), std::string::npos);
        const disk::Disk damaged = disk::read_td0(disk::hold(spoilt));
        ASSERT_EQ(damaged.tracks.size(), 2u);
        ASSERT_EQ(damaged.tracks[1].sectors.size(), 3u);
        EXPECT_TRUE(damaged.tracks[1].sectors[0].bad_crc);
        EXPECT_FALSE(damaged.tracks[1].sectors[1].bad_crc);
        EXPECT_EQ(damaged.damage, std::vector<std::string>{"the data of sector 5 of cylinder 1 head 0 fail their CRC: "
                                                           "read as a sector with a bad CRC"});
    }
    const disk::Disk d = disk::read_td0(disk::hold(td0));
    ASSERT_EQ(d.tracks.size(), 1u);
    ASSERT_EQ(d.tracks[0].sectors.size(), 5u);
    EXPECT_EQ(d.tracks[0].sectors[4].data, second);
    // Its TR-DOS sectors are decoded into their places: that block is the volume, uncopied.
    const disk::Held volume = trdos::held_volume_of(d);
    EXPECT_EQ(volume, d.tracks[0].sectors[0].data.held());
    EXPECT_EQ(*volume, trdos::volume_of(d));
    // A header of one side, and a track on the second: a disk of two sides.
    Bytes side = {1, 0, 1};
    side.push_back(static_cast<std::uint8_t>(td0_crc(side, 3) & 0xFF));
    td0.swap(one_side_more);
    const std::size_t side_at = td0.size();
    td0.insert(td0.end(), side.begin(), side.end());
    sector(7, 0, second, 0, second);
    td0.push_back(0xFF);
    const disk::Disk two = disk::read_td0(disk::hold(td0));
    ASSERT_EQ(two.heads, 2u);
    ASSERT_EQ(two.tracks.size(), 2u);
    ASSERT_EQ(two.tracks[1].sectors.size(), 1u);
    EXPECT_FALSE(two.tracks[1].fm);
    // Bit 7 of a track's head byte: recorded in FM; the side is its bit 0 alone.
    Bytes fm = td0;
    fm[side_at + 2] = 0x81;
    fm[side_at + 3] = static_cast<std::uint8_t>(
        td0_crc(Bytes(fm.begin() + static_cast<long>(side_at), fm.begin() + static_cast<long>(side_at + 3)), 3) & 0xFF);
    const disk::Disk in_fm = disk::read_td0(disk::hold(fm));
    ASSERT_EQ(in_fm.tracks.size(), 2u);
    EXPECT_TRUE(in_fm.tracks[1].fm);
    EXPECT_FALSE(in_fm.tracks[0].fm);
    EXPECT_EQ(in_fm.tracks[1].sectors.size(), 1u);
    EXPECT_EQ(two.tracks[1].sectors[0].data, second);
    EXPECT_EQ(*trdos::held_volume_of(two), trdos::volume_of(two));
    EXPECT_EQ(trdos::volume_of(two).size(), (16u + 7u) * 256u);
    // A comment block: its lines, each ended by a NUL, are the disk's text, which an FDI keeps.
    Bytes commented(td0.begin(), td0.begin() + 12);
    commented[7] |= 0x80;
    const std::uint16_t signed_again = td0_crc(commented, 10);
    commented[10] = static_cast<std::uint8_t>(signed_again & 0xFF);
    commented[11] = static_cast<std::uint8_t>(signed_again >> 8);
    const std::string lines("made by hand\0on a PC\0\0", 22);
    commented.insert(commented.end(), {0, 0, static_cast<std::uint8_t>(lines.size()), 0, 98, 11, 25, 12, 0, 0});
    commented.insert(commented.end(), lines.begin(), lines.end());
    commented.insert(commented.end(), td0.begin() + 12, td0.end());
    const disk::Disk said = disk::read_td0(disk::hold(commented));
    EXPECT_EQ(said.text, "made by hand\non a PC");
    expect_same_sectors(said, two, "TD0 with a comment");
    // Its CRC (from the length field to the end of the text) was left 0: said, and read all the
    // same; made to hold, nothing is said.
    EXPECT_EQ(said.damage, std::vector<std::string>{"its comment block's CRC does not hold"});
    Bytes signed_comment = commented;
    const std::uint16_t comment_crc = td0_crc(Bytes(commented.begin() + 14, commented.begin() + 22 + 22), 30);
    signed_comment[12] = static_cast<std::uint8_t>(comment_crc & 0xFF);
    signed_comment[13] = static_cast<std::uint8_t>(comment_crc >> 8);
    EXPECT_EQ(disk::read_td0(disk::hold(signed_comment)).damage, std::vector<std::string>{});
    Bytes fdi = disk::write_fdi(said);
    EXPECT_EQ(disk::read_fdi(disk::hold(fdi)).text, said.text);
    // Without its NUL the text ends where the data begin.
    fdi[(fdi[10] | fdi[11] << 8) - 1] = '!';
    EXPECT_EQ(disk::read_fdi(disk::hold(fdi)).text, said.text + "!");
    EXPECT_EQ(d.tracks[0].sectors[0].data, raw);
    EXPECT_EQ(d.tracks[0].sectors[1].data, expected_pair);
    EXPECT_TRUE(d.tracks[0].sectors[1].deleted_mark);
    EXPECT_EQ(d.tracks[0].sectors[2].data, expected_runs);
    EXPECT_TRUE(d.tracks[0].sectors[2].bad_crc);
    EXPECT_TRUE(d.tracks[0].sectors[3].data_missing);
    // A sector whose data do not give their CRC byte, and a header whose CRC fails.
    Bytes wrong = td0;
    wrong[12 + 4 + 6 + 3 + 10] ^= 1;
    EXPECT_NE(disk::td0_evidence(wrong).find("fail their CRC"), std::string::npos);
    Bytes header_off = td0;
    header_off[4] ^= 1;
    EXPECT_EQ(disk::td0_evidence(header_off).rfind("TD0: its header's CRC", 0), 0u);
}

// The file system reads a disk by sector numbers, in whatever order a track's sectors were
// found, and writes its changes back into those sectors.
TEST(FileSystem, OverADiskMadeInMemory) {
    disk::Disk d;
    d.heads = 2;
    trdos::put_volume(d, trdos::new_trd("memory"));
    ASSERT_EQ(d.tracks.size(), 160u);
    // Interleaved as a real drive formats it: 1, 9, 2, 10, ...
    for (disk::Track& t : d.tracks) {
        std::vector<disk::Sector> interleaved;
        for (unsigned k = 0; k < 16; ++k) interleaved.push_back(t.sectors[(k % 2) * 8 + k / 2]);
        t.sectors = interleaved;
    }
    const trdos::NewFile file = new_file(hello);
    Bytes changed;
    ASSERT_EQ(trdos::trd_added(trdos::volume_of(d), file, changed), "");
    trdos::put_volume(d, changed);
    const Bytes volume = trdos::volume_of(d);
    EXPECT_EQ(volume, trd_with({hello}, "memory"));
    const trdos::Trd trd = trdos::read_trd(volume);
    ASSERT_EQ(trd.entries.size(), 1u);
    EXPECT_EQ(trd.entries[0].display_name(), "hello.C");
    EXPECT_EQ(trdos::trd_file_data(volume, 0).sectors, hello.stored());
    EXPECT_TRUE(trdos::check_trd(volume).empty());
    // The sector the file starts in, found by its number on track 1 where it lies second.
    EXPECT_EQ(d.tracks[1].sectors[2].id, 2);
    EXPECT_TRUE(std::equal(hello.data.begin(), hello.data.begin() + 256, d.find(1, 1)->data.begin()));
    // Sectors that view their places in held bytes whose sector between them is not zero: the
    // volume is made anew, its missing sector zero.
    disk::Disk holed;
    holed.heads = 1;
    holed.cylinders = 1;
    holed.tracks.resize(1);
    const disk::Held block = disk::hold(pattern(3 * 256, 5));
    for (const std::uint8_t id : {1, 3}) {
        disk::Sector s;
        s.id = id;
        s.data = disk::SectorBytes(block, (id - 1) * 256u, 256);
        holed.tracks[0].sectors.push_back(s);
    }
    const disk::Held made = trdos::held_volume_of(holed);
    EXPECT_NE(made, block);
    EXPECT_EQ(*made, trdos::volume_of(holed));
    EXPECT_TRUE(std::all_of(made->begin() + 256, made->begin() + 512, [](std::uint8_t b) { return b == 0; }));
}

// Each track that is not what TR-DOS formats is named with what it holds; a disk whose track 0
// holds no TR-DOS system sector holds no file system.
// What each sector is, for the map: a live file has its sectors before a deleted one that
// claims them too, the first entry before a later one, and a file in track 0 before the
// system; the rest is free or data by its bytes.
TEST(FileSystem, PlacesOfEverySector) {
    const File one{"one", 'C', 0, pattern(700, 1)};  // 3 sectors from track 1 sector 0
    Bytes volume = trd_with({one, hello, boot});     // hello at sectors 3-4, boot at 5
    volume[16] = 0x01;                               // hello deleted
    // A last entry claiming hello's sector 4 to sector 6, and one in track 0 from sector 12.
    for (const auto& [slot, sector, count] : {std::tuple{3, 20, 3}, {4, 12, 2}}) {
        volume[slot * 16 + 0] = 'z';
        volume[slot * 16 + 8] = 'C';
        volume[slot * 16 + 13] = static_cast<std::uint8_t>(count);
        volume[slot * 16 + 14] = static_cast<std::uint8_t>(sector % 16);
        volume[slot * 16 + 15] = static_cast<std::uint8_t>(sector / 16);
    }
    volume[(50 * 16 + 7) * 256 + 255] = 1;
    const std::vector<trdos::Place> places = trdos::places(volume);
    ASSERT_EQ(places.size(), 2560u);
    using K = trdos::Place::Kind;
    struct Case {
        std::size_t sector;
        K kind;
        std::size_t entry, offset;
    };
    const Case cases[] = {
        {0, K::catalogue, 0, 0}, {7, K::catalogue, 0, 0}, {8, K::information, 0, 0},
        {9, K::free, 0, 0},      {12, K::file, 4, 0},     {13, K::file, 4, 1},
        {14, K::free, 0, 0},     {16, K::file, 0, 0},     {18, K::file, 0, 2},
        {19, K::deleted, 1, 0},  {20, K::file, 3, 0},     {21, K::file, 2, 0},
        {22, K::file, 3, 2},     {23, K::free, 0, 0},     {50 * 16 + 7, K::unfiled, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(places[c.sector].kind, c.kind) << c.sector;
        if (c.kind == K::file || c.kind == K::deleted) {
            EXPECT_EQ(places[c.sector].entry, c.entry) << c.sector;
            EXPECT_EQ(places[c.sector].offset, c.offset) << c.sector;
        }
    }
}

TEST(FileSystem, NamesOddTracksAndAForeignDisk) {
    const std::vector<trdos::OddTrack> odd = trdos::odd_tracks(protected_disk());
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(
        odd[0].what,
        "track 0 (cylinder 0 side 0): 2 sectors: 1 (256 bytes) 200 (1024 bytes, a bad CRC, cylinder 5 in its ID)");
    EXPECT_EQ(odd[1].what,
              "track 1 (cylinder 0 side 1): 2 sectors: 2 (256 bytes, deleted data) 3 (512 bytes, no data)");
    EXPECT_TRUE(odd[0].holds_data);
    disk::Disk blank = protected_disk();
    blank.tracks[1].sectors.clear();
    EXPECT_EQ(trdos::odd_tracks(blank)[1].what, "track 1 (cylinder 0 side 1): no sectors");
    EXPECT_FALSE(trdos::odd_tracks(blank)[1].holds_data);
    EXPECT_EQ(
        trdos::file_system_evidence(protected_disk()),
        "no TR-DOS file system: its track 0 holds 2 sectors: 1 (256 bytes) 200 (1024 bytes, a bad CRC, cylinder 5 in "
        "its ID)");
    // A TR-DOS disk: no odd track, and its file system is there; sectors of other sizes or
    // without data are no TR-DOS sectors.
    const disk::Disk tr_dos = disk::read_trd(disk::hold(trd_with({hello})));
    EXPECT_TRUE(trdos::odd_tracks(tr_dos).empty());
    EXPECT_EQ(trdos::file_system_evidence(tr_dos), "");
    // Taken: sector 1 of track 0 and the deleted sector 2 of track 1 (TR-DOS reads it all the
    // same); not the 1024-byte sector, nor the one without data.
    Bytes volume(18 * 256, 0);
    std::copy_n(pattern(256, 3).begin(), 256, volume.begin());
    std::copy_n(pattern(256, 5).begin(), 256, volume.begin() + 17 * 256);
    EXPECT_EQ(trdos::volume_of(protected_disk()), volume);

    // The edges of a standard track: 16 sectors with a number twice (and 16 missing) is odd; on
    // a disk of one side a track's cylinder is its number, on two sides its number halved.
    const auto standard_track = [](std::uint8_t cylinder, std::uint8_t head) {
        disk::Track track;
        for (std::uint8_t r = 1; r <= 16; ++r)
            track.sectors.push_back({cylinder, head, r, 1, pattern(256, r), false, false, false});
        return track;
    };
    disk::Disk twice;
    twice.cylinders = 1;
    twice.heads = 1;
    twice.tracks = {standard_track(0, 0)};
    twice.tracks[0].sectors[15].id = 1;
    ASSERT_EQ(trdos::odd_tracks(twice).size(), 1u);
    disk::Disk one_side;
    one_side.cylinders = 3;
    one_side.heads = 1;
    one_side.tracks = {standard_track(0, 0), standard_track(1, 0), standard_track(2, 0)};
    EXPECT_TRUE(trdos::odd_tracks(one_side).empty());
    disk::Disk two_sides;
    two_sides.cylinders = 2;
    two_sides.heads = 2;
    two_sides.tracks = {standard_track(0, 0), standard_track(0, 1), standard_track(1, 0), standard_track(2, 1)};
    const std::vector<trdos::OddTrack> wrong_cylinder = trdos::odd_tracks(two_sides);
    ASSERT_EQ(wrong_cylinder.size(), 1u);
    EXPECT_EQ(wrong_cylinder[0].track, 3u);
}

// A file that ends just before an odd track does not reach into it; one whose last sector is
// the track's first does.
TEST(FileSystem, AFileReachesAnOddTrackOnlyBySectorsOnIt) {
    disk::Disk d = disk::read_trd(disk::hold(trd_with({File{"edge", 'C', 0, pattern(16 * 256, 2)}})));  // track 1 whole
    d.tracks[2].sectors.resize(15);  // track 2: one sector short
    const Bytes fdi = disk::write_fdi(d);
    EXPECT_TRUE(containers::check(fdi, containers::Kind::disk, false).size() == 1u);
    disk::Disk reaching = disk::read_trd(disk::hold(trd_with({File{"over", 'C', 0, pattern(16 * 256 + 1, 2)}})));
    reaching.tracks[2].sectors.resize(15);
    const std::vector<std::string> problems =
        containers::check(disk::write_fdi(reaching), containers::Kind::disk, false);
    EXPECT_NE(std::find(problems.begin(), problems.end(), "file 1 (over.C): its sectors reach into odd track 2"),
              problems.end());
}

TEST(Containers, RoundTrips) {
    const std::vector<trdos::NewFile> files{new_file(hello), new_file(boot)};
    const Bytes scl = containers::build_scl(files);
    EXPECT_EQ(scl, scl_with({hello, boot}));
    const trdos::Files back = containers::live_files(scl, containers::Kind::scl);
    ASSERT_EQ(back.files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(back.files[i].entry.same_name(files[i].entry));
        EXPECT_EQ(back.files[i].sectors, files[i].sectors);
    }
    const Bytes beta = containers::beta_file(files[0].entry, files[0].sectors);
    EXPECT_EQ(beta, hello.hobeta());
    const trdos::Entry entry = containers::entry_of(containers::read_header(beta));
    EXPECT_EQ(entry.display_name(), "hello.C");
    EXPECT_EQ(entry.start, 32768);
    EXPECT_EQ(entry.length, 300);
    EXPECT_EQ(entry.sectors, 2);
    // A disk image of the files comes back as the same files, through its file system.
    Bytes image = containers::new_disk("x");
    for (const trdos::NewFile& f : files) ASSERT_EQ(containers::add_file(image, containers::Kind::disk, f), "");
    EXPECT_EQ(image, trd_with({hello, boot}, "x"));
}

// A disk image is read once a command: held bytes are known again by their address alone, as
// they cannot change; any other bytes by their bytes, so that bytes changed where they stand
// are read anew.
TEST(Containers, KnowsAnImageAgainOnlyWhileItIsTheSame) {
    const auto fdi_of = [](const std::vector<File>& files, const char* label) {
        return disk::write_fdi(disk::read_trd(disk::hold(trd_with(files, label))));
    };
    const auto names = [](const Bytes& image) {
        std::string all;
        for (const trdos::Entry& e : containers::entries_of(image, containers::Kind::disk)) all += e.display_name() + " ";
        return all;
    };
    Bytes image = fdi_of({hello}, "a");
    EXPECT_EQ(names(image), "hello.C ");
    const Bytes other = fdi_of({boot}, "b");
    ASSERT_EQ(other.size(), image.size());
    image.assign(other.begin(), other.end());  // the same room, new bytes
    EXPECT_EQ(names(image), "boot.B ");

    // An opened image is read once, and gives its bytes back when it is closed; while a copy
    // of it is open, the bytes stay with that copy.
    containers::Opened fdi = containers::open_recognised(fdi_of({hello, boot}, "c"));
    std::string all;
    for (const trdos::Entry& e : containers::entries_of(fdi)) all += e.display_name() + " ";
    EXPECT_EQ(all, "hello.C boot.B ");
    const containers::Opened copy = fdi;
    EXPECT_TRUE(std::move(fdi).release().empty());
    EXPECT_EQ(std::move(containers::Opened(copy)).release(), Bytes{});
    containers::Opened trd = containers::open_recognised(trd_with({hello}, "d"));
    EXPECT_EQ(containers::entries_of(trd).size(), 1u);
    EXPECT_EQ(std::move(trd).release(), trd_with({hello}, "d"));
}

}  // namespace
