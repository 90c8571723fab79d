// A small JSON writer for the listings that scripts read: arrays, objects, strings, whole
// numbers, booleans and null. It only writes, and no input can make it fail: text that is not
// UTF-8 is written with each stray byte as the six characters "\xNN" (so that the document
// stays valid), and `is_utf8` tells a caller when a field needs its bytes given too.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

class Value {
public:
    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::boolean), number_(b ? 1 : 0) {}
    Value(int n) : kind_(Kind::integer), number_(n) {}
    Value(unsigned n) : kind_(Kind::integer), number_(n) {}
    Value(long n) : kind_(Kind::integer), number_(n) {}
    Value(unsigned long n) : kind_(Kind::integer), number_(static_cast<long long>(n)) {}
    Value(long long n) : kind_(Kind::integer), number_(n) {}
    Value(unsigned long long n) : kind_(Kind::integer), number_(static_cast<long long>(n)) {}
    Value(std::string_view text) : kind_(Kind::string), text_(text) {}
    Value(const std::string& text) : kind_(Kind::string), text_(text) {}
    Value(const char* text) : kind_(Kind::string), text_(text) {}

    static Value array() { return Value(Kind::array); }
    static Value object() { return Value(Kind::object); }
    static Value array_of(const std::vector<std::string>& texts);

    // An array's next element; an object's field, in the order given (a name given twice
    // stands twice: the callers give each once).
    Value& push(Value element);
    Value& set(std::string_view name, Value value);

    // The document, indented by two blanks a level, as scripts and people both read it.
    [[nodiscard]] std::string dump() const;

private:
    enum class Kind { null, boolean, integer, string, array, object };
    explicit Value(Kind kind) : kind_(kind) {}
    void write(std::string& out, int depth) const;

    Kind kind_ = Kind::null;
    long long number_ = 0;
    std::string text_;
    std::vector<std::pair<std::string, Value>> members_;  // an array's elements have no names
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
[[nodiscard]] bool is_utf8(std::string_view bytes);

// The string as a JSON string literal, quotes included.
[[nodiscard]] std::string quoted(std::string_view bytes);

// The bytes as lower-case hexadecimal digits, two a byte.
[[nodiscard]] std::string hex(std::string_view bytes);

}  // namespace json
