#pragma once

#include <juce_core/juce_core.h>

namespace corandel::ui
{
// "m:ss" or "m:ss.t" for a time in seconds; minutes are not limited
// (3725 s is "62:05"), a negative time gets a "-" in front.
juce::String timeText (double seconds, bool tenths);
} // namespace corandel::ui
