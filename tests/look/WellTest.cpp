/*
 * Draws wells into transparent images and reads pixels back, so alpha tells where drawWell painted
 * and how strongly. The 60-pixel square at 20 grows by 5 on each side, covering 15 to 85, and the
 * probe points follow from that. Strength depends on the current skin, which the fixture's base
 * class resets after each test.
 */
#include "look/Palette.h"
#include "look/Render.h"
#include "look/SkinFixture.h"
#include "look/Well.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;
using test::render;

// First light skin in the list, or -1 if there is none, so the caller need not fix its position.
int lightSkin()
{
    for (int i = 0; i < (int) skins().size(); ++i)
        if (skins()[(size_t) i].light)
            return i;
    return -1;
}

class WellTest : public test::SkinTest
{
};

TEST_F (WellTest, AnEmptyRectangleDrawsNothing)
{
    for (auto r : { juce::Rectangle<float> (10, 10, 0, 20), juce::Rectangle<float> (10, 10, 20, -1) })
    {
        const auto image = render (60, 60, [&] (juce::Graphics& g) { drawWell (g, r, juce::Colours::red); });
        EXPECT_EQ (test::coverage (image), 0.0f);
    }
}

TEST_F (WellTest, FillsFivePixelsAroundTheGroupDarkerAtTheTop)
{
    const auto image = render (100, 100, [] (juce::Graphics& g) {
        drawWell (g, { 20, 20, 60, 60 }, juce::Colours::red);
    });
    // inside the 5 px margin, away from the rounded corners and the outline
    EXPECT_GT (image.getPixelAt (50, 17).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (17, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 13).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (13, 50).getAlpha(), 0);

    // gradient 140 at the top edge to 89 at the bottom, on the dark skins
    const int top = image.getPixelAt (10 + 10, 40).getAlpha();
    const int bottom = image.getPixelAt (20, 80).getAlpha();
    EXPECT_GT (top, bottom);
    // Row 50 is halfway between 15 and 85, so the alpha expected is the mean, (140 + 89) / 2 =
    // 114.
    EXPECT_NEAR (image.getPixelAt (50, 50).getAlpha(), (140 + 89) / 2, 6);
}

TEST_F (WellTest, DaySkinIsFainterAndTheOutlineCarriesTheTint)
{
    const auto tint = juce::Colour (0xff20c0ff);
    // Draws under whichever skin is current at the call, so calling it before and after the switch
    // compares the two.
    auto outlineAlpha = [&] {
        const auto image = render (100, 100, [&] (juce::Graphics& g) { drawWell (g, { 20, 20, 60, 60 }, tint); });
        return std::pair { image.getPixelAt (50, 50).getAlpha(), test::coverage (image, { 14, 40, 2, 20 }) };
    };
    const auto dark = outlineAlpha();
    const int day = lightSkin();
    // Has to come before the index is set: pal() clamps -1 to the first skin, and the dark well
    // would be measured twice.
    ASSERT_GE (day, 0);
    skinIndex() = day;
    const auto light = outlineAlpha();
    EXPECT_NEAR (dark.first, (140 + 89) / 2, 6);
    EXPECT_NEAR (light.first, (64 + 31) / 2, 6);
    EXPECT_GT (light.second, 0.0f);
}

TEST_F (WellTest, OutlineIsTheTint)
{
    const auto image = render (100, 100, [] (juce::Graphics& g) {
        drawWell (g, { 20, 20, 60, 60 }, juce::Colours::red);
    });
    // the left edge of the outline at x = 15 (r expanded by 5), drawn over the fill
    const auto edge = image.getPixelAt (15, 50);
    const auto inside = image.getPixelAt (18, 50);
    EXPECT_GT (edge.getRed(), inside.getRed());
}
} // namespace
