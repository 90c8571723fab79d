// The JSON writer: every byte of a string comes out as valid JSON text, and documents nest as
// scripts read them.
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace {

TEST(Json, StringsOfEveryByte) {
    struct Case {
        std::string bytes, quoted;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\\u007F\""},
        {"\n\t", "\"\\n\\t\""},
        {"\xD0\x9F", "\"\xD0\x9F\""},                  // a Cyrillic letter in UTF-8 stays as it is
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // and so does a 4-byte character
        {"\xFF", "\"\\\\xFF\""},                        // a stray byte is the text \xFF
        {"\x80", "\"\\\\x80\""},
        {"\xC0\xAF", "\"\\\\xC0\\\\xAF\""},    // an overlong '/'
        {"\xED\xA0\x80", "\"\\\\xED\\\\xA0\\\\x80\""},  // a surrogate
        {"\xF4\x90\x80\x80", "\"\\\\xF4\\\\x90\\\\x80\\\\x80\""},  // past U+10FFFF
        {"\xD0", "\"\\\\xD0\""},                 // cut inside a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::quoted(c.bytes), c.quoted) << json::hex(c.bytes);
        EXPECT_EQ(json::is_utf8(c.bytes), c.quoted.find("\\\\x") == std::string::npos) << json::hex(c.bytes);
    }
    EXPECT_EQ(json::hex(std::string("\x00\xAB\xff", 3)), "00abff");
}

TEST(Json, DocumentsNest) {
    json::Value file = json::Value::object();
    file.set("number", 1).set("name", "boot").set("deleted", false).set("autostart", json::Value());
    file.set("big", 65535u).set("negative", -1);
    json::Value files = json::Value::array();
    files.push(std::move(file)).push(json::Value::array());
    json::Value top = json::Value::object();
    top.set("files", std::move(files)).set("problems", json::Value::array_of({"a", "b"}));
    EXPECT_EQ(top.dump(),
              "{\n"
              "  \"files\": [\n"
              "    {\n"
              "      \"number\": 1,\n"
              "      \"name\": \"boot\",\n"
              "      \"deleted\": false,\n"
              "      \"autostart\": null,\n"
              "      \"big\": 65535,\n"
              "      \"negative\": -1\n"
              "    },\n"
              "    []\n"
              "  ],\n"
              "  \"problems\": [\n"
              "    \"a\",\n"
              "    \"b\"\n"
              "  ]\n"
              "}");
}

}  // namespace
