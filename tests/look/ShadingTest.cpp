#include "look/Render.h"
#include "look/Shading.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;
using juce::Colour;

const Colour kTop (0xFFFF0000), kBottom (0xFF0000FF);

TEST (Shading, RunsFromTopToBottomColourInsideTheRoundedShape)
{
    const auto image = test::render (100, 40, [] (juce::Graphics& g) { fillShaded (g, { 10, 10, 80, 20 }, 4, kTop, 10, kBottom, 30); });

    // Each row in the colour at its middle; nothing outside the shape.
    EXPECT_LT (test::distance (image.getPixelAt (50, 10), kTop.interpolatedWith (kBottom, 0.5f / 20)), 2);
    EXPECT_LT (test::distance (image.getPixelAt (50, 29), kTop.interpolatedWith (kBottom, 19.5f / 20)), 2);
    EXPECT_EQ (image.getPixelAt (50, 9).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (9, 20).getAlpha(), 0);

    // Corners are cut round: the corner pixel stays clear, the straight side is full.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 20).getAlpha(), 255);
    EXPECT_NEAR (test::coverage (image), 80 * 20 - (4 - juce::MathConstants<float>::pi) * 16, 3.0f);
}

TEST (Shading, ACircleAndColoursBeyondTheGradientEnds)
{
    // Radius half the side: a disc of the full area; rows past the ends keep the end colours.
    const auto image = test::render (40, 40, [] (juce::Graphics& g) { fillShaded (g, { 0, 0, 40, 40 }, 99, kTop, 15, kBottom, 25); });
    EXPECT_NEAR (test::coverage (image), juce::MathConstants<float>::pi * 400, 6.0f);
    EXPECT_EQ (image.getPixelAt (20, 2), kTop);
    EXPECT_EQ (image.getPixelAt (20, 37), kBottom);
}

TEST (Shading, FollowsTheDevicePixelsOfAScaledContext)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2));
    fillShaded (g, { 0, 0, 20, 20 }, 0, kTop, 0, kBottom, 20);

    // Forty device rows, each its own shade: neighbours differ.
    EXPECT_NE (image.getPixelAt (10, 20), image.getPixelAt (10, 21));
    EXPECT_LT (test::distance (image.getPixelAt (10, 0), kTop.interpolatedWith (kBottom, 0.25f / 20)), 2);
}

TEST (Shading, EmptyOrNonFiniteAreasDrawNothing)
{
    for (const auto r : { juce::Rectangle<float> (), juce::Rectangle<float> (0, 0, INFINITY, 10), juce::Rectangle<float> (0, 0, std::nanf (""), 10) })
    {
        const auto image = test::render (20, 20, [&] (juce::Graphics& g) { fillShaded (g, r, 2, kTop, 0, kBottom, 10); });
        EXPECT_EQ (test::coverage (image), 0.0f);
    }
}
} // namespace
