#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::ui
{

// Draws a track's cover art (from the library's cover art file) into a
// rounded rectangle, or a drawn record in `colour` when it has none.
// Decoded covers stay in one cache keyed by the full path; message thread only.
void drawCover (juce::Graphics& g, juce::Rectangle<float> r, const juce::File& file,
                juce::Colour colour, float corner);

// Whether drawCover would draw the track's own picture (decoding it once).
bool hasCover (const juce::File& file);

// The browser's list refresh: forgets the tracks that had no picture, so a
// cover written since is seen; decoded covers stay (a grid save refreshes the
// browsers many times a minute, and decoding them all again each time is waste).
void forgetCovers();

// Empties the cover cache completely.
void clearCovers();

// Paths in the cover cache (for tests).
int coversCached();

} // namespace corandel::ui
