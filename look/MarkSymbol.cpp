/*
 * Draws the brand symbol from a design on a 100 by 100 grid, scaled to the largest square that
 * fits the area. A rounded frame comes first, then concentric half-circle arches and a filled
 * half-disc inside a clip that leaves the middle open, and last a thin line down that opening.
 * Fine details are dropped or simplified at small sizes, and line widths have a lower limit.
 */
#include "look/Mark.h"

#include <cmath>

namespace tarn::mark
{
namespace
{
    // The upper half of a circle about the symbol's centre (50, 53), from its
    // leftmost point over the top to its rightmost point.
    juce::Path upperArc (float radius)
    {
        // JUCE measures these angles clockwise from twelve o'clock, so minus half pi is the left
        // end and plus half pi the right.
        juce::Path p;
        p.addCentredArc (50, 53, radius, radius, 0, -juce::MathConstants<float>::halfPi,
                         juce::MathConstants<float>::halfPi, true);
        return p;
    }

    // radius is in grid units, but thickness, dash and gap are in pixels: the arc is transformed
    // before it is stroked, so the pen is not scaled. Callers multiply by s themselves.
    void strokeArc (juce::Graphics& g, float radius, float thickness, const juce::AffineTransform& place,
                    float dash = 0, float gap = 0)
    {
        const juce::PathStrokeType pen { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
        auto arc = upperArc (radius);
        arc.applyTransform (place);

        if (dash > 0)
        {
            const float pattern[] { dash, gap };
            juce::Path dashed;
            // The result is an outline of the dashes, which is why it is filled and not stroked.
            pen.createDashedStroke (dashed, arc, pattern, 2);
            g.fillPath (dashed);
        }
        else
        {
            g.strokePath (arc, pen);
        }
    }
} // namespace

void symbol (juce::Graphics& g, juce::Rectangle<float> area, Colours colours, Hand, bool)
{
    const float side = std::min (area.getWidth(), area.getHeight());
    if (! std::isfinite (area.getX()) || ! std::isfinite (area.getY()) || ! std::isfinite (side) || side <= 0)
        return;

    const auto square = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    // Pixels per grid unit; the thresholds 0.6 and 1.2 below mean sides of 60 and 120 pixels.
    const float s = side / 100.0f;
    // Scaling comes before the move. In a 200 by 100 area at the origin the square starts at x =
    // 50, so the grid's centre (50, 53) lands on (100, 53).
    const auto place = juce::AffineTransform::scale (s).translated (square.getX(), square.getY());
    auto mapped = [&] (float u, float v, float w, float h) {
        return juce::Rectangle<float> (u, v, w, h).transformedBy (place);
    };

    g.setColour (colours.ink);
    g.drawRoundedRectangle (mapped (15, 14, 70, 72), 20 * s, std::max (5 * s, 1.0f));

    {
        // A thin vertical gap splits the arches and the half-disc.
        juce::Graphics::ScopedSaveState clipped (g);
        // The two rectangles leave out 48.8 to 51.2, a gap 2.4 units wide.
        juce::Path sides;
        sides.addRectangle (mapped (0, 0, 48.8f, 100));
        sides.addRectangle (mapped (51.2f, 0, 48.8f, 100));
        g.reduceClipRegion (sides);

        g.setColour (colours.ink);
        // At this limit a dash is 0.96 pixels long; smaller symbols get a solid line.
        if (s >= 1.2f)
            strokeArc (g, 30, std::max (0.6f * s, 0.6f), place, 0.8f * s, 2.2f * s);
        else
            strokeArc (g, 30, std::max (0.6f * s, 0.6f), place);
        strokeArc (g, 23, std::max (3.4f * s, 0.6f), place);
        if (s >= 0.6f)
            strokeArc (g, 15, std::max (0.6f * s, 0.6f), place);

        auto disc = upperArc (9);
        // Closing joins the arc's two ends along the diameter, the flat underside of the
        // half-disc.
        disc.closeSubPath();
        g.setColour (colours.accent);
        g.fillPath (disc, place);
    }

    // Drawn after the clip has been restored, since it runs at x = 50, inside the gap that the
    // clip removes.
    if (s >= 0.6f)
    {
        g.setColour (colours.ink.withMultipliedAlpha (0.7f));
        g.drawLine ({ juce::Point<float> (50, 26).transformedBy (place), juce::Point<float> (50, 76).transformedBy (place) },
                    std::max (0.6f * s, 0.6f));
    }
}
} // namespace tarn::mark
