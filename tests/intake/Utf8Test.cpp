/*
 * Checks UTF-8 decoding on well-formed and damaged bytes, and file decoding with byte order marks.
 * One table drives both the decoder and the validity check, so the two must agree on each case.
 */
#include "intake/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace corandel
{
namespace
{

// Marks the literal as UTF-8, since the plain const char* constructor of juce::String expects
// ASCII.
juce::String u8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

TEST (Utf8, StrictFormsPassAndEveryIllFormedPartBecomesOneReplacement)
{
    struct Case { const char* name; std::string bytes; const char* text; };
    // F0 9D 84 is a possible start of a character, so cut short it gives one replacement. In ED A0
    // 80 the second byte already rules the sequence out, so each of the three bytes gets its own.
    const Case cases[] = {
        { "ascii", "abc", "abc" },
        { "two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e" },
        { "largest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf" },
        { "overlong NUL", "A\xc0\x80" "B", "A\xef\xbf\xbd\xef\xbf\xbd" "B" },
        { "overlong three bytes", "\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "surrogate", "\xed\xa0\x80x", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx" },
        { "above U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "cut off at the end", "a\xcb", "a\xef\xbf\xbd" },
        { "cut off three of four", "\xf0\x9d\x84z", "\xef\xbf\xbdz" },
        { "lone continuation", "\x80x", "\xef\xbf\xbdx" },
        { "F5 and above", "\xf5\xff", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "NUL inside", std::string ("a\0b", 3), "a\xef\xbf\xbd" "b" },
    };
    for (const auto& c : cases)
    {
        const auto text = utf8::decode (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, u8 (c.text)) << c.name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << c.name;
        // Input is valid exactly when the expected text equals the bytes.
        EXPECT_EQ (utf8::isValid (c.bytes.data(), c.bytes.size()), std::string (c.text) == c.bytes) << c.name;
    }
}

TEST (Utf8, FileTextHonoursByteOrderMarks)
{
    const std::string utf8Mark = "\xef\xbb\xbf" "caf\xc3\xa9\xc3";
    EXPECT_EQ (utf8::decodeFile (utf8Mark.data(), utf8Mark.size()), u8 ("caf\xc3\xa9\xef\xbf\xbd"));
    // The length is given because the zero bytes would end the string early.
    const std::string utf16 ("\xff\xfe" "h\0i\0", 6);
    EXPECT_EQ (utf8::decodeFile (utf16.data(), utf16.size()), "hi");
    EXPECT_EQ (utf8::decode (nullptr), "");
    EXPECT_EQ (utf8::decodeFile ("", 0), "");
}

} // namespace
} // namespace corandel
