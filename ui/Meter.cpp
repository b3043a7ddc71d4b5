/*
 * Turns peak amplitudes into a segmented bar. feed applies fall-off and hold, fraction maps an
 * amplitude to the scale, and segmentColour picks the colours while painting. signature takes the
 * same segment decisions as numbers, so feed can skip a repaint that would show nothing new; its
 * thresholds must match those of segmentColour.
 */
#include "ui/Meter.h"

#include "look/Palette.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
    juce::Colour roleColour (int role)
    {
        const auto& p = look::pal();
        switch (role)
        {
            case 0: return p.deck1;
            case 1: return p.deck2;
            case 2: return p.deck3;
            case 3: return p.deck4;
            case 5: return p.alarm;
            case 6: return p.hot;
            case 7: return p.bright;
            default: return p.text;
        }
    }
} // namespace

void Meter::feed (float newPeak)
{
    level = std::max (level * 0.82f, newPeak);
    if (newPeak >= peak)
    {
        peak = newPeak;
        hold = 25;
    }
    else
    {
        // A new peak sets hold to 25, so the next 25 quieter calls leave the peak alone and the
        // 26th is the first to shrink it.
        if (hold <= 0)
            peak *= 0.93f;
        --hold;
    }
    if (drawn.moved (signature()))
        repaint();
}

Meter::Signature Meter::signature() const
{
    // the segment rule of segmentColour, counted once for the whole meter
    std::int64_t lit = 0, peakAt = -1;
    const float fl = fraction (level), fp = fraction (peak);
    for (int j = 0; j < kSegments; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) kSegments;
        // Centres rise with j, so the last hit gives the count of lit segments. Lit wins over the
        // peak mark, as in segmentColour.
        if (fl >= m)
            lit = j + 1;
        else if (peakAt < 0 && std::abs (m - fp) < 1.0f / 32.0f - 1e-5f)
            peakAt = j;
    }
    return { lit, peakAt, role, look::skinIndex(), look::skinGeneration() };
}

float Meter::fraction (float amplitude) noexcept
{
    // Written as a negated test so that NaN also ends up at 0.
    if (! (amplitude > 0.0f))
        return 0.0f;
    const float db = 20.0f * std::log10 (amplitude);
    if (db <= -60.0f)
        return 0.0f;
    return std::clamp ((db + 48.0f) / 48.0f, 0.0f, 1.0f);
}

juce::Rectangle<float> Meter::segmentBounds (int j) const
{
    const float h = (float) getHeight();
    // The 30 px are the 15 gaps of 2 px: a height of 190 gives segments of 10 px.
    const float sh = (h - 30.0f) / (float) kSegments;
    return { 0.0f, h - (float) (j + 1) * sh - 2.0f * (float) j, (float) getWidth(), sh };
}

juce::Colour Meter::segmentColour (int j) const
{
    const auto& p = look::pal();
    const auto c = j == 15 ? p.alarm : (j >= 13 ? p.hot : roleColour (role));
    const float m = ((float) j + 0.5f) / (float) kSegments;

    if (fraction (level) >= m)
        return c.withAlpha ((juce::uint8) 0xE6);
    // Strictly nearer than half a segment; the margin keeps a peak that
    // falls exactly between two centres from marking one by float rounding.
    if (std::abs (m - fraction (peak)) < 1.0f / 32.0f - 1e-5f)
        return c.withAlpha ((juce::uint8) 0xB2);
    return p.rule;
}

void Meter::paint (juce::Graphics& g)
{
    for (int j = 0; j < kSegments; ++j)
    {
        g.setColour (segmentColour (j));
        g.fillRect (segmentBounds (j));
    }
}
} // namespace corandel::ui
