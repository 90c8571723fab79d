// The PC names of catalogue files, over bytes: every byte Windows forbids, every device name,
// trailing dots and blanks, code page 866, and names that differ only in case.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "trdos/pc_names.hpp"

namespace {

std::array<std::uint8_t, 8> name8(const std::string& name) {
    std::array<std::uint8_t, 8> n{};
    n.fill(' ');
    for (std::size_t i = 0; i < name.size() && i < 8; ++i) n[i] = static_cast<std::uint8_t>(name[i]);
    return n;
}

std::string beta(const std::string& name, char type, bool cp866 = false) {
    return trdos::pc_name_of(name8(name), static_cast<std::uint8_t>(type), false, cp866).whole();
}

TEST(PcNames, TheMapping) {
    const struct {
        std::string name;
        char type;
        std::string beta, data;  // NAME.$T and NAME.T
    } cases[] = {
        {"boot", 'B', "boot.$B", "boot.B"},
        {"64.A95", 'C', "64.A95.$C", "64.A95.C"},
        {"a:9..", 'C', "a%3A9...$C", "a%3A9...C"},
        {"Mind*2", 'C', "Mind%2A2.$C", "Mind%2A2.C"},
        {"UMTv2.3>", 'B', "UMTv2.3%3E.$B", "UMTv2.3%3E.B"},
        {"say\"hi\"", 'C', "say%22hi%22.$C", "say%22hi%22.C"},
        {"a/b\\c|d", 'C', "a%2Fb%5Cc%7Cd.$C", "a%2Fb%5Cc%7Cd.C"},
        {"what?<", 'C', "what%3F%3C.$C", "what%3F%3C.C"},
        {"50%", 'C', "50%25.$C", "50%25.C"},
        {"\x1B[2J", 'C', "%1B[2J.$C", "%1B[2J.C"},
        {"del\x7F", 'C', "del%7F.$C", "del%7F.C"},
        {"\xE0\xE3\xE1", 'C', "%E0%E3%E1.$C", "%E0%E3%E1.C"},
        {"", 'C', "%20.$C", "%20.C"},
        {"  x", 'C', "  x.$C", "  x.C"},
        {"dots...", 'C', "dots....$C", "dots....C"},
        // A type that is a dot or a blank would end the name: Windows drops it.
        {"end", '.', "end.$%2E", "end.%2E"},
        {"end", ' ', "end.$%20", "end.%20"},
        {"..", 'D', "...$D", "...D"},
        {"", '.', "%20.$%2E", "%20.%2E"},
        {"t", '\0', "t.$%00", "t.%00"},
        {"t", '*', "t.$%2A", "t.%2A"},
    };
    for (const auto& c : cases) {
        const auto type = static_cast<std::uint8_t>(c.type);
        EXPECT_EQ(trdos::pc_name_of(name8(c.name), type, false).whole(), c.beta) << c.beta;
        EXPECT_EQ(trdos::pc_name_of(name8(c.name), type, true).whole(), c.data) << c.data;
        // The stem goes back to the name (without its trailing blanks), as add and basin take it.
        std::string name = c.name.empty() ? " " : c.name;
        EXPECT_EQ(trdos::name_of_pc_stem(trdos::pc_name_of(name8(c.name), type, true).stem), name) << c.data;
    }
    // What is no %XX of the form stays as it is.
    for (const std::string stem : {"50%", "a%4", "a%zz", "a%4a", "%"}) EXPECT_EQ(trdos::name_of_pc_stem(stem), stem);
    // Every byte Windows forbids, alone in a name, and each other ASCII byte as it is.
    for (unsigned b = 0x01; b < 0x80; ++b) {
        const std::string name(1, static_cast<char>(b));
        const bool escaped = b < 0x20 || b == 0x7F || std::string("<>:\"/\\|?*%").find(static_cast<char>(b)) !=
                                                           std::string::npos;
        char form[8];
        std::snprintf(form, sizeof form, "%%%02X", b);
        // A blank alone is a name of blanks; a dot alone would be the name "..$C", which stands.
        const std::string expected = b == ' ' ? "%20" : escaped ? form : name;
        EXPECT_EQ(beta(name, 'C'), expected + ".$C") << b;
        EXPECT_EQ(trdos::pc_name_of(name8(name), 'C', false).changed, escaped || b == ' ') << b;
    }
}

TEST(PcNames, DevicesAreNoFiles) {
    for (const std::string device : {"con", "prn", "aux", "nul", "com1", "com5", "com9", "lpt1", "lpt9"}) {
        std::string upper = device;
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        for (const std::string& name : {device, upper}) {
            char first[4];
            std::snprintf(first, sizeof first, "%%%02X", static_cast<unsigned char>(name[0]));
            EXPECT_EQ(beta(name, 'C'), first + name.substr(1) + ".$C") << name;
            EXPECT_EQ(trdos::pc_name_of(name8(name), 'C', true).whole(), first + name.substr(1) + ".C") << name;
            // With an extension of its own.
            EXPECT_EQ(beta(name + ".x", 'B'), first + name.substr(1) + ".x.$B") << name;
        }
    }
    // Names that only begin like one are names.
    for (const std::string name : {"com", "com0", "lpt10", "cons", "nul2", "auxx"}) EXPECT_EQ(beta(name, 'C'), name + ".$C");
}

TEST(PcNames, CodePage866) {
    EXPECT_EQ(beta("\xE0\xE3\xE1", 'C', true), "\xD1\x80\xD1\x83\xD1\x81.$C");
    EXPECT_EQ(beta("\x80\x9F", 'C', true), "\xD0\x90\xD0\xAF.$C");  // А and Я
    EXPECT_EQ(beta("a:\x80", 'C', true), "a%3A\xD0\x90.$C");
}

TEST(PcNames, OneRunTellsCaseApart) {
    trdos::PcNames names;
    const auto take = [&](const std::string& name, char type, bool cp866 = false) {
        return names.take(trdos::pc_name_of(name8(name), static_cast<std::uint8_t>(type), false, cp866));
    };
    EXPECT_EQ(take("boot", 'B'), "boot.$B");
    EXPECT_EQ(take("BOOT", 'B'), "BOOT~2.$B");
    EXPECT_EQ(take("Boot", 'B'), "Boot~3.$B");
    EXPECT_EQ(take("boot", 'b'), "boot~4.$b");
    EXPECT_EQ(take("boot", 'C'), "boot.$C");
    // Cyrillic letters of one name in both cases (А, а), as code page 866 shows them.
    EXPECT_EQ(take("\x80", 'C', true), "\xD0\x90.$C");
    EXPECT_EQ(take("\xA0", 'C', true), "\xD0\xB0~2.$C");
    EXPECT_EQ(take("\x90", 'C', true), "\xD0\xA0.$C");  // Р
    EXPECT_EQ(take("\xE0", 'C', true), "\xD1\x80~2.$C");  // р
    // The escaped forms of two bytes are two names.
    EXPECT_EQ(take("\xE0", 'C'), "%E0.$C");
    EXPECT_EQ(take("\xC0", 'C'), "%C0.$C");
}

}  // namespace
