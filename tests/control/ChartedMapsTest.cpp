/*
 * Compares three built-in controller maps with controls sampled from their charts. Each test
 * parses a map, pins its binding count, has the whole dispatch index checked for messages claimed
 * twice, and then looks up a table of sample messages the way incoming MIDI would be. Outputs are
 * found by scanning the binding list instead. The count is asserted first because a failed parse
 * is merely recorded and still hands back a map, which would make the later checks fail in bulk.
 */
#include "control/ControllerMap.h"
#include "control/BuiltInMaps.h"

#include <gtest/gtest.h>

#include <map>

namespace corandel
{
namespace
{

// A few controls of each transcribed map, picked from different sections of
// the maker's chart, so that a broken transcription shows.

struct Case
{
    // Channels count from 1, so status B4 is channel 5.
    int type, channel, number; // as the control sends it (a 14-bit control by either half)
    const char* action;
    // 0 for a control that belongs to no deck, such as the crossfader.
    int deck;
    bool shifted;
    bool led; // lit by the same message
    // Differs between devices for the same action: deck.jog_scratch is relative64 on two of these
    // maps and relative2c on the third.
    int encoding;
    // Pad mode in the map's own numbering, the same numbers that key padModes; 0 for a control
    // outside the pad modes.
    int mode = 0;
};

using builtin::builtIn;

// The binding a message reaches; a 14-bit key is looked up by either half.
const Binding* bound (const ControllerMap& map, int type, int channel, int number)
{
    // The two halves of a 14-bit control arrive as ordinary CC messages, so the index is asked for
    // cc even when the case says cc14. On the Flx4 map CC 0 and CC 32 of channel 2 both reach
    // deck.tempo.
    return builtin::bound (map, type == MidiKey::cc14 ? MidiKey::cc : type, channel, number);
}

// Must return void, because ASSERT_NE leaves the function on failure. A missing control therefore
// skips the remaining cases, but the calling test carries on.
void expectCases (const ControllerMap& map, std::initializer_list<Case> cases)
{
    for (const auto& c : cases)
    {
        const auto* b = bound (map, c.type, c.channel, c.number);
        ASSERT_NE (b, nullptr) << c.action << " ch " << c.channel << " #" << c.number;
        EXPECT_EQ (b->action, c.action) << c.channel << " #" << c.number;
        EXPECT_EQ (b->deck, c.deck) << c.action;
        EXPECT_EQ (b->shifted, c.shifted) << c.action;
        EXPECT_EQ (b->hasLed, c.led) << c.action;
        EXPECT_EQ (b->encoding, c.encoding) << c.action;
        EXPECT_EQ (b->mode, c.mode) << c.action;
        // The whole key is compared, so the lamp must answer to the same type, channel and number
        // as the control.
        if (c.led)
            EXPECT_EQ (b->led, b->midi) << c.action;
    }
}

// Every input message reaches one control; returns the number of outputs.
int expectOneControlPerMessage (const ControllerMap& map)
{
    // bound returns the first entry of a list, so a second one would go unseen by the sample cases
    // as well as making one message drive two controls.
    for (const auto& [key, list] : map.index)
        EXPECT_EQ (list.size(), 1u) << key;

    int outputs = 0;
    for (const auto& b : map.bindings)
    {
        outputs += b.output ? 1 : 0;
        // Outputs are held to this too, so a ch.vu meter needs a deck. Other actions may carry 0.
        if (b.action.startsWith ("deck.") || b.action.startsWith ("ch."))
            EXPECT_TRUE (b.deck >= 1 && b.deck <= 4) << b.label;
    }
    return outputs;
}

// Finds the first output in list order, ignoring the message type, so a caller that cares must
// check it. The pointer leads into map.bindings and lasts no longer than the map.
const Binding* output (const ControllerMap& map, int channel, int number)
{
    for (const auto& b : map.bindings)
        if (b.output && b.midi.channel == channel && b.midi.number == number)
            return &b;
    return nullptr;
}

TEST (ChartedMaps, Flx4)
{
    const auto map = builtIn ("ddjflx4_tarnmap");
    ASSERT_EQ (map.bindings.size(), 379u);
    // The outputs are bindings of their own, apart from lamps that share a control's message.
    EXPECT_EQ (expectOneControlPerMessage (map), 2);

    // In the pad samples the high hex digit of the note is the mode less one and the low digit the
    // pad less one: 0x67 is mode 7, pad 8, and 0x33 is mode 4, pad 4. Shift shows in the channel,
    // 9 against 8 for deck 1.
    expectCases (map, {
        { MidiKey::note, 1, 11, "deck.play", 1, false, true, Binding::absolute },
        { MidiKey::note, 2, 14, "deck.play", 2, true, true, Binding::absolute },
        { MidiKey::note, 1, 63, "shift", 1, false, false, Binding::absolute },
        { MidiKey::note, 2, 88, "deck.sync", 2, false, true, Binding::absolute },
        { MidiKey::note, 1, 77, "deck.loop_auto", 1, false, false, Binding::absolute },
        { MidiKey::cc, 1, 34, "deck.jog_scratch", 1, false, false, Binding::relative64 },
        { MidiKey::cc, 2, 41, "deck.jog_bend", 2, true, false, Binding::relative64 },
        { MidiKey::cc, 1, 33, "deck.jog_bend", 1, false, false, Binding::relative64 },
        { MidiKey::note, 2, 54, "deck.jog_touch", 2, false, false, Binding::absolute },
        { MidiKey::cc, 2, 0, "deck.tempo", 2, false, false, Binding::absolute },
        { MidiKey::cc, 2, 32, "deck.tempo", 2, false, false, Binding::absolute }, // its LSB half
        { MidiKey::cc, 1, 51, "ch.fader", 1, false, false, Binding::absolute },
        { MidiKey::cc, 7, 24, "ch.filter", 2, false, false, Binding::absolute },  // CFX
        { MidiKey::cc, 7, 31, "xfader", 0, false, false, Binding::absolute },
        { MidiKey::cc, 5, 2, "fx.level", 0, false, false, Binding::absolute },    // printed on channel 6, status B4
        { MidiKey::note, 5, 16, "fx.channel_select", 1, false, false, Binding::absolute },
        { MidiKey::note, 6, 17, "fx.channel_select", 2, false, false, Binding::absolute },
        { MidiKey::note, 6, 71, "fx.on", 0, false, false, Binding::absolute },
        { MidiKey::cc, 7, 64, "browse.turn", 0, false, false, Binding::relative2c },
        { MidiKey::note, 7, 66, "browse.back", 0, true, false, Binding::absolute },
        { MidiKey::note, 7, 122, "deck.load", 2, true, false, Binding::absolute },
        { MidiKey::note, 7, 0, "smart_cfx", 0, false, true, Binding::absolute },
        { MidiKey::note, 1, 27, "deck.pad_mode.hotcue", 1, false, true, Binding::absolute, 1 },
        { MidiKey::note, 2, 109, "deck.pad_mode.loop", 2, true, true, Binding::absolute, 7 },
        { MidiKey::note, 8, 0, "deck.pad.1", 1, false, true, Binding::absolute, 1 },
        { MidiKey::note, 11, 0x67, "deck.pad.8", 2, true, true, Binding::absolute, 7 },
        { MidiKey::note, 9, 0x33, "deck.pad.4", 1, true, true, Binding::absolute, 4 },
    });

    // Looked up by its MSB, but the binding must hold both halves: 19 and 19 + 32 = 51.
    const auto* fader = bound (map, MidiKey::cc, 2, 19);
    ASSERT_NE (fader, nullptr);
    EXPECT_EQ (fader->midi, (MidiKey { MidiKey::cc14, 2, 19, 51 }));

    const auto* meter = output (map, 2, 2); // printed NOTE, sent as B1 02
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->action, "ch.vu");
    // output does not compare types, so a meter transcribed as a note would otherwise pass. B1 is
    // a control change on channel 2.
    EXPECT_EQ (meter->midi.type, MidiKey::cc);
    EXPECT_EQ (meter->deck, 2);

    // From the map's mode number to a pad mode index. Several modes may share one: 2 and 6 both
    // give 5, 5 and 8 both give 6.
    EXPECT_EQ (map.padModes, (std::map<int, int> { { 1, 0 }, { 2, 5 }, { 3, 3 }, { 4, 4 }, { 5, 6 }, { 6, 5 }, { 7, 1 }, { 8, 6 } }));
}

TEST (ChartedMaps, Rev1)
{
    const auto map = builtIn ("ddjrev1_tarnmap");
    ASSERT_EQ (map.bindings.size(), 738u);
    // No outputs, although many controls below are lit: a lamp answering to the control's own
    // message is kept in that binding's led.
    EXPECT_EQ (expectOneControlPerMessage (map), 0);

    // Deck controls sit on the channel of their deck, 1 to 4. Pads use the same digits as above:
    // 0x57 on channel 15 is mode 6, pad 8, and 0x23 on channel 12 is mode 3, pad 4.
    expectCases (map, {
        { MidiKey::note, 3, 11, "deck.play", 3, false, true, Binding::absolute },
        { MidiKey::note, 4, 72, "deck.cue", 4, true, true, Binding::absolute },
        { MidiKey::note, 7, 63, "shift", 0, false, false, Binding::absolute },
        { MidiKey::note, 2, 20, "deck.loop_auto", 2, false, true, Binding::absolute },
        { MidiKey::note, 1, 18, "deck.loop_half", 1, false, false, Binding::absolute },
        { MidiKey::cc, 4, 34, "deck.jog_scratch", 4, false, false, Binding::relative64 },
        { MidiKey::cc, 1, 38, "deck.jog_bend", 1, true, false, Binding::relative64 },
        { MidiKey::note, 3, 103, "deck.jog_touch", 3, true, false, Binding::absolute },
        { MidiKey::cc, 2, 37, "deck.tempo", 2, true, false, Binding::absolute },  // SHIFT+Tempo, LSB half
        { MidiKey::cc, 4, 19, "ch.fader", 4, false, false, Binding::absolute },
        { MidiKey::cc, 3, 36, "ch.trim", 3, false, false, Binding::absolute },
        { MidiKey::cc, 7, 26, "ch.filter", 4, false, false, Binding::absolute },
        { MidiKey::cc, 7, 63, "xfader", 0, false, false, Binding::absolute },
        { MidiKey::cc, 7, 45, "hp.level", 0, false, false, Binding::absolute },
        { MidiKey::note, 2, 84, "ch.cue", 2, false, true, Binding::absolute },
        { MidiKey::note, 3, 114, "deck.select", 3, false, true, Binding::absolute },
        { MidiKey::note, 1, 60, "deck.select", 1, false, false, Binding::absolute },
        { MidiKey::cc, 7, 64, "browse.turn", 0, false, false, Binding::relative2c },
        { MidiKey::cc, 6, 84, "fx.select", 0, false, false, Binding::relative2c },
        { MidiKey::note, 7, 73, "deck.load", 4, false, false, Binding::absolute },
        { MidiKey::note, 5, 80, "fx.on", 0, false, false, Binding::absolute },
        { MidiKey::note, 6, 113, "fx.button.2", 0, false, true, Binding::absolute },
        { MidiKey::cc, 5, 38, "fx.knob.3", 0, false, false, Binding::absolute },
        { MidiKey::note, 4, 30, "deck.pad_mode.loop", 4, false, true, Binding::absolute, 2 },
        { MidiKey::note, 1, 111, "deck.pad_mode.pad_scratch", 1, true, true, Binding::absolute, 8 },
        { MidiKey::note, 8, 0, "deck.pad.1", 1, false, true, Binding::absolute, 1 },
        { MidiKey::note, 15, 0x57, "deck.pad.8", 4, true, true, Binding::absolute, 6 },   // ROLL
        { MidiKey::note, 12, 0x23, "deck.pad.4", 3, false, false, Binding::absolute, 3 }, // TRACKING SCRATCH: unlit
    });

    // Reached by the MSB here. The shifted tempo in the table has a key of its own, so CC 37 must
    // not lead to this binding.
    const auto* tempo = bound (map, MidiKey::cc, 1, 0);
    ASSERT_NE (tempo, nullptr);
    EXPECT_EQ (tempo->midi, (MidiKey { MidiKey::cc14, 1, 0, 32 }));

    // Modes 3 and 8 have no entry although pads and buttons above carry them, so a reader of
    // padModes must expect a missing key. Mode 6, the ROLL pads, gives 2, the index
    // deck.pad_mode.ROLL resolves to.
    EXPECT_EQ (map.padModes, (std::map<int, int> { { 1, 0 }, { 2, 1 }, { 4, 4 }, { 5, 3 }, { 6, 2 } }));
}

TEST (ChartedMaps, Inpulse500)
{
    const auto map = builtIn ("djcontrolinpulse500_tarnmap");
    ASSERT_EQ (map.bindings.size(), 459u);
    // Far more outputs than the other two maps, since meters and other indicators are bindings
    // without a control behind them.
    EXPECT_EQ (expectOneControlPerMessage (map), 63);

    // The sheet's channel column counts from zero: status 91 is channel 2.
    expectCases (map, {
        { MidiKey::note, 2, 7, "deck.play", 1, false, true, Binding::absolute },
        { MidiKey::note, 6, 6, "deck.cue", 2, true, true, Binding::absolute },
        { MidiKey::note, 3, 4, "shift", 2, false, false, Binding::absolute },
        { MidiKey::note, 2, 3, "deck.vinyl_mode", 1, false, true, Binding::absolute },
        { MidiKey::cc, 2, 10, "deck.jog_scratch", 1, false, false, Binding::relative2c },
        { MidiKey::cc, 6, 9, "deck.jog_bend", 2, true, false, Binding::relative2c },
        { MidiKey::cc, 3, 8, "deck.tempo", 2, false, false, Binding::absolute },   // not the jog touch printed on it
        { MidiKey::cc, 2, 32, "ch.fader", 1, false, false, Binding::absolute },    // LSB printed B1 00
        { MidiKey::cc, 5, 0, "ch.fader", 1, true, false, Binding::absolute },      // +Shift MSB printed B4 20
        { MidiKey::cc, 3, 37, "ch.trim", 2, false, false, Binding::absolute },
        { MidiKey::cc, 1, 0, "xfader", 0, false, false, Binding::absolute },
        { MidiKey::cc, 1, 36, "hp.level", 0, false, false, Binding::absolute },
        { MidiKey::note, 5, 12, "ch.cue", 1, true, true, Binding::absolute },      // its MIDI OUT cell malformed
        { MidiKey::note, 6, 13, "deck.load", 2, true, false, Binding::absolute },  // printed channel 4
        { MidiKey::cc, 1, 1, "browse.turn", 0, false, false, Binding::relative2c },
        { MidiKey::note, 4, 0, "browse.back", 0, true, false, Binding::absolute },
        { MidiKey::note, 1, 20, "fx.on", 0, false, true, Binding::absolute },
        { MidiKey::note, 3, 67, "unknown", 2, false, false, Binding::absolute },   // Mode 4A, printed with status 91
        { MidiKey::note, 2, 21, "unknown", 1, true, true, Binding::absolute, 7 },  // Mode 7
        { MidiKey::note, 7, 0, "deck.pad.1", 1, false, true, Binding::absolute, 1 },
        { MidiKey::note, 8, 0x7F, "deck.pad.8", 2, true, true, Binding::absolute, 8 },
        { MidiKey::note, 7, 0x18, "deck.pad.1", 1, true, true, Binding::absolute, 2 }, // a row split over two lines
    });

    // Left out as ambiguous: Guides and Assistant, both printed 90 01; the jog
    // touch, printed on the tempo fader's MSB, which stays the fader's alone.
    EXPECT_EQ (bound (map, MidiKey::note, 1, 1), nullptr);
    // at fails the test if the fader's key is gone, which the walk over existing keys above can't
    // notice.
    EXPECT_EQ (map.index.at (ControllerMap::dispatchKey (MidiKey::cc, 2, 8)).size(), 1u);

    // Here shift is part of the note, not the channel: a low digit of 8 or more means shifted.
    // 0x7F is mode 8, shifted pad 8; 0x18 is mode 2, shifted pad 1; so 0x40 is mode 5, plain pad
    // 1.
    const auto* pad = bound (map, MidiKey::note, 8, 0x40);
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->ledOn, 127);
    EXPECT_EQ (pad->ledOff, 0);
    EXPECT_TRUE (map.padModes.empty()); // the sheet names no pad mode

    // Channel 3 is deck 2 on this device, as for its other controls, so channel and deck must not
    // be taken for the same number.
    const auto* deckMeter = output (map, 3, 64);
    ASSERT_NE (deckMeter, nullptr);
    EXPECT_EQ (deckMeter->action, "ch.vu");
    EXPECT_EQ (deckMeter->deck, 2);
    const auto* master = output (map, 1, 65);
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->action, "master.vu_r");

    // A name missing from the JSON reads as an empty var, which converts to 0. The expected values
    // are all nonzero, so a lost colour fails.
    const auto palettes = map.json["palettes"];
    EXPECT_EQ ((int) palettes["pads"]["Blue"], 0x03);
    EXPECT_EQ ((int) palettes["pads"]["White"], 0x7F);
    EXPECT_EQ ((int) palettes["energy"]["Navy Blue Full bright fade"], 0x38); // printed 37 again
    EXPECT_EQ ((int) palettes["energy"]["Deep Sky Blue Full bright"], 0x05);   // printed with status 09
    // Property names are unique within an object, so two rows transcribed under the same name
    // would merge and lower this count.
    EXPECT_EQ (palettes["energy"].getDynamicObject()->getProperties().size(), 97);
}

} // namespace
} // namespace corandel
