#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::ui
{

// Draws a track's cover art (from the library's cover art file) into a
// rounded rectangle, or a drawn record in `colour` when it has none.
// Decoded covers stay in one cache keyed by the full path; message thread only.
void drawCover (juce::Graphics& g, juce::Rectangle<float> r, const juce::File& file,
                juce::Colour colour, float corner);

// Empties the cover cache (the browser's list refresh): covers are read again.
void forgetCovers();

// Paths in the cover cache (for tests).
int coversCached();

} // namespace corandel::ui
