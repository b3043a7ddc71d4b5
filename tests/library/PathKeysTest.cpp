/*
 * Checks that path lowering agrees with JUCE's toLowerCase, and that path map lookup and ordering
 * go by the UTF-8 bytes.
 */
#include "library/PathKeys.h"

#include <gtest/gtest.h>

using namespace corandel;

TEST (PathKeys, LoweringGivesJucesOwnLowerCase)
{
    pathkeys::Lowering lower;
    // Some literals are split because a hex escape runs on over following hex digits: "\x9cber"
    // would take in the b and the e.
    for (const auto* text : { "", "/music/a.mp3", "/Music/ARTIST 1/Track 1.MP3", "/x/[]{}~@`^_\\.flac",
                              "/m\xc3\xbcsic/\xc3\x9c" "ber.mp3", "/\xc4\xb0stanbul/DVO\xc5\x98\xc3\x81K.wav",
                              "/\xe2\x84\xaa" "elvin/\xce\xa3\xce\x9f.aiff", "/\xd0\x9c\xd0\xa3\xd0\x97.mp3" })
    {
        const auto path = juce::String::fromUTF8 (text);
        EXPECT_EQ (juce::String::fromUTF8 (std::string (lower (path)).c_str()), path.toLowerCase()) << text;
    }
}

TEST (PathKeys, HashAndEqualityGoByTheBytes)
{
    pathkeys::Map<int> map;
    map.try_emplace (juce::String::fromUTF8 ("/a/\xc3\xa9.mp3"), 1);
    map.try_emplace ("/a/b.mp3", 2);
    EXPECT_EQ (map.count (juce::String::fromUTF8 ("/a/\xc3\xa9.mp3")), 1u);
    EXPECT_EQ (map.count (std::string_view ("/a/b.mp3")), 1u);
    EXPECT_EQ (map.count (std::string_view ("/a/B.mp3")), 0u) << "exact, letter case included";
    // Z is 0x5a and é starts with 0xc3, so Z comes first. Equal paths are not less, and a prefix
    // comes before its extension.
    EXPECT_TRUE (pathkeys::byteLess ("/a/Z", juce::String::fromUTF8 ("/a/\xc3\xa9")));
    EXPECT_FALSE (pathkeys::byteLess ("/a/b", "/a/b"));
    EXPECT_TRUE (pathkeys::byteLess ("/a/b", "/a/b/c"));
}
