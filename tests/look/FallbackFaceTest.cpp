/*
 * Checks that the typeface behind font() finds glyphs for letters the embedded face lacks, and
 * leaves alone the text that the embedded face can draw. The tests load the embedded face on its
 * own and compare glyph outlines with it; what it returns for one letter it lacks is the mark of a
 * missing glyph. Layout is checked too, so that runs in different faces follow one another and add
 * up to the measured width. Without the embedded bytes each test skips itself.
 */
#include "look/Fonts.h"
#include "look/LookAndFeel.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace corandel::look
{
namespace
{
// Pixels with any ink where one glyph alone is drawn.
int inkOf (const juce::PositionedGlyph& glyph)
{
    // Two spare pixels on each side keep smoothed edges that spill over the glyph's bounds.
    const auto box = glyph.getBounds().getSmallestIntegerContainer().expanded (2);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, box.getWidth()), juce::jmax (1, box.getHeight()), true);
    {
        juce::Graphics g (image);
        // A glyph keeps its place in the line, so without this shift the later ones would fall
        // outside their small image.
        g.setOrigin (-box.getPosition());
        g.setColour (juce::Colours::white);
        glyph.draw (g);
    }
    // Counts pixels with an alpha above 40 of 255, so the faintest edge smoothing does not pass
    // for ink.
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                ++ink;
    return ink;
}

// Gives the outline as text so that two glyphs can be compared with ==. The character code is
// passed as the glyph number, so this holds for faces that number their glyphs by character.
juce::String outlineOf (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Path path;
    face.getOutlineForGlyph ((int) c, path);
    return path.toString();
}

struct FallbackFaceTest : ::testing::Test
{
    // Declared first so that JUCE is running before the look is built and until after it is
    // destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    LookAndFeel lookAndFeel;
    // data is null when the font was not built in, and the tests check that before using it.
    EmbeddedBytes textBytes = embeddedResource ("SairaCondensedSemiBold_ttf");
};

TEST_F (FallbackFaceTest, TitlesInFiveScriptsHaveInkInEveryGlyph)
{
    if (textBytes.data == nullptr)
        GTEST_SKIP() << "built without embedded resources";
    // The embedded face on its own, as JUCE draws it: its mark for a letter
    // it lacks is what no glyph of a title may be.
    auto bare = juce::Typeface::createSystemTypefaceFor (textBytes.data, textBytes.size);
    ASSERT_NE (bare, nullptr);
    const auto missingMark = outlineOf (*bare, 0x0416);

    // A hex escape in C++ takes in every hex digit that follows it. A plain letter such as d or e
    // right after one is therefore written as an escape too.
    const char* titles[] = {
        "Dvo\xc5\x99\xc3\xa1k \xc5\x81\xc3\xb3\x64\xc5\xba \xc5\x90sz \xc5\x9e\x65ker",          // Latin Extended-A
        "\xc8\x98tefan \xc8\x9ai\xc8\x9bu \xc6\x8f\x6c\x69", // Latin Extended-B
        "\xd0\xa7\xd0\xb0\xd0\xb9\xd0\xba\xd0\xbe\xd0\xb2\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9",   // Cyrillic
        "\xce\x98\xce\xb5\xce\xbf\xce\xb4\xcf\x89\xcf\x81\xce\xac\xce\xba\xce\xb7\xcf\x82",   // Greek
        "\xe5\x9d\x82\xe6\x9c\xac\xe9\xbe\x8d\xe4\xb8\x80",                                   // CJK
    };
    juce::Image picture (juce::Image::RGB, 420, 50 * (int) std::size (titles), true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    int row = 0;
    for (const char* utf8 : titles)
    {
        g.setFont (font (12.0f));
        g.drawText (juce::String::fromUTF8 (utf8), 8, 50 * row++, 400, 50, juce::Justification::centredLeft, false);
        const juce::String title = juce::String::fromUTF8 (utf8);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font (12.0f), title, 4.0f, 30.0f);
        // One glyph per character, counted in characters and not bytes, is what makes the checks
        // by index below meaningful.
        ASSERT_EQ (glyphs.getNumGlyphs(), title.length()) << title;
        auto face = font (12.0f).getTypefacePtr();
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            if (glyph.isWhitespace())
                continue;
            const auto c = glyph.getCharacter();
            EXPECT_GT (inkOf (glyph), 3) << title << " glyph " << i;
            // Ink alone proves little, since a missing-glyph mark can have ink as well, so the
            // outline is compared too.
            EXPECT_NE (outlineOf (*face, c), missingMark) << title << " glyph " << i;
        }
        // Every later glyph starts right of the one before: runs in other
        // faces are placed one after the other.
        for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
            EXPECT_GT (glyphs.getGlyph (i).getLeft(), glyphs.getGlyph (i - 1).getLeft()) << title;
    }
    corandel::test::keepPicture (picture, "titles-in-five-scripts.png");
}

TEST_F (FallbackFaceTest, LatinExtendedLettersComeFromTheEmbeddedFace)
{
    if (textBytes.data == nullptr)
        GTEST_SKIP() << "built without embedded resources";
    auto bare = juce::Typeface::createSystemTypefaceFor (textBytes.data, textBytes.size);
    auto face = font (12.0f).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    const auto missingMark = outlineOf (*bare, 0x0416);
    // All of Latin Extended-A, and the Extended-B letters of Romanian and Azeri.
    std::vector<juce::juce_wchar> letters;
    for (juce::juce_wchar c = 0x100; c < 0x180; ++c)
        letters.push_back (c);
    for (juce::juce_wchar c : { 0x218, 0x219, 0x21a, 0x21b, 0x18f, 0x259 })
        letters.push_back (c);
    for (auto c : letters)
    {
        // Both checks are needed: if the embedded face lacked the letter, two equal missing marks
        // would pass the second one.
        EXPECT_NE (outlineOf (*bare, c), missingMark) << std::hex << (int) c;
        EXPECT_EQ (outlineOf (*face, c), outlineOf (*bare, c)) << std::hex << (int) c;
    }
    // Plain text measures exactly as the embedded face measures it.
    const juce::String plain ("Artist - Title (Extended Mix) 128");
    EXPECT_EQ (face->getStringWidth (plain), bare->getStringWidth (plain));
}

TEST_F (FallbackFaceTest, MixedTextMeasuresAsItIsLaidOut)
{
    if (textBytes.data == nullptr)
        GTEST_SKIP() << "built without embedded resources";
    auto face = font (12.0f).getTypefacePtr();
    const auto mixed = juce::String::fromUTF8 ("Mix \xd0\x96 \xe9\xbe\x8d end");
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions (mixed, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), mixed.length());
    // One offset more than there are glyphs: the start of each, then the end of the last, which is
    // the width of the whole text.
    ASSERT_EQ (offsets.size(), mixed.length() + 1);
    EXPECT_FLOAT_EQ (face->getStringWidth (mixed), offsets.getLast());
    // Strictly rising, so spaces need a width too, and a run in another face that began again at 0
    // would fail.
    for (int i = 1; i < offsets.size(); ++i)
        EXPECT_GT (offsets[i], offsets[i - 1]) << i;
}
} // namespace
} // namespace corandel::look
