/*
 * Turns outside bytes into JUCE strings, repairing ill-formed UTF-8 on the way. The shared step is
 * sequenceAt, which judges one sequence at a time: isValid walks the bytes with it and stops at
 * the first failure. decode passes the bytes on unchanged when that walk succeeds and otherwise
 * walks them again, building a repaired copy. decodeFile deals with a byte-order mark first and
 * leaves other text to decode.
 */
#include "intake/Utf8.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace corandel::utf8
{
namespace
{

// Length of the well-formed sequence at p (1 to 4), or 0 when the bytes at p
// start none; `bad` then says how many bytes make the ill-formed part.
// Ranges of the second byte follow the Unicode table of well-formed
// sequences, which rules out overlongs, surrogates and values past U+10FFFF.
int sequenceAt (const std::uint8_t* p, std::size_t left, int& bad)
{
    // The first byte is read without looking at left, so callers must pass at least one byte; both
    // loops below do, as they run only while i < size.
    const auto b0 = p[0];
    bad = 1;
    if (b0 >= 0x01 && b0 <= 0x7f)
        return 1;

    int length = 0;
    std::uint8_t low = 0x80, high = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf)      length = 2;
    else if (b0 == 0xe0)               { length = 3; low = 0xa0; }
    else if (b0 == 0xed)               { length = 3; high = 0x9f; }
    else if (b0 >= 0xe1 && b0 <= 0xef) length = 3;
    else if (b0 == 0xf0)               { length = 4; low = 0x90; }
    else if (b0 == 0xf4)               { length = 4; high = 0x8f; }
    else if (b0 >= 0xf1 && b0 <= 0xf3) length = 4;
    else
        return 0;   // NUL, a lone continuation byte, C0, C1 or F5..FF

    for (int i = 1; i < length; ++i)
    {
        if ((std::size_t) i >= left)
            return 0;
        const auto b = p[i];
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xbf);
        if (! fits)
            return 0;
        // Counts the bytes that fitted so far: E2 82 followed by a letter leaves bad at 2, so the
        // pair becomes one U+FFFD and the letter is then read as its own start.
        bad = i + 1;
    }
    return length;
}

} // namespace

bool isValid (const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*> (data);
    std::size_t i = 0;
    int bad = 0;
    while (i < size)
    {
        const int n = sequenceAt (p + i, size - i, bad);
        if (n == 0)
            return false;
        i += (std::size_t) n;
    }
    return true;
}

juce::String decode (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto* chars = static_cast<const char*> (data);
    if (isValid (data, size))
        return juce::String::fromUTF8 (chars, (int) std::min<std::size_t> (size, 0x7fffffff));

    static constexpr char replacement[] = "\xef\xbf\xbd";
    const auto* p = static_cast<const std::uint8_t*> (data);
    std::string repaired;
    repaired.reserve (size + 16);
    std::size_t i = 0;
    int bad = 0;
    while (i < size)
    {
        const int n = sequenceAt (p + i, size - i, bad);
        if (n > 0)
        {
            repaired.append (chars + i, (std::size_t) n);
            i += (std::size_t) n;
        }
        else
        {
            repaired.append (replacement, 3);
            // bad is at least 1, so the loop always moves on, and the byte that broke the sequence
            // is not swallowed.
            i += (std::size_t) bad;
        }
    }
    return juce::String::fromUTF8 (repaired.data(), (int) std::min<std::size_t> (repaired.size(), 0x7fffffff));
}

juce::String decode (const char* text)
{
    return text == nullptr ? juce::String() : decode (text, std::strlen (text));
}

juce::String decodeFile (const void* data, std::size_t size)
{
    const auto* chars = static_cast<const char*> (data);
    // The size test comes first because the mark checks read two bytes.
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (chars)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (chars)))
        return juce::String::createStringFromData (chars, (int) std::min<std::size_t> (size, 0x7fffffff));
    const std::size_t start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (chars) ? 3 : 0;
    return decode (chars + start, size - start);
}

} // namespace corandel::utf8
