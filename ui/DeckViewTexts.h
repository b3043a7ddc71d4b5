#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corandel::ui
{
// The texts a deck panel draws and says, as pure functions of what the
// engine publishes, so each wording is one place and testable.

// The header's tempo: one decimal, "--.-" without a grid.
juce::String headerBpm (double bpm);

// Remaining time, "-" and tenths; never below zero (a position read just
// past the end shows "-0:00.0").
juce::String remainingText (double length, double position);

// The remaining time turns hot while a heard deck has under 30 s left.
bool remainingWarns (double length, double position, bool audible);

// The header of a deck without a track: the load it waits for, or EMPTY.
juce::String emptyHeader (const juce::String& loading);

// The tempo offset under the fader: "+0.00%", "-3.50%".
juce::String tempoOffset (double percent);

// The GRID label: what it reads and whether in the deck colour.
struct GridLabelText
{
    juce::String text;
    bool deckColour = false;
    bool mono = false;   // an offset or a tempo (mono), else a word
};
GridLabelText gridLabelText (bool moved, double ms, double gridBpm, double heardBpm, bool edit);

// The longest of the locked hints that fits `width` in `font` (the last always).
juce::String lockedHint (const juce::Font& font, float width);

// A SNAP's change of anchor folded to the nearest beat of the new tempo: at
// most half a beat either way.
double foldedShift (double first, double newFirst, double newBpm);

// What a SNAP says, after "deck N: ".
juce::String snapReport (double shift, double bpm, double newBpm, double fit);
} // namespace corandel::ui
