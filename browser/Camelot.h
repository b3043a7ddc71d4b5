#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::ui
{

// How a Camelot code mixes into a reference code: "SAME", "REL" (same number,
// other letter), "+1" / "-1" (one step around the wheel, same letter), or
// empty when it does not mix or either text is too short to be a code.
juce::String relation (const juce::String& code, const juce::String& reference);

// The wheel colour of a Camelot code; transparent for a text that is not one.
// Minor (A) keys deeper, major keys paler, number 1 at hue 0.42.
juce::Colour camelotColour (const juce::String& code);

// The codes that mix into one playing code: itself, one step down, one step
// up, and its relative. Nothing for a text that is not a code of 1..12.
juce::StringArray mixingCodes (const juce::String& code);

} // namespace corandel::ui
