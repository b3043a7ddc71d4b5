#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::look
{
// Fills a rounded rectangle (a circle when the radius is half its side) with
// a vertical two-colour gradient from top (at topY) to bottom (at bottomY).
// Drawn as one solid span per device pixel row, each cut to the shape at
// the row's middle: the picture of a gradient fill, at a fraction of its
// cost in JUCE's software renderer, which counts with a hundred buttons and
// knobs on screen.
void fillShaded (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour top, float topY,
                 juce::Colour bottom, float bottomY);
} // namespace corandel::look
