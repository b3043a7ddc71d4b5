/*
 * Paints a translucent gradient panel, a dark line under its top edge and a tinted outline, in
 * that order, with strengths chosen by whether the current skin is light.
 */
#include "look/Well.h"

#include "look/Palette.h"

namespace corandel::look
{
void drawWell (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint)
{
    // Tested before the expansion, which would turn an empty r into a visible 10 px box.
    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return;

    const auto& p = pal();
    const auto a = r.expanded (5.0f);
    constexpr float corner = 6.0f;

    // The day skin keeps the well faint so it reads as a groove, not a hole.
    const auto top = p.background.withAlpha ((juce::uint8) (p.light ? 64 : 140));
    const auto bottom = p.background.withAlpha ((juce::uint8) (p.light ? 31 : 89));
    g.setGradientFill (juce::ColourGradient::vertical (top, a.getY(), bottom, a.getBottom()));
    g.fillRoundedRectangle (a, corner);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (p.light ? 20 : 89)));
    // Pulled in by the corner radius at both ends, so the line stays on the straight part of the
    // edge.
    g.drawLine (a.getX() + 6.0f, a.getY() + 0.8f, a.getRight() - 6.0f, a.getY() + 0.8f, 1.4f);

    g.setColour (tint.withAlpha ((juce::uint8) (p.light ? 64 : 46)));
    g.drawRoundedRectangle (a, corner, 1.0f);
}
} // namespace corandel::look
