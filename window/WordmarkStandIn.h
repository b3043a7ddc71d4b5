#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel
{

// "TARN VARGENTO" in the text face, centred on the plate, until the stroked
// lettering is there to draw it: the one place to swap.
void paintWordmark (juce::Graphics& g, juce::Rectangle<int> plate);

} // namespace corandel
