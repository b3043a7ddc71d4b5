#include "control/Router.h"

#include <algorithm>
#include <mutex>

namespace corandel
{
namespace
{

constexpr double kDefaultTicksPerTurn = 720; // jogs of maps that give no resolution, and every learned jog

bool isLearnable (const juce::MidiMessage& message)
{
    return message.isNoteOn() || message.isController();
}

double turnDelta (int encoding, int n)
{
    switch (encoding)
    {
        case Binding::relative2c:      return n < 64 ? n : n - 128;
        case Binding::relative64:      return n - 64;
        case Binding::relativeSignbit: return (n & 0x40) != 0 ? -(n & 0x3F) : (n & 0x3F);
        default:                       return 0;
    }
}

bool isBipolar (Action action)
{
    switch (action)
    {
        case Action::deckTempo: case Action::chTrim: case Action::chEqHi: case Action::chEqMid:
        case Action::chEqLo: case Action::chFilter: case Action::xfader:
            return true;
        default:
            return false;
    }
}

// A 7-bit value as 0..1. Bipolar controls rest on their detent at 64, which
// must be the exact centre (64 / 127 would play a tempo fader at +0.06 %),
// so their two halves are scaled apart.
double sevenBitValue (int value, const juce::String& action)
{
    if (isBipolar (resolveAction (action).action))
        return value <= 64 ? value / 128.0 : 0.5 + (value - 64) / 126.0;
    return value / 127.0;
}

// Absolute CC buttons count any value above 0 as pressed, but faders and
// knobs keep the middle as their threshold.
bool keepsMiddleThreshold (const juce::String& action)
{
    return action.startsWith ("ch.") || action == "xfader" || action.startsWith ("master.")
           || action.startsWith ("hp.") || action == "deck.tempo";
}

bool usesControllerNumber (const MidiKey& key, int channel, int number)
{
    return (key.type == MidiKey::cc || key.type == MidiKey::cc14) && key.channel == channel
           && (key.number == number || (key.type == MidiKey::cc14 && key.lsb >= 0 && key.lsb == number));
}

} // namespace

void Router::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    dispatch (source != nullptr ? source->getName() : juce::String(), message);
}

bool Router::decode (const juce::MidiMessage& message, MidiKey& key, int& value)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    const int status = size > 0 ? data[0] : 0xF0;
    const auto byte = [&] (int i) { return i < size ? data[i] & 0x7F : 0; };

    key.channel = status < 0xF0 ? (status & 0x0F) + 1 : 0;

    switch (status & 0xF0)
    {
        case 0x90:
        case 0x80:
            key.type = MidiKey::note;
            key.number = byte (1);
            value = (status & 0xF0) == 0x90 ? byte (2) : 0;
            return true;
        case 0xE0:
            key.type = MidiKey::pitchbend;
            key.number = 0;
            value = byte (2) * 128 + byte (1);
            return true;
        case 0xB0:
            key.type = MidiKey::cc;
            key.number = byte (1);
            value = byte (2);
            return true;
        default:
            return false;
    }
}

void Router::dispatch (const juce::String& portName, const juce::MidiMessage& message)
{
    lastMidiMs.store (juce::Time::getMillisecondCounter());

    // A capture that lost the race to stopLearning leaves the message to
    // act as usual.
    if (learning.load() && isLearnable (message) && captureLearn (portName, message))
        return;

    if (checking.load())
    {
        bool underCheck = false;
        {
            std::lock_guard<RouterMutex> lock (mutex);
            underCheck = portName == checkPort;
        }
        if (underCheck)
        {
            // Nothing of the controller under CHECK may act while it runs.
            if (isLearnable (message))
                captureCheck (portName, message);
            return;
        }
    }

    std::lock_guard<RouterMutex> lock (mutex);

    const auto found = std::find_if (openPorts.begin(), openPorts.end(),
                                     [&] (const std::unique_ptr<Port>& p) { return p->name == portName; });
    if (found == openPorts.end())
        return;
    auto& port = **found;

    MidiKey key;
    int value = 0;
    if (! decode (message, key, value))
        return;

    if (dispatchLearned (port, key, value))
        return;

    if (port.mapIndex >= 0 && port.mapIndex < (int) maps.size())
        dispatchMapped (port, maps[(size_t) port.mapIndex], key, value);
}

bool Router::dispatchLearned (Port& port, const MidiKey& key, int value)
{
    const int wanted = ControllerMap::dispatchKey (key.type, key.channel, key.number);
    for (const auto& b : port.learned)
    {
        if (ControllerMap::dispatchKey (b.midi.type, b.midi.channel, b.midi.number) != wanted)
            continue;

        // The message decides the scale: a pitch bend in a hand-edited file
        // must not reach a level as value / 127.
        if (key.type == MidiKey::pitchbend)
        {
            const double v = value / 16383.0;
            act (b, v, v >= 0.5, 0, kDefaultTicksPerTurn);
        }
        else
        {
            const bool pressed = key.type == MidiKey::note ? value > 0 : value > 63;
            act (b, sevenBitValue (value, b.action), pressed, turnDelta (b.encoding, value), kDefaultTicksPerTurn);
        }
        return true;
    }
    return false;
}

// A learned control on one half of a map's 14-bit control takes the whole
// control: the other half alone would act from a stale (after a rescan, 0)
// MSB, muting a channel or dropping the pitch to minus the range.
bool Router::shadowedByLearned (const Port& port, const Binding& b) const
{
    if (b.midi.type != MidiKey::cc14)
        return false;

    return std::any_of (port.learned.begin(), port.learned.end(), [&b] (const Binding& learned) {
        return usesControllerNumber (learned.midi, b.midi.channel, b.midi.number)
               || (b.midi.lsb >= 0 && usesControllerNumber (learned.midi, b.midi.channel, b.midi.lsb));
    });
}

void Router::dispatchMapped (Port& port, const ControllerMap& map, const MidiKey& key, int value)
{
    const auto entry = map.index.find (ControllerMap::dispatchKey (key.type, key.channel, key.number));
    if (entry == map.index.end())
        return;

    const double ticksPerTurn = map.jogTicksPerRev > 0 ? map.jogTicksPerRev : kDefaultTicksPerTurn;

    for (const int i : entry->second)
    {
        const auto& b = map.bindings[(size_t) i];
        if (shadowedByLearned (port, b))
            continue;

        double v = 0;
        bool pressed = false;
        double delta = 0;

        if (b.midi.type == MidiKey::pitchbend)
        {
            v = value / 16383.0;
            pressed = v >= 0.5;
        }
        else if (b.midi.type == MidiKey::cc14)
        {
            // MSB then LSB: the MSB acts at once with the coarse value, the
            // LSB completes it. An LSB first joins the MSB last seen (0 on a
            // new port).
            auto& msb = port.halves[(size_t) ((b.midi.channel - 1) * 128 + b.midi.number)];
            int h = 0;
            if (key.number == b.midi.number)
            {
                msb = value;
                h = value * 128;
            }
            else
            {
                h = msb * 128 + value;
            }
            v = h / 16383.0;
            pressed = v >= 0.5;
        }
        else
        {
            v = sevenBitValue (value, b.action);
            if (key.type == MidiKey::note)
                pressed = value > 0;
            else if (b.encoding == Binding::absolute && ! keepsMiddleThreshold (b.action))
                pressed = value > 0;
            else
                pressed = value > 63;
            delta = turnDelta (b.encoding, value);
        }

        if (const auto* padMode = map.filledPadMode (b))
        {
            auto filled = b;
            filled.padMode = *padMode;
            act (filled, v, pressed, delta, ticksPerTurn);
        }
        else
        {
            act (b, v, pressed, delta, ticksPerTurn);
        }
    }
}

} // namespace corandel
