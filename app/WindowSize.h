#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel
{

// The main window's size on a display: the display's user area less 16 x 64
// pixels, no larger than the current size and no smaller than 1180 x 780.
// A user area narrower or lower than one pixel leaves the size as it is.
juce::Point<int> mainWindowSize (juce::Rectangle<int> userArea, juce::Point<int> current);

// The display for a mouse position: the first whose whole area holds it, else
// the one whose centre is nearest (the later one on a tie); -1 with none.
int displayForPoint (const juce::Array<juce::Rectangle<int>>& totalAreas, juce::Point<int> mouse);

} // namespace corandel
