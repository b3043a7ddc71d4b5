#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corandel::look;
using juce::Colour;

constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kStart = 1.2f * kPi, kEnd = 2.8f * kPi;

// A 48-pixel knob: centre (24, 24), radius 21.
class KnobTest : public test::GuiSkinTest
{
protected:
    KnobTest() { knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag); }

    juce::Image draw (float pos)
    {
        return test::render (48, 48, [&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 48, 48, pos, kStart, kEnd, knob); });
    }

    // The pixel on the knob's circle of the given radius at the given angle.
    static juce::Point<int> at (float angle, float radius)
    {
        return { (int) std::floor (24 + radius * std::sin (angle)), (int) std::floor (24 - radius * std::cos (angle)) };
    }

    static Colour pixel (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

    LookAndFeel lf;
    juce::Slider knob;
};

TEST_F (KnobTest, KillRingShowsBelowTwoPercentOnly)
{
    knob.getProperties().set ("kill", true);
    const auto top = at (0, 0.45f * 21), right = at (0.5f * kPi, 0.45f * 21);

    for (int skin = 0; skin < (int) skins().size(); ++skin)
    {
        skinIndex() = skin;
        const auto killed = draw (0.019f), open = draw (0.02f);
        EXPECT_LT (test::distance (pixel (killed, top), pal().hot), 8) << pal().name;
        EXPECT_LT (test::distance (pixel (killed, right), pal().hot), 8) << pal().name;
        EXPECT_GT (test::distance (pixel (open, top), pal().hot), 40) << pal().name;
        EXPECT_GT (test::distance (killed.getPixelAt (24, 24), pal().hot), 40) << pal().name;   // a ring, not a disc
    }

    knob.getProperties().remove ("kill");
    EXPECT_GT (test::distance (pixel (draw (0.0f), top), pal().hot), 40);
}

TEST_F (KnobTest, NoValueArcAtTheOrigin)
{
    setLamp (knob, pal().deck2);
    const auto nearStart = at (kStart + 0.05f * kPi, 21);

    EXPECT_GT (test::distance (pixel (draw (0.0f), nearStart), pal().deck2), 60);
    EXPECT_LT (test::distance (pixel (draw (0.1f), nearStart), pal().deck2), 12);

    // A bipolar knob's arc grows from twelve o'clock and is gone at 0.5.
    knob.getProperties().set ("bipolar", true);
    const auto pastTop = at (2 * kPi + 0.04f * kPi, 21), beforeTop = at (2 * kPi - 0.04f * kPi, 21);
    EXPECT_GT (test::distance (pixel (draw (0.5f), pastTop), pal().deck2), 60);
    EXPECT_GT (test::distance (pixel (draw (0.5f), beforeTop), pal().deck2), 60);
    EXPECT_LT (test::distance (pixel (draw (0.56f), pastTop), pal().deck2), 12);
    EXPECT_LT (test::distance (pixel (draw (0.44f), beforeTop), pal().deck2), 12);
    EXPECT_GT (test::distance (pixel (draw (0.56f), nearStart), pal().deck2), 60);
}

TEST_F (KnobTest, ValueArcGlowsOnDarkSkinsOnly)
{
    const auto outside = at (kStart + 0.3f * kPi, 21 + 2.3f);
    for (int skin = 0; skin < (int) skins().size(); ++skin)
    {
        skinIndex() = skin;
        setLamp (knob, pal().deck1);
        const auto glow = pixel (draw (0.5f), outside);
        if (pal().light)
            EXPECT_EQ (glow.getAlpha(), 0) << pal().name;
        else
        {
            EXPECT_GT (glow.getAlpha(), 30) << pal().name;
            EXPECT_LE (glow.getAlpha(), 70) << pal().name;   // only the alpha-64 glow reaches out here
        }
    }
}

TEST_F (KnobTest, BodyIsLitFromAbove)
{
    for (int skin = 0; skin < (int) skins().size(); ++skin)
    {
        skinIndex() = skin;
        const auto image = draw (0.0f);
        const auto top = image.getPixelAt (30, 13), bottom = image.getPixelAt (30, 35);
        EXPECT_GT (top.getBrightness(), bottom.getBrightness()) << pal().name;
        EXPECT_EQ (top.getAlpha(), 255);
    }
}

TEST_F (KnobTest, PointerEndsInALampDot)
{
    setLamp (knob, pal().deck3);
    // At 0.5 the pointer stands upright; its dot sits at 0.66 R above the centre.
    const auto dot = pixel (draw (0.5f), at (0, 0.66f * 21));
    EXPECT_LT (test::distance (dot, pal().deck3.brighter (0.3f)), 12);
}

TEST_F (KnobTest, ANaNValueDrawsTheKnobWithoutAValueArc)
{
    setLamp (knob, pal().deck2);
    const auto image = draw (std::nanf (""));
    EXPECT_EQ (image.getPixelAt (24, 24).getAlpha(), 255);   // the body
    for (float a : { 0.05f, 0.5f, 1.0f, 1.5f })
        EXPECT_GT (test::distance (pixel (image, at (kStart + a * kPi, 21)), pal().deck2), 60) << a;
}

class FaderTest : public test::GuiSkinTest
{
protected:
    juce::Image draw (juce::Slider::SliderStyle style, int w, int h, float pos)
    {
        fader.setSliderStyle (style);
        return test::render (w, h, [&] (juce::Graphics& g) { lf.drawLinearSlider (g, 0, 0, w, h, pos, 0, 0, style, fader); });
    }

    LookAndFeel lf;
    juce::Slider fader;
};

TEST_F (FaderTest, VerticalFaderHasTicksTrackAndLampCap)
{
    for (int skin : { 0, 5 })
    {
        skinIndex() = skin;
        setLamp (fader, pal().deck1);
        const auto image = draw (juce::Slider::LinearVertical, 40, 200, 60.0f);

        // Long ticks at 0, 50 and 100 %, short ones between, all left of the track.
        // A 0.8-wide tick on a pixel boundary shares itself between two rows.
        EXPECT_NEAR (test::coverage (image, { 12, 99, 1, 2 }), 0.8f, 0.1f);    // cx - 8: a long tick
        EXPECT_EQ (test::coverage (image, { 12, 119, 1, 2 }), 0.0f);          // short ticks start at cx - 5
        EXPECT_NEAR (test::coverage (image, { 16, 119, 1, 2 }), 0.8f, 0.1f);

        // The cap: translucent lamp fill, lamp outline, lamp grip across it.
        const auto fill = image.getPixelAt (12, 57);
        EXPECT_NEAR (fill.getAlpha(), pal().light ? 64 : 89, 3);
        EXPECT_LT (test::distance (image.getPixelAt (12, 60), pal().deck1), 10);
        EXPECT_NEAR (test::coverage (image, { 19, 40, 2, 1 }), 1.0f, 0.1f);   // the 1-wide track above the cap
    }
}

TEST_F (FaderTest, HorizontalFaderHasACentreTickAndAnUprightCap)
{
    setLamp (fader, pal().deck2);
    const auto image = draw (juce::Slider::LinearHorizontal, 200, 40, 150.0f);
    EXPECT_NEAR (test::coverage (image, { 99, 15, 2, 1 }), 0.8f, 0.1f);        // centre tick
    EXPECT_LT (test::distance (image.getPixelAt (150, 10), pal().deck2), 10);  // grip
    EXPECT_NEAR (image.getPixelAt (146, 10).getAlpha(), 89, 3);                // cap fill
    EXPECT_EQ (image.getPixelAt (150, 1).getAlpha(), 0);                       // cap height 32 of 36
}
} // namespace
