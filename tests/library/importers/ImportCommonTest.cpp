/*
 * Checks the parts that the rekordbox and Traktor importers lean on: resolving a location to a
 * file, reading and limiting numbers, picking a tag colour, vetting XML and decoding text. The
 * im::detail helpers are called directly with literal input, and similar input is then sent
 * through rekordboxXmlText and traktorNmlText to show that the whole path gives the same answers.
 * Bad numbers fall back to 0 for a tempo and -1 for a position, while refused documents are
 * recognised by their error text, so a change of that wording fails here. The tests share no state
 * and can run in any order.
 */
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include "library/importers/ImportFixtures.h"
#include "library/SafeXml.h"
#include "intake/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// The file a location names on a computer with no other drives.
juce::File fileOf (const juce::String& location)
{
    // A location that resolves to nothing comes back as a default juce::File, whose full path is
    // empty. That is what the refusal checks below look for.
    return im::detail::resolveLocation (location, {}).file;
}

TEST (Locations, DecodesMacLocations)
{
    EXPECT_EQ (fileOf ("file://localhost/Users/dj/Music/My%20Track.mp3").getFullPathName(),
               "/Users/dj/Music/My Track.mp3");
    // The scheme and host match in either letter case, but the path keeps its own.
    EXPECT_EQ (fileOf ("FILE://LOCALHOST/Users/dj/a.mp3").getFullPathName(), "/Users/dj/a.mp3");
    // An empty host means the same as localhost.
    EXPECT_EQ (fileOf ("file:///Users/dj/a.mp3").getFullPathName(), "/Users/dj/a.mp3");
    // %C3%A9 is two escapes for one character, so the escapes have to become bytes before those
    // are read as UTF-8. Taking each escape as a character would give two wrong letters.
    EXPECT_EQ (fileOf ("file://localhost/Music/Caf%C3%A9%20%C3%91.mp3").getFullPathName(),
               utf8 ("/Music/Caf\xc3\xa9 \xc3\x91.mp3"));
}

// One input pins four rules: the lone byte CA becomes U+FFFD, the doubled slash shrinks to one, a
// bare + reads as a space, and "%2." stays as written because a full stop is no hex digit.
TEST (Locations, EscapedBytesThatAreNoUtf8BecomeReplacements)
{
    // Found by fuzzing: JUCE's unescaping kept the byte CA as it was, and
    // the path's separators were then normalised for ever.
    EXPECT_EQ (fileOf ("file://localhost/Music/a%CA//b+c%2.mp3").getFullPathName(),
               juce::String (juce::CharPointer_UTF8 ("/Music/a\xef\xbf\xbd/b c%2.mp3")));
}

TEST (Locations, GivesNothingForDriveLettersAndRelativePaths)
{
    EXPECT_TRUE (fileOf ("file://localhost/C:/Music/a.mp3").getFullPathName().isEmpty());
    EXPECT_TRUE (fileOf ("Music/a.mp3").getFullPathName().isEmpty());
    EXPECT_TRUE (fileOf ("").getFullPathName().isEmpty());
    EXPECT_TRUE (fileOf ("file://localhost").getFullPathName().isEmpty());
    // ".." above the root would turn into a path in the working folder.
    EXPECT_TRUE (fileOf ("file:///../../etc/passwd").getFullPathName().isEmpty());
    // The dots are escaped here, so the climb shows only after decoding: the first ".." cancels
    // Music and the second would leave the root. A check on the raw text would let it through.
    EXPECT_TRUE (fileOf ("file:///Music/%2E%2E/%2E%2E/x.mp3").getFullPathName().isEmpty());
    EXPECT_TRUE (fileOf ("~/../../x.mp3").getFullPathName().isEmpty());
    // Only "~/" stands for the home folder; another user's name after the tilde is not looked up.
    EXPECT_TRUE (fileOf ("~root/x.mp3").getFullPathName().isEmpty());
    EXPECT_EQ (fileOf ("~/Music/a.mp3"),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music/a.mp3"));
}

// The result is a colour index, with 0 for none. Pure blue and a turquoise of about 174 degrees
// share index 5. Greys split between 216, which gives 0, and 217, which gives 8; the pale red
// 255,224,224 also gives 8, so weak saturation has to be tested before hue.
TEST (TagColourFromRgb, MapsHuesAndGreys)
{
    struct Case { int r, g, b, colour; };
    const Case cases[] = {
        { 255, 0, 0, 1 }, { 255, 165, 0, 2 }, { 255, 255, 0, 3 }, { 0, 255, 0, 4 },
        { 37, 253, 233, 5 }, { 0, 0, 255, 5 }, { 102, 0, 153, 6 }, { 255, 0, 127, 7 },
        { 255, 255, 255, 8 }, { 217, 217, 217, 8 }, { 216, 216, 216, 0 }, { 0, 0, 0, 0 },
        { 255, 224, 224, 8 },
    };
    // Packs the parts as 0xRRGGBB: 255, 0, 127 becomes 0xFF007F.
    for (const auto& c : cases)
        EXPECT_EQ (im::tagColourFromRgb ((juce::uint32) ((c.r << 16) | (c.g << 8) | c.b)), c.colour)
            << c.r << "," << c.g << "," << c.b;
}

TEST (ImportValues, UntrustedNumbersAreDropped)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan ("");
    EXPECT_EQ (im::detail::saneBpm (128.0), 128.0);
    // 1.0e6 is finite, so a test for infinity and NaN alone would not be enough; the tempo needs
    // an upper bound too. The fallback 0.0 stands for no tempo.
    for (double bad : { 0.0, -5.0, inf, -inf, nan, 1.0e6 })
        EXPECT_EQ (im::detail::saneBpm (bad), 0.0) << bad;

    EXPECT_EQ (im::detail::sanePosition (12.5), 12.5);
    EXPECT_EQ (im::detail::sanePosition (-0.5), -0.5);   // negative keeps meaning "none"
    // Positions fall back to -1 rather than 0, because 0 is a real place at the start of a track.
    for (double bad : { inf, -inf, nan, 1.0e30 })
        EXPECT_EQ (im::detail::sanePosition (bad), -1.0) << bad;

    // Twenty digits do not fit an int, so the value stops at the largest one instead of
    // overflowing.
    EXPECT_EQ (im::detail::leadingInt ("99999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (im::detail::leadingInt ("x3"), 0);
    EXPECT_EQ (im::detail::leadingInt ("-1"), -1);
    EXPECT_EQ (im::detail::leadingDouble ("128.00 BPM"), 128.0);
    EXPECT_EQ (im::detail::leadingDouble ("abc"), 0.0);
}

TEST (ImportValues, LongExponentsSaturateInsteadOfWrapping)
{
    // Exponents past the range of an int: JUCE's reader wrapped 4294967297
    // round to 1 (so "1e4294967297" read as 10).
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* text; double value; };
    // "5e-4294967297" would read as 50 if its exponent wrapped to 1. An exponent mark without
    // digits is ignored, so "1e" is 1, a second sign ends the number before it starts, and "0x10"
    // stops at the x and gives 0.
    const Case cases[] = {
        { "1e4294967297", inf },           { "-1e4294967297", -inf },
        { "5e-4294967297", 0.0 },          { "1e99999999999999999999999", inf },
        { "  +2.5e1 BPM", 25.0 },          { ".5", 0.5 },
        { "1e", 1.0 },                     { "--3", 0.0 },
        { "-", 0.0 },                      { "0x10", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (im::detail::leadingDouble (c.text), c.value) << c.text;
    // NaN differs even from itself, so it cannot sit in the table above. leadingDouble lets it
    // through, which leaves saneBpm and sanePosition to drop it.
    EXPECT_TRUE (std::isnan (im::detail::leadingDouble ("nan")));

    // With wrapping, 4294967298 would turn into 2 and the tempo into 1e2, a believable 100 BPM.
    // Read properly it is infinity, which must end as the fallback in the finished track.
    const auto result = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><COLLECTION><TRACK Location=\"file://localhost/nowhere/a.mp3\">"
        "<TEMPO Inizio=\"1e4294967297\" Bpm=\"1e4294967298\"/>"
        "<POSITION_MARK Type=\"0\" Start=\"1e4294967297\" Num=\"-1\"/></TRACK></COLLECTION></DJ_PLAYLISTS>");
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.tracks.size(), 1u);
    EXPECT_EQ (result.tracks[0].bpm, 0.0);
    EXPECT_EQ (result.tracks[0].firstBeat, -1.0);
    EXPECT_EQ (result.tracks[0].cue, -1.0);

    const auto nml = im::traktorNmlText (
        "<NML><COLLECTION><ENTRY TITLE=\"T\"><LOCATION VOLUME=\"\" DIR=\"/:nowhere/:\" FILE=\"a.mp3\"/>"
        "<TEMPO BPM=\"1e4294967298\"/></ENTRY></COLLECTION></NML>");
    ASSERT_TRUE (nml.error.isEmpty()) << nml.error;
    ASSERT_EQ (nml.tracks.size(), 1u);
    EXPECT_EQ (nml.tracks[0].bpm, 0.0);
}

TEST (ImportXml, RefusesAProcessingInstructionInsideTheRoot)
{
    // JUCE's parser loops for ever on this one (found by fuzzing).
    EXPECT_EQ (im::rekordboxXmlText ("<D><?" "?>-</>").error,
               "this is not a rekordbox XML (File > Export Collection in xml format)");
    EXPECT_EQ (im::traktorNmlText ("<NML><COLLECTION><?pi x?>text</COLLECTION></NML>").error,
               "this is not a Traktor collection (collection.nml)");
    // The same, where a stray quote hides it from a walk of the markup.
    EXPECT_EQ (im::traktorNmlText ("<D><E\"><?" "?>-\"/></D>").error,
               "this is not a Traktor collection (collection.nml)");
    // Before the root it is the usual declaration, and fine.
    // Character references JUCE's reader would step past the text's end
    // on (the first found by fuzzing), or turn into no character at all.
    for (const char* bad : { "<D>&#X", "<D>&#X</D>", "<D>&#x;</D>", "<D>&#12345678;</D>", "<D>&#0;</D>",
                             "<D>&#xD800;</D>", "<D a=\"&#x110000;\"/>", "<D>&#</D>",
                             "<D>&<E>;</E></D>", "<D>&nbsp;</D>", "<D>&</D>" })
        EXPECT_EQ (im::rekordboxXmlText (bad).error,
                   "this is not a rekordbox XML (File > Export Collection in xml format)") << bad;
    juce::String why;
    // The counterpart to the refusals: decimal, hexadecimal and named references are all decoded,
    // and &AMP; shows that the names match in capitals too.
    const auto whole = safexml::parse ("<D a=\"&#60;&#x3E;&AMP;\">&#233;&quot;</D>", why);
    ASSERT_NE (whole, nullptr) << why;
    EXPECT_EQ (whole->getStringAttribute ("a"), "<>&");

    // Starts with text in it, so the check for empty below proves that accepts() clears the reason
    // on success.
    juce::String refusal ("x");
    EXPECT_TRUE (safexml::accepts ("<?xml version=\"1.0\"?><?other?><NML/>", refusal));
    EXPECT_TRUE (refusal.isEmpty());
    EXPECT_FALSE (safexml::accepts ("<NML><?pi?></NML>", refusal));
}

TEST (ImportXml, RefusesOverDeepNestingBeforeParsing)
{
    // Far deeper than the recursive parser's stack would survive.
    const int depth = 200000;
    // Builds a root around 200000 nested NODE elements, all properly closed, so that depth is the
    // sole ground for refusal. The > in each quoted value does not end its tag; a depth count has
    // to step over quotes.
    const auto nested = [depth] (const char* root, const char* attribute)
    {
        juce::MemoryOutputStream text;
        text << "<" << root << ">";
        for (int i = 0; i < depth; ++i)
            text << "<NODE " << attribute << "=\"a>b\">";
        for (int i = 0; i < depth; ++i)
            text << "</NODE>";
        text << "</" << root << ">";
        return text.toString();
    };
    const auto text = nested ("DJ_PLAYLISTS", "Name");

    const auto result = im::rekordboxXmlText (text);
    // The source is filled in even when the text is refused.
    EXPECT_EQ (result.source, "rekordbox");
    EXPECT_TRUE (result.error.contains ("too deeply"));
    EXPECT_TRUE (result.tracks.empty());

    const auto nml = im::traktorNmlText (nested ("NML", "NAME"));
    EXPECT_TRUE (nml.error.contains ("too deeply"));
}

TEST (ImportXml, NestingWithinTheLimitIsRead)
{
    juce::String text ("<DJ_PLAYLISTS><PLAYLISTS>");
    // Each round adds a self-closed NODE beside the one it opens. Only the opened ones add depth,
    // about 100 levels in all; counting the self-closed ones as well would double that.
    for (int i = 0; i < 100; ++i)
        text << "<NODE Type=\"0\" Name=\"f\"/><NODE Type=\"0\" Name=\"f\">";
    text << "<NODE Type=\"1\" Name=\"deep\"/>";
    for (int i = 0; i < 100; ++i)
        text << "</NODE>";
    // The tags inside the comment and the CDATA section are never closed, and must not count as
    // levels.
    text << "<!-- <NODE><NODE> --><![CDATA[<x><x>]]></PLAYLISTS></DJ_PLAYLISTS>";

    const auto result = im::rekordboxXmlText (text);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.crates.size(), 1u);
    EXPECT_TRUE (result.crates[0].name.endsWith ("f / f / deep"));
}

TEST (ImportXml, RefusesEntityDeclarations)
{
    // Billion laughs, a self-referencing entity and an external one.
    juce::String laughs ("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">");
    laughs << "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each entity holds ten of the one before: lol1 is 10 copies of "lol", and lol9 is a thousand
    // million copies, about 3 GB of text if it were ever expanded.
    for (int i = 2; i < 10; ++i)
    {
        laughs << "<!ENTITY lol" << i << " \"";
        for (int j = 0; j < 10; ++j)
            laughs << "&lol" << (i - 1) << ";";
        laughs << "\">";
    }
    laughs << "]><DJ_PLAYLISTS><COLLECTION><TRACK Location=\"file:///a&lol9;.mp3\" Comments=\"&lol9;\"/></COLLECTION></DJ_PLAYLISTS>";

    const juce::String loop ("<!DOCTYPE NML [<!ENTITY a \"&a;\">]><NML><COLLECTION><ENTRY><INFO COMMENT=\"&a;\"/></ENTRY></COLLECTION></NML>");
    // Declares no entity itself and wraps a plain collection, so the external DOCTYPE alone has to
    // be enough for a refusal.
    const juce::String external ("<!DOCTYPE NML SYSTEM \"/etc/passwd\"><NML><COLLECTION/></NML>");

    const auto a = im::rekordboxXmlText (laughs);
    EXPECT_EQ (a.error, "this is not a rekordbox XML (File > Export Collection in xml format)");
    EXPECT_TRUE (a.tracks.empty());
    EXPECT_EQ (im::traktorNmlText (loop).error, "this is not a Traktor collection (collection.nml)");
    EXPECT_EQ (im::traktorNmlText (external).error, "this is not a Traktor collection (collection.nml)");
}

TEST (ImportXml, LoadTextRefusesTooLargeFiles)
{
    ScratchFolder scratch;
    // 5000 ASCII characters make 5000 bytes, between the two limits passed to loadText below.
    const auto file = scratch.write ("big.xml", juce::String::repeatedString ("x", 5000));
    juce::String text, error;
    EXPECT_FALSE (im::detail::loadText (file, 4096, text, error));
    EXPECT_TRUE (error.contains ("too large"));
    EXPECT_TRUE (im::detail::loadText (file, 8192, text, error));
    EXPECT_EQ (text.length(), 5000);
}

TEST (ImportXml, PipesAndDevicesAreNotRead)
{
    // /dev/zero has no end, so the kind of file must be settled before reading; a size limit
    // applied after loading would come too late.
    EXPECT_FALSE (im::detail::isRegularFile (juce::File ("/dev/zero")));
    EXPECT_FALSE (im::detail::isRegularFile (juce::File()));
    const auto viaDevice = im::rekordboxXml (juce::File ("/dev/zero"));
    EXPECT_FALSE (viaDevice.error.isEmpty());
    EXPECT_TRUE (viaDevice.tracks.empty());
}

} // namespace
} // namespace corandel::test

namespace corandel::test
{
namespace
{

// The quick way for ASCII gives what the careful one gives, for every kind
// of byte at every place (inside the words of 8 and in the tail after them).
TEST (ImportText, AsciiShortcutMatchesTheCarefulDecoding)
{
    // Sixteen characters fill two words of 8 exactly and seventeen leave one byte for the tail.
    // The other entries put accents, broken bytes and an encoded surrogate in either part. Strings
    // with a NUL need their length given, or they would end at it.
    const std::string cases[] = {
        "", "a", "/Users/dj/Music/A 1", "0123456789abcdef", "0123456789abcdefg",
        "caf\xc3\xa9", "\xc3\xa9tude of a long name", "0123456789\xc3\xa9", "abc\xca", "01234567\xff",
        std::string ("nul\0inside", 10), std::string ("01234567\0", 9), "\xef\xbf\xbd", "\xed\xa0\x80 surrogate",
    };
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (testing::PrintToString (bytes));
        const auto quick = im::detail::textOf (bytes.data(), bytes.size());
        const auto careful = corandel::utf8::decode (bytes.data(), bytes.size());
        EXPECT_EQ (quick, careful);
        EXPECT_EQ (quick.getNumBytesAsUTF8(), careful.getNumBytesAsUTF8());
    }
}

TEST (Locations, DriveLettersAreOneLetterAColonAndASlash)
{
    // With no drives offered, a drive-letter location gives no file, so these checks read the
    // names flag instead, which still tells that the location has the form of one.
    EXPECT_TRUE (im::detail::resolveLocation ("file://localhost/C:/a.mp3", {}).names);
    EXPECT_TRUE (im::detail::resolveLocation ("file://localhost/z:\\a.mp3", {}).names);
    EXPECT_TRUE (im::detail::resolveLocation ("file://localhost/C:/", {}).names);
    // Without a slash after the colon this is not taken for a drive.
    EXPECT_FALSE (im::detail::resolveLocation ("file://localhost/C:", {}).names);
    EXPECT_FALSE (im::detail::resolveLocation ("file://localhost/1:/a.mp3", {}).names);
    EXPECT_FALSE (im::detail::resolveLocation ("", {}).names);
}

} // namespace
} // namespace corandel::test
