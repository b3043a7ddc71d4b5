#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corandel::ui
{
// A rotary knob with its name underneath. It keeps no engine value: user
// turns go out through onChange, outside values come back through show.
class Knob : public juce::Component, public juce::SettableTooltipClient
{
public:
    Knob (juce::String name, juce::Colour lamp, double min, double max, double defaultValue, bool bipolar);

    // Shows an outside value without firing onChange; never under the user's hand.
    void show (double v);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    std::function<void (double)> onChange;
    juce::String name;

    static constexpr int kLabelHeight = 13;
};
} // namespace corandel::ui
