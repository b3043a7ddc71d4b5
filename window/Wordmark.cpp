/*
 * Fits two words to the plate as one centred line, then paints back to front: six faint sideways
 * copies of the second word, then both words sharp on top.
 */
#include "window/Wordmark.h"

#include "look/Mark.h"
#include "look/Palette.h"

#include <algorithm>

namespace corandel
{

void paintWordmark (juce::Graphics& g, juce::Rectangle<int> plate)
{
    const auto& p = look::pal();
    const juce::String first ("TARN"), second ("VARGENTO");
    const float x = (float) plate.getX(), y = (float) plate.getY();
    const float w = (float) plate.getWidth(), h = (float) plate.getHeight();
    const float uT = tarn::mark::wordUnits (first), uV = tarn::mark::wordUnits (second);

    // Solves total width = size * (units / 48 + 1.1) for 12 pixels free on each side, capped at
    // 13: 480 units on a 135-wide plate give 111 / 11.1 = 10.
    const float size = std::min ((w - 24) / ((uT + uV) / 48 + 1.1f), 13.0f);
    const float x1 = x + w / 2 - ((uT + uV) * size / 48 + 1.1f * size) / 2;
    const float x2 = x1 + uT * size / 48 + 1.1f * size;
    const float baseline = y + h / 2 + size / 2;

    const auto glowColour = p.glow > 0 ? p.bright : p.deck2;
    for (auto [offset, strength] : { std::pair { 1.8f, 0.15f }, { 1.2f, 0.1f }, { 0.6f, 0.05f } })
    {
        // With glow at zero the 0.6 still leaves a faint halo, alpha 0.09 at the widest offset.
        const auto c = glowColour.withAlpha (juce::jlimit (0.0f, 1.0f, (p.glow + 0.6f) * strength));
        for (float dx : { -offset, offset })
            tarn::mark::word (g, second, x2 + dx, baseline, size, { c, c, c }, {}, false, {}, false);
    }
    const auto quiet = p.quiet();
    tarn::mark::word (g, first, x1, baseline, size, { quiet, quiet, quiet }, {}, false, {}, false);
    tarn::mark::word (g, second, x2, baseline, size, { p.bright, p.deck2, quiet }, {}, true, {}, false);
}

} // namespace corandel
