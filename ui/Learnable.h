#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::ui
{
// The learn tags: what LEARN binds when the user picks a control.
inline const juce::Identifier crelAction { "crelAction" };  // controller action name
inline const juce::Identifier crelDeck { "crelDeck" };      // deck 1..4, 0 global
inline const juce::Identifier crelPad { "crelPad" };        // pad-mode name, only when given

// Tags c for LEARN. An empty pad leaves an earlier pad tag in place.
void learnable (juce::Component& c, const juce::String& action, const juce::String& pad, int deck);
} // namespace corandel::ui
