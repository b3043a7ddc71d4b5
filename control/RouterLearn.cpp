/*
 * Ties a control to an action by listening for it, and keeps the learned bindings of each port in
 * a file. setLearnTarget arms the capture, captureLearn takes the next note-on or controller on
 * the MIDI thread, and storeLearned enters it in the port's list on the message thread. The lists
 * are touched under the mutex, while files are written and callbacks run after it is released.
 */
#include "control/Router.h"

#include "control/LearnedFiles.h"
#include "library/LibraryFiles.h"

#include <algorithm>
#include <mutex>

namespace corandel
{
namespace
{

// The jog names are matched as prefixes, so longer action names that begin with them count too.
bool turnsLikeAnEncoder (const juce::String& action)
{
    return action.startsWith ("deck.jog_scratch") || action.startsWith ("deck.jog_bend") || action == "browse.turn";
}

// The first value decides: a knob that rests around 64 is an offset-64
// encoder, anything else (1, 127, ...) two's complement.
int learnedEncoding (const juce::MidiMessage& message, const juce::String& action)
{
    if (! message.isController() || ! turnsLikeAnEncoder (action))
        return Binding::absolute;
    // Examples: a first value of 65 means offset 64 and is later read as one tick forward; 127
    // means two's complement and is read as one tick back.
    const int value = message.getControllerValue();
    return value >= 54 && value <= 74 ? Binding::relative64 : Binding::relative2c;
}

bool sameTarget (const Binding& a, const Binding& b)
{
    return a.action == b.action && a.deck == b.deck && a.padMode == b.padMode;
}

bool sameControl (const Binding& a, const Binding& b)
{
    return a.midi.type == b.midi.type && a.midi.channel == b.midi.channel && a.midi.number == b.midi.number;
}

} // namespace

// The pointer belongs to openPorts, so hold the mutex for as long as it is used. Of several ports
// with one name, the first is returned.
Router::Port* Router::firstPortNamed (const juce::String& name) const
{
    for (const auto& port : openPorts)
        if (port->name == name)
            return port.get();
    return nullptr;
}

void Router::setLearnTarget (const juce::String& action, int deck, const juce::String& pad)
{
    // captureLearn reads the target under the same mutex, so it can't pick up the action of one
    // call with the deck of another.
    std::lock_guard<RouterMutex> lock (mutex);
    learnAction = action;
    learnDeck = deck;
    learnPad = pad;
    learning.store (true);
}

void Router::stopLearning()
{
    learning.exchange (false);
}

// MIDI thread. The exchange decides against stopLearning and against a
// second message racing this one: exactly one of them is captured.
bool Router::captureLearn (const juce::String& port, const juce::MidiMessage& message)
{
    Binding b;
    {
        std::lock_guard<RouterMutex> lock (mutex);
        // False hands the message back to dispatch, which then lets it act as usual.
        if (! learning.exchange (false))
            return false;
        b.action = learnAction;
        b.deck = learnDeck;
        b.padMode = learnPad;
    }

    b.midi.type = message.isNoteOn() ? MidiKey::note : MidiKey::cc;
    b.midi.channel = message.getChannel();
    b.midi.number = message.getRawDataSize() > 1 ? message.getRawData()[1] & 0x7F : 0;
    b.encoding = learnedEncoding (message, b.action);

    // Without a running message manager the binding is dropped, but the message still counts as
    // captured.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && ! messages->hasStopMessageBeenSent())
        juce::MessageManager::callAsync ([this, flag = alive, port, b] {
            if (flag->load())
                storeLearned (port, b);
        });
    return true;
}

// Message thread: the captured control joins the front of its port's list.
void Router::storeLearned (const juce::String& portName, const Binding& b)
{
    // Copies taken under the mutex, so that saving and the callbacks can do without it.
    std::vector<Binding> before, after;
    bool stored = false;
    {
        std::lock_guard<RouterMutex> lock (mutex);
        if (auto* port = firstPortNamed (portName))
        {
            // A target keeps one control and a control one target.
            before = port->learned;
            auto& list = port->learned;
            // Both kinds of clash go. If CC 5 played A and CC 6 played B, learning CC 5 for B
            // removes both old bindings.
            list.erase (std::remove_if (list.begin(), list.end(), [&b] (const Binding& old) {
                            return sameTarget (old, b) || sameControl (old, b);
                        }),
                        list.end());
            list.insert (list.begin(), b);
            after = list;
            stored = true;
        }
    }

    // The port may have closed between the capture and this call.
    if (! stored)
    {
        if (onUi)
            onUi (Ui::message, 0, 0,
                  "LEARN: nothing stored, " + portName + " is no longer connected");
        return;
    }

    // Written outside the mutex: a slow disk must not hold up the MIDI thread.
    saveLearned (portName, after);
    if (onLearned)
        onLearned (portName, before, after);
    if (onUi)
        onUi (Ui::learned, b.deck, 0, b.action + " = " + b.midi.describe());
}

juce::File Router::learnedFile (const juce::String& port)
{
    return userFolder().getChildFile ("learned").getChildFile (safeName (port) + ".json");
}

void Router::saveLearned (const juce::String& port, const std::vector<Binding>& bindings)
{
    const auto file = learnedFile (port);

    // Read only to find out whether the file is damaged. If so, a copy is kept before the write
    // below replaces it; the bindings read are not used.
    std::vector<Binding> onDisk;
    if (learnedfile::read (file, onDisk) == learnedfile::Read::damaged)
        libfiles::keepDamagedCopy (file);

    libfiles::replaceWithJson (file, learnedfile::toVar (bindings));
}

std::vector<Binding> Router::loadLearned (const juce::String& port)
{
    std::vector<Binding> bindings;
    learnedfile::read (learnedFile (port), bindings);
    return bindings;
}

// The file is written even if the port isn't open; an open port also takes the list at once.
void Router::setLearned (const juce::String& port, const std::vector<Binding>& bindings)
{
    {
        std::lock_guard<RouterMutex> lock (mutex);
        if (auto* open = firstPortNamed (port))
            open->learned = bindings;
    }
    saveLearned (port, bindings);
}

// Returns the bindings removed, in a form setLearned accepts again. If the port isn't open, the
// result is empty and the file stays as it is.
std::vector<Binding> Router::forgetLearned (const juce::String& port)
{
    std::vector<Binding> taken;
    {
        std::lock_guard<RouterMutex> lock (mutex);
        auto* open = firstPortNamed (port);
        if (open == nullptr)
            return {};
        // Leaves the port with the empty list and moves its bindings out without copying them.
        taken.swap (open->learned);
    }
    saveLearned (port, {});
    return taken;
}

} // namespace corandel
