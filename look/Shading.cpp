/*
 * Paints a vertical two-colour gradient into a rounded rectangle as a stack of solid rows.
 * fillShaded walks the rows from top to bottom and asks insetAt how far each one must be narrowed
 * at the corners; nothing is kept between calls.
 */
#include "look/Shading.h"

#include <cmath>

namespace corandel::look
{
namespace
{
    // How far the rounded outline stands in from the sides at height y.
    float insetAt (juce::Rectangle<float> r, float radius, float y)
    {
        float d = 0;
        if (y < r.getY() + radius)
            d = r.getY() + radius - y;
        else if (y > r.getBottom() - radius)
            d = y - (r.getBottom() - radius);

        // With radius 10 and d 6 the inset is 10 - 8 = 2. The max keeps rounding from putting a
        // negative under the root.
        return d > 0 ? radius - std::sqrt (std::max (radius * radius - d * d, 0.0f)) : 0.0f;
    }
} // namespace

void fillShaded (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour top, float topY,
                 juce::Colour bottom, float bottomY)
{
    if (r.isEmpty() || ! std::isfinite (r.getWidth()) || ! std::isfinite (r.getHeight()))
        return;

    const float radius = juce::jlimit (0.0f, std::min (r.getWidth(), r.getHeight()) / 2.0f, cornerRadius);
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const float step = 1.0f / scale;
    const float span = bottomY - topY;

    // Starts on a multiple of the pixel step at or above the top edge: at scale 2 and a top of
    // 10.3 the first y is 10.0, and y0 then trims that row to begin at 10.3.
    for (float y = std::floor (r.getY() * scale) * step; y < r.getBottom(); y += step)
    {
        const float y0 = std::max (y, r.getY()), y1 = std::min (y + step, r.getBottom());
        if (y1 <= y0)
            continue;

        const float mid = (y0 + y1) / 2.0f;
        const float inset = insetAt (r, radius, mid);
        // Rows outside topY to bottomY take the nearer end colour. Equal ends would divide by
        // zero, so they give top throughout.
        const float at = span != 0.0f ? juce::jlimit (0.0f, 1.0f, (mid - topY) / span) : 0.0f;

        g.setColour (top.interpolatedWith (bottom, at));
        g.fillRect (juce::Rectangle<float> (r.getX() + inset, y0, r.getWidth() - 2.0f * inset, y1 - y0));
    }
}
} // namespace corandel::look
