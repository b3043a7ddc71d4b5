#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The decisions behind the control drawing, apart from the painting itself,
// so that layouts and colours can be checked without reading pixels.
namespace corandel::look::controls
{
// How a text button's label is set: the font after narrowing, the area it is
// fitted into and how many lines it may take.
struct ButtonText
{
    juce::Font font;
    juce::Rectangle<int> area;
    int lines = 1;
};

// The font a button label starts from: size 9 for buttons marked "big", else 7.
juce::Font labelFont (const juce::Button& button);

ButtonText buttonTextLayout (const juce::TextButton& button);

// Lit labels are near-black on a pale lamp and white on a dark one; unlit
// labels take the skin's text colour, disabled ones its quiet colour.
juce::Colour buttonTextColour (const juce::Button& button);

// True when a lamp is too bright to carry white text.
bool isPaleLamp (juce::Colour lamp) noexcept;
} // namespace corandel::look::controls
