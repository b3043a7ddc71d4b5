/*
 * Reads a controller map from JSON into bindings and builds the lookup tables that dispatch uses.
 * Text passes size, nesting and number checks before the JSON parser runs; the parsed document
 * then goes through tolerant field readers, which turn missing or mistyped members into defaults.
 * Each control becomes one binding or is dropped, and the index is built last because it stores
 * positions in the finished binding list. The key and encoding readers also serve learned
 * bindings.
 */
#include "control/ControllerMap.h"
#include "intake/JsonNumbers.h"

#include <cmath>
#include <limits>

namespace corandel
{
namespace
{

// Anything that is not an object yields a void var, so lookups can be chained through missing
// parts and still end in the caller's fallback.
juce::var field (const juce::var& object, const char* name)
{
    if (auto* o = object.getDynamicObject())
        return o->getProperty (juce::Identifier (name));
    return {};
}

// Text where text is expected; numbers and booleans read as their text. An
// object or array is not text (the var would print its address).
juce::String textOf (const juce::var& v, const juce::String& fallback = {})
{
    // The fallback stands for a missing or null member only; one that is present but holds an
    // object or array gives empty text instead.
    if (v.isVoid() || v.isUndefined())
        return fallback;
    if (v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        return v.toString();
    return {};
}

int clampToInt (double x)
{
    // NaN compares false with both bounds and would reach the cast, so it is caught first.
    if (std::isnan (x))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int> (x < lo ? lo : (x > hi ? hi : x));
}

// A number where a number is expected; text reads as its leading integer.
// Out-of-range values are clamped rather than cast, which would be undefined.
int intOf (const juce::var& v, int fallback)
{
    if (v.isVoid() || v.isUndefined())
        return fallback;
    if (v.isInt() || v.isBool())
        return static_cast<int> (v);
    if (v.isInt64())
        return clampToInt (static_cast<double> (static_cast<juce::int64> (v)));
    if (v.isDouble())
        return clampToInt (static_cast<double> (v));
    // Text without a leading number, such as "abc", gives 0 and not the fallback; "12abc" gives
    // 12.
    if (v.isString())
        return clampToInt (static_cast<double> (v.toString().getLargeIntValue()));
    return 0;
}

double doubleOf (const juce::var& v, double fallback)
{
    if (v.isVoid() || v.isUndefined())
        return fallback;
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool() || v.isString())
    {
        const double x = static_cast<double> (v);
        // Infinity and NaN take the fallback, so callers get a finite number as long as their
        // fallback is finite.
        return std::isfinite (x) ? x : fallback;
    }
    return 0;
}

bool boolOf (const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool() || v.isString())
        return static_cast<bool> (v);
    return false;
}

int keyTypeFromString (const juce::String& type)
{
    if (type == "note")      return MidiKey::note;
    if (type == "cc")        return MidiKey::cc;
    if (type == "cc14")      return MidiKey::cc14;
    if (type == "pitchbend") return MidiKey::pitchbend;
    return MidiKey::noType;
}

bool isOutputAction (const juce::String& action)
{
    // The meters count as outputs even when the file gives no direction: "ch.vu" is caught by its
    // ending, "master.vu_l" by its start.
    return action.endsWith ("vu") || action.startsWith ("master.vu");
}

// Jog wheels and the browse encoder are offset-64 encoders on every
// controller we know; maps may leave the encoding out for them.
bool isRelativeByDefault (const juce::String& action)
{
    return action.startsWith ("deck.jog_scratch") || action.startsWith ("deck.jog_bend")
           || action == "browse.turn";
}

// Reads one element of "controls". When `valid` comes back false the binding is only partly
// filled, without encoding or LED, and the caller must drop it.
Binding readControl (const juce::var& element, int position, bool& valid)
{
    Binding b;
    b.action = textOf (field (element, "action"), "unknown");
    b.label = textOf (field (element, "label"));
    b.deck = intOf (field (element, "deck"), 0);
    b.padMode = textOf (field (element, "pad_mode"));
    b.mode = intOf (field (element, "mode"), 0);
    b.shifted = boolOf (field (element, "shifted"));
    b.output = textOf (field (element, "direction")) == "out" || isOutputAction (b.action);
    b.control = position;

    const auto midi = field (element, "midi");
    valid = readKey (midi, b.midi);
    if (! valid)
        return b;

    b.encoding = encodingFromString (textOf (field (midi, "encoding")));
    // A missing, unknown or explicitly absolute encoding all arrive here as absolute, so each
    // becomes relative64 for these actions. Only plain CC is changed; notes, 14-bit controls and
    // pitch bend keep what was read.
    if (b.encoding == Binding::absolute && b.midi.type == MidiKey::cc && isRelativeByDefault (b.action))
        b.encoding = Binding::relative64;

    const auto led = field (element, "led");
    if (led.isObject() && readKey (led, b.led))
    {
        b.hasLed = true;
        b.ledOn = intOf (field (led, "on"), 127);
        b.ledOff = intOf (field (led, "off"), 0);
    }
    else
    {
        // readKey writes its fields even when it fails, so a rejected LED key is wiped rather than
        // left half read.
        b.led = {};
    }
    return b;
}

// Needs a freshly reset map whose bindings are complete: it appends to the index, and it stores
// positions that inserting or removing a binding would shift.
void buildIndex (ControllerMap& map)
{
    for (int i = 0; i < (int) map.bindings.size(); ++i)
    {
        const auto& b = map.bindings[(size_t) i];
        // Outputs are left out of the index, so they are never dispatched, and they cannot define
        // a pad mode either.
        if (b.output)
            continue;

        const auto& k = b.midi;
        // A 14-bit control arrives as two ordinary CC messages, so it is filed under both numbers
        // as CC. CC 0/32 on channel 1 gets the keys 201000 and 201032, both leading to the same
        // binding.
        map.index[ControllerMap::dispatchKey (k.type == MidiKey::cc14 ? MidiKey::cc : k.type, k.channel, k.number)]
            .push_back (i);
        if (k.type == MidiKey::cc14 && k.lsb >= 0)
            map.index[ControllerMap::dispatchKey (MidiKey::cc, k.channel, k.lsb)].push_back (i);

        if (b.action.startsWith ("deck.pad_mode.") && b.mode > 0)
        {
            // A mode this program lacks is remembered too: its pads must do
            // nothing rather than fall back to the deck's pad mode.
            const auto name = b.action.fromLastOccurrenceOf (".", false, false);
            const int p = padModeFromString (name);
            if (p != static_cast<int> (PadMode::none))
            {
                // Among known modes the last button for a number wins. Erasing the foreign entry
                // here, and refusing to add one below when a known mode exists, keeps a number out
                // of both tables at once, whatever the order of the buttons.
                map.padModes[b.mode] = p;
                map.foreignPadModes.erase (b.mode);
            }
            else if (name.isNotEmpty() && map.padModes.count (b.mode) == 0)
            {
                // An unknown name gives no entry: a known mode an earlier
                // button gave this number stays.
                map.foreignPadModes[b.mode] = name;
            }
        }
    }
}

// The JSON parser recurses once per nesting level and so does the var it
// builds when freed; a hostile file must not get to run either out of stack.
bool nestsTooDeeply (const juce::String& text, int limit)
{
    int depth = 0;
    char quote = 0;
    bool escaped = false;

    // Scanning single bytes is enough: every byte of a multi-byte UTF-8 character is above 127, so
    // none can be mistaken for a quote or bracket.
    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;
        if (quote != 0)
        {
            // Brackets inside strings do not nest, and an escaped quote does not end the string.
            // Only the kind of quote that opened a string closes it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            // Exactly `limit` open levels pass; with a limit of 32 the 33rd opening bracket is
            // refused.
            if (++depth > limit)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

} // namespace

juce::String MidiKey::describe() const
{
    const juce::String ch = " ch " + juce::String (channel);
    switch (type)
    {
        case note:      return "note " + juce::String (number) + ch;
        case cc:        return "CC " + juce::String (number) + ch;
        case cc14:      return "CC " + juce::String (number) + (lsb >= 0 ? "/" + juce::String (lsb) : juce::String()) + ch;
        case pitchbend: return "pitch bend" + ch;
        default:        return "nothing";
    }
}

bool readKey (const juce::var& object, MidiKey& key)
{
    key.type = keyTypeFromString (textOf (field (object, "type")));
    key.channel = intOf (field (object, "channel"), 1);

    if (key.type == MidiKey::cc14)
    {
        // A missing MSB becomes -1 and fails the range check below, whereas a missing "number" on
        // the other types reads as 0. A bad LSB does not invalidate the key: the control then
        // works from its MSB alone.
        key.number = intOf (field (object, "msb"), -1);
        key.lsb = intOf (field (object, "lsb"), -1);
        // Out of range the LSB would be filed under another channel's key.
        if (key.lsb < 0 || key.lsb > 127)
            key.lsb = -1;
    }
    else
    {
        key.number = intOf (field (object, "number"), 0);
    }

    // These ranges keep dispatch keys distinct: channel and number add at most 16 x 1000 + 127 =
    // 16127, well under the 100000 that separates types. Pitch bend skips the number check because
    // its key ignores the number.
    return key.type != MidiKey::noType
           && key.channel >= 1 && key.channel <= 16
           && (key.type == MidiKey::pitchbend || (key.number >= 0 && key.number <= 127));
}

int encodingFromString (const juce::String& name)
{
    if (name == "relative_2c")      return Binding::relative2c;
    if (name == "relative_64")      return Binding::relative64;
    if (name == "relative_signbit") return Binding::relativeSignbit;
    return Binding::absolute;
}

juce::String textField (const juce::var& object, const char* name, const juce::String& fallback)
{
    return textOf (field (object, name), fallback);
}

int intField (const juce::var& object, const char* name, int fallback)
{
    return intOf (field (object, name), fallback);
}

bool ControllerMap::parse (const juce::var& json, ControllerMap& map, juce::String& error)
{
    // The format is tested before the map is reset, so a document of another kind leaves the
    // caller's map as it was. Later failures leave it partly filled, and it must not be used then.
    if (textOf (field (json, "format")) != "tarnmap/1")
    {
        error = "not a tarnmap/1 file";
        return false;
    }

    map = ControllerMap();
    const auto controller = field (json, "controller");
    map.vendor = textOf (field (controller, "vendor"));
    map.model = textOf (field (controller, "model"));
    map.status = textOf (field (json, "status"), "spec");
    map.jogTicksPerRev = doubleOf (field (controller, "jog_ticks_per_rev"), 0);

    if (const auto* names = field (controller, "port_names").getArray())
        for (const auto& name : *names)
            map.portNames.add (textOf (name));

    // Each binding's `control` is a position in this document's "controls" array.
    map.json = json;

    if (map.model.isEmpty())
    {
        error = "no model";
        return false;
    }

    if (const auto* controls = field (json, "controls").getArray())
    {
        // Checked before anything is reserved or read, and counted over all elements, including
        // those that would be dropped.
        if (controls->size() > kMaxControls)
        {
            error = "too many controls";
            return false;
        }

        map.bindings.reserve ((size_t) controls->size());
        for (int j = 0; j < controls->size(); ++j)
        {
            bool valid = false;
            auto b = readControl (controls->getReference (j), j, valid);
            // Unreadable controls are skipped without failing the map. If element 1 is dropped,
            // element 2 becomes bindings[1] but keeps 2 as its `control`.
            if (valid)
                map.bindings.push_back (std::move (b));
        }
    }

    buildIndex (map);
    return true;
}

const juce::String* ControllerMap::filledPadMode (const Binding& b) const
{
    // The closing dot of the prefix matters: it keeps the "deck.pad_mode." buttons out, so only
    // the pads themselves are filled in.
    if (b.mode <= 0 || b.padMode.isNotEmpty() || ! b.action.startsWith ("deck.pad."))
        return nullptr;

    if (const auto known = padModes.find (b.mode); known != padModes.end())
        return &padModeText (known->second);
    // This pointer leads into the map itself and dangles once the map is replaced.
    if (const auto foreign = foreignPadModes.find (b.mode); foreign != foreignPadModes.end())
        return &foreign->second;
    return nullptr;
}

bool ControllerMap::parseText (const juce::String& text, ControllerMap& map, juce::String& error)
{
    // The cheap length test comes first, so the nesting scan never walks an oversized text. Both
    // refusals return before the map is touched.
    if (text.getNumBytesAsUTF8() > (size_t) kMaxTextBytes)
    {
        error = "too large for a controller map";
        return false;
    }
    if (nestsTooDeeply (text, kMaxDepth))
    {
        error = "nested too deeply for a controller map";
        return false;
    }

    // Left void when the text is unusable, it fails the format test in parse, which supplies the
    // error message and leaves the map alone.
    juce::var json;
    // JUCE's parser overflows on over-long numbers: such text reads as no map.
    if (! jsonNumbersFit (text) || juce::JSON::parse (text, json).failed())
        json = juce::var();
    return parse (json, map, error);
}

} // namespace corandel
