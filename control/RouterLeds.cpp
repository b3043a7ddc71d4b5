/*
 * Keeps controller LEDs and meters in step with the engine by sending only values that changed.
 * Each timer tick goes through the open ports under the mutex; sendLeds asks ledValue what a
 * binding should show and compares it with ledState, which has one entry per binding of the port's
 * map. A pass that reaches the send cap stores its place in ledNext for the next tick. After a
 * port changes its map, resetLedState must run, or old values would be held against the new
 * bindings.
 */
#include "control/Router.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace corandel
{
namespace
{

constexpr int kBlinkTicks = 8;          // on 8 ticks, off 8 ticks: about 264 ms each
constexpr double kAtCueSeconds = 0.03;  // CUE is steady while the playhead is this close

// A peak as a meter value 0..127 over the top 48 dB. Clamped while still a
// float: an infinite peak must give 127, not an undefined conversion.
int meterValue (float peak)
{
    // The starting value ends up as 0 after the clamp, which covers silence and a NaN peak, as
    // neither is above 0. Examples: a peak of 1.0 is 0 dB and gives 127; 0.1 is -20 dB, so 28 / 48
    // * 127 gives 74.
    float m = -12.0f;
    if (peak > 0.0f)
    {
        const float db = 20.0f * std::log10 (peak);
        if (db > -60.0f)
            m = db + 48.0f;
    }
    const float x = std::clamp (m / 48.0f * 127.0f, 0.0f, 127.0f);
    return static_cast<int> (std::round (x));
}

juce::MidiMessage ledMessage (const MidiKey& key, int x)
{
    // Channels count from 1 in the key but from 0 in the status byte: a note on channel 3 goes out
    // as 0x92.
    const int channel = std::clamp (key.channel, 1, 16) - 1;
    if (key.type == MidiKey::note)
        return juce::MidiMessage (0x90 + channel, key.number & 0x7F, std::min (x & 0xFF, 127));
    return juce::MidiMessage (0xB0 + channel, key.number & 0x7F, x & 0x7F);
}

} // namespace

void Router::timerCallback()
{
    // Counted once per callback, not per port, so all ports blink together.
    ++ticks;
    std::lock_guard<RouterMutex> lock (mutex);
    for (auto& port : openPorts)
        sendLeds (*port);
}

void Router::sendLeds (Port& port)
{
    if (! port.ledOut || port.mapIndex < 0 || port.mapIndex >= (int) maps.size())
        return;

    const auto& map = maps[(size_t) port.mapIndex];
    const size_t count = map.bindings.size();
    // A list of the wrong size belongs to other bindings, so it is rebuilt with every entry marked
    // as unsent.
    if (port.ledState.size() != count)
        port.ledState.assign (count, kLedUnsent);
    // Must come before the modulo below, which can't divide by 0.
    if (count == 0)
        return;

    // A pass cut short by the cap goes on where it stopped, so every LED
    // gets its turn even while meters keep changing.
    const size_t start = port.ledNext % count;
    int sent = 0;
    // Goes once round the bindings from start: with 5 of them and a start of 3, the order is 3, 4,
    // 0, 1, 2.
    for (size_t k = 0; k < count; ++k)
    {
        const size_t j = (start + k) % count;
        const auto& b = map.bindings[j];
        int value = 0;
        if (! ledValue (map, b, value) || value == port.ledState[j])
            continue;

        // An output binding is itself the LED or meter; an input binding names its LED separately.
        const auto& key = b.output ? b.midi : b.led;
        if (key.type != MidiKey::pitchbend)
        {
            // Tested before sending, with ledState[j] still untouched, so this binding comes first
            // in the next pass and its value is worked out afresh.
            if (sent == kLedSendsPerTick)
            {
                port.ledNext = j;
                return;
            }
            port.ledOut (ledMessage (key, value));
            ++sent;
        }
        // Also reached for pitch bend keys, which are recorded but neither sent nor counted
        // towards the cap.
        port.ledState[j] = value;
    }
}

// False means the binding has nothing to show now, and sendLeds leaves its LED alone. This differs
// from true with ledOff, which turns it off. Reads rollPad and ticks, so call it as sendLeds does,
// under the mutex.
bool Router::ledValue (const ControllerMap& map, const Binding& b, int& value) const
{
    const auto resolved = resolveAction (b.action);
    const bool validDeck = b.deck >= 1 && b.deck <= 4;
    // Is -1 for deck 0, so it must not be used as an index until validDeck has been tested.
    const int d = b.deck - 1;
    const auto& params = engine.params;

    if (b.output)
    {
        switch (resolved.action)
        {
            case Action::chVu:
                if (! validDeck)
                    return false;
                value = meterValue (params.peak[d].load());
                return true;
            case Action::masterVuL: value = meterValue (params.masterPeak[0].load()); return true;
            case Action::masterVuR: value = meterValue (params.masterPeak[1].load()); return true;
            default:                return false;
        }
    }

    if (! b.hasLed)
        return false;

    const auto lit = [&b] (bool on) { return on ? b.ledOn : b.ledOff; };
    // Handled before the deck test because this state belongs to no deck.
    if (resolved.action == Action::fxOn)
    {
        value = lit (params.fxOn.load());
        return true;
    }
    if (! validDeck)
        return false;

    const auto& status = engine.decks[(size_t) d].status;
    // On for ticks 0 to 7, off for 8 to 15, and so on.
    const bool blinkOn = ((ticks / kBlinkTicks) & 1) == 0;

    switch (resolved.action)
    {
        case Action::deckPlay:
            // Off without a track, steady while audible, blinking when loaded but silent.
            value = ! status.loaded.load() ? b.ledOff : lit (status.audible.load() || blinkOn);
            return true;
        case Action::deckCue:
            // The order matters: a held CUE stays lit even while the deck is audible. A silent
            // deck blinks until the playhead is within kAtCueSeconds of the cue point.
            if (! status.loaded.load())
                value = b.ledOff;
            else if (status.cueHeld.load())
                value = b.ledOn;
            else if (status.audible.load())
                value = b.ledOff;
            else
                value = lit (std::abs (status.position.load() - status.cue.load()) < kAtCueSeconds || blinkOn);
            return true;
        case Action::deckSync:      value = lit (status.sync.load()); return true;
        case Action::deckVinylMode: value = lit (status.vinyl.load()); return true;
        case Action::deckKeylock:   value = lit (status.keyLock.load()); return true;
        // Of the pad mode buttons, the one whose mode the deck is in lights up.
        case Action::deckPadMode:   value = lit (resolved.arg == padMode[d].load()); return true;
        case Action::deckLoopIn:
        case Action::deckLoopOut:
        case Action::deckReloop:
        case Action::deckLoopExit:
        case Action::deckLoopAuto:
            value = lit (status.loopActive.load());
            return true;
        case Action::chCue: value = lit (params.channels[d].cue.load()); return true;
        case Action::chOn:  value = lit (params.channels[d].on.load()); return true;
        case Action::deckPad:
            break;
        default:
            return false;
    }

    // Pads: of several pages on one key, the page of the deck's pad mode
    // drives the LED; a page's mode is found as dispatch finds it.
    const int deckMode = padMode[d].load();
    // A binding with neither a mode of its own nor a filled one keeps the deck's mode and so
    // applies on every page.
    int mode = deckMode;
    if (b.padMode.isNotEmpty())
        mode = padModeFromString (b.padMode);
    else if (const auto* filled = map.filledPadMode (b))
        mode = padModeFromString (*filled);

    // Pads are numbered from 1, and 0 means the action named none. Pad 3 reads entry 2 below.
    if (mode != deckMode || resolved.arg == 0)
        return false;

    const int i = resolved.arg - 1;
    switch (static_cast<PadMode> (mode))
    {
        // A negative entry means that no hot cue is set on this pad.
        case PadMode::hotcue: value = lit (status.hot[i].load() >= 0); break;
        case PadMode::loop:   value = lit (status.loopActive.load()); break;
        case PadMode::roll:   value = lit (rollPad[d] == i); break;
        default:              value = b.ledOff; break;
    }
    return true;
}

// Forgets what was sent, so that the next passes send the LEDs again. Set mapIndex first, since
// the size comes from the new map; without a map the list is empty.
void Router::resetLedState (Port& port) const
{
    const bool mapped = port.mapIndex >= 0 && port.mapIndex < (int) maps.size();
    port.ledState.assign (mapped ? maps[(size_t) port.mapIndex].bindings.size() : 0, kLedUnsent);
    port.ledNext = 0;
}

} // namespace corandel
