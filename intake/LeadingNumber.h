#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace corandel
{

// The decimal number at the start of the text, after white space: an
// optional sign, digits with an optional point and exponent, or "inf" and
// "nan"; 0 when there is none. Unlike JUCE's reader it takes exponents of any
// length without overflowing: too large gives infinity, too small zero.
double leadingDouble (const juce::String& text);
double leadingDouble (std::string_view text);

} // namespace corandel
