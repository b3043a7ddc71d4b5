#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::look
{
// The recessed well behind a group of controls, drawn 5 px outside r and
// outlined in tint. Nothing for an empty r.
void drawWell (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint);
} // namespace corandel::look
