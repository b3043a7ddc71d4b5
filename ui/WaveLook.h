#pragma once

#include "engine/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::ui
{
// The deck's published status and a command to it, the deck clamped to 0..3.
const DeckStatus& statusOf (Engine& engine, int deck);
void sendTo (Engine& engine, int deck, Cmd kind, double value);

// The deck's playhead between two publications: the published position run
// on by the time since (at most 250 ms) less the output latency.
double playheadOf (Engine& engine, int deck);

// The three band colours of a deck's waveform in the current skin.
struct BandColours
{
    juce::Colour low, mid, high;
};
BandColours bandColours (int deck);

// An alpha given as a fraction, as the byte drawn with.
juce::uint8 alphaByte (float a) noexcept;

// The wheel's movement as the waves read it: -deltaX when the gesture is
// mostly sideways, else deltaY. A wheel notch (a non-smooth event; X11
// sends every notch and every two-finger step as 50/256) counts as a
// quarter of a full step, so one notch is a useful move whatever its size.
float wheelDelta (const juce::MouseWheelDetails& wheel) noexcept;
inline constexpr float kWheelNotch = 0.25f;
} // namespace corandel::ui
