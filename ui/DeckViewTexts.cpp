/*
 * Turns tempos, times, grid offsets and snap results into the words a deck panel shows or reports.
 * No state is kept between calls, so the painting code and the refresh code can each ask for a
 * text and get the same answer. The grid functions also fold a shift to the nearest beat and pick
 * a hint by its width.
 */
#include "ui/DeckViewTexts.h"

#include "ui/GridMoved.h"
#include "ui/TimeText.h"

#include <cmath>

namespace corandel::ui
{
namespace
{
// The warning starts this many seconds before the end.
constexpr double kWarnSeconds = 30.0;

// Rounded first, so a value that shows as zero reads "+0.00", never "-0.00".
juce::String signedFixed (double v, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    // For -0.004 at two decimals the rounding gives -0.0, and adding 0.0 makes it positive zero.
    const double shown = std::round (v * scale) / scale + 0.0;
    return (shown >= 0 ? "+" : "") + juce::String (shown == 0 ? 0.0 : shown, decimals);
}
} // namespace

juce::String headerBpm (double bpm)
{
    return bpm > 0 ? juce::String (bpm, 1) : juce::String ("--.-");
}

juce::String remainingText (double length, double position)
{
    return "-" + timeText (std::max (0.0, length - position), true);
}

bool remainingWarns (double length, double position, bool audible)
{
    return audible && length - position < kWarnSeconds;
}

juce::String emptyHeader (const juce::String& loading)
{
    return loading.isNotEmpty() ? "LOADING  " + loading + "..." : juce::String ("EMPTY  -  drop a track here");
}

juce::String tempoOffset (double percent)
{
    return signedFixed (percent, 2) + "%";
}

GridLabelText gridLabelText (bool moved, double ms, double gridBpm, double heardBpm, bool edit)
{
    if (moved)
    {
        // A changed tempo takes precedence over an offset in milliseconds.
        if (tempoMoved (gridBpm, heardBpm))
            return { juce::String (gridBpm, 1), true, true };
        return { (ms >= 0 ? "+" : "") + juce::String (juce::roundToInt (ms)) + "ms", true, true };
    }
    return edit ? GridLabelText { "EDIT", true, false } : GridLabelText { "GRID", false, false };
}

juce::String lockedHint (const juce::Font& font, float width)
{
    // Tried from longest to shortest, so the first that fits wins.
    for (const char* hint : { "LOCKED  -  CLICK GRID TO EDIT", "CLICK GRID TO EDIT" })
        if (font.getStringWidthFloat (hint) <= width)
            return hint;
    return "LOCKED";
}

double foldedShift (double first, double newFirst, double newBpm)
{
    const double beat = 60.0 / newBpm;
    const double change = newFirst - first;
    // At 120 BPM a beat is 0.5 s: a change of 0.7 s is 1.4 beats, rounds to 1 and leaves 0.2 s.
    // The new tempo must be above zero.
    return change - std::round (change / beat) * beat;   // std::round: halves away from zero
}

juce::String snapReport (double shift, double bpm, double newBpm, double fit)
{
    const bool tempoMoved = std::abs (newBpm - bpm) > 1e-6;
    // The shift comes in seconds and is shown in milliseconds.
    return "SNAP - the grid on the kicks (" + juce::String (shift >= 0 ? "+" : "") + juce::String (shift * 1000.0, 1)
           + " ms" + (tempoMoved ? ", " + juce::String (newBpm, 3) + " BPM" : juce::String())
           + (fit > 1.02 ? ", fits x" + juce::String (fit, 1) + " better)" : juce::String (", it was already there)"));
}
} // namespace corandel::ui
