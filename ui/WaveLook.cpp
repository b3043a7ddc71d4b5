/*
 * Helpers for the waves that reach a deck's status, send it commands, estimate its playhead
 * between publications, and turn skin colours, alphas and wheel events into values ready to use.
 */
#include "ui/WaveLook.h"

#include "look/Palette.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
const DeckStatus& statusOf (Engine& engine, int deck)
{
    return engine.decks[(size_t) std::clamp (deck, 0, 3)].status;
}

void sendTo (Engine& engine, int deck, Cmd kind, double value)
{
    engine.send (Command::make (kind, std::clamp (deck, 0, 3), value));
}

double playheadOf (Engine& engine, int deck)
{
    const auto& s = statusOf (engine, deck);
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The cap stops the playhead from running on when publications cease. Position 10, 0.1 s
    // elapsed, latency 0.02 and speed 1 give 10.08.
    const double e = std::clamp ((now - s.stamp.load()) / 1000.0, 0.0, 0.25);
    return std::max (0.0, s.position.load() + (e - engine.latency.load()) * s.speed.load());
}

BandColours bandColours (int deck)
{
    const auto& p = look::pal();
    const auto d = look::deckColour (deck);
    BandColours c;
    // A fully transparent palette entry leaves the band's colour to be taken from the deck or the
    // text.
    c.low = p.waveLow.getAlpha() != 0 ? p.waveLow : d;
    c.mid = p.waveMid.getAlpha() != 0 ? p.waveMid : (p.light ? d : d.brighter (0.25f).interpolatedWith (p.text, 0.22f));
    c.high = p.waveHigh.getAlpha() != 0 ? p.waveHigh : p.text;
    return c;
}

juce::uint8 alphaByte (float a) noexcept
{
    // Negated so that NaN also yields 0 and does not reach the rounding.
    if (! (a > 0.0f))
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) std::lround (a * 255.0f);
}

float wheelDelta (const juce::MouseWheelDetails& wheel) noexcept
{
    const float d = std::abs (wheel.deltaY) < std::abs (wheel.deltaX) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isSmooth || d == 0.0f)
        return d;
    return d > 0 ? kWheelNotch : -kWheelNotch;
}
} // namespace corandel::ui
