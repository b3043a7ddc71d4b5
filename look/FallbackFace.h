#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace corandel::look
{
// A typeface that draws every character `face` has with it and any other
// with a system font that has one (found by fontconfig the first time the
// character is drawn), run by run: titles in any script the machine can show
// are shown, not boxes. `covered[c]` says whether `face` has character c.
// Text the face covers whole goes straight to it, at no further cost.
juce::Typeface::Ptr withFallback (juce::Typeface::Ptr face, std::vector<bool> covered);
} // namespace corandel::look
