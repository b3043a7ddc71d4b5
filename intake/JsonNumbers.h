#pragma once

#include <juce_core/juce_core.h>

namespace corandel
{

// JUCE's JSON parser gathers a number's integer digits in a 64-bit integer
// and its exponent in an int, neither checked for overflow (found by
// fuzzing). True when no number in the text, outside strings, has more than
// 18 digits in a run or more than 4 in its exponent: what every JSON reader
// checks before handing outside text to JUCE. Files we write never come near.
bool jsonNumbersFit (const juce::String& text);

} // namespace corandel
