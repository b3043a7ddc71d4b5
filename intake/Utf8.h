#pragma once

// The one way outside bytes become text. JUCE trusts that a String's bytes
// are well-formed UTF-8: an overlong form, a cut-off sequence or a NUL inside
// makes it read or write past its buffer. Every reader of tags, files and
// library data goes through here instead of juce::String::fromUTF8.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace corandel::utf8
{

// A String's bytes. Its text is held as UTF-8 with no NUL inside, so they
// are measured by strlen: JUCE counts them sequence by sequence.
inline std::string_view bytesOf (const juce::String& text) noexcept
{
    const char* bytes = text.toRawUTF8();
    return { bytes, std::strlen (bytes) };
}

// True when the bytes are strict UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF and no NUL.
bool isValid (const void* data, std::size_t size);

// The bytes as text; each ill-formed sequence (its longest valid-looking
// start, or one byte) and each NUL becomes U+FFFD.
juce::String decode (const void* data, std::size_t size);

// A zero-terminated C string (null gives the empty text).
juce::String decode (const char* text);

// The bytes of a text file: a UTF-16 byte-order mark is honoured as JUCE's
// text reading does, a UTF-8 one is skipped, the rest is decoded as above.
juce::String decodeFile (const void* data, std::size_t size);

} // namespace corandel::utf8
