#pragma once

// A JSON reader whose cost is linear in the text: JUCE's parser inserts each
// object member with a search of the members before it and makes every name
// an Identifier in its global string pool, so a file keyed by track paths
// costs quadratic time. Objects here keep their members in order, names as
// plain UTF-8 (short ones need no allocation); scalars are the juce::var
// JUCE's parser would have made, so callers convert them exactly as before.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corandel::json
{

class Value
{
public:
    using Items = std::vector<Value>;
    using Members = std::vector<std::pair<std::string, Value>>;

    Value() = default;
    explicit Value (juce::var scalar) : data (std::move (scalar)) {}
    static Value array()   { Value v; v.data = Items {}; return v; }
    static Value object()  { Value v; v.data = Members {}; return v; }

    bool isArray() const   { return std::holds_alternative<Items> (data); }
    bool isObject() const  { return std::holds_alternative<Members> (data); }

    const Items* items() const      { return std::get_if<Items> (&data); }
    Items* items()                  { return std::get_if<Items> (&data); }
    const Members* members() const  { return std::get_if<Members> (&data); }
    Members* members()              { return std::get_if<Members> (&data); }

    // The member of that name (the last one, as JUCE's reader kept the last
    // of duplicates), or null when this is no object or has none.
    const Value* find (const char* name) const;
    // As juce::var::getProperty: the member as a var, or `fallback`.
    juce::var property (const char* name, const juce::var& fallback = {}) const;

    // The whole value as JUCE's parser would have returned it. Only for
    // small values: it builds a DynamicObject member by member.
    juce::var toVar() const;

private:
    std::variant<juce::var, Items, Members> data;
};

// A member's name as text. The reader let only strict UTF-8 without NUL
// into it, which is what juce::String needs.
juce::String nameText (const std::string& name);

struct Limits
{
    int maxDepth;            // containers inside containers
    std::size_t maxValues;   // every scalar and container counts
};

struct Parsed
{
    // Everything read before an error: containers keep the members they
    // completed, the value being read when the text went wrong is dropped.
    // Nothing when the text went over a limit: that is no damaged file.
    Value value;
    juce::String error;   // "line L, column C: what", empty when the text is whole JSON
    bool illFormedText = false;   // the error was ill-formed UTF-8

    bool ok() const  { return error.isEmpty(); }
};

// Reads one JSON object or array from UTF-8 bytes (no terminator needed).
// Accepts what JUCE's reader accepts from the files JUCE writes: "\a"
// escapes, single-quoted string values, trailing commas. Refuses ill-formed
// UTF-8, integers beyond 64 bits, nesting and value counts over `limits`,
// and anything but white space after the value. A fraction or exponent
// beyond a double reads as JUCE reads it: infinite, or zero.
Parsed parse (const char* text, std::size_t size, const Limits& limits);
Parsed parse (const juce::String& text, const Limits& limits);

} // namespace corandel::json
