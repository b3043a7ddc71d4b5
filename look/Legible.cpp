/*
 * Measures WCAG contrast between two colours and moves a text colour along its own hue until it
 * stands out enough. reach compares luminances first and returns early when the pair already
 * passes. Otherwise it splits the colour with decompose and tries up to 100 lightness steps,
 * measuring each candidate anew. Everything here is a pure function without shared state.
 */
#include "look/Legible.h"

#include <algorithm>
#include <cmath>

namespace tarn::legible
{
namespace
{
    // The WCAG 2 threshold is 0.03928, not sRGB's 0.04045.
    float linear (juce::uint8 channel) noexcept
    {
        const float v = (float) channel / 255.0f;
        return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
    }

    struct HueSatLight
    {
        float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
    };

    // Hexcone hue, HSB saturation and HSL lightness; the saturation is fed
    // unchanged into the HSL conversion, which keeps the steps of one hue.
    HueSatLight decompose (juce::Colour c) noexcept
    {
        const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        const int hi = std::max ({ r, g, b });
        const int lo = std::min ({ r, g, b });

        HueSatLight out;
        out.lightness = ((float) (hi + lo) * 0.5f) / 255.0f;
        out.saturation = hi == 0 ? 0.0f : (float) (hi - lo) / (float) hi;

        // Greys leave here with hue 0 and saturation 0, since d would be zero below.
        if (hi == 0 || hi == lo)
            return out;

        const float d = (float) (hi - lo);
        const float rr = (float) (hi - r) / d;
        const float gg = (float) (hi - g) / d;
        const float bb = (float) (hi - b) / d;

        float h;
        if (r == hi)       h = bb - gg;
        else if (g == hi)  h = 2.0f + rr - bb;
        else               h = 4.0f + gg - rr;

        // The sixths become 0..1. For (255, 128, 0) h is 1 - 0.498 = 0.502, giving about 0.084, or
        // 30 degrees; a negative value wraps round to the top.
        h /= 6.0f;
        if (h < 0.0f)
            h += 1.0f;

        out.hue = h;
        return out;
    }
} // namespace

float luminance (juce::Colour c) noexcept
{
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

float contrast (float la, float lb) noexcept
{
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour reach (juce::Colour fg, juce::Colour bg, float minRatio) noexcept
{
    const float lb = luminance (bg);

    if (contrast (luminance (fg), lb) >= minRatio)
        return fg.withAlpha ((juce::uint8) 255);

    const auto hsl = decompose (fg);
    // At a luminance near 0.18 white and black contrast about equally, 4.57 against 4.6, so this
    // picks the direction with more room.
    const bool lighten = lb < 0.18f;

    for (int j = 1; j <= 100; ++j)
    {
        const float step = (float) j / 100.0f;
        const float l = lighten ? hsl.lightness + (1.0f - hsl.lightness) * step
                                : hsl.lightness * (1.0f - step);
        const auto candidate = juce::Colour::fromHSL (hsl.hue, hsl.saturation, l, 1.0f);

        if (contrast (luminance (candidate), lb) >= minRatio)
            return candidate;
    }

    // Even the end of the scale fell short, so the caller gets the best available colour, which
    // can miss minRatio.
    return lighten ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);
}
} // namespace tarn::legible
