#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;

class TooltipTest : public test::GuiSkinTest
{
protected:
    LookAndFeel lf;
    const juce::Rectangle<int> screen { 0, 0, 1600, 900 };
};

TEST_F (TooltipTest, OpensAwayFromTheNearerEdgesInEachQuadrant)
{
    const juce::String tip ("Starts or stops the deck");
    struct Row
    {
        int x, y;
        bool left, above;   // opens to the pointer's left / above it
    };
    const Row rows[] = {
        { 100, 100, false, false },
        { 1500, 100, true, false },
        { 100, 800, false, true },
        { 1500, 800, true, true },
        { 800, 450, false, false },   // the centre itself counts as the upper left
        { 801, 451, true, true },
    };

    for (const auto& row : rows)
    {
        const auto r = lf.getTooltipBounds (tip, { row.x, row.y }, screen);
        SCOPED_TRACE (juce::String (row.x) + "," + juce::String (row.y));

        // A 12-pixel gap beside the pointer, 6 above or below it.
        if (row.left)
            EXPECT_EQ (r.getRight(), row.x - 12);
        else
            EXPECT_EQ (r.getX(), row.x + 12);
        if (row.above)
            EXPECT_EQ (r.getBottom(), row.y - 6);
        else
            EXPECT_EQ (r.getY(), row.y + 6);
    }
}

TEST_F (TooltipTest, SizeIsTheLaidOutTextWithItsMarginsAndWrapsAt320)
{
    const auto one = lf.getTooltipBounds ("LOOP", { 10, 10 }, screen);
    EXPECT_GT (one.getWidth(), 16);
    EXPECT_LT (one.getWidth(), 16 + 60);
    const int lineHeight = one.getHeight() - 10;
    EXPECT_NEAR (lineHeight, font (6.5f).getHeight(), 2);

    const juce::String longTip = juce::String::repeatedString ("Jumps the playhead by the length of the pad, keeping the beat phase ", 4);
    const auto wrapped = lf.getTooltipBounds (longTip, { 10, 10 }, screen);
    EXPECT_LE (wrapped.getWidth(), 320 + 16);
    EXPECT_GT (wrapped.getWidth(), 250 + 16);
    EXPECT_GE (wrapped.getHeight() - 10, 4 * lineHeight);
}

TEST_F (TooltipTest, StaysInsideItsParentArea)
{
    const juce::Rectangle<int> parent { 100, 200, 300, 120 };
    const juce::String tip ("Sends the channel to the headphones");
    const auto free = lf.getTooltipBounds (tip, { 0, 0 }, screen);

    // Left half of the parent, but too near its right edge for the tip.
    const auto r = lf.getTooltipBounds (tip, { 240, 210 }, parent);
    EXPECT_EQ (r.getRight(), parent.getRight());
    EXPECT_EQ (r.getY(), 216);
    EXPECT_EQ (r.getWidth(), free.getWidth());

    // Past the top and left edges of the parent it is pushed back in.
    const auto corner = lf.getTooltipBounds (tip, { 260, 330 }, parent);
    EXPECT_EQ (corner.getX(), parent.getX());
    EXPECT_GE (corner.getY(), parent.getY());

    // A parent smaller than the tip: the tip takes the parent's size and place.
    const juce::Rectangle<int> tiny { 50, 60, 40, 20 };
    EXPECT_EQ (lf.getTooltipBounds (tip, { 55, 65 }, tiny), tiny);
}

TEST_F (TooltipTest, DrawsItsGroundOutlineAndText)
{
    skinIndex() = 4;
    const auto image = test::render (200, 30, [&] (juce::Graphics& g) { lf.drawTooltip (g, "PLAY", 200, 30); });
    EXPECT_EQ (image.getPixelAt (0, 15), pal().edge);
    EXPECT_EQ (image.getPixelAt (199, 15), pal().edge);
    EXPECT_EQ (image.getPixelAt (150, 15), pal().raised);

    // The text sits at the left, in the text colour.
    int nearText = 0;
    for (int x = 6; x < 40; ++x)
        for (int y = 3; y < 27; ++y)
            nearText += test::distance (image.getPixelAt (x, y), pal().text) < 30;
    EXPECT_GT (nearText, 10);
}
} // namespace
