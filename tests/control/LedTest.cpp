/*
 * Checks what the router sends to a controller's lamps and meters: the value each rule picks, the
 * blink, the message bytes, and what gets resent or held back. A test opens a port with a map,
 * sets deck, mixer or pad state directly, runs a pass and reads the captured messages back as
 * (status, number) -> value. The port remembers in ledState what it last sent for each binding, so
 * a second pass yields changes only, and a test that wants everything again has to reset that
 * memory. Tests about timing go through timerCallback instead, which also moves the tick count
 * behind the blink.
 */
#include "control/RouterRig.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

namespace corandel::test
{
namespace
{

// Each button lamp has the same note number as its button, so a test can name a control by that
// one number. With the default state 17 of the 22 entries send a value; 12, 16, 17, 23 and 24 stay
// silent. Adding an entry changes the count expected in
// OnlyChangedValuesAreSentAndAResetSendsEverythingAgain.
const char* const kLedControls = R"(
    {"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}, "led": {"type": "note", "channel": 1, "number": 1}},
    {"action": "deck.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 2}, "led": {"type": "note", "channel": 1, "number": 2}},
    {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 3}, "led": {"type": "note", "channel": 1, "number": 3}},
    {"action": "deck.vinyl_mode", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 4}, "led": {"type": "note", "channel": 1, "number": 4}},
    {"action": "deck.keylock", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 5}, "led": {"type": "note", "channel": 1, "number": 5}},
    {"action": "deck.pad_mode.loop", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 6}, "led": {"type": "note", "channel": 1, "number": 6}},
    {"action": "deck.loop_in", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 7}, "led": {"type": "note", "channel": 1, "number": 7}},
    {"action": "ch.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 8}, "led": {"type": "note", "channel": 1, "number": 8}},
    {"action": "ch.on", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 9}, "led": {"type": "note", "channel": 1, "number": 9}},
    {"action": "fx.on", "midi": {"type": "note", "channel": 1, "number": 10}, "led": {"type": "note", "channel": 1, "number": 10}},
    {"action": "deck.pad.1", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}, "led": {"type": "note", "channel": 1, "number": 11}},
    {"action": "deck.pad.3", "deck": 1, "pad_mode": "roll", "midi": {"type": "note", "channel": 1, "number": 12}, "led": {"type": "note", "channel": 1, "number": 12}},
    {"action": "deck.pad.2", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 13}, "led": {"type": "note", "channel": 1, "number": 13}},
    {"action": "deck.loop_auto", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 14}, "led": {"type": "note", "channel": 1, "number": 14}},
    {"action": "deck.reloop", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 15}, "led": {"type": "note", "channel": 1, "number": 15}},
    {"action": "deck.tempo", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 16}, "led": {"type": "note", "channel": 1, "number": 16}},
    {"action": "deck.play", "midi": {"type": "note", "channel": 1, "number": 17}, "led": {"type": "note", "channel": 1, "number": 17}},
    {"action": "ch.vu", "deck": 1, "direction": "out", "midi": {"type": "cc", "channel": 1, "number": 20}},
    {"action": "master.vu_l", "midi": {"type": "cc", "channel": 1, "number": 21}},
    {"action": "master.vu_r", "midi": {"type": "cc", "channel": 1, "number": 22}},
    {"action": "ch.vu", "midi": {"type": "cc", "channel": 1, "number": 23}},
    {"action": "deck.play", "deck": 1, "direction": "out", "midi": {"type": "note", "channel": 1, "number": 24}}
)";

class RouterLeds : public RouterRig
{
protected:
    // What one pass sends to a port: (status, number) -> value.
    std::map<std::pair<int, int>, int> pass (Router::Port& port)
    {
        {
            // The inner braces release the lock before the captured messages are read, so it
            // covers sendLeds and nothing else.
            std::lock_guard<RouterMutex> lock (router->mutex);
            router->sendLeds (port);
        }
        std::map<std::pair<int, int>, int> shown;
        // Folding into a map loses the order and keeps the last value if a key was sent twice.
        // AResetNeverFloodsTheController therefore counts raw messages instead of using this
        // helper.
        for (const auto& m : takeLeds())
            shown[{ m.getRawData()[0], m.getRawData()[1] }] = m.getRawData()[2];
        return shown;
    }

    // Passes until nothing is left to send, past the per-tick cap.
    std::map<std::pair<int, int>, int> settle (Router::Port& port)
    {
        std::map<std::pair<int, int>, int> shown;
        // The bound of 100 ends the loop even if a port never falls silent, so a resend bug shows
        // up as a failed expectation and not as a hang.
        for (int i = 0; i < 100; ++i)
        {
            const auto more = pass (port);
            if (more.empty())
                break;
            // Later passes overwrite earlier ones, which leaves the value the lamp ends up with. A
            // key missing from the result was not sent at all, which differs from a lamp told to
            // go dark.
            for (const auto& [key, value] : more)
                shown[key] = value;
        }
        return shown;
    }

    static int valueOf (const std::map<std::pair<int, int>, int>& shown, int status, int number)
    {
        const auto found = shown.find ({ status, number });
        // MIDI data bytes run from 0 to 127, so -1 cannot be mistaken for a value that was sent.
        return found == shown.end() ? -1 : found->second;
    }

    // Decks count from 0 here but from 1 in the maps, so deck 0 drives the entries with "deck": 1.
    // Position and cue lie 4.0 apart, well beyond the distances that the CUE rows of LedRules
    // probe. The audible flag is left alone; a caller that wants a playing deck sets it
    // afterwards.
    void loadedPausedAwayFromCue (int deck)
    {
        status (deck).loaded = true;
        status (deck).position = 5.0;
        status (deck).cue = 1.0;
    }
};

TEST_F (RouterLeds, LedRules)
{
    struct Row
    {
        const char* what;
        // Stored as a function so that it runs after the loop has restored the defaults; a state
        // set while building the table would be wiped or leak into other rows.
        std::function<void()> state;
        int number;
        int expected; // -1: nothing sent
    };
    // Rows that tell a steady lamp from a blinking one use tick 8, the dark half of the blink,
    // because in the lit half both give 127. The two CUE rows at 1.02 and 1.04 bracket the
    // tolerance around a cue of 1.0: 0.02 away still counts as on the cue, 0.04 does not. rollPad
    // counts pads from 0, so 2 is the pad of "deck.pad.3".
    const Row rows[] = {
        { "PLAY without a track", [] {}, 1, 0 },
        { "PLAY audible", [this] { status (0).loaded = true; status (0).audible = true; }, 1, 127 },
        { "PLAY paused, blink phase 0", [this] { loadedPausedAwayFromCue (0); }, 1, 127 },
        { "PLAY paused, blink phase 1", [this] { loadedPausedAwayFromCue (0); router->ticks = 8; }, 1, 0 },
        { "CUE without a track", [this] { status (0).cueHeld = true; }, 2, 0 },
        { "CUE held while playing", [this] { loadedPausedAwayFromCue (0); status (0).audible = true; status (0).cueHeld = true; }, 2, 127 },
        { "CUE while playing", [this] { loadedPausedAwayFromCue (0); status (0).audible = true; }, 2, 0 },
        { "CUE paused at the cue", [this] { loadedPausedAwayFromCue (0); status (0).position = 1.02; router->ticks = 8; }, 2, 127 },
        { "CUE paused away from it, phase 1", [this] { loadedPausedAwayFromCue (0); status (0).position = 1.04; router->ticks = 8; }, 2, 0 },
        { "SYNC", [this] { status (0).sync = true; }, 3, 127 },
        { "VINYL off", [this] { status (0).vinyl = false; }, 4, 0 },
        { "KEYLOCK", [this] { status (0).keyLock = true; }, 5, 127 },
        { "pad-mode button of the deck's mode", [this] { router->padMode[0] = 1; }, 6, 127 },
        { "pad-mode button of another mode", [] {}, 6, 0 },
        { "loop buttons follow the loop", [this] { status (0).loopActive = true; }, 7, 127 },
        { "AUTO LOOP", [this] { status (0).loopActive = true; }, 14, 127 },
        { "RELOOP without a loop", [] {}, 15, 0 },
        { "headphone CUE", [this] { params().channels[0].cue = true; }, 8, 127 },
        { "channel ON off", [this] { params().channels[0].on = false; }, 9, 0 },
        { "FX ON without a deck", [] {}, 10, 127 },
        { "FX ON off", [this] { params().fxOn = false; }, 10, 0 },
        { "hot-cue pad with its cue set", [this] { status (0).hot[0] = 2.5; }, 11, 127 },
        { "hot-cue pad empty", [] {}, 11, 0 },
        { "loop pad", [this] { router->padMode[0] = 1; status (0).loopActive = true; }, 11, 127 },
        { "beat-jump pad", [this] { router->padMode[0] = 3; }, 11, 0 },
        { "roll pad of a mode that is not the deck's", [this] { router->rollPad[0] = 2; }, 12, -1 },
        { "roll pad holding the roll", [this] { router->padMode[0] = 2; router->rollPad[0] = 2; }, 12, 127 },
        { "roll pad not holding it", [this] { router->padMode[0] = 2; router->rollPad[0] = 1; }, 12, 0 },
        { "pad following the deck into roll", [this] { router->padMode[0] = 2; router->rollPad[0] = 1; }, 13, 127 },
        { "an action without a rule", [] {}, 16, -1 },
        { "a deck action without a deck", [this] { status (0).audible = true; }, 17, -1 },
        { "an output-only control that is no meter", [] {}, 24, -1 },
    };

    int n = 0;
    for (const auto& row : rows)
    {
        // Every row from scratch: the default deck and mixer state, a new port.
        auto& deck = status (0);
        // These resets cover the fields that the rows change. A new row that touches another field
        // needs its reset here too, or the rows after it inherit the change.
        deck.loaded = false;
        deck.audible = false;
        deck.cueHeld = false;
        deck.position = 0.0;
        deck.cue = 0.0;
        deck.sync = false;
        deck.vinyl = true;
        deck.keyLock = false;
        deck.loopActive = false;
        // A negative position means that the hot cue is not set, just as -1 in rollPad below means
        // that no pad holds a roll.
        deck.hot[0] = -1.0;
        params().channels[0].cue = false;
        params().channels[0].on = true;
        params().fxOn = true;
        router->padMode[0] = 0;
        router->rollPad[0] = -1;
        router->ticks = 0;
        row.state();

        // A new port has sent nothing yet, so even a 0 goes out and can be told from the -1 of a
        // silent control. The counter gives each row its own port name.
        auto& port = openPort (mapWith (kLedControls), "LEDS " + juce::String (++n));
        // 0x90 is note-on for channel 1. A dark lamp is also a note-on, with value 0, so one
        // status byte serves both outcomes.
        EXPECT_EQ (valueOf (pass (port), 0x90, row.number), row.expected) << row.what;
    }
}

TEST_F (RouterLeds, MetersShowTheTop48DecibelsInSinglePrecision)
{
    struct Row
    {
        float peak;
        int expected;
    };
    // The scale runs linearly in decibels from -48 to 0. A peak of 0.5 is -6.02 dB, and 41.98 / 48
    // * 127 = 111.07 gives 111. At -24 dB the result is 63.5, right on the rounding edge, so this
    // row reacts to the slightest change in the arithmetic. 0.001 is -60 dB and falls below the
    // scale.
    const Row rows[] = {
        { 1.0f, 127 },
        { 2.0f, 127 },
        { 0.5f, 111 },
        { std::pow (10.0f, -24.0f / 20.0f), 64 },
        { 0.001f, 0 },
        { 0.0f, 0 },
        { -0.5f, 0 },
        { std::numeric_limits<float>::infinity(), 127 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    auto& port = openPort (mapWith (kLedControls));
    for (const auto& row : rows)
    {
        params().peak[0] = row.peak;
        params().masterPeak[0] = row.peak;
        params().masterPeak[1] = row.peak;
        // Neighbouring rows often expect the same value, such as 127 for both 1.0 and 2.0. Without
        // forgetting what was sent, the second of them would send nothing and read as -1.
        port.ledState.assign (port.ledState.size(), Router::kLedUnsent);
        const auto shown = pass (port);
        EXPECT_EQ (valueOf (shown, 0xB0, 20), row.expected) << row.peak;
        EXPECT_EQ (valueOf (shown, 0xB0, 21), row.expected) << row.peak;
        EXPECT_EQ (valueOf (shown, 0xB0, 22), row.expected) << row.peak;
        EXPECT_EQ (valueOf (shown, 0xB0, 23), -1); // a channel meter needs its deck
    }
}

TEST_F (RouterLeds, PlayAndCueBlinkInStepEightTicksOnEightOff)
{
    auto& port = openPort (mapWith (kLedControls));
    loadedPausedAwayFromCue (0);

    std::vector<std::tuple<int, int, int>> changes; // tick, PLAY, CUE
    // The phase changes whenever ticks / 8 does: ticks 1 to 7 are lit, 8 to 15 dark, 16 to 23 lit.
    // The first lit stretch is one tick short because the first callback already runs as tick 1.
    // Going on to 33 shows that nothing more is sent right after the change at 32.
    for (int tick = 1; tick <= 33; ++tick)
    {
        router->timerCallback();
        const auto m = [&] {
            std::map<std::pair<int, int>, int> shown;
            for (const auto& msg : takeLeds())
                shown[{ msg.getRawData()[0], msg.getRawData()[1] }] = msg.getRawData()[2];
            return shown;
        }();
        // Ticks on which neither lamp moved are skipped. If only one of them moved, the other is
        // recorded as -1, so lamps out of step fail the comparison.
        if (valueOf (m, 0x90, 1) >= 0 || valueOf (m, 0x90, 2) >= 0)
            changes.emplace_back (router->ticks, valueOf (m, 0x90, 1), valueOf (m, 0x90, 2));
    }
    juce::ignoreUnused (port);
    EXPECT_EQ (changes, (std::vector<std::tuple<int, int, int>> {
                            { 1, 127, 127 }, { 8, 0, 0 }, { 16, 127, 127 }, { 24, 0, 0 }, { 32, 127, 127 } }));

    // Playing: PLAY steady on, CUE off.
    status (0).audible = true;
    // These are ticks 34 to 53, which cross the phase changes at 40 and 48. A PLAY lamp that still
    // blinked would send something at both.
    for (int tick = 0; tick < 20; ++tick)
        router->timerCallback();
    std::vector<int> play, cue;
    // Whatever is not number 1 lands in the CUE list, so a message for an unrelated lamp fails the
    // test as well. The single 0 expected there ends the lit phase that began at tick 32.
    for (const auto& m : takeLeds())
        (m.getRawData()[1] == 1 ? play : cue).push_back (m.getRawData()[2]);
    EXPECT_TRUE (play.empty());              // it was on already and stays on
    EXPECT_EQ (cue, std::vector<int> { 0 });
}

TEST_F (RouterLeds, OnlyChangedValuesAreSentAndAResetSendsEverythingAgain)
{
    auto& port = openPort (mapWith (kLedControls));
    const auto first = pass (port);
    EXPECT_EQ (first.size(), 17u); // all but a pad of another mode, a rule-less, two deck-less and a non-meter control
    EXPECT_TRUE (pass (port).empty());

    status (0).sync = true;
    params().peak[0] = 1.0f;
    const auto changed = pass (port);
    // Comparing the whole map proves that the other 15 values stayed silent, and that the meter
    // without a deck does not react to the peak of deck 1.
    EXPECT_EQ (changed, (std::map<std::pair<int, int>, int> { { { 0x90, 3 }, 127 }, { { 0xB0, 20 }, 127 } }));
    EXPECT_TRUE (pass (port).empty());

    // Choosing the port's map again (loading maps, a rescan) resends all.
    port.ledState.clear();
    // An emptied ledState no longer has one entry per binding, and a pass has to take that as
    // nothing sent. Only the counts are compared, since SYNC and the channel meter have changed
    // since the first pass.
    EXPECT_EQ (pass (port).size(), first.size());
}

TEST_F (RouterLeds, MessagesByKeyTypeWithChannelsAndValuesKeptInRange)
{
    // All seven entries follow SYNC, so one flag switches them together and they differ only in
    // key type, channel and on/off values. Without "on" and "off" a lamp uses 127 and 0.
    auto& port = openPort (mapWith (R"(
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}, "led": {"type": "note", "channel": 3, "number": 1, "on": 300}},
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 2}, "led": {"type": "cc", "channel": 4, "number": 2, "on": 300}},
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 3}, "led": {"type": "cc14", "channel": 5, "msb": 3, "lsb": 35, "on": 300}},
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 4}, "led": {"type": "pitchbend", "channel": 6}},
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 5}, "led": {"type": "note", "channel": 1, "number": 5}},
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 6}, "led": {"type": "note", "channel": 1, "number": 6}},
        {"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 7}, "led": {"type": "note", "channel": 1, "number": 7, "on": 5, "off": -1}})"));
    // Bindings keep the order of the entries, so index 4 is the lamp with number 5 and index 5 the
    // one with number 6.
    auto& bindings = router->maps[(size_t) port.mapIndex].bindings;
    bindings[4].led.channel = 0;   // only a map edited in memory can hold these
    bindings[5].led.channel = 17;

    status (0).sync = true;
    // The low byte of 300 is 44 (300 - 256). The status byte holds the channel less one, so
    // channel 3 gives 0x92. An exact match also rules out a message for the LSB number 35 and one
    // for the pitch-bend key.
    EXPECT_EQ (pass (port), (std::map<std::pair<int, int>, int> {
                                { { 0x92, 1 }, 44 },    // 300 & 0xFF
                                { { 0xB3, 2 }, 44 },    // 300 & 0x7F
                                { { 0xB4, 3 }, 44 },    // the MSB number only
                                { { 0x90, 5 }, 127 },   // channel 0 goes out on 1
                                { { 0x9F, 6 }, 127 },   // 17 on 16
                                { { 0x90, 7 }, 5 } }));
    EXPECT_EQ (port.ledState[3], 127); // a pitch-bend key sends nothing but remembers

    // An "off" of -1 is a value like any other: it is sent, and sent once.
    status (0).sync = false;
    const auto off = pass (port);
    EXPECT_EQ (valueOf (off, 0x90, 7), 127); // -1 & 0xFF capped at 127
    EXPECT_TRUE (pass (port).empty());
    // Here kLedUnsent has to differ from -1. If the two were equal, the "off" value would look as
    // if it had already been sent and the lamp would never get it.
    port.ledState.assign (port.ledState.size(), Router::kLedUnsent);
    EXPECT_EQ (valueOf (pass (port), 0x90, 7), 127);
}

TEST_F (RouterLeds, PortsWithoutAnOutputOrAMapGetNoPass)
{
    auto& dark = openPort (mapWith (kLedControls), "DARK");
    dark.ledOut = nullptr;
    auto& unmapped = openPort (mapWith (kLedControls), "UNMAPPED");
    unmapped.mapIndex = -1;
    // Both ports are new, so a pass over either would have values to send. An empty capture
    // therefore means that both were skipped.
    router->timerCallback();
    EXPECT_TRUE (takeLeds().empty());
}

TEST_F (RouterLeds, PadLedsShowTheModeTheirPagePlaysIn)
{
    auto& port = openBuiltIn ("DDJ-SB3", "DDJ-SB3 MIDI 1");
    status (0).loaded = true;
    status (0).hot[0] = 1.0;

    // The built-in map has more lamps than one pass may send, so a single pass would leave some
    // values at -1 merely because of the cap.
    auto shown = settle (port);
    EXPECT_EQ (valueOf (shown, 0x97, 0), 127);   // HOT CUE page, pad 1
    EXPECT_EQ (valueOf (shown, 0x97, 8), 127);   // its SHIFT page
    // Pad notes are page * 16, plus 8 for SHIFT, plus the pad counted from 0. Note 1 is pad 2 of
    // the first page, whose hot cue is not set.
    EXPECT_EQ (valueOf (shown, 0x97, 1), 0);
    EXPECT_EQ (valueOf (shown, 0x97, 80), -1);   // the ROLL page keeps what it showed
    EXPECT_EQ (valueOf (shown, 0x97, 32), -1);   // PAD SCRATCH: a mode we lack
    EXPECT_EQ (valueOf (shown, 0x90, 27), 127);  // the HOT CUE mode button
    EXPECT_EQ (valueOf (shown, 0x90, 107), 0);   // SHIFT+FADE MIX: roll

    // Rolls on pad 3: only the ROLL pages update.
    {
        // The lock ends with this block, before settle takes the same mutex again in its passes.
        std::lock_guard<RouterMutex> lock (router->mutex);
        router->padMode[0] = 2;
        router->rollPad[0] = 2;
    }
    // The port remembers the first round, so this result holds only what the new mode changed.
    // Note 82 is 5 * 16 + 2, pad 3 of the ROLL page; pad 1 of that page sends its 0 because it had
    // not been sent before.
    shown = settle (port);
    EXPECT_EQ (valueOf (shown, 0x97, 82), 127);
    EXPECT_EQ (valueOf (shown, 0x97, 80), 0);
    EXPECT_EQ (valueOf (shown, 0x97, 0), -1);
    EXPECT_EQ (valueOf (shown, 0x90, 27), 0);
    EXPECT_EQ (valueOf (shown, 0x90, 107), 127);
}

TEST_F (RouterLeds, AResetNeverFloodsTheController)
{
    auto& port = openBuiltIn ("DDJ-SB3", "DDJ-SB3 MIDI 1");
    std::vector<size_t> perTick;
    // No track is loaded, so no lamp blinks and each value is due just once. The last tick has to
    // be silent, so 40 ticks must be enough to work off the whole map.
    for (int tick = 0; tick < 40; ++tick)
    {
        router->timerCallback();
        perTick.push_back (takeLeds().size());
    }
    size_t total = 0;
    for (size_t n : perTick)
    {
        EXPECT_LE (n, (size_t) Router::kLedSendsPerTick);
        total += n;
    }
    // The first tick has to use up the cap; with a map small enough to fit in one pass the test
    // would prove nothing about it.
    EXPECT_EQ (perTick.front(), (size_t) Router::kLedSendsPerTick);
    EXPECT_EQ (perTick.back(), 0u);

    // Every value was sent exactly once, whatever the cap held back.
    size_t known = 0;
    for (int value : port.ledState)
        known += value != Router::kLedUnsent ? 1 : 0;
    EXPECT_EQ (total, known);

}

TEST_F (RouterLeds, MetersMovingOnEveryTickStarveNoLedBehindTheCap)
{
    juce::StringArray controls;
    // Six more meters than the cap are enough to fill every pass by themselves. The loop index is
    // also the CC number, and those end at 127, so a cap above 122 would call for a second
    // channel.
    for (int i = 0; i < Router::kLedSendsPerTick + 6; ++i)
        controls.add (R"({"action": "ch.vu", "deck": 1, "midi": {"type": "cc", "channel": 2, "number": )" + juce::String (i) + "}}");
    // Added last so that it sits behind all the meters. If every pass began at the first binding,
    // the meters would use up the cap each time and this lamp would never get its turn.
    controls.add (R"({"action": "deck.sync", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 1}, "led": {"type": "note", "channel": 1, "number": 1}})");
    auto& port = openPort (mapWith (controls.joinIntoString (",")));
    status (0).sync = true;

    bool syncShown = false;
    for (int tick = 0; tick < 4; ++tick)
    {
        // The peaks 0.1, 0.2, 0.3 and 0.4 come out as 74, 90, 99 and 106, so every meter really
        // has something new to send on each tick.
        params().peak[0] = 0.1f * (float) (tick + 1); // a new meter value every tick
        router->timerCallback();
        for (const auto& m : takeLeds())
            syncShown = syncShown || (m.getRawData()[0] == 0x90 && m.getRawData()[1] == 1);
    }
    EXPECT_TRUE (syncShown);
    EXPECT_EQ (port.ledState.back(), 127);
}

} // namespace
} // namespace corandel::test
