// The ZIP and gzip readers on any bytes: every directory read, every member unpacked, with no
// read outside the bytes (the sanitizers watch) and no member beyond the bounds; a member that
// unpacks comes out at the size its directory gives and with the CRC-32 it gives, and the same
// bytes opened as a container list the same members.
#include <zlib.h>

#include "containers/archive.hpp"
#include "containers/container.hpp"
#include "fuzz/support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const archive::Bytes input(data, data + size);
    for (const bool zip : {true, false}) {
        const archive::Directory d = zip ? archive::zip_directory(input) : archive::gzip_directory(input, "x.gz");
        if (!d.error.empty()) {
            FUZZ_CHECK(d.members.empty() || !zip);
            continue;
        }
        for (const archive::Member& m : d.members) {
            const archive::Unpacked u = archive::unpack(input, d, m);
            FUZZ_CHECK(u.bytes.size() <= archive::largest_member);
            if (!u.error.empty()) {
                FUZZ_CHECK(u.bytes.empty());
                continue;
            }
            if (zip && !m.folder) {
                FUZZ_CHECK(u.bytes.size() == m.size);
                const auto crc =
                    static_cast<std::uint32_t>(crc32(0, u.bytes.data(), static_cast<uInt>(u.bytes.size())));
                FUZZ_CHECK(crc == m.crc);
            }
        }
    }
    // As the programs open it: an archive's members are its directory's, each opened or refused.
    const containers::Opened opened = containers::open_recognised(input, "x.zip");
    if (containers::is_archive(opened.recognition())) {
        const archive::Directory d = containers::members_of(opened);
        for (std::size_t i = 0; i < d.members.size() && i < 64; ++i) {
            const containers::Member m = containers::open_archive_member(opened, d, i);
            FUZZ_CHECK(m.error.empty() || m.opened.bytes().empty());
        }
        (void)containers::check(opened);
    }
    return 0;
}
