/*
 * Feeds MIDI messages to a Router and checks what comes out: first the static decode by itself,
 * then the commands, parameter values and UI events that follow from a port's map and its learned
 * bindings. A typical test opens a port from JSON map text, feeds messages under that port's name
 * and compares sent() with the expected list, in order. Reading sent() also empties it, so a
 * comparison covers just the messages fed since the last one. Maps and bindings count decks from
 * 1, while commands and parameter arrays count them from 0.
 */
#include "control/RouterRig.h"

#include <cmath>

namespace corandel::test
{
namespace
{

// Takes the raw status byte, whose low four bits count channels from 0: 0x95 is a note-on on
// channel 6, not 5.
juce::MidiMessage bytes (int a, int b, int c) { return juce::MidiMessage (a, b, c); }

// Decoding is tested without a port or a map, since it needs nothing but the message.
TEST (RouterDecode, MessagesToKeysAndRawValues)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        bool ok;
        // In rows with ok false the -1 entries are placeholders that are not compared; the channel
        // is compared in every row.
        int type, channel, number, value;
    };
    // Pitch bend carries its low seven bits first: 0x05, 0x01 gives 5 + 1 * 128 = 133, and 0x7F,
    // 0x7F gives 127 + 127 * 128 = 16383. Data bytes missing from a short message count as 0, so a
    // lone 0x93 becomes note 0 released on channel 4. Refused messages still report their channel,
    // which is 0 for those that have none, such as the clock.
    const Case cases[] = {
        { "note-on", bytes (0x90, 60, 100), true, MidiKey::note, 1, 60, 100 },
        { "note-on velocity 0 is a release", bytes (0x95, 7, 0), true, MidiKey::note, 6, 7, 0 },
        { "note-off keeps no velocity", bytes (0x8F, 10, 64), true, MidiKey::note, 16, 10, 0 },
        { "pitch bend top", bytes (0xE2, 0x7F, 0x7F), true, MidiKey::pitchbend, 3, 0, 16383 },
        { "pitch bend centre", bytes (0xE0, 0x00, 0x40), true, MidiKey::pitchbend, 1, 0, 8192 },
        { "pitch bend LSB first", bytes (0xE0, 0x05, 0x01), true, MidiKey::pitchbend, 1, 0, 133 },
        { "control change", bytes (0xB6, 64, 65), true, MidiKey::cc, 7, 64, 65 },
        { "poly aftertouch", bytes (0xA0, 60, 10), false, -1, 1, -1, -1 },
        { "channel pressure", juce::MidiMessage (0xD3, 10), false, -1, 4, -1, -1 },
        { "program change", juce::MidiMessage::programChange (2, 3), false, -1, 2, -1, -1 },
        { "clock", juce::MidiMessage (0xF8), false, -1, 0, -1, -1 },
        { "a note-on cut short", juce::MidiMessage ("\x93", 1, 0), true, MidiKey::note, 4, 0, 0 },
        { "a control change cut short", juce::MidiMessage ("\xB1\x07", 2, 0), true, MidiKey::cc, 2, 7, 0 },
        { "system exclusive", juce::MidiMessage::createSysExMessage ("\x01\x02", 2), false, -1, 0, -1, -1 },
    };

    for (const auto& c : cases)
    {
        // Channel 99 matches no row, so decode must write the channel even when it returns false.
        // The 42 must survive, because a single message cannot tell which LSB number a binding
        // pairs with it.
        MidiKey key { -1, 99, -1, 42 };
        int value = -1;
        EXPECT_EQ (Router::decode (c.message, key, value), c.ok) << c.what;
        EXPECT_EQ (key.channel, c.channel) << c.what;
        EXPECT_EQ (key.lsb, 42) << c.what; // never touched
        if (c.ok)
        {
            EXPECT_EQ (key.type, c.type) << c.what;
            EXPECT_EQ (key.number, c.number) << c.what;
            EXPECT_EQ (value, c.value) << c.what;
        }
    }
}

// One map serves all rows of DispatchValueRules, so a number reused here changes what those rows
// expect. Note 1 on channel 3 is bound twice on purpose. CC 20 on channel 2 has no LSB number, and
// CC 37 has no encoding, to show what is assumed in each case.
const char* const kRuleControls = R"(
    {"action": "deck.tempo", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 7}},
    {"action": "deck.jog_bend", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 34, "encoding": "relative_2c"}},
    {"action": "deck.jog_bend", "deck": 2, "midi": {"type": "cc", "channel": 1, "number": 35, "encoding": "relative_64"}},
    {"action": "deck.jog_bend", "deck": 3, "midi": {"type": "cc", "channel": 1, "number": 36, "encoding": "relative_signbit"}},
    {"action": "deck.jog_scratch", "deck": 4, "midi": {"type": "cc", "channel": 1, "number": 37}},
    {"action": "deck.tempo", "deck": 2, "midi": {"type": "cc14", "channel": 1, "msb": 19, "lsb": 51}},
    {"action": "deck.tempo", "deck": 3, "midi": {"type": "cc14", "channel": 2, "msb": 20}},
    {"action": "deck.tempo", "deck": 4, "midi": {"type": "pitchbend", "channel": 2}},
    {"action": "deck.play", "deck": 1, "midi": {"type": "pitchbend", "channel": 3}},
    {"action": "deck.play", "deck": 2, "midi": {"type": "cc", "channel": 1, "number": 9}},
    {"action": "deck.nudge_up", "deck": 2, "midi": {"type": "cc", "channel": 1, "number": 10}},
    {"action": "deck.nudge_up", "deck": 3, "midi": {"type": "cc", "channel": 1, "number": 11, "encoding": "relative_64"}},
    {"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 3, "number": 1}},
    {"action": "deck.sync", "deck": 2, "midi": {"type": "note", "channel": 3, "number": 1}},
    {"action": "deck.cue", "deck": 3, "midi": {"type": "note", "channel": 3, "number": 2}},
    {"action": "deck.play", "deck": 4, "midi": {"type": "note", "channel": 3, "number": 3}}
)";

// Table of the rules that turn a raw value into a command: scaling, relative encodings, press
// thresholds, and which binding acts when several share a key.
TEST_F (RouterRig, DispatchValueRules)
{
    // The 14-bit range has no exact middle: 8192 of 16383 gives 1 / 16383, about 0.00006, and not
    // 0. A 7-bit 64, by contrast, is expected as exactly 0.
    const double centre14 = 2 * 8192 / 16383.0 - 1;

    struct Row
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        std::vector<Sent> expected;
        bool learnedSync = false; // the port has a learned "deck.sync" on note 3 ch 3
    };
    // Above its detent a 7-bit control has 63 steps for half the range, so 65 lies 1/126 past the
    // middle. The relative encodings read one byte differently: 127 is -1 in relative_2c, while
    // 0x7F in relative_signbit is -63, bit 6 being the sign. A 14-bit MSB also clears the LSB kept
    // so far: after LSB 5, MSB 127 gives 127 * 128 = 16256 and not 16261. For a pitch bend, 0x7F,
    // 0x3F is 8191, one short of a press, and 0x00, 0x40 is 8192.
    const Row rows[] = {
        { "absolute 7-bit top and bottom", { bytes (0xB0, 7, 127), bytes (0xB0, 7, 0) },
          { { Cmd::tempo, 0, 1.0 }, { Cmd::tempo, 0, -1.0 } } },
        { "absolute 7-bit at its detent is the exact centre", { bytes (0xB0, 7, 64), bytes (0xB0, 7, 65) },
          { { Cmd::tempo, 0, 0.0 }, { Cmd::tempo, 0, 2 * (0.5 + 1 / 126.0) - 1 } } },
        { "relative_2c", { bytes (0xB0, 34, 1), bytes (0xB0, 34, 127), bytes (0xB0, 34, 64) },
          { { Cmd::jogBend, 0, 1 }, { Cmd::jogBend, 0, -1 }, { Cmd::jogBend, 0, -64 } } },
        { "relative_64", { bytes (0xB0, 35, 65), bytes (0xB0, 35, 63), bytes (0xB0, 35, 0) },
          { { Cmd::jogBend, 1, 1 }, { Cmd::jogBend, 1, -1 }, { Cmd::jogBend, 1, -64 } } },
        { "relative_signbit", { bytes (0xB0, 36, 0x41), bytes (0xB0, 36, 0x03), bytes (0xB0, 36, 0x7F) },
          { { Cmd::jogBend, 2, -1 }, { Cmd::jogBend, 2, 3 }, { Cmd::jogBend, 2, -63 } } },
        { "a jog written without an encoding is offset-64", { bytes (0xB0, 37, 66) },
          { { Cmd::jogScratch, 3, 2 } } },
        { "14-bit MSB then LSB acts twice", { bytes (0xB0, 19, 64), bytes (0xB0, 51, 0) },
          { { Cmd::tempo, 1, centre14 }, { Cmd::tempo, 1, centre14 } } },
        { "14-bit LSB before any MSB joins MSB 0, then the MSB", { bytes (0xB0, 51, 5), bytes (0xB0, 19, 127), bytes (0xB0, 51, 127) },
          { { Cmd::tempo, 1, 2 * 5 / 16383.0 - 1 }, { Cmd::tempo, 1, 2 * (127 * 128) / 16383.0 - 1 }, { Cmd::tempo, 1, 1.0 } } },
        { "14-bit without an LSB number by its MSB alone", { bytes (0xB1, 20, 32) },
          { { Cmd::tempo, 2, 2 * (32 * 128) / 16383.0 - 1 } } },
        { "pitch bend", { bytes (0xE1, 0x7F, 0x7F), bytes (0xE1, 0, 0) },
          { { Cmd::tempo, 3, 1.0 }, { Cmd::tempo, 3, -1.0 } } },
        { "pitch bend presses from 8192 up", { bytes (0xE2, 0x7F, 0x3F), bytes (0xE2, 0x00, 0x40) },
          { { Cmd::playPause, 0 } } },
        { "an absolute CC button presses from 1", { bytes (0xB0, 9, 1) },
          { { Cmd::playPause, 1 } } },
        { "an absolute CC is released only at 0", { bytes (0xB0, 10, 1), bytes (0xB0, 10, 0) },
          { { Cmd::nudge, 1, 0.04 }, { Cmd::nudge, 1, 0 } } },
        { "a relative CC presses above 63", { bytes (0xB0, 11, 63), bytes (0xB0, 11, 64) },
          { { Cmd::nudge, 2, 0 }, { Cmd::nudge, 2, 0.04 } } },
        { "two bindings on one key both act, in map order", { bytes (0x92, 1, 127) },
          { { Cmd::playPause, 0 }, { Cmd::syncOn, 1 } } },
        { "a learned binding on the key is the only one that acts", { bytes (0x92, 1, 127) },
          { { Cmd::syncOn, 0 } }, true },
        { "a note-on with velocity 0 is a release", { bytes (0x92, 2, 100), bytes (0x92, 2, 0) },
          { { Cmd::cuePress, 2 }, { Cmd::cueRelease, 2 } } },
        { "a key no binding uses", { bytes (0xB0, 99, 1), bytes (0x9F, 1, 127) }, {} },
        { "messages that carry no control", { juce::MidiMessage::programChange (1, 3), juce::MidiMessage (0xF8) }, {} },
    };

    int n = 0;
    for (const auto& row : rows)
    {
        // A fresh port for every row: its 14-bit halves start at 0.
        const juce::String name = "RIG " + juce::String (++n);
        // Ports of earlier rows stay open, and of two ports with the same name the first one
        // dispatches, so a repeated name would send this row's messages to an old port.
        auto& port = openPort (mapWith (kRuleControls), name);
        // The learned sync is for deck 1 while the map's sync on the same note is for deck 2, so
        // the deck in the command shows which of the two bindings acted.
        if (row.learnedSync)
        {
            Binding learned;
            learned.action = "deck.sync";
            learned.deck = 1;
            learned.midi = { MidiKey::note, 3, 1, -1 };
            port.learned.push_back (learned);
        }
        for (const auto& m : row.messages)
            feed (m, name);
        EXPECT_EQ (sent(), row.expected) << row.what;
    }
}

// CC 69 is 5 ticks from 64. The command counts in 720 ticks per turn, so at 360 ticks per turn the
// 5 become 5 * 720 / 360 = 10.
TEST_F (RouterRig, JogsTurnByTheMapsTicksPerTurn)
{
    openPort (mapWith (R"({"action": "deck.jog_scratch", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 34}})",
                       R"("jog_ticks_per_rev": 360)"));
    cc (1, 34, 69);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::jogScratch, 0, 10 } }));
}

// The map declares 360 ticks per turn just to show that learned jogs ignore it. Learned buttons
// differ from mapped ones as well: an absolute CC in a map presses from 1, a learned CC from 64.
TEST_F (RouterRig, LearnedBindingsUseTheirOwnScaleAndThresholds)
{
    auto& port = openPort (mapWith (R"({"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}})",
                                    R"("jog_ticks_per_rev": 360)"));
    // Appends straight to the port's list, without a capture, so that bindings LEARN itself would
    // not make, such as one on pitch bend, can be tested.
    auto learn = [&] (const char* action, int deck, MidiKey key, int encoding = Binding::absolute) {
        Binding b;
        b.action = action;
        b.deck = deck;
        b.midi = key;
        b.encoding = encoding;
        port.learned.push_back (b);
    };
    learn ("deck.jog_scratch", 1, { MidiKey::cc, 1, 20, -1 }, Binding::relative64);
    learn ("deck.play", 2, { MidiKey::cc, 1, 21, -1 });
    learn ("master.level", 0, { MidiKey::pitchbend, 4, 0, -1 });
    learn ("hp.level", 0, { MidiKey::cc, 1, 22, -1 });

    cc (1, 20, 69);     // 720 ticks per turn, whatever the map says
    cc (1, 21, 63);     // a learned CC presses above 63 only
    cc (1, 21, 64);
    // The 63 leaves no trace because a release of deck.play sends no command; the single playPause
    // comes from the 64.
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::jogScratch, 0, 5 }, { Cmd::playPause, 1 } }));

    // A pitch bend from a hand-edited file is scaled as a pitch bend.
    feed (bytes (0xE3, 0x7F, 0x7F));
    EXPECT_FLOAT_EQ (params().master.load(), 1.0f);
    feed (bytes (0xE3, 0x00, 0x40));
    // 8192 of 16383 is slightly more than one half, about 0.50003. The exact centre of a 7-bit
    // control does not apply to a pitch bend.
    EXPECT_FLOAT_EQ (params().master.load(), (float) (8192 / 16383.0));
    cc (1, 22, 127);
    EXPECT_FLOAT_EQ (params().phones.load(), 1.0f);
}

// When one CC of a 14-bit pair is learned for something else, the map's binding for the pair must
// stop as a whole, whichever half was taken.
TEST_F (RouterRig, ALearnedHalfOfAFourteenBitControlTakesTheWholeControl)
{
    auto& port = openPort (mapWith (R"(
        {"action": "ch.fader", "deck": 1, "midi": {"type": "cc14", "channel": 1, "msb": 19, "lsb": 51}},
        {"action": "deck.tempo", "deck": 2, "midi": {"type": "cc14", "channel": 1, "msb": 0, "lsb": 32}},
        {"action": "ch.fader", "deck": 3, "midi": {"type": "cc14", "channel": 2, "msb": 19, "lsb": 51}})"));
    Binding learned;
    learned.action = "ch.trim";
    learned.deck = 1;
    // CC 19 is the coarse half of deck 1's fader, and CC 32 below is the fine half of deck 2's
    // tempo, so both directions are covered.
    learned.midi = { MidiKey::cc, 1, 19, -1 };
    port.learned.push_back (learned);
    learned.midi = { MidiKey::cc, 1, 32, -1 };
    port.learned.push_back (learned);

    // The fine half alone would join a stale MSB of 0: channel 1 muted.
    params().channels[0].fader = 0.5f;
    // CC 19 goes to the learned trim, where 127 is the top of the range, +12. CC 51 has no binding
    // of its own and must not move the fader from 0.5.
    cc (1, 19, 127);
    cc (1, 51, 127);
    EXPECT_FLOAT_EQ (params().channels[0].fader.load(), 0.5f);
    EXPECT_FLOAT_EQ (params().channels[0].trim.load(), 12.0f);
    // The coarse half alone would drop deck 2's pitch to minus the range.
    cc (1, 0, 64);
    EXPECT_TRUE (sent().empty());
    // The same numbers on another channel are not shadowed.
    cc (2, 19, 0);
    EXPECT_FLOAT_EQ (params().channels[2].fader.load(), 0.0f);
}

TEST_F (RouterRig, OnlyThePortOfTheSameNameDispatchesAndTheFirstOfTwoWins)
{
    const auto controls = R"({"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}})";
    openPort (mapWith (controls), "DECKS");
    auto& second = openPort (mapWith (controls), "DECKS");
    // Without a map this port cannot send anything, so the one command expected below shows that
    // the lookup stopped at the first port.
    second.mapIndex = -1;
    openPort (mapWith (controls), "decks");
    router->openPorts.back()->mapIndex = -1;

    feed (bytes (0x90, 1, 127), "DECKS");
    EXPECT_EQ (sent().size(), 1u);
    feed (bytes (0x90, 1, 127), "decks");   // names compare exactly; that port has no map
    feed (bytes (0x90, 1, 127), "OTHER");
    feed (bytes (0x90, 1, 127), {});
    EXPECT_TRUE (sent().empty());
}

// The pads of this controller send a different note for each page, so a pad acts by the page its
// note belongs to, even when the deck's own pad mode is another one.
TEST_F (RouterRig, EveryPadPageOfTheDdjSb3PlaysInTheModeOfItsPage)
{
    openBuiltIn ("DDJ-SB3", "DDJ-SB3 MIDI 1");
    // Presses and releases one pad. The channel is given from 1 as in the maps, hence the - 1 for
    // the status byte, and velocity 0 is the release.
    auto pad = [&] (int channel, int number) {
        feed (bytes (0x90 + channel - 1, number, 127), "DDJ-SB3 MIDI 1");
        feed (bytes (0x90 + channel - 1, number, 0), "DDJ-SB3 MIDI 1");
    };

    // Deck 1 stays in hot-cue mode; the controller shows another page.
    pad (8, 0);     // HOT CUE, pad 1
    pad (8, 10);    // SHIFT+HOT CUE, pad 3
    pad (8, 82);    // ROLL, pad 3
    pad (8, 64);    // BEAT JUMP, pad 1
    pad (8, 79);    // SHIFT+BEAT JUMP, pad 8
    // The last number is the pad, counted from 0: note 79 is pad 8, index 7. Releasing a roll pad
    // ends the roll, but releasing a beat-jump pad sends the hot-cue release of the deck's current
    // mode; the jump itself is finished at the press.
    EXPECT_EQ (sent(), (std::vector<Sent> {
                           { Cmd::hotCuePress, 0, 0, 0 }, { Cmd::hotCueRelease, 0, 0, 0 },
                           { Cmd::hotCueClear, 0, 0, 2 }, { Cmd::hotCueRelease, 0, 0, 2 },
                           { Cmd::rollStart, 0, 0.125 }, { Cmd::rollEnd, 0 },
                           { Cmd::beatJump, 0, -1 }, { Cmd::hotCueRelease, 0, 0, 0 },
                           { Cmd::beatJump, 0, 32 }, { Cmd::hotCueRelease, 0, 0, 7 } }));

    // The pages of modes this program lacks never write a hot cue.
    pad (8, 32);    // PAD SCRATCH
    pad (8, 96);    // SLICER
    pad (8, 112);   // TRANS
    pad (11, 120);  // deck 4, SHIFT+TRANS
    EXPECT_TRUE (sent().empty());

    // Their mode buttons change nothing either.
    pad (1, 32);
    EXPECT_EQ (router->padMode[0].load(), 0);
    pad (1, 30);    // FADE MIX is the fx pad mode
    EXPECT_EQ (router->padMode[0].load(), 5);
    // One event for two button presses: the unsupported mode posts nothing, and neither do the
    // releases that pad() sends.
    EXPECT_EQ (posted(), (std::vector<UiEvent> { { Router::Ui::padMode, 0, 5, {} } }));
}

TEST_F (RouterRig, ArbitraryBytesThroughTheDdjSb3MapStayInRange)
{
    openBuiltIn ("DDJ-SB3", "DDJ-SB3 MIDI 1");
    // The fixed seed makes a failing run repeat exactly.
    juce::Random random (19);
    for (int i = 0; i < 20000; ++i)
    {
        // Status bytes run from 0x80 to 0xEF, the channel messages. Data bytes go up to 255,
        // beyond the 127 that MIDI allows, and the length below varies from 1 to 3 bytes, so
        // incomplete messages occur too.
        const juce::uint8 data[3] = { (juce::uint8) (0x80 + random.nextInt (0x70)), (juce::uint8) random.nextInt (256),
                                      (juce::uint8) random.nextInt (256) };
        feed (juce::MidiMessage (data, 1 + random.nextInt (3), 0), "DDJ-SB3 MIDI 1");
        if (i % 1000 == 0)
            sent();
    }
    for (const auto& c : sent())
        EXPECT_TRUE (std::isfinite (c.value) && c.deck >= 0 && c.deck <= 3) << c;
    // Parameters hold just their latest value, so this looks at the state left after the whole
    // run.
    for (auto& channel : params().channels)
        for (float x : { channel.fader.load(), channel.hi.load(), channel.mid.load(), channel.low.load(), channel.fx.load() })
            EXPECT_TRUE (x >= 0.0f && x <= 1.0f) << x;
    EXPECT_TRUE (params().xfader.load() >= 0.0f && params().xfader.load() <= 1.0f);
    posted();
}

// A clock message from no input can reach no binding, yet it must still count as a sign of life
// from MIDI.
TEST_F (RouterRig, EveryMessageIsTimeStampedAlsoWhenDropped)
{
    router->handleIncomingMidiMessage (nullptr, juce::MidiMessage (0xF8));
    EXPECT_NE (router->lastMidiMs.load(), 0u);
}

// The map binds both a note and the pitch bend, so a note-on that slipped through would show up as
// a cuePress ahead of the two expected commands.
TEST_F (RouterRig, WhileLearnIsArmedNoteOnsAndControlChangesDoNotAct)
{
    openPort (mapWith (R"(
        {"action": "deck.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}},
        {"action": "deck.tempo", "deck": 1, "midi": {"type": "pitchbend", "channel": 1}})"));
    router->learning = true;

    note (1, 1, 127);            // captured by LEARN, from any input
    feed (bytes (0x90, 1, 127), "ANOTHER");
    note (1, 1, 0);              // releases and pitch bends still act
    feed (bytes (0xE0, 0x7F, 0x7F));
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::cueRelease, 0 }, { Cmd::tempo, 0, 1.0 } }));
}

// Stricter than LEARN: releases and pitch bends of the checked port are held back as well. Both
// ports have the same map, so the port's name alone decides.
TEST_F (RouterRig, NothingOfTheControllerUnderCheckActs)
{
    const auto controls = R"(
        {"action": "deck.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}},
        {"action": "deck.tempo", "deck": 1, "midi": {"type": "pitchbend", "channel": 1}})";
    openPort (mapWith (controls), "CHECKED");
    openPort (mapWith (controls), "OTHER");
    router->checkPort = "CHECKED";
    router->checking = true;

    feed (bytes (0x90, 1, 127), "CHECKED");
    feed (bytes (0x90, 1, 0), "CHECKED");
    feed (bytes (0xE0, 0x7F, 0x7F), "CHECKED");
    EXPECT_TRUE (sent().empty());

    feed (bytes (0x90, 1, 127), "OTHER");
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::cuePress, 0 } }));
}

} // namespace
} // namespace corandel::test
