#pragma once

#include "look/LookAndFeel.h"

#include <memory>

namespace corandel::timing
{
// With CORANDEL_TIMING=1 in the environment at start, the program prints to
// standard output one line per main-timer tick and one per painted frame:
//   timing tick <ms since start> <gap since the last tick, ms>
//   timing paint <ms since start> <paint time, ms> <dirty pixels>
//   timing state <ms since start> <what> <its value>   (printed on a change)
//   timing say <ms since start> <the status line's new text>
// so that a test or a benchmark outside the process can read its stalls and
// paint costs. The variable is read once; without it nothing is measured.
bool wanted();

// The main timer's tick.
void tick();

// A named state (the device's rate and xruns, the library's counts), printed
// when it differs from the last value printed for that name.
void state (const char* what, const juce::String& value);

// A new text on the status line.
void said (const juce::String& text);

// The program's look and feel; while timing, one whose graphics contexts
// (one per frame a window's peer paints) report how long the frame took.
std::unique_ptr<look::LookAndFeel> makeLookAndFeel();

} // namespace corandel::timing
