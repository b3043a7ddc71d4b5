#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::layout
{
// With CORANDEL_LAYOUT=1 in the environment at start, the program prints the
// screen rectangle of every visible component of its windows whenever one
// of them moved, appeared or changed its text, so that a test outside the
// process clicks the controls where the window itself put them:
//   layout begin
//   layout <x> <y> <w> <h> <on> <path> [<text>]
//   layout end
// The path names each ancestor by its class and its place among siblings of
// that class ("MainComponent/DeckView.2/TextButton.0"); <on> is a button's
// toggle state (0 for anything else). The variable is read
// once; without it nothing is walked.
bool wanted();

// Walks the desktop's windows and prints the block when it differs from the
// last one printed.
void printIfChanged();

} // namespace corandel::layout
