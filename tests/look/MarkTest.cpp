#include "look/Mark.h"
#include "look/Render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tarn::mark;
using corandel::look::test::coverage;
using corandel::look::test::render;
using juce::Colour;

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

const Colour kInk (0xFFFFFFFF), kAccent (0xFFFF0000), kHair (0xFF00FF00);
const Colours kThree { kInk, kAccent, kHair };
const Colours kAccentOnly { Colour(), kAccent, Colour() };   // invisible ink: only accents show

// Draws text at cap height size with its left edge at x and baseline at y.
juce::Image lettered (const juce::String& text, float size, float x, float y, Colours colours = kThree,
                      bool accentLast = false, std::set<int> accented = {}, bool hairlineE = false, int w = 700, int h = 120)
{
    return render (w, h, [&] (juce::Graphics& g) { word (g, text, x, y, size, colours, {}, accentLast, accented, hairlineE); });
}

bool isAccent (Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 40; }
bool isInk (Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200; }

TEST (MarkTest, LetterMetrics)
{
    struct Row
    {
        wchar_t c;
        float advance, width;
    };
    const Row rows[] = { { L'A', 74, 61 }, { L'F', 72, 61 }, { L'K', 72, 61 }, { L'T', 72, 63 }, { L'Q', 74, 63 },
                         { L'W', 76, 65 }, { L'I', 24, 11 }, { L'Z', 74, 61 }, { L' ', 34, 61 }, { L'a', 34, 61 },
                         { L'7', 34, 61 }, { (wchar_t) 0xC1, 34, 61 } };
    for (const auto& row : rows)
    {
        const auto g = glyph (row.c);
        EXPECT_EQ (g.advance, row.advance) << (int) row.c;
        EXPECT_EQ (g.width, row.width) << (int) row.c;
        EXPECT_EQ (g.path.isEmpty(), ! (row.c >= L'A' && row.c <= L'Z')) << (int) row.c;
    }

    // Every capital stands on the grid: cap line 6, baseline 54 (Q's tail and
    // the wide letters reach a little further).
    for (wchar_t c = L'A'; c <= L'Z'; ++c)
    {
        const auto b = glyph (c).path.getBounds();
        EXPECT_NEAR (b.getY(), 6, 1e-3) << (char) c;
        EXPECT_NEAR (b.getBottom(), c == L'Q' ? 60 : 54, 1e-3) << (char) c;
        EXPECT_GE (b.getX(), 2 - 1e-3) << (char) c;
        EXPECT_LE (b.getRight(), 60 + 1e-3) << (char) c;
    }
}

TEST (MarkTest, AccentMarksAndTheLettersTheyStandOn)
{
    for (const char* accented : { "Á", "É", "Í", "Ó", "Ú", "Ñ", "Ø" })
    {
        const auto c = (wchar_t) utf8 (accented)[0];
        EXPECT_FALSE (markOf (c).isEmpty()) << accented;
    }
    for (wchar_t c : { L'A', L'E', L'N', L' ', (wchar_t) 0xE1, (wchar_t) 0xF1 })   // á and ñ carry none
        EXPECT_TRUE (markOf (c).isEmpty()) << (int) c;

    EXPECT_LT (markOf (0xCD).getBounds().getRight(), 15);           // Í's mark sits over the narrow I
    EXPECT_GT (markOf (0xD8).getBounds().getBottom(), 54);          // Ø's slash crosses the letter
    EXPECT_LT (markOf (0xC9).getBounds().getBottom(), 0);           // acutes lie above the cap line

    const struct { juce::juce_wchar in; wchar_t out; } map[] = {
        { 0xC1, L'A' }, { 0xC9, L'E' }, { 0xCD, L'I' }, { 0xD1, L'N' }, { 0xD3, L'O' }, { 0xD8, L'O' },
        { 0xDA, L'U' }, { 'q', L'Q' }, { 'Q', L'Q' }, { 0xE1, (wchar_t) 0xE1 }, { '3', L'3' } };
    for (const auto& row : map)
        EXPECT_EQ (letterOf (row.in), row.out) << (int) row.in;
}

TEST (MarkTest, WordUnits)
{
    const struct { juce::String text; float units; } rows[] = {
        { "", 0 },
        { "I", 11 },
        { "AT", 137 },
        { "A ", 135 },
        { "TARN", 72 + 74 + 74 + 61 },
        { "tarn", 72 + 74 + 74 + 61 },
        { "VARGENTO", 74 * 6 + 72 + 61 },
        { utf8 ("MEDIODÍA"), 74 * 3 + 24 + 74 * 2 + 24 + 61 },
        { utf8 ("á"), 61 },
        { utf8 ("áB"), 34 + 61 },
        { utf8 ("ØW"), 74 + 65 },
        { "WI", 76 + 11 },
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (wordUnits (row.text), row.units) << row.text;
}

TEST (MarkTest, IllFormedUtf8CountsAsOneCharacterPerSequence)
{
    const struct { const char* bytes; size_t count; } rows[] = {
        { "A\xC3", 2 },             // cut short at the end
        { "\xE2\x82" "A", 2 },      // a three-byte lead with one continuation
        { "\x80" "A", 2 },          // a stray continuation byte
        { "\xC0\xAF", 1 },          // overlong
        { "\xED\xA0\x80", 1 },      // a surrogate
        { "\xC3\x8D", 1 },          // Í itself
    };
    for (const auto& row : rows)
    {
        const auto chars = codePoints (juce::String (juce::CharPointer_UTF8 (row.bytes)));
        ASSERT_EQ (chars.size(), row.count) << row.bytes;
    }
    EXPECT_EQ (codePoints (utf8 ("\xC3\x8D"))[0], 0xCDu);
    EXPECT_EQ (codePoints (juce::String (juce::CharPointer_UTF8 ("\x80")))[0], 0xFFFDu);
    EXPECT_FLOAT_EQ (wordUnits (juce::String (juce::CharPointer_UTF8 ("A\xC3"))), 74 + 61);
}

TEST (MarkTest, AccentLastColoursTheLastLetterOfAPlainWord)
{
    // Size 48: one unit is one pixel. Baseline 80, left edge 10.
    const auto tarn = lettered ("TARN", 48, 10, 80, kThree, true);
    EXPECT_TRUE (isInk (tarn.getPixelAt (10 + 30, 56)));          // T's stem
    EXPECT_TRUE (isInk (tarn.getPixelAt (10 + 72 + 6, 56)));      // A's left side
    EXPECT_TRUE (isAccent (tarn.getPixelAt (10 + 220 + 6, 56)));  // N's left stem
    EXPECT_TRUE (isAccent (tarn.getPixelAt (10 + 220 + 56, 56))); // N's right stem

    const auto plain = lettered ("TARN", 48, 10, 80);
    EXPECT_TRUE (isInk (plain.getPixelAt (10 + 220 + 6, 56)));

    // Chosen indices take the accent too; ones past the end or negative match nothing.
    const auto chosen = lettered ("TARN", 48, 10, 80, kThree, false, { 0, -1, 9 });
    EXPECT_TRUE (isAccent (chosen.getPixelAt (10 + 30, 56)));
    EXPECT_TRUE (isInk (chosen.getPixelAt (10 + 220 + 6, 56)));
}

TEST (MarkTest, AWordWithAnAccentKeepsOnlyItsMarkInAccent)
{
    const auto image = lettered (utf8 ("MEDIODÍA"), 48, 10, 80, kThree, true);
    const int i = 10 + 74 * 3 + 24 + 74 * 2;   // Í's origin
    EXPECT_TRUE (isAccent (image.getPixelAt (i + 8, 80 - 61)));     // the middle of its mark
    EXPECT_TRUE (isInk (image.getPixelAt (i + 6, 56)));             // the I itself
    EXPECT_TRUE (isInk (image.getPixelAt (i + 24 + 6, 56)));        // the last letter, A

    int accentPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            accentPixels += isAccent (image.getPixelAt (x, y)) && (x < i - 3 || x > i + 20 || y > 80 - 48);
    EXPECT_EQ (accentPixels, 0);
}

TEST (MarkTest, HairlinesMarkTheFirstPlainEOnly)
{
    const auto below = [] (const juce::Image& image, int origin) {
        return coverage (image, { origin - 6, 80 + 6, 26, 10 });   // under the baseline stroke
    };
    const auto ee = lettered ("EE", 48, 10, 80, kThree, false, {}, true);
    EXPECT_NEAR (below (ee, 10), 0.7f * 8 * 217 / 255, 0.6f);   // 8 px of the stem's hairline, 0.7 wide
    EXPECT_EQ (below (ee, 10 + 74), 0.0f);
    EXPECT_GT (coverage (ee, { 10 - 5, 80 - 26, 7, 3 }), 2.0f);     // the bar carried out to the left

    EXPECT_EQ (below (lettered ("EE", 48, 10, 80), 10), 0.0f);
    EXPECT_EQ (below (lettered ("TARN", 48, 10, 80, kThree, false, {}, true), 10), 0.0f);

    // É is not a plain E: the hairline goes to the E after it.
    const auto accented = lettered (utf8 ("ÉE"), 48, 10, 80, kThree, false, {}, true);
    EXPECT_EQ (below (accented, 10), 0.0f);
    EXPECT_GT (below (accented, 10 + 74), 3.0f);
}

TEST (MarkTest, StrokesNeverThinnerThanAPixelCanShow)
{
    const struct { float size; Strokes s; } rows[] = {
        { 48, { 6.4f, 6.0f, 3.4f, 0.7f } },
        { 4.8f, { 1.0f, 0.8f, 0.8f, 0.6f } },
        { 13, { 6.4f * 13 / 48, 6.0f * 13 / 48, 0.920833f, 0.6f } },
    };
    for (const auto& row : rows)
    {
        const auto s = strokesFor (row.size);
        EXPECT_FLOAT_EQ (s.letter, row.s.letter) << row.size;
        EXPECT_FLOAT_EQ (s.accent, row.s.accent) << row.size;
        EXPECT_NEAR (s.slash, row.s.slash, 1e-5) << row.size;
        EXPECT_FLOAT_EQ (s.hairline, row.s.hairline) << row.size;
    }

    // At size 4.8 an I is a 4.8-pixel line one pixel wide with square ends.
    EXPECT_NEAR (coverage (lettered ("I", 4.8f, 10, 20)), 4.8f + 1.0f, 0.4f);

    // Ø's slash: 78 units long at 0.1 px a unit, 0.8 wide, with round ends.
    EXPECT_NEAR (coverage (lettered (utf8 ("Ø"), 4.8f, 10, 20, kAccentOnly)), 7.8f * 0.8f + 0.5f, 0.6f);
    // Í's acute: 15.6 units long.
    EXPECT_NEAR (coverage (lettered (utf8 ("Í"), 4.8f, 10, 20, kAccentOnly)), 1.56f * 0.8f + 0.5f, 0.3f);
}

TEST (MarkTest, NonFiniteOrEmptySizesDrawNothing)
{
    for (float size : { std::nanf (""), INFINITY, 0.0f, -10.0f })
    {
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        EXPECT_FLOAT_EQ (word (g, "TARN", 10, 60, size, kThree, {}, true, {}, true), 281);
        EXPECT_EQ (coverage (image), 0.0f) << size;
    }
    EXPECT_EQ (coverage (lettered ("TARN", 48, std::nanf (""), 60)), 0.0f);
    EXPECT_EQ (coverage (lettered ("   ", 48, 10, 60)), 0.0f);
}

// Symbol points (u, v) on a square of the given side at the origin.
juce::Rectangle<int> around (float side, float u, float v, int r = 1)
{
    const float s = side / 100;
    return { (int) std::floor (u * s) - r, (int) std::floor (v * s) - r, 2 * r + 1, 2 * r + 1 };
}

juce::Image drawnSymbol (float side, Colours colours = kThree)
{
    const int n = (int) std::ceil (side) + 2;
    return render (n, n, [&] (juce::Graphics& g) { symbol (g, { 0, 0, side, side }, colours, {}, true); });
}

TEST (MarkTest, SymbolDropsItsFineArchAndCentreLineWhenSmall)
{
    const float c = 0.70710678f;
    const float u15 = 50 + 15 * c, v15 = 53 - 15 * c;   // the radius-15 arch at 45 degrees

    const auto small = drawnSymbol (50), medium = drawnSymbol (60);
    EXPECT_EQ (coverage (small, around (50, u15, v15)), 0.0f);
    EXPECT_GT (coverage (medium, around (60, u15, v15)), 0.3f);

    EXPECT_EQ (coverage (small, around (50, 50, 66)), 0.0f);       // the centre line below the disc
    EXPECT_GT (coverage (medium, around (60, 50, 66)), 0.3f);

    // Both keep the frame, the heavy arch and the accent half-disc.
    for (float side : { 50.0f, 60.0f })
    {
        const auto image = drawnSymbol (side);
        EXPECT_GT (coverage (image, around (side, 50 + 23 * c, 53 - 23 * c)), 1.0f) << side;
        EXPECT_TRUE (isAccent (image.getPixelAt ((int) (45 * side / 100), (int) (50 * side / 100)))) << side;
        EXPECT_GT (coverage (image, around (side, 15, 50)), 0.5f) << side;
    }
}

TEST (MarkTest, SymbolGapSplitsTheArchesAndTheDisc)
{
    const auto image = drawnSymbol (200);
    // Top of the arches and of the disc at u = 50 fall in the gap; the centre
    // line crossing it is ink at 70 % alpha.
    EXPECT_EQ (coverage (image, { 99, 2 * 53 - 2 * 23 - 3, 2, 6 }) > 0, true);    // only the centre line
    EXPECT_LT (image.getPixelAt (100, 2 * 53 - 2 * 23).getAlpha(), 0.7f * 255 + 2);
    EXPECT_FALSE (isAccent (image.getPixelAt (100, 100)));
    EXPECT_TRUE (isAccent (image.getPixelAt (94, 100)));
}

TEST (MarkTest, SymbolOuterArchIsDashedFromSide120)
{
    // Walk the radius-30 arch over its left quarter and count the bare samples.
    const auto bare = [] (float side) {
        const auto image = drawnSymbol (side);
        const float s = side / 100;
        int count = 0, samples = 0;
        for (float a = -1.4f; a < -0.3f; a += 0.01f, ++samples)
        {
            const float u = 50 + 30 * std::sin (a), v = 53 - 30 * std::cos (a);
            count += coverage (image, { (int) std::floor (u * s), (int) std::floor (v * s), 1, 1 }) < 0.05f;
        }
        return (float) count / (float) samples;
    };
    EXPECT_LT (bare (110), 0.05f);
    EXPECT_GT (bare (120), 0.3f);
    EXPECT_GT (bare (240), 0.3f);
}

TEST (MarkTest, SymbolFitsASquareIntoAnyAreaAndSkipsBadOnes)
{
    const auto wide = render (300, 100, [] (juce::Graphics& g) { symbol (g, { 0, 0, 300, 100 }, kThree, {}, false); });
    EXPECT_EQ (coverage (wide, { 0, 0, 100, 100 }), 0.0f);
    EXPECT_GT (coverage (wide, { 100, 0, 100, 100 }), 100.0f);

    for (const auto area : { juce::Rectangle<float> (0, 0, 0, 0), juce::Rectangle<float> (std::nanf (""), 0, 50, 50),
                             juce::Rectangle<float> (0, 0, INFINITY, INFINITY) })
    {
        const auto image = render (100, 100, [&] (juce::Graphics& g) { symbol (g, area, kThree, {}, true); });
        EXPECT_EQ (coverage (image), 0.0f);
    }
}
} // namespace
