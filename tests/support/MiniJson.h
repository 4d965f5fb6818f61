// Just enough JSON for what the peer tools print (qpdf's --json above all):
// a tree of values read without recursion, so that deeply nested output
// (an outline hundreds of levels deep) needs no deep stack.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vpltest {

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;   // a number's value; 1 for true
    std::string text;    // a string in UTF-8; a number or literal as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

    JsonValue() = default;
    JsonValue(const JsonValue&) = default;
    JsonValue(JsonValue&&) noexcept = default;
    JsonValue& operator=(const JsonValue&) = default;
    JsonValue& operator=(JsonValue&&) noexcept = default;
    // Takes the tree apart without recursion.
    ~JsonValue();

    // The first member named Key; nil when there is none or this is no object.
    const JsonValue* Get(std::string_view Key) const;
    // The text of the string member Key; empty when it is missing or no string.
    std::string Text(std::string_view Key) const;
    bool IsString() const { return kind == String; }
    bool IsNumber() const { return kind == Number; }
    bool IsArray() const { return kind == Array; }
    bool IsObject() const { return kind == Object; }
};

// Reads the whole of Source into Out; false when it is no single JSON value
// (or nests deeper than MaxDepth). \u escapes, surrogate pairs included,
// become UTF-8; a lone surrogate becomes U+FFFD.
bool ParseJson(std::string_view Source, JsonValue& Out, size_t MaxDepth = 100000);

}  // namespace vpltest
