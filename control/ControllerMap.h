#pragma once

#include "control/PadMode.h"

#include <juce_core/juce_core.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace corandel
{

// The identity of one MIDI message: what a control sends, or what lights it.
struct MidiKey
{
    enum Type : int { noType = 0, note = 1, cc = 2, cc14 = 3, pitchbend = 4 };

    int type = noType;
    int channel = 1;   // 1..16
    int number = 0;    // note or controller; for cc14 the MSB controller; unused for pitch bend
    int lsb = -1;      // cc14 only: the LSB controller, -1 none

    // "note 11 ch 1", "CC 0/32 ch 1", "pitch bend ch 2", "nothing".
    juce::String describe() const;

    bool operator== (const MidiKey&) const = default;
};

// One mapped control of a map, or one learned control.
struct Binding
{
    enum Encoding : int { absolute = 0, relative2c = 1, relative64 = 2, relativeSignbit = 3 };

    juce::String action;
    juce::String label;
    juce::String padMode;   // empty: the pads follow the deck's pad mode
    int deck = 0;           // 1..4, 0 global
    int mode = 0;           // the controller's own pad-mode number, 0 none
    MidiKey midi;
    int encoding = absolute;
    bool shifted = false;
    bool output = false;    // LED or meter message only, never dispatched
    bool hasLed = false;
    MidiKey led;
    int ledOn = 127;
    int ledOff = 0;
    int control = -1;       // element of the file's "controls", counting dropped ones; -1 learned
};

// One parsed controller map. Replaced whole, never edited in place, so the
// indices in `index` always point into this map's own `bindings`.
struct ControllerMap
{
    juce::String vendor;
    juce::String model;
    juce::String status { "spec" };
    juce::StringArray portNames;
    double jogTicksPerRev = 0;  // not above 0: the dispatch default of 720
    std::vector<Binding> bindings;
    std::unordered_map<int, std::vector<int>> index;   // dispatch key -> input bindings
    std::map<int, int> padModes;                       // controller mode number -> PadMode
    std::map<int, juce::String> foreignPadModes;       // controller mode number -> a mode we lack
    juce::var json;

    // Fills `map` from a parsed "tarnmap/1" document. False with `error` set
    // when the map is unusable; `error` is untouched on success.
    static bool parse (const juce::var& json, ControllerMap& map, juce::String& error);

    // Parses map file text. Text that is too large or nested too deeply for a
    // map is refused before the JSON parser sees it (the parser recurses per
    // level); text that is not JSON is refused like any non-tarnmap document.
    static bool parseText (const juce::String& text, ControllerMap& map, juce::String& error);

    juce::String title() const { return vendor + " " + model; }

    // The pad-mode name a pad binding without one of its own acts in: the
    // mode its controller page's button stands for, a mode this program
    // lacks included. Null when the binding is no such pad or the map does
    // not say. Allocation-free (dispatch and LED passes use it).
    const juce::String* filledPadMode (const Binding& b) const;

    // Key of an incoming message in `index`: type x 100000 + channel x 1000 +
    // number (pitch bend has no number).
    static int dispatchKey (int type, int channel, int number)
    {
        return type * 100000 + channel * 1000 + (type == MidiKey::pitchbend ? 0 : number);
    }

    static constexpr int kMaxTextBytes = 4 * 1024 * 1024; // the largest map is well under 1 MB
    static constexpr int kMaxDepth = 32;                  // maps nest four levels deep
    static constexpr int kMaxControls = 8192;             // the largest map has about 800
};

// Reads a "midi" or "led" object into `key`; whether the key is valid. The
// fields are written even when it is not. Also reads learned-bindings files.
bool readKey (const juce::var& object, MidiKey& key);

// The encoding a "midi" object names; absolute for anything else.
int encodingFromString (const juce::String& name);

// A member of a JSON object as the map reader takes it: text where text is
// expected (numbers read as their text), an int where a number is (text as
// its leading integer, out-of-range values clamped).
juce::String textField (const juce::var& object, const char* name, const juce::String& fallback = {});
int intField (const juce::var& object, const char* name, int fallback);

} // namespace corandel
