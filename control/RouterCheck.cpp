/*
 * Runs a CHECK of a port's map: the steps ask for its controls in turn, what is heard is compared
 * with what the map says, and the outcome is saved as a map file. startCheck builds the steps and
 * raises checking, which dispatch reads to divert that port's messages into captureCheck. From
 * there a copy of each message reaches heardByCheck on the message thread, which either answers
 * the current step or records a mismatch that fixCheckStep can accept. Steps and results outlive
 * the run, so writeCheckedMap can still use them after checking has dropped.
 */
#include "control/Router.h"

#include "control/LearnedFiles.h"
#include "library/LibraryFiles.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace corandel
{
namespace
{

// Bindings turned away here get no step, so they appear neither in the counts nor among the fixes
// of the saved map.
bool asksForIt (const Binding& b)
{
    if (b.output || b.shifted || b.action == "unknown")
        return false;
    // Pads are asked for once, on their hot-cue page.
    if (b.action.startsWith ("deck.pad.")
        && ((b.padMode.isNotEmpty() && b.padMode != "hotcue") || b.mode > 1))
        return false;
    return true;
}

// What is heard is a plain note or CC, so a 14-bit control is recognised by either of its two
// controller numbers.
bool answers (const MidiKey& expected, const MidiKey& heard)
{
    if (heard.channel != expected.channel)
        return false;
    switch (expected.type)
    {
        case MidiKey::note: return heard.type == MidiKey::note && heard.number == expected.number;
        case MidiKey::cc:   return heard.type == MidiKey::cc && heard.number == expected.number;
        case MidiKey::cc14:
            return heard.type == MidiKey::cc
                   && (heard.number == expected.number || (expected.lsb >= 0 && heard.number == expected.lsb));
        default:            return false;
    }
}

bool sameMessage (const MidiKey& a, const MidiKey& b)
{
    return a.type == b.type && a.channel == b.channel && a.number == b.number;
}

// Both halves of a 14-bit control, or the control heard.
std::vector<MidiKey> keysOf (const MidiKey& expected, const MidiKey& heard)
{
    if (expected.type != MidiKey::cc14)
        return { heard };
    // The halves are listed as plain CCs because that is how they are heard: number 8 with lsb 40
    // gives CC 8 and CC 40. Kept as cc14, they would never match in sameMessage.
    std::vector<MidiKey> keys { { MidiKey::cc, expected.channel, expected.number, -1 } };
    if (expected.lsb >= 0)
        keys.push_back ({ MidiKey::cc, expected.channel, expected.lsb, -1 });
    return keys;
}

} // namespace

// A port that isn't open or has no map leaves everything as it was, including a check already
// running.
void Router::startCheck (const juce::String& portName)
{
    std::lock_guard<RouterMutex> lock (mutex);
    const auto* port = firstPortNamed (portName);
    if (port == nullptr || port->mapIndex < 0 || port->mapIndex >= (int) maps.size())
        return;

    const auto& map = maps[(size_t) port->mapIndex];
    checkSteps.clear();
    std::unordered_set<int> keys;
    // Bindings that share a control give one step, for the first of them. The filter runs before
    // the insert, so a rejected binding doesn't use up the key of a later one.
    for (const auto& b : map.bindings)
        if (asksForIt (b) && keys.insert (ControllerMap::dispatchKey (b.midi.type, b.midi.channel, b.midi.number)).second)
            checkSteps.push_back ({ b, {}, {} });

    checkIndex = 0;
    checkMismatch = false;
    answeredKeys.clear();
    checkPort = portName;
    // A juce::var shares its object rather than copying it. Holding it here keeps the object
    // alive, so checkedMapIsCurrent can compare addresses without another map turning up at the
    // same one.
    checkedMap = map.json;
    // Raised last, when steps and port are in place, since dispatch looks at this flag before it
    // takes the mutex. With no steps the check doesn't start.
    checking.store (! checkSteps.empty());
}

void Router::stopCheck()
{
    // Only the flag drops. Steps not reached keep an empty result, which writeCheckedMap counts as
    // skipped.
    checking.store (false);
}

void Router::skipCheckStep()
{
    if (! checking.load() || checkIndex >= (int) checkSteps.size())
        return;
    checkSteps[(size_t) checkIndex].result = "skipped";
    // No control answered, so there is none whose further messages should be ignored in the next
    // step.
    advanceCheck ({});
}

void Router::fixCheckStep()
{
    // Needs a mismatch in the current step: heardKey may otherwise stem from an earlier one.
    if (! checking.load() || checkIndex >= (int) checkSteps.size() || ! checkMismatch)
        return;
    auto& step = checkSteps[(size_t) checkIndex];
    step.heard = heardKey;
    step.result = "fixed";
    // The accepted control may still be moving. Naming it here keeps its remaining messages from
    // counting as a mismatch in the next step.
    advanceCheck ({ heardKey });
}

void Router::advanceCheck (std::vector<MidiKey> answeredBy)
{
    answeredKeys = std::move (answeredBy);
    ++checkIndex;
    checkMismatch = false;
    // After the last step checkIndex equals the number of steps, which is why the other methods
    // test it before indexing.
    if (checkIndex >= (int) checkSteps.size())
        checking.store (false);
}

// MIDI thread: only a copy of what was heard crosses to the message thread.
void Router::captureCheck (const juce::String& port, const juce::MidiMessage& message)
{
    MidiKey key;
    // dispatch passes only note-ons and controllers, so whatever isn't a note-on is a CC.
    key.type = message.isNoteOn() ? MidiKey::note : MidiKey::cc;
    key.channel = message.getChannel();
    key.number = message.getRawDataSize() > 1 ? message.getRawData()[1] & 0x7F : 0;
    const int value = message.isNoteOn() ? message.getVelocity() : message.getControllerValue();

    // Asks for the message manager without creating one on the MIDI thread. If there is none, or
    // it is shutting down, the message is dropped.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && ! messages->hasStopMessageBeenSent())
        juce::MessageManager::callAsync ([this, flag = alive, port, key, value] {
            // The callback can run after the router has gone, so the captured flag is tested
            // before any member is touched.
            if (flag->load())
                heardByCheck (port, key, value);
        });
}

void Router::heardByCheck (const juce::String& port, const MidiKey& key, int value)
{
    // checkPort is written only on this thread. A capture still queued from
    // a CHECK of another port answers nothing here.
    if (! checking.load() || checkIndex >= (int) checkSteps.size() || port != checkPort)
        return;

    auto& step = checkSteps[(size_t) checkIndex];
    // The expected control is tested before the ones just answered. If note 12 was accepted as a
    // fix and the next step expects note 12, pressing it again must answer that step, not be
    // ignored.
    if (answers (step.binding.midi, key))
    {
        step.result = "ok";
        step.heard = key;
        advanceCheck (keysOf (step.binding.midi, key));
    }
    else if (std::any_of (answeredKeys.begin(), answeredKeys.end(),
                          [&key] (const MidiKey& k) { return sameMessage (k, key); }))
    {
        return; // the control just answered, still moving
    }
    else
    {
        // The step stays current: the right control can still answer it, and a further wrong one
        // replaces what is held here.
        heardPort = port;
        heardKey = key;
        heardValue = value;
        heardValid = true;
        checkMismatch = true;
    }

    if (onUi)
        onUi (Ui::checkHeard, 0, 0, key.describe());
}

// Requires mutex held.
bool Router::checkedMapIsCurrent() const
{
    // Compares the identity of the JSON object, not its content: a map parsed anew counts as
    // another one even if its text is the same. The null test keeps two maps without an object
    // from passing as equal.
    const auto* port = firstPortNamed (checkPort);
    return port != nullptr && port->mapIndex >= 0 && port->mapIndex < (int) maps.size()
           && checkedMap.getDynamicObject() != nullptr
           && maps[(size_t) port->mapIndex].json.getDynamicObject() == checkedMap.getDynamicObject();
}

// Requires mutex held. The steps hold control positions of the checked map:
// once the port plays another map they must neither go on nor be saved.
void Router::stopCheckIfItsMapChanged()
{
    if (checking.load() && ! checkedMapIsCurrent())
        checking.store (false);
}

void Router::chooseMap (const juce::String& portName, const juce::String& title)
{
    std::lock_guard<RouterMutex> lock (mutex);
    auto* port = firstPortNamed (portName);
    if (port == nullptr)
        return;

    // A title that no map bears leaves the port without a map. If several maps bear it, the last
    // one wins.
    port->mapIndex = -1;
    for (int i = 0; i < (int) maps.size(); ++i)
        if (maps[(size_t) i].title() == title)
            port->mapIndex = i;
    // Both calls read the new mapIndex, so they must come after the search.
    resetLedState (*port);
    stopCheckIfItsMapChanged();
}

Router::CheckSave Router::writeCheckedMap (juce::Time today)
{
    CheckSave outcome;
    juce::var document;
    juce::File file;
    {
        std::lock_guard<RouterMutex> lock (mutex);
        const auto* port = firstPortNamed (checkPort);
        if (port == nullptr || port->mapIndex < 0 || port->mapIndex >= (int) maps.size() || checkSteps.empty())
        {
            outcome.text = "nothing was checked";
            return outcome;
        }
        if (! checkedMapIsCurrent())
        {
            outcome.text = "not saved: " + checkPort + " uses another map than the one checked, CHECK it again";
            return outcome;
        }

        const auto& map = maps[(size_t) port->mapIndex];
        // The round trip through text makes a deep copy. A plain assignment would share the
        // objects, and the edits below would change the map in use.
        document = juce::JSON::parse (juce::JSON::toString (map.json));
        // Points into document, so changes made through it end up in what is written.
        auto* controls = document.getProperty ("controls", {}).getArray();
        if (controls == nullptr)
        {
            outcome.text = "the map has no controls";
            return outcome;
        }

        int ok = 0, fixed = 0, skipped = 0;
        for (const auto& step : checkSteps)
        {
            // "ok" leaves the control as written. Anything but "ok" or "fixed" counts as skipped,
            // including steps never reached.
            if (step.result == "ok")
                ++ok;
            else if (step.result != "fixed")
                ++skipped;
            else
            {
                ++fixed;
                // The control's position in the map's "controls" array, valid only because the map
                // was just found to be the one checked.
                const int i = step.binding.control;
                if (i < 0 || i >= controls->size())
                    continue;
                if (auto* midi = controls->getReference (i).getProperty ("midi", {}).getDynamicObject())
                {
                    midi->setProperty ("type", step.heard.type == MidiKey::note ? "note" : "cc");
                    midi->setProperty ("channel", step.heard.channel);
                    midi->setProperty ("number", step.heard.number);
                    // These described the former message. A 14-bit control that was fixed becomes
                    // a plain note or CC, and leftovers would contradict it.
                    midi->removeProperty ("msb");
                    midi->removeProperty ("lsb");
                    midi->removeProperty ("status_hex");
                }
            }
        }

        if (auto* root = document.getDynamicObject())
        {
            // One skipped step is enough to withhold "verified": 10 ok and 2 fixed give
            // "verified", 11 ok and 1 skipped give "spec".
            root->setProperty ("status", skipped == 0 ? "verified" : "spec");
            juce::Array<juce::var> notes;
            if (const auto* old = root->getProperty ("notes").getArray())
                notes = *old;
            notes.add ("CHECK " + today.formatted ("%Y-%m-%d") + " on '" + checkPort
                       + "': " + juce::String (ok) + " answered as written, " + juce::String (fixed) + " fixed, "
                       + juce::String (skipped) + " skipped.");
            root->setProperty ("notes", notes);
        }
        // Built while the mutex is still held, because map refers into maps.
        file = userFolder().getChildFile (safeName (map.vendor + "-" + map.model) + ".tarnmap");
    }

    // Written outside the mutex: the MIDI thread goes on meanwhile.
    if (! libfiles::replaceWithJson (file, document) || ! file.existsAsFile())
    {
        outcome.text = "can't write " + file.getFullPathName();
        return outcome;
    }

    outcome.saved = true;
    outcome.text = "saved: " + file.getFileName() + "  (it is used from now on)";
    // Called after the block above has released the mutex, and only once the file is known to
    // exist.
    loadMaps();
    return outcome;
}

} // namespace corandel
