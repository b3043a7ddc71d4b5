/*
 * Checks the contrast arithmetic and reach, which returns a foreground moved in lightness until it
 * has at least the wanted ratio against a background. A colour that already passes keeps its RGB.
 * Otherwise the background's luminance picks the direction, lighter below 0.18 and darker above,
 * and white or black is the result when no candidate passes. The result is opaque, and the alpha
 * of both inputs is ignored.
 */
#include "look/Legible.h"

#include <gtest/gtest.h>

namespace
{
using juce::Colour;
using tarn::legible::contrast;
using tarn::legible::luminance;
using tarn::legible::reach;

// Takes the colours in either order, because contrast gives the same ratio when its arguments are
// swapped.
float ratio (Colour a, Colour b)
{
    return contrast (luminance (a), luminance (b));
}

// Expects v from 0 to 255, since the cast keeps only the low eight bits.
Colour grey (int v)
{
    return Colour ((juce::uint8) v, (juce::uint8) v, (juce::uint8) v);
}

TEST (Legible, LuminanceAndRatioFollowWcag)
{
    EXPECT_FLOAT_EQ (luminance (Colour (0xff000000)), 0.0f);
    EXPECT_NEAR (luminance (Colour (0xffffffff)), 1.0f, 1e-6f);
    // White on black gives (1.0 + 0.05) / (0.0 + 0.05) = 21, the highest ratio there is.
    EXPECT_NEAR (ratio (Colour (0xffffffff), Colour (0xff000000)), 21.0f, 1e-4f);
    EXPECT_FLOAT_EQ (ratio (Colour (0xff336699), Colour (0xffeeddcc)), ratio (Colour (0xffeeddcc), Colour (0xff336699)));

    // Channel weights: pure green counts far more than pure blue.
    EXPECT_NEAR (luminance (Colour (0xff00ff00)), 0.7152f, 1e-5f);
    EXPECT_NEAR (luminance (Colour (0xff0000ff)), 0.0722f, 1e-5f);
    // Low channels sit on the linear segment: 10/255 / 12.92.
    EXPECT_NEAR (luminance (grey (10)), (10.0f / 255.0f) / 12.92f, 1e-7f);
}

TEST (Legible, PassingColourComesBackOpaqueAndUnchanged)
{
    const Colour fg (0x80e4e1d8);   // translucent
    const auto out = reach (fg, Colour (0xff101417), 5.0f);
    EXPECT_EQ (out.getARGB(), 0xffe4e1d8u);
}

TEST (Legible, RatioExactlyEqualToTheMinimumPasses)
{
    const Colour fg (0xff6d7a83), bg (0xff101417);
    // The minimum comes from the same float arithmetic that reach is measured by, so this passes
    // only if the comparison accepts equality.
    const float exact = ratio (fg, bg);
    EXPECT_EQ (reach (fg, bg, exact).getARGB(), 0xff6d7a83u);
}

TEST (Legible, BlackOnBlackLightensThroughGreys)
{
    const auto out = reach (Colour (0xff000000), Colour (0xff000000), 1.5f);

    EXPECT_EQ (out.getRed(), out.getGreen());
    EXPECT_EQ (out.getGreen(), out.getBlue());
    EXPECT_GE (ratio (out, Colour (0xff000000)), 1.5f);
    // Ratio 1.5 on black needs luminance 0.025, a grey of about 44; steps of
    // 1 % lightness are 2.55 levels, so the first passing grey is close above.
    EXPECT_GE (out.getRed(), 44);
    EXPECT_LE (out.getRed(), 47);
}

TEST (Legible, SaturatedColourKeepsItsHueWhileLightening)
{
    const Colour bg (0xff000000);
    // Pure blue on black reaches only (0.0722 + 0.05) / 0.05, about 2.4. A ratio of 7 needs a
    // luminance of 0.30, so the search must go on past full blue into paler tints, where red and
    // green rise together.
    const auto out = reach (Colour (0xff0000aa), bg, 7.0f);

    EXPECT_GE (ratio (out, bg), 7.0f);
    EXPECT_EQ (out.getBlue(), 255);
    EXPECT_EQ (out.getRed(), out.getGreen());
    EXPECT_GT (out.getRed(), 0);
}

TEST (Legible, DarkensOnLightGroundAndKeepsHue)
{
    const Colour bg (0xfff6f2e9);
    const auto out = reach (Colour (0xffc2510a), bg, 7.0f);

    EXPECT_GE (ratio (out, bg), 7.0f);
    EXPECT_LT (luminance (out), luminance (Colour (0xffc2510a)));
    // Still an orange: red the strongest channel, blue the weakest.
    EXPECT_GT (out.getRed(), out.getGreen());
    EXPECT_GT (out.getGreen(), out.getBlue());
}

TEST (Legible, DirectionTurnsAtLuminanceOfPointEighteen)
{
    // Grey 117 lies just below 0.18, grey 118 just above.
    ASSERT_LT (luminance (grey (117)), 0.18f);
    ASSERT_GT (luminance (grey (118)), 0.18f);

    // An impossible ratio runs all 100 candidates and ends at the range's end.
    EXPECT_EQ (reach (grey (120), grey (117), 22.0f).getARGB(), 0xffffffffu);
    // The highest possible ratio is 21, so asking for 22 can never succeed, and one grey level in
    // the background flips the end reached from white to black.
    EXPECT_EQ (reach (grey (120), grey (118), 22.0f).getARGB(), 0xff000000u);
    EXPECT_EQ (reach (Colour (0xff2040ff), Colour (0xff050505), 30.0f).getARGB(), 0xffffffffu);
    EXPECT_EQ (reach (Colour (0xff2040ff), Colour (0xfffafafa), 30.0f).getARGB(), 0xff000000u);
}

TEST (Legible, AlphaOfEitherColourChangesNothing)
{
    struct Case { juce::uint32 fg, bg; float minRatio; };
    const Case cases[] = {
        { 0xff6d7a83, 0xff222527, 7.0f },
        { 0xff928c81, 0xfff6f2e9, 3.0f },
        { 0xff00826a, 0xffe9e3d6, 6.0f },
        { 0xff000000, 0xff000000, 2.0f },
    };

    for (const auto& c : cases)
    {
        const auto opaque = reach (Colour (c.fg), Colour (c.bg), c.minRatio);
        // The background is fully transparent here, so any blending by alpha would change the
        // result.
        const auto translucent = reach (Colour (c.fg).withAlpha ((juce::uint8) 0x20),
                                        Colour (c.bg).withAlpha ((juce::uint8) 0x00), c.minRatio);
        EXPECT_EQ (opaque.getARGB(), translucent.getARGB());
        EXPECT_EQ (opaque.getAlpha(), 255);
    }
}
} // namespace
