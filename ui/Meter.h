#pragma once

#include "ui/Drawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::ui
{
// A 16-segment level meter from -48 dB to 0 dB. It draws role, level and
// peak only; its owner feeds it and keeps hold.
class Meter : public juce::Component
{
public:
    int role = 4;       // lamp role of segments 0..12 (0..3 decks, 4 text, 5 alarm, 6 hot, 7 bright)
    float level = 0;    // linear peak amplitude shown, 1 = full scale
    float peak = 0;     // held peak, linear amplitude
    int hold = 0;       // refreshes the held peak still stays; the owner's counter

    static constexpr int kSegments = 16;

    // The owners' refresh rule: level falls off by 0.82 a refresh, a peak is
    // held for 25 refreshes and then decays by 0.93 a refresh. Repaints only
    // when a segment changes.
    void feed (float newPeak);

    // Where a linear amplitude sits on the scale, 0 (empty) .. 1 (full).
    static float fraction (float amplitude) noexcept;

    // Segment j (0 at the bottom) in the current skin: lit, peak or unlit.
    juce::Colour segmentColour (int j) const;
    juce::Rectangle<float> segmentBounds (int j) const;

    // What the segments show: how many are lit, which one holds the peak,
    // the role and the skin.
    using Signature = Drawn<5>::Values;
    Signature signature() const;

    void paint (juce::Graphics& g) override;

private:
    Drawn<5> drawn;
};
} // namespace corandel::ui
