#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/Fonts.h"
#include "look/Lamps.h"
#include "look/Palette.h"

namespace corandel::look
{
// The program's one look and feel. Its state lives in the look statics (skin
// list and index, typefaces), so apply() after a skin change is all it needs.
// The drawing overrides read the current palette and the control's lamp at
// every call and ignore the colour ids, so a skin change shows at the next paint.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Brings the embedded typefaces into use, makes the text face the default
    // sans-serif face and applies the current skin.
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Copies the current palette into the colour ids the standard controls read.
    void apply();
};
} // namespace corandel::look
