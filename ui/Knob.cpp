/*
 * Keeps two value paths apart: a user's turn leaves through the slider's change hook and onChange,
 * while an outside value enters through show without a notification, so it cannot echo back. The
 * label strip and the slider are cut from the same height and so do not overlap.
 */
#include "ui/Knob.h"

#include "look/Fonts.h"
#include "look/Lamps.h"
#include "look/Legible.h"
#include "look/Palette.h"

#include <cmath>

namespace corandel::ui
{
Knob::Knob (juce::String nameIn, juce::Colour lamp, double min, double max, double defaultValue, bool bipolar)
    : name (std::move (nameIn))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (min, max, 0.0);
    slider.setValue (defaultValue, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, defaultValue);
    slider.setMouseDragSensitivity (180);
    look::setLamp (slider, lamp);
    if (bipolar)
        slider.getProperties().set ("bipolar", true);
    // onChange is looked up at each turn, so an owner may assign it after construction.
    slider.onValueChange = [this]
    {
        if (onChange)
            onChange (slider.getValue());
    };
    addAndMakeVisible (slider);
}

void Knob::show (double v)
{
    // A button held down over the slider means the user is turning it.
    if (slider.isMouseButtonDown())
        return;
    // The tolerance keeps float rounding in a value read back from resetting the slider.
    if (std::abs (slider.getValue() - v) > 1e-4)
        slider.setValue (v, juce::dontSendNotification);
}

void Knob::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const int lh = std::min (getHeight(), kLabelHeight);
    g.setColour (tarn::legible::reach (p.dim, p.panel, 5.0f));
    g.setFont (look::font (6.0f));
    g.drawText (name, 0, getHeight() - lh, getWidth(), lh, juce::Justification::centred, true);
}

void Knob::resized()
{
    slider.setBounds (0, 0, getWidth(), getHeight() - std::min (getHeight(), kLabelHeight));
}
} // namespace corandel::ui
