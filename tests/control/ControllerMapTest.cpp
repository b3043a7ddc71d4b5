/*
 * Runs small JSON controller maps through ControllerMap::parseText and checks what comes out: the
 * bindings, the dispatch index, the pad-mode tables, or the refusal text. The helpers carry most
 * tests: mapText wraps control elements in a minimal valid document, parsed expects success and
 * refusal expects failure. The index maps a number built from message type, channel and controller
 * number to positions in map.bindings, so the tests check both the binding and the keys it is
 * filed under. The last tests cover readKey, MidiKey::describe and the pad-mode names on their
 * own. The tests share no state; each parses its own text.
 */
#include "control/ControllerMap.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

// Uses EXPECT rather than ASSERT because googletest's fatal assertions cannot be used in a
// function that returns a value. On bad text the test is marked failed and goes on with whatever
// result holds.
juce::var json (const juce::String& text)
{
    juce::var result;
    EXPECT_TRUE (juce::JSON::parse (text, result).wasOk()) << text;
    return result;
}

// A map document around the given "controls" elements.
juce::String mapText (const juce::String& controls, const juce::String& extraController = {})
{
    // The controls text is pasted between the square brackets as it stands, so callers pass
    // comma-separated elements without brackets of their own. An empty string gives an empty
    // array, which still parses.
    return R"({"format": "tarnmap/1", "controller": {"vendor": "V", "model": "M")" + extraController
           + R"(}, "controls": [)" + controls + "]}";
}

// A refused text fails the test but still returns the map, probably without bindings. That is why
// callers ASSERT the number of bindings before they index into them.
ControllerMap parsed (const juce::String& text)
{
    ControllerMap map;
    juce::String error;
    EXPECT_TRUE (ControllerMap::parseText (text, map, error)) << error;
    return map;
}

// Returns the error text so that callers can compare it exactly. The failure message shows just
// the first 200 characters, because some callers pass hundreds of thousands.
juce::String refusal (const juce::String& text)
{
    ControllerMap map;
    juce::String error;
    EXPECT_FALSE (ControllerMap::parseText (text, map, error)) << text.substring (0, 200);
    return error;
}

// Shortens the calls below. Expected keys are mostly written as plain numbers instead, so that a
// change to the key formula shows up as a failure.
int key (int type, int channel, int number) { return ControllerMap::dispatchKey (type, channel, number); }

// Returns nullptr when nothing is filed under the key, which lets a test tell an absent key from
// an empty list. The pointer leads into the map's own index, so the map must outlive it; pass a
// named map, not a temporary.
const std::vector<int>* entry (const ControllerMap& map, int dispatchKey)
{
    auto found = map.index.find (dispatchKey);
    return found == map.index.end() ? nullptr : &found->second;
}

TEST (ControllerMap, WorkedPlayControlBecomesAnIndexedBindingWithItsLed)
{
    const auto map = parsed (mapText (R"({"action": "deck.play", "deck": 1, "label": "PLAY/PAUSE", "shifted": false,
        "midi": {"type": "note", "channel": 1, "number": 11, "status_hex": "90"},
        "led": {"type": "note", "channel": 1, "number": 11, "on": 127, "off": 0}})"));

    ASSERT_EQ (map.bindings.size(), 1u);
    const auto& b = map.bindings[0];
    EXPECT_EQ (b.action, "deck.play");
    EXPECT_EQ (b.label, "PLAY/PAUSE");
    EXPECT_EQ (b.deck, 1);
    EXPECT_EQ (b.midi, (MidiKey { MidiKey::note, 1, 11, -1 }));
    EXPECT_EQ (b.encoding, Binding::absolute);
    EXPECT_FALSE (b.shifted);
    EXPECT_FALSE (b.output);
    EXPECT_TRUE (b.hasLed);
    EXPECT_EQ (b.led, (MidiKey { MidiKey::note, 1, 11, -1 }));
    EXPECT_EQ (b.ledOn, 127);
    EXPECT_EQ (b.ledOff, 0);
    EXPECT_EQ (b.control, 0);

    // The key is type * 100000 + channel * 1000 + number. Note is type 1, so channel 1, number 11
    // gives 100000 + 1000 + 11 = 101011.
    EXPECT_EQ (key (MidiKey::note, 1, 11), 100000 + 1000 + 11);
    ASSERT_EQ (map.index.size(), 1u);
    ASSERT_NE (entry (map, 101011), nullptr);
    EXPECT_EQ (*entry (map, 101011), std::vector<int> { 0 });
    EXPECT_EQ (map.vendor, "V");
    EXPECT_EQ (map.model, "M");
    // mapText writes no status, so this is the default for a file that does not give one.
    EXPECT_EQ (map.status, "spec");
    EXPECT_TRUE (map.json.isObject());
}

// The format must be exactly this string: another version, other capitals, a number or an array
// holding the right string are all refused. Text that is not JSON, and empty text, get the same
// message, so the message alone does not tell a damaged file from one of another format. The
// vendor set beforehand shows that such a refusal does not touch the caller's map.
TEST (ControllerMap, RefusesAnythingButTarnmap1AndLeavesTheMapAlone)
{
    const char* documents[] = {
        R"({"format": "tarnmap/2", "controller": {"model": "M"}})",
        R"({"format": "TARNMAP/1", "controller": {"model": "M"}})",
        R"({"format": 1, "controller": {"model": "M"}})",
        R"({"format": ["tarnmap/1"], "controller": {"model": "M"}})",
        R"({"controller": {"model": "M"}})",
        R"([{"format": "tarnmap/1"}])",
        R"(not json at all)",
        R"()",
    };
    for (const char* text : documents)
    {
        ControllerMap map;
        map.vendor = "untouched";
        juce::String error;
        EXPECT_FALSE (ControllerMap::parseText (text, map, error)) << text;
        EXPECT_EQ (error, "not a tarnmap/1 file") << text;
        EXPECT_EQ (map.vendor, "untouched") << text;
    }

    ControllerMap map;
    juce::String error;
    // A void var, handed straight to parse without any text, takes the same refusal.
    EXPECT_FALSE (ControllerMap::parse (juce::var(), map, error));
    EXPECT_EQ (error, "not a tarnmap/1 file");
}

// A controller that is a plain string has no model property, and a model given as an object or
// array does not count as a name. All of these end in the same refusal as an empty model. The
// vendor is optional, as the next maps without one show.
TEST (ControllerMap, RefusesAMissingOrEmptyModel)
{
    const char* documents[] = {
        R"({"format": "tarnmap/1"})",
        R"({"format": "tarnmap/1", "controller": {"vendor": "V", "model": ""}})",
        R"({"format": "tarnmap/1", "controller": {"vendor": "V"}})",
        R"({"format": "tarnmap/1", "controller": "DDJ-400"})",
        R"({"format": "tarnmap/1", "controller": {"model": {"name": "DDJ-400"}}})",
        R"({"format": "tarnmap/1", "controller": {"model": ["DDJ-400"]}})",
    };
    for (const char* text : documents)
        EXPECT_EQ (refusal (text), "no model") << text;
}

// Callers must go by the return value: error is written on refusal and not cleared on success, so
// a text left from an earlier call says nothing about this one.
TEST (ControllerMap, SuccessLeavesTheErrorTextAsItWas)
{
    ControllerMap map;
    juce::String error = "earlier";
    EXPECT_TRUE (ControllerMap::parseText (mapText (""), map, error));
    EXPECT_EQ (error, "earlier");
}

// Controls that are missing, empty or not an array all count as no controls and are no reason to
// refuse the map.
TEST (ControllerMap, AcceptsAMapWithoutControls)
{
    for (const char* text : { R"({"format": "tarnmap/1", "controller": {"model": "X"}})",
                              R"({"format": "tarnmap/1", "controller": {"model": "X"}, "controls": []})",
                              R"({"format": "tarnmap/1", "controller": {"model": "X"}, "controls": {"a": 1}})",
                              R"({"format": "tarnmap/1", "controller": {"model": "X"}, "controls": "none"})" })
    {
        const auto map = parsed (text);
        EXPECT_TRUE (map.bindings.empty()) << text;
        EXPECT_TRUE (map.index.empty()) << text;
        EXPECT_TRUE (map.padModes.empty()) << text;
    }
}

TEST (ControllerMap, ReadsTheControllerBlock)
{
    const auto map = parsed (R"({"format": "tarnmap/1", "status": "verified",
        "controller": {"vendor": 42, "model": "DDJ-FLX6 / DDJ-FLX6-GT", "decks": 4,
                       "port_names": ["DDJ-FLX6", "", 7, {"x": 1}], "jog_ticks_per_rev": 1024}})");
    // The number 42 is read as its text. In port_names below, 7 becomes "7" and the object becomes
    // an empty string; neither that entry nor the empty one is dropped, so the list keeps its four
    // places.
    EXPECT_EQ (map.vendor, "42");
    EXPECT_EQ (map.model, "DDJ-FLX6 / DDJ-FLX6-GT");
    EXPECT_EQ (map.status, "verified");
    EXPECT_EQ (map.portNames, juce::StringArray ({ "DDJ-FLX6", "", "7", "" }));
    EXPECT_DOUBLE_EQ (map.jogTicksPerRev, 1024);

    const auto other = parsed (R"({"format": "tarnmap/1", "controller": {"model": "X", "port_names": "X"}})");
    // A port_names that is a bare string gives no names at all; it is not taken as a list of one.
    EXPECT_TRUE (other.portNames.isEmpty());
    EXPECT_EQ (other.jogTicksPerRev, 0);
}

// The joining space stays even when the vendor is empty. The CHECK tests hand chooseMap titles of
// this form, so changing the spacing here would change which map a title finds.
TEST (ControllerMap, TitleIsVendorSpaceModelEvenWithoutVendor)
{
    ControllerMap map;
    map.model = "X";
    EXPECT_EQ (map.title(), " X");
    map.vendor = "Pioneer DJ";
    EXPECT_EQ (map.title(), "Pioneer DJ X");
}

// The type is matched with its case, the channel must lie in 1 to 16 and the number in 0 to 127; a
// cc14 without an msb is dropped too. An element that fails is left out of bindings without
// failing the whole map.
TEST (ControllerMap, DropsInvalidKeysButKeepsEveryPositionCounted)
{
    const auto map = parsed (mapText (R"(
        {"action": "a0", "midi": {"type": "note", "channel": 1, "number": 1}},
        {"action": "a1", "midi": {"type": "note", "channel": 0, "number": 1}},
        {"action": "a2", "midi": {"type": "note", "channel": 17, "number": 1}},
        {"action": "a3", "midi": {"type": "note", "channel": 1, "number": 128}},
        {"action": "a4", "midi": {"type": "cc", "channel": 1, "number": -1}},
        {"action": "a5", "midi": {"type": "Note", "channel": 1, "number": 1}},
        {"action": "a6", "midi": {"type": "CC", "channel": 1, "number": 1}},
        {"action": "a7"},
        {"action": "a8", "midi": 5},
        {"action": "a9", "midi": {"type": "cc14", "channel": 1}},
        7,
        "text",
        {"midi": {"type": "cc", "channel": 16, "number": 127}}
    )"));

    ASSERT_EQ (map.bindings.size(), 2u);
    EXPECT_EQ (map.bindings[0].action, "a0");
    EXPECT_EQ (map.bindings[0].control, 0);
    // An element without an action is kept under this name as long as its key is valid.
    EXPECT_EQ (map.bindings[1].action, "unknown");
    // control is the element's position in the JSON array, not in bindings. Of the 13 elements two
    // survive, so binding 1 has control 12. Elements that are not objects, such as 7 and "text",
    // are counted as well; otherwise the position would lead to the wrong element of the JSON.
    EXPECT_EQ (map.bindings[1].control, 12);
    EXPECT_EQ (map.bindings[1].midi, (MidiKey { MidiKey::cc, 16, 127, -1 }));
}

// A cc14 control is filed under the type digit of a plain CC, 2, because each half arrives as an
// ordinary CC message. MSB 0 and LSB 32 on channel 2 give 202000 and 202032, both leading to
// binding 1. Without an lsb there is just the MSB's key, 202003. The third control is dropped for
// its msb of 200, so three keys remain.
TEST (ControllerMap, FourteenBitControlsSitUnderBothHalves)
{
    const auto map = parsed (mapText (R"(
        {"action": "ch.fader", "midi": {"type": "cc14", "channel": 2, "msb": 3}},
        {"action": "deck.tempo", "midi": {"type": "cc14", "channel": 2, "msb": 0, "lsb": 32}},
        {"action": "ch.trim", "midi": {"type": "cc14", "channel": 2, "msb": 200, "lsb": 32}}
    )"));

    ASSERT_EQ (map.bindings.size(), 2u);
    EXPECT_EQ (map.bindings[0].midi, (MidiKey { MidiKey::cc14, 2, 3, -1 }));
    EXPECT_EQ (map.bindings[1].midi, (MidiKey { MidiKey::cc14, 2, 0, 32 }));

    EXPECT_EQ (map.index.size(), 3u);
    EXPECT_EQ (*entry (map, 202003), std::vector<int> { 0 });
    EXPECT_EQ (*entry (map, 202000), std::vector<int> { 1 });
    EXPECT_EQ (*entry (map, 202032), std::vector<int> { 1 });
}

// Pitch bend has no controller number, so 300 does not make the key invalid as it would for a
// note.
TEST (ControllerMap, PitchBendIgnoresItsNumber)
{
    const auto map = parsed (mapText (R"(
        {"action": "deck.tempo", "midi": {"type": "pitchbend", "channel": 3, "number": 300}}
    )"));
    ASSERT_EQ (map.bindings.size(), 1u);
    EXPECT_EQ (map.bindings[0].midi.type, MidiKey::pitchbend);
    EXPECT_EQ (map.index.size(), 1u);
    EXPECT_NE (entry (map, 403000), nullptr);
    // dispatchKey itself drops the number for this type: 99 still gives 400000 + 3000 + 0. An
    // incoming bend therefore finds its binding whatever number the caller passes.
    EXPECT_EQ (key (MidiKey::pitchbend, 3, 99), 403000);
}

// The lists hold positions in bindings, in the order of the file, so one message can drive several
// controls. The same note on another channel has a key of its own.
TEST (ControllerMap, SharedKeysListEveryBindingInFileOrder)
{
    const auto map = parsed (mapText (R"(
        {"action": "deck.play", "midi": {"type": "note", "channel": 1, "number": 5}},
        {"action": "deck.cue", "midi": {"type": "note", "channel": 2, "number": 5}},
        {"action": "deck.sync", "midi": {"type": "note", "channel": 1, "number": 5}}
    )"));
    EXPECT_EQ (*entry (map, 101005), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (*entry (map, 102005), std::vector<int> { 1 });
}

// The ch.vu and master.vu actions count as output without any direction given; other actions need
// direction to be exactly "out", so "OUT" leaves deck.play an input. Output controls stay in
// bindings but get no key, which keeps incoming messages from reaching them.
TEST (ControllerMap, OutputControlsAreKeptButNeverIndexed)
{
    const auto map = parsed (mapText (R"(
        {"action": "deck.pad_mode.loop", "mode": 2, "direction": "out", "midi": {"type": "note", "channel": 1, "number": 1}},
        {"action": "ch.vu", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 2}},
        {"action": "master.vu_l", "midi": {"type": "cc", "channel": 1, "number": 3}},
        {"action": "master.vu_r", "midi": {"type": "cc", "channel": 1, "number": 4}},
        {"action": "deck.play", "direction": "OUT", "midi": {"type": "note", "channel": 1, "number": 5}}
    )"));
    ASSERT_EQ (map.bindings.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (map.bindings[(size_t) i].output) << i;
    EXPECT_FALSE (map.bindings[4].output);
    EXPECT_EQ (map.index.size(), 1u);
    EXPECT_NE (entry (map, 101005), nullptr);
    // The first control names a known pad mode, yet being an output it does not enter the table.
    EXPECT_TRUE (map.padModes.empty());
}

TEST (ControllerMap, EncodingsAndTheRelativeDefaultOfJogsAndBrowse)
{
    struct Case { const char* action; const char* type; const char* encoding; int expected; };
    // A null encoding means the property is absent, and then the action decides: the jog and
    // browse.turn rows on a CC become relative64. The match on browse.turn is exact, since
    // browse.turn_fast stays absolute, and a note stays absolute even on a jog. An encoding that
    // is given wins over this default; a name in other capitals or an unknown one reads as
    // absolute here.
    const Case cases[] = {
        { "deck.jog_bend", "cc", nullptr, Binding::relative64 },
        { "deck.jog_scratch", "cc", nullptr, Binding::relative64 },
        { "deck.jog_scratch_vinyl", "cc", nullptr, Binding::relative64 },
        { "browse.turn", "cc", nullptr, Binding::relative64 },
        { "browse.turn_fast", "cc", nullptr, Binding::absolute },
        { "deck.jog_bend", "note", nullptr, Binding::absolute },
        { "deck.jog_bend", "cc", "relative_2c", Binding::relative2c },
        { "deck.play", "cc", "relative_64", Binding::relative64 },
        { "deck.play", "cc", "RELATIVE_64", Binding::absolute },
        { "deck.play", "cc", "relative_signbit", Binding::relativeSignbit },
        { "deck.play", "cc", "absolute", Binding::absolute },
        { "ch.filter", "cc", "sideways", Binding::absolute },
    };
    for (const auto& c : cases)
    {
        juce::String midi = juce::String (R"({"type": ")") + c.type + R"(", "channel": 1, "number": 9)";
        if (c.encoding != nullptr)
            midi << R"(, "encoding": ")" << c.encoding << "\"";
        const auto map = parsed (mapText (juce::String (R"({"action": ")") + c.action + R"(", "midi": )" + midi + "}}"));
        ASSERT_EQ (map.bindings.size(), 1u);
        EXPECT_EQ (map.bindings[0].encoding, c.expected) << c.action << " " << c.type << " " << (c.encoding ? c.encoding : "-");
    }
}

// The table maps a controller's mode number to this program's pad mode. Mode 3 is named twice,
// loop (1) and then roll (2), and the later one stands. Mode 0 is not entered even though hotcue
// is a known name, and deck.pad.1 is a pad, not a mode button, so its mode 6 does not appear.
TEST (ControllerMap, PadModeButtonsFillThePadModeTable)
{
    const auto map = parsed (mapText (R"(
        {"action": "deck.pad_mode.loop", "mode": 3, "midi": {"type": "note", "channel": 1, "number": 1}},
        {"action": "deck.pad_mode.roll", "mode": 3, "midi": {"type": "note", "channel": 1, "number": 2}},
        {"action": "deck.pad_mode.slicer", "mode": 4, "midi": {"type": "note", "channel": 1, "number": 3}},
        {"action": "deck.pad_mode.hotcue", "mode": 0, "midi": {"type": "note", "channel": 1, "number": 4}},
        {"action": "deck.pad_mode.BEAT_JUMP", "mode": 5, "midi": {"type": "note", "channel": 1, "number": 5}},
        {"action": "deck.pad.1", "mode": 6, "midi": {"type": "note", "channel": 1, "number": 6}}
    )"));
    EXPECT_EQ (map.padModes, (std::map<int, int> { { 3, 2 }, { 5, 3 } }));
    // A mode this program lacks is kept apart, so its pads can do nothing.
    EXPECT_EQ (map.foreignPadModes, (std::map<int, juce::String> { { 4, "slicer" } }));
}

// A known name wins over an unknown one in either order. Mode 3 keeps loop when slicer follows,
// and mode 4 loses its foreign entry once roll arrives, so here no mode stands in both tables.
TEST (ControllerMap, AnUnknownPadModeNameLeavesAnEarlierKnownOneAlone)
{
    const auto map = parsed (mapText (R"(
        {"action": "deck.pad_mode.loop", "mode": 3, "midi": {"type": "note", "channel": 1, "number": 1}},
        {"action": "deck.pad_mode.slicer", "mode": 3, "midi": {"type": "note", "channel": 1, "number": 2}},
        {"action": "deck.pad_mode.slicer", "mode": 4, "midi": {"type": "note", "channel": 1, "number": 3}},
        {"action": "deck.pad_mode.roll", "mode": 4, "midi": {"type": "note", "channel": 1, "number": 4}}
    )"));
    EXPECT_EQ (map.padModes, (std::map<int, int> { { 3, 1 }, { 4, 2 } }));
    EXPECT_TRUE (map.foreignPadModes.empty());
}

TEST (ControllerMap, AFourteenBitLsbOutsideTheControllerRangeCountsAsNone)
{
    // Filed as given, LSB 1000 on channel 1 would sit under the key of CC 0
    // on channel 2 and LSB -5 under CC 995 on channel 1's neighbour.
    const auto map = parsed (mapText (R"(
        {"action": "ch.fader", "midi": {"type": "cc14", "channel": 1, "msb": 3, "lsb": 1000}},
        {"action": "ch.trim", "midi": {"type": "cc14", "channel": 1, "msb": 4, "lsb": -5}},
        {"action": "ch.eq_hi", "midi": {"type": "cc14", "channel": 1, "msb": 5, "lsb": 128}},
        {"action": "ch.eq_lo", "midi": {"type": "cc14", "channel": 1, "msb": 6, "lsb": 127}}
    )"));
    ASSERT_EQ (map.bindings.size(), 4u);
    // A bad LSB costs the control just that half, whereas a bad MSB drops the whole control.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (map.bindings[(size_t) i].midi.lsb, -1) << i;
    EXPECT_EQ (map.bindings[3].midi.lsb, 127);
    EXPECT_EQ (entry (map, 202000), nullptr);
    // Four MSB keys, for CC 3 to 6, and the one valid LSB, 127.
    EXPECT_EQ (map.index.size(), 5u);
}

// An invalid led never costs the control its binding; it just leaves hasLed false.
TEST (ControllerMap, LedNeedsAValidKeyObject)
{
    const auto map = parsed (mapText (R"(
        {"action": "a", "midi": {"type": "note", "channel": 1, "number": 1}, "led": 5},
        {"action": "b", "midi": {"type": "note", "channel": 1, "number": 2}, "led": "note 2"},
        {"action": "c", "midi": {"type": "note", "channel": 1, "number": 3}, "led": {"type": "cc", "channel": 1, "number": 200}},
        {"action": "d", "midi": {"type": "note", "channel": 1, "number": 4}, "led": {"type": "cc", "channel": 12, "number": 4}},
        {"action": "e", "midi": {"type": "note", "channel": 1, "number": 5}, "led": {"type": "note", "channel": 1, "number": 5, "on": 300, "off": -3}}
    )"));
    ASSERT_EQ (map.bindings.size(), 5u);
    EXPECT_FALSE (map.bindings[0].hasLed);
    EXPECT_FALSE (map.bindings[1].hasLed);
    EXPECT_FALSE (map.bindings[2].hasLed);
    EXPECT_TRUE (map.bindings[3].hasLed);
    // The LED may sit on another type and channel than the control itself. With no on or off
    // given, the values are 127 and 0.
    EXPECT_EQ (map.bindings[3].led, (MidiKey { MidiKey::cc, 12, 4, -1 }));
    EXPECT_EQ (map.bindings[3].ledOn, 127);
    EXPECT_EQ (map.bindings[3].ledOff, 0);
    // The on and off values are stored as written, not limited to the MIDI range of 0 to 127.
    EXPECT_EQ (map.bindings[4].ledOn, 300);
    EXPECT_EQ (map.bindings[4].ledOff, -3);
}

// Text is read up to its first non-digit ("2x" gives 2, "64 steps" gives 64), fractions are cut
// off (4.9 gives 4) and 1e300 stops at the largest int. The second element's number is far outside
// 0 to 127 even after conversion, so it is dropped and the third becomes binding 1 with control 2.
TEST (ControllerMap, ValuesOfTheWrongTypeReadAsVarConversionsWithoutOverflow)
{
    const auto map = parsed (mapText (R"(
        {"action": 12, "label": {"a": 1}, "deck": "2x", "mode": 1e300, "shifted": "true",
         "midi": {"type": "note", "channel": "3", "number": 4.9}},
        {"action": "a", "deck": -1e300, "shifted": {"x": true}, "midi": {"type": "note", "channel": 1, "number": 99999999999}},
        {"action": "b", "deck": [1], "midi": {"type": "cc", "channel": 1.5, "number": "64 steps"}}
    )"));
    ASSERT_EQ (map.bindings.size(), 2u);
    const auto& a = map.bindings[0];
    EXPECT_EQ (a.action, "12");
    EXPECT_EQ (a.label, "");
    EXPECT_EQ (a.deck, 2);
    EXPECT_EQ (a.mode, std::numeric_limits<int>::max());
    EXPECT_TRUE (a.shifted);
    EXPECT_EQ (a.midi, (MidiKey { MidiKey::note, 3, 4, -1 }));
    const auto& b = map.bindings[1];
    EXPECT_EQ (b.deck, 0);
    EXPECT_EQ (b.midi, (MidiKey { MidiKey::cc, 1, 64, -1 }));
    EXPECT_EQ (b.control, 2);
}

TEST (ControllerMap, HostileTextGivesAnErrorNeverACrash)
{
    // These brackets are not valid JSON either, yet the reply is about nesting: depth is judged
    // before the parser's own verdict counts.
    EXPECT_EQ (refusal (juce::String::repeatedString ("[", 200000)), "nested too deeply for a controller map");
    EXPECT_EQ (refusal (R"({"format": "tarnmap/1", "controller": {"model": "M"}, "x": )"
                        + juce::String::repeatedString ("{\"a\":", 100000) + "1" + juce::String::repeatedString ("}", 100000) + "}"),
               "nested too deeply for a controller map");

    // brackets inside strings are text, not nesting
    const auto label = juce::String::repeatedString ("[{", 500);
    const auto map = parsed (mapText (R"({"label": ")" + label + R"(", "midi": {"type": "note", "channel": 1, "number": 1}})"));
    ASSERT_EQ (map.bindings.size(), 1u);
    EXPECT_EQ (map.bindings[0].label, label);

    // Found by fuzzing: a number past JUCE's 64-bit accumulator reads as no map.
    EXPECT_EQ (refusal (R"({"format": "tarnmap/1", "controller": {"model": "M", "x": 11111111111111111111111}})"),
               refusal ("not json"));

    // One element plus kMaxControls more is one over the limit. None of them has a key, so the
    // limit counts elements of the array, not the bindings made from them.
    juce::String huge = mapText ("{}" + juce::String::repeatedString (",{}", ControllerMap::kMaxControls));
    EXPECT_EQ (refusal (huge), "too many controls");

    // Trailing spaces leave the JSON valid, so size is the one ground for refusing this text.
    juce::String oversized = mapText ("") + juce::String::repeatedString (" ", ControllerMap::kMaxTextBytes);
    EXPECT_EQ (refusal (oversized), "too large for a controller map");
}

TEST (ControllerMap, EveryTruncationOfAMapIsRefusedCleanly)
{
    const auto full = mapText (R"({"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11},
                                   "led": {"type": "note", "channel": 1, "number": 11}})");
    // Shows first that the whole text is accepted, so that the refusals below come from the cut.
    // The cuts start at the empty text, and even those that still contain the format line get the
    // message for a wrong format.
    parsed (full);
    for (int length = 0; length < full.length() - 1; ++length)
    {
        ControllerMap map;
        juce::String error;
        EXPECT_FALSE (ControllerMap::parseText (full.substring (0, length), map, error)) << length;
        EXPECT_EQ (error, "not a tarnmap/1 file") << length;
    }
}

// A false result does not mean the key was left alone: type, channel and lsb are stored and the
// missing msb reads as -1. Callers must check the result before they use the key.
TEST (ReadKey, FieldsAreWrittenEvenForAnInvalidKey)
{
    MidiKey k;
    EXPECT_FALSE (readKey (json (R"({"type": "cc14", "channel": 20, "lsb": 7})"), k));
    EXPECT_EQ (k, (MidiKey { MidiKey::cc14, 20, -1, 7 }));

    MidiKey n { MidiKey::cc14, 1, 3, 9 };
    EXPECT_TRUE (readKey (json (R"({"type": "note"})"), n));
    EXPECT_EQ (n, (MidiKey { MidiKey::note, 1, 0, 9 })); // lsb is left as it was

    MidiKey none;
    // With no object to read, the key keeps its default of noType.
    EXPECT_FALSE (readKey (juce::var(), none));
    EXPECT_EQ (none.type, MidiKey::noType);
}

// The 14-bit form gives both halves as MSB/LSB, pitch bend leaves its number out, and a default
// key reads "nothing". The CHECK tests expect this text in their checkHeard event, so a change of
// wording shows there too.
TEST (MidiKey, DescribesItself)
{
    EXPECT_EQ ((MidiKey { MidiKey::note, 1, 11, -1 }).describe(), "note 11 ch 1");
    EXPECT_EQ ((MidiKey { MidiKey::cc, 7, 19, -1 }).describe(), "CC 19 ch 7");
    EXPECT_EQ ((MidiKey { MidiKey::cc14, 2, 0, 32 }).describe(), "CC 0/32 ch 2");
    EXPECT_EQ ((MidiKey { MidiKey::pitchbend, 16, 0, -1 }).describe(), "pitch bend ch 16");
    EXPECT_EQ (MidiKey().describe(), "nothing");
}

// Case is ignored and a few aliases are accepted, but spaces are not trimmed: "hotcue " is
// unknown. Unknown and empty names give 8, which is PadMode::none.
TEST (PadMode, NamesAndAliasesIgnoringCase)
{
    struct Case { const char* name; int mode; };
    const Case cases[] = {
        { "hotcue", 0 }, { "loop", 1 }, { "roll", 2 }, { "beatjump", 3 }, { "sampler", 4 },
        { "fx", 5 }, { "keyshift", 6 }, { "stems", 7 }, { "HotCue", 0 }, { "LOOP", 1 },
        { "BEAT_JUMP", 3 }, { "Jump", 3 }, { "HOT_CUE", 0 }, { "", 8 }, { "slicer", 8 }, { "hotcue ", 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (padModeFromString (c.name), c.mode) << c.name;

    for (int mode = 0; mode < kPadModeCount; ++mode)
        EXPECT_EQ (padModeFromString (padModeName (mode)), mode);
    // Numbers outside the table fall back to "hotcue", so the round trip above holds for real
    // modes alone: 8 gives "hotcue", which reads back as 0.
    EXPECT_STREQ (padModeName (8), "hotcue");
    EXPECT_STREQ (padModeName (-1), "hotcue");
    EXPECT_EQ (static_cast<int> (PadMode::none), 8);
}

} // namespace
} // namespace corandel
