#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corandel::ui
{
// Where every part of one channel strip goes. A part the model does not show
// (the fader in ROTARY, the LEVEL knob and the assignment row otherwise) is empty.
struct MixerStripLayout
{
    juce::Rectangle<int> head, trim, hi, mid, low, filter, fx, cue, autoGain, side, meter, fader, level;
};

// The mixer panel's geometry for one size, channel count and mixer model.
// Strips beyond the count stay empty.
struct MixerLayout
{
    std::array<MixerStripLayout, 4> strips;
    juce::Rectangle<int> curve, split, xfader;
    juce::Rectangle<int> typeButton;
    std::array<juce::Rectangle<int>, 4> fxButtons;
    juce::Rectangle<int> meterL, meterR, limitArea, tubeArea;
    juce::Rectangle<int> drive, master, cueMix, phones;
};

// count is 2 or 4 (anything else counts as 2); type is the stored mixer model.
// A panel narrower or lower than 16 px gets nothing but empty rectangles.
MixerLayout mixerLayout (int width, int height, int count, int type);
} // namespace corandel::ui
