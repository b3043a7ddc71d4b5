#pragma once

// Paths as keys of big look-ups (an import merges tens of thousands):
// hashed and compared by their UTF-8 bytes. juce::String's own hash and
// comparison decode every character, which costs several times more.

#include "intake/Utf8.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace corandel::pathkeys
{

// juce::String's order (by code point) is the byte order of its UTF-8.
inline bool byteLess (const juce::String& a, const juce::String& b) noexcept
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
}

struct Hash
{
    using is_transparent = void;
    std::size_t operator() (std::string_view text) const noexcept { return std::hash<std::string_view>() (text); }
    std::size_t operator() (const std::string& text) const noexcept { return (*this) (std::string_view (text)); }
    std::size_t operator() (const juce::String& text) const noexcept { return (*this) (utf8::bytesOf (text)); }
};

struct Equal
{
    using is_transparent = void;
    template <typename A, typename B>
    bool operator() (const A& a, const B& b) const noexcept { return view (a) == view (b); }

private:
    static std::string_view view (std::string_view text) noexcept { return text; }
    static std::string_view view (const std::string& text) noexcept { return text; }
    static std::string_view view (const juce::String& text) noexcept { return utf8::bytesOf (text); }
};

template <typename Value>
using Map = std::unordered_map<juce::String, Value, Hash, Equal>;
using Set = std::unordered_set<juce::String, Hash, Equal>;

// juce::String::toLowerCase, without building a String character by
// character for the usual all-ASCII path. The table is juce's own mapping
// of the ASCII characters, so both give the same text.
class Lowering
{
public:
    Lowering()
    {
        for (int c = 0; c < 128; ++c)
        {
            const auto lower = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c);
            ascii[(size_t) c] = lower < 128 ? (char) lower : 0;
        }
    }

    // The lowered bytes of `text`, valid until the next call.
    std::string_view operator() (const juce::String& text)
    {
        lowered.clear();
        for (const char* p = text.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;
            if (c >= 128 || ascii[c] == 0)
                return slowly (text);
            lowered.push_back (ascii[c]);
        }
        return lowered;
    }

private:
    std::string_view slowly (const juce::String& text)
    {
        const auto lower = text.toLowerCase();
        lowered.assign (lower.toRawUTF8());
        return lowered;
    }

    std::array<char, 128> ascii {};
    std::string lowered;
};

} // namespace corandel::pathkeys
