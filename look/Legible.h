#pragma once

#include <juce_graphics/juce_graphics.h>

// Keeps text readable on whatever ground the current skin gives it.
namespace tarn::legible
{
// WCAG 2 relative luminance of a colour (alpha ignored).
float luminance (juce::Colour c) noexcept;

// WCAG 2 contrast ratio of two luminances, 1..21, order-free.
float contrast (float la, float lb) noexcept;

// fg itself (made opaque) when it reaches minRatio against bg, else the first
// lighter (dark bg) or darker (light bg) colour of its hue that does.
juce::Colour reach (juce::Colour fg, juce::Colour bg, float minRatio) noexcept;
} // namespace tarn::legible
