#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::look
{
// A control's lamp colour. A colour equal to one of the palette's lamp
// colours is stored as its role ("lampRole") so it follows skin changes; any
// other colour is stored as it is ("lamp"). Only one of the two is kept.
void setLamp (juce::Component& c, juce::Colour colour);

// The lamp colour of c in the current skin, or fallback when it has none.
juce::Colour lampOf (const juce::Component& c, juce::Colour fallback);
} // namespace corandel::look
