#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel
{

// "TARN VARGENTO" in the stroked lettering, centred on the header's plate:
// TARN quiet, VARGENTO in the bright colour over a soft glow.
void paintWordmark (juce::Graphics& g, juce::Rectangle<int> plate);

} // namespace corandel
