/*
 * Turns the mixer settings and four decks into JSON text and back. write() loads the mixer's
 * values one at a time, so a change made meanwhile may be caught for some of them only. read()
 * first rejects unusable text as a whole, then passes the values through small readers that put a
 * default in place of a bad one. An accepted text therefore overwrites every field handled here,
 * and nothing of the earlier state survives a missing key. Both directions spell their keys
 * separately, so a renamed key must change in both.
 */
#include "window/UiState.h"

#include "intake/JsonNumbers.h"

#include <cmath>

namespace corandel
{
namespace
{
using Channel = MixerParams::Channel;

// A number inside lo..hi; anything else that is stored (text, true, an
// object, 1e300's infinite cousins) takes the default, which a clamp of a
// huge value would not give.
double number (const juce::var& object, const char* key, double fallback, double lo, double hi)
{
    // A missing key, or an object that is itself missing, yields a void value, which fails the
    // type test below and takes the fallback.
    const auto& v = object[key];
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return fallback;
    const double d = (double) v;
    // A finite value out of range goes to the nearest limit: a trim of -40 becomes -12. The finite
    // test comes first because a clamp would turn infinity into a limit.
    return std::isfinite (d) ? juce::jlimit (lo, hi, d) : fallback;
}

float level (const juce::var& object, const char* key, float fallback, float lo = 0.0f, float hi = 1.0f)
{
    return (float) number (object, key, fallback, lo, hi);
}

// Whole numbers are clamped before they are converted, so 1e300 never
// meets an int.
std::int32_t whole (const juce::var& object, const char* key, int fallback, int lo, int hi)
{
    // Rounds to the nearest whole number after the clamp: a side of 0.6 becomes 1, and so does 7.
    return (std::int32_t) juce::roundToInt (number (object, key, fallback, lo, hi));
}

bool flag (const juce::var& object, const char* key, bool fallback)
{
    const auto& v = object[key];
    // Only a real JSON true or false counts; the number 1 takes the fallback.
    return v.isBool() ? (bool) v : fallback;
}

// Builds the numbered keys: "deck", 2 and "at" give "deck2at", while "ch" and 3 give "ch3".
juce::String numbered (const char* before, int n, const char* after = "")
{
    return juce::String (before) + juce::String (n) + after;
}

juce::var channelObject (const Channel& c)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("trim", c.trim.load());
    o->setProperty ("hi", c.hi.load());
    o->setProperty ("mid", c.mid.load());
    o->setProperty ("low", c.low.load());
    o->setProperty ("filter", c.filter.load());
    o->setProperty ("fader", c.fader.load());
    o->setProperty ("autoGain", c.autoGain.load());
    o->setProperty ("side", (int) c.side.load());
    o->setProperty ("fx", c.fx.load());
    o->setProperty ("on", c.on.load());
    return o;
}

// The ranges are those of the mixer's controls (trim is the TRIM knob's).
void readChannel (const juce::var& o, Channel& c, int defaultSide)
{
    // With no object for this channel, each line here falls to its default, so the channel is
    // reset rather than left alone.
    c.trim = level (o, "trim", 0.0f, -12.0f, 12.0f);
    c.hi = level (o, "hi", 0.5f);
    c.mid = level (o, "mid", 0.5f);
    c.low = level (o, "low", 0.5f);
    c.filter = level (o, "filter", 0.0f, -1.0f, 1.0f);
    c.fader = level (o, "fader", 1.0f);
    c.autoGain = flag (o, "autoGain", true);
    c.side = whole (o, "side", defaultSide, -1, 1);
    c.fx = level (o, "fx", 0.0f);
    c.on = flag (o, "on", true);
}
} // namespace

juce::String UiState::write (const MixerParams& m, const Decks& decks)
{
    auto* o = new juce::DynamicObject();
    // The var takes a reference to the object at once and frees it on return; o stays usable for
    // as long as set lives.
    const juce::var set (o);
    for (int n = 1; n <= 4; ++n)
    {
        // Keys count from 1, the arrays from 0.
        const auto& d = decks[(size_t) n - 1];
        o->setProperty (numbered ("ch", n), channelObject (m.channels[n - 1]));
        o->setProperty (numbered ("deck", n, "key"), d.keyLock);
        // A deck without a track writes neither path nor position, which read() turns back into no
        // file and 0.
        if (d.file != juce::File())
        {
            o->setProperty (numbered ("deck", n), d.file.getFullPathName());
            o->setProperty (numbered ("deck", n, "at"), d.at);
        }
    }
    o->setProperty ("xfader", m.xfader.load());
    o->setProperty ("fxType", (int) m.fxType.load());
    o->setProperty ("sharp", m.sharp.load());
    o->setProperty ("mixerType", (int) m.mixerType.load());
    o->setProperty ("drive", m.drive.load());
    o->setProperty ("master", m.master.load());
    o->setProperty ("phonesMix", m.phonesMix.load());
    o->setProperty ("phones", m.phones.load());
    o->setProperty ("split", m.split.load());
    return juce::JSON::toString (set, false);
}

bool UiState::read (const juce::String& text, MixerParams& m, Decks& decks)
{
    // Runs on the raw text, before the parser sees any number.
    if (! jsonNumbersFit (text))
        return false;
    // Malformed text parses to a void value, so the object test below turns it away too, before
    // the mixer or decks are touched.
    const auto set = juce::JSON::parse (text);
    // a JSON array is an object to juce::var too
    if (set.isArray() || set.getDynamicObject() == nullptr)
        return false;

    // The sides for channels 1 to 4 when none is stored.
    static constexpr int defaultSides[4] = { -1, 1, 0, 0 };
    for (int n = 1; n <= 4; ++n)
    {
        readChannel (set[numbered ("ch", n).toRawUTF8()], m.channels[n - 1], defaultSides[n - 1]);
        auto& d = decks[(size_t) n - 1];
        d.keyLock = flag (set, numbered ("deck", n, "key").toRawUTF8(), false);
        const auto& path = set[numbered ("deck", n).toRawUTF8()];
        // Text that is not an absolute path gives an empty file, the same as no track. Whether the
        // file exists is not checked here.
        d.file = path.isString() && juce::File::isAbsolutePath (path.toString()) ? juce::File (path.toString())
                                                                                 : juce::File();
        // Read even when the path was refused, so the file, not the position, tells whether the
        // deck has a track.
        d.at = number (set, numbered ("deck", n, "at").toRawUTF8(), 0.0, 0.0, 1.0e7);
    }
    m.xfader = level (set, "xfader", 0.5f);
    m.fxType = whole (set, "fxType", 0, 0, 3);
    m.sharp = flag (set, "sharp", false);
    m.mixerType = whole (set, "mixerType", 0, 0, 2);
    m.drive = level (set, "drive", 0.35f);
    m.master = level (set, "master", 0.8f);
    m.phonesMix = level (set, "phonesMix", 0.0f);
    m.phones = level (set, "phones", 0.7f);
    m.split = flag (set, "split", false);
    return true;
}

} // namespace corandel
