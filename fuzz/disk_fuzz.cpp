// The disk image formats on any bytes: each format's recogniser and reader, which must read
// only inside the bytes (the sanitizers hold that) and give the sectors it found; a format
// that writes gives an image its recogniser takes and its reader reads back to the same
// sectors, marks and all; and the TR-DOS sectors of a disk go into its sectors and back. The
// UDI CRC taken by its table is held to the CRC of its steps, and an HFE's cells decoded a
// byte at a time to the plain loop over each cell.
#include "disk/crc16.hpp"
#include "disk/formats.hpp"
#include "disk/hfe.hpp"
#include "disk/udi.hpp"
#include "fuzz/support.hpp"
#include "trdos/filesystem.hpp"

namespace {

bool same_sectors(const disk::Disk& a, const disk::Disk& b) {
    if (a.tracks.size() != b.tracks.size()) return false;
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        const auto& x = a.tracks[t].sectors;
        const auto& y = b.tracks[t].sectors;
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].cylinder != y[i].cylinder || x[i].head != y[i].head || x[i].id != y[i].id ||
                x[i].size_code != y[i].size_code || x[i].data_missing != y[i].data_missing ||
                // A CRC and a deleted-data mark are the data field's: without one, neither is.
                (!x[i].data_missing &&
                 (x[i].data != y[i].data || x[i].bad_crc != y[i].bad_crc || x[i].deleted_mark != y[i].deleted_mark))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Bytes input(data, data + size);
    // The UDI CRC by its table is the CRC of its steps.
    FUZZ_CHECK(disk::udi_crc(input, input.size()) == disk::udi_crc_plain(input, input.size()));
    FUZZ_CHECK(disk::crc16<disk::floppy_polynomial>(input.data(), input.size(), 0xFFFF) ==
               disk::crc16_plain<disk::floppy_polynomial>(input.data(), input.size(), 0xFFFF));
    FUZZ_CHECK(disk::crc16<disk::teledisk_polynomial>(input.data(), input.size(), 0) ==
               disk::crc16_plain<disk::teledisk_polynomial>(input.data(), input.size(), 0));
    // MFM cells decoded on every path that runs here are what the plain loop over each cell
    // gives.
    for (const bool ends : {false, true}) {
        const disk::Decoded plain = disk::decode_mfm_plain(input.data(), input.size(), ends);
        for (const converters::kernels::Path path : converters::kernels::every_path) {
            if (!converters::kernels::runs_here(path)) continue;
            const disk::Decoded fast = disk::decode_mfm(input.data(), input.size(), ends, {}, path);
            FUZZ_CHECK(fast.bytes == plain.bytes && fast.marks == plain.marks && fast.ends == plain.ends);
        }
    }
    for (const disk::Format& f : disk::formats()) {
        if (f.read == nullptr || !f.evidence(input).empty()) continue;
        const disk::Disk d = f.read(disk::hold(input));
        for (const disk::Track& t : d.tracks) {
            for (const disk::Sector& s : t.sectors)
                FUZZ_CHECK(s.data_missing ? s.data.empty() : s.data.size() == s.size());
        }
        // The TR-DOS view of the disk, put back into it, reads as it was.
        disk::Disk again = d;
        const fuzz::Bytes volume = trdos::volume_of(d);
        FUZZ_CHECK(*trdos::held_volume_of(d) == volume);  // uncopied where it can be, the same bytes
        trdos::put_volume(again, volume);
        FUZZ_CHECK(trdos::volume_of(again) == volume);
        (void)trdos::odd_tracks(d);
        (void)trdos::file_system_evidence(d);
        // Every format that writes sectors: what it wrote reads back to the same sectors.
        for (const disk::Format& to : disk::formats()) {
            if (to.write == nullptr || to.in_place || to.read == nullptr) continue;
            const fuzz::Bytes written = to.write(d);
            if (written.empty()) continue;  // more than the format can carry
            FUZZ_CHECK(to.evidence(written).empty());
            const disk::Disk back = to.read(disk::hold(written));
            FUZZ_CHECK(same_sectors(back, d));
            if (to.carries_text) FUZZ_CHECK(back.text == d.text.substr(0, d.text.find('\0')));
        }
        if (f.in_place) FUZZ_CHECK(f.write(d) == input);
    }
    return 0;
}
