#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::look
{
// Sign lettering whose capitals stand `size` pixels tall; the plain default
// font of the same height when the sign face is missing.
juce::Font signFont (float size);
} // namespace corandel::look
