/*
 * Paints a track's low, mid and high bands as filled shapes mirrored about the horizontal centre
 * line, each over the one before. The low band also supplies the glow beneath and the thin outline
 * on top. Column heights come from ui::BandColumns; paths and gradients are rebuilt on each call,
 * so nothing is kept between paints.
 */
#pragma once

#include "look/Palette.h"
#include "ui/WaveBody.h"
#include "ui/WaveLook.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace corandel::test
{

// The band body drawn the first way, as the reference picture and cost: every
// column from the bins on each paint, three glow strokes and a stroked outline
// along whole-width paths. Column i shows the track from (i + shift) spp.
inline void strokedBody (juce::Graphics& g, const Track& track, const std::array<float, 3>& norms, std::int64_t shift,
                         double spp, int w, int h, int deck)
{
    const auto& p = look::pal();
    // For h = 56, cy is 28 and a is 26.32, so a column of height a stops 1.68 px short of the
    // edge.
    const float cy = h / 2.0f, a = 0.47f * h;
    ui::BandColumns cols;
    cols.compute (track.analysis.wave, norms, shift, w, spp, a);

    // Runs along the tops to the right and back along the mirrored bottoms, so the closed shape
    // can be filled. v needs at least w values, as the index is unchecked.
    const auto path = [&] (const std::vector<float>& v)
    {
        juce::Path shape;
        shape.startNewSubPath (0, cy);
        for (int i = 0; i < w; ++i)
            shape.lineTo ((float) i, cy - v[(size_t) i]);
        for (int i = w - 1; i >= 0; --i)
            shape.lineTo ((float) i, cy + v[(size_t) i]);
        shape.closeSubPath();
        return shape;
    };
    const auto gradient = [&] (juce::Colour c, float centre, float reach)
    {
        const auto s = c.withMultipliedSaturation (p.light ? 1.1f : 1.35f);
        const auto ends = (p.light ? s : s.brighter (0.3f)).withAlpha ((juce::uint8) 255);
        // Both ends share one opaque colour and the 0.5 stop falls on the centre line, so the
        // centre alpha applies only there.
        juce::ColourGradient grad (ends, 0, cy - reach * a, ends, 0, cy + reach * a, false);
        grad.addColour (0.5, (p.light ? s : s.darker (0.12f)).withAlpha (ui::alphaByte (centre)));
        return grad;
    };

    const auto colours = ui::bandColours (deck);
    const auto low = path (cols.low);
    if (p.glow > 0)
    {
        // Widest and faintest first: the narrower passes add up towards the edge.
        const struct { float alpha, width; } passes[] { { 0.06f, 10.0f }, { 0.12f, 5.0f }, { 0.22f, 2.2f } };
        for (const auto& pass : passes)
        {
            g.setColour (colours.low.withAlpha (ui::alphaByte (p.glow * pass.alpha)));
            g.strokePath (low, juce::PathStrokeType (pass.width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
    }
    g.setGradientFill (gradient (colours.low, std::min (p.fill + 0.2f, 1.0f), 1.0f));
    g.fillPath (low);
    g.setGradientFill (gradient (colours.mid, 1.0f, 0.74f));
    g.fillPath (path (cols.mid));
    g.setColour (colours.high.withAlpha ((juce::uint8) 0xF2));
    g.fillPath (path (cols.high));
    g.setColour ((p.light ? colours.low : colours.low.brighter (0.8f)).withAlpha ((juce::uint8) 0xF2));
    g.strokePath (low, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace corandel::test
