/*
 * Feeds single control messages into the router and checks the three places an action can land:
 * commands queued for the engine, events posted to the window, and mixer fields written directly.
 * Each test builds a Binding by hand, so no MIDI parsing or mapping file is involved. Bindings
 * count decks from 1, with 0 for controls that belong to no deck, while commands, events and mixer
 * channels count from 0. Reading the sent or posted list also empties it, so each check sees just
 * what came since the one before. The router remembers shift, pad modes, held rolls and caught
 * knobs between messages, which makes the order of calls matter.
 */
#include "control/RouterRig.h"

#include <functional>
#include <mutex>

namespace corandel::test
{
namespace
{

using Ui = Router::Ui;

class RouterAct : public RouterRig
{
protected:
    // The parts of a Binding these tests vary, in the order the tables fill them in: action, deck,
    // shift, encoding, pad mode. Adding a field anywhere but at the end would shift the values in
    // the rows.
    struct Control
    {
        const char* action;
        int deck = 1;
        bool shifted = false;
        int encoding = Binding::absolute;
        // A mode named here belongs to this one pad and wins over the mode its deck is in.
        const char* padMode = "";
    };

    // Absolute controls are read from v, relative ones from delta, the ticks turned. ticksPerTurn
    // is the resolution of a jog wheel; at the default of 720 jog ticks pass through unscaled.
    void act (const Control& c, double v, bool pressed, double delta = 0, double ticksPerTurn = 720)
    {
        Binding b;
        b.action = c.action;
        b.deck = c.deck;
        b.shifted = c.shifted;
        b.encoding = c.encoding;
        b.padMode = c.padMode;
        // The router's act is called with its mutex held, so a test that calls it directly has to
        // take the lock as well.
        std::lock_guard<RouterMutex> lock (router->mutex);
        router->act (b, v, pressed, delta, ticksPerTurn);
    }

    void press (const Control& c) { act (c, 1, true); }
    void release (const Control& c) { act (c, 0, false); }
};

// Every row: a control, the message it gets, the state before, and what
// reaches the engine's queue and the window.
TEST_F (RouterAct, DeckActionsSendCommandsAndEvents)
{
    // The before function sets up the one piece of state a row depends on; an empty one means the
    // usual starting state. Rows with empty lists matter as much as the others: they prove that a
    // message sends nothing.
    struct Row
    {
        Control control;
        double v;
        bool pressed;
        double delta;
        std::function<void()> before;
        std::vector<Sent> commands;
        std::vector<UiEvent> events;
    };
    auto synced = [this] { engine.decks[1].status.sync = true; };
    // Returns a function for the before column. The range is captured by value, because the inner
    // function runs long after this call has returned.
    auto range = [this] (double x) { return [this, x] { engine.decks[1].status.tempoRange = x; }; };
    auto vinylOff = [this] { engine.decks[1].status.vinyl = false; };
    auto keyLocked = [this] { engine.decks[1].status.keyLock = true; };
    auto looping = [this] { engine.decks[1].status.loopActive = true; };
    // Index 0 is the shift that counts for all decks; 1 to 4 belong to one deck each. So shift[2]
    // changes what deck 2's PLAY does, and shift[3] must not.
    auto globalShift = [this] { router->shift[0] = true; };
    auto deckShift = [this] { router->shift[2] = true; };
    auto otherDeckShift = [this] { router->shift[3] = true; };

    // Deck 2 in a binding is 1 in its command, and decks 0 and 5 send nothing. The tempo fader
    // maps 0..1 to -1..1, so 0.75 gives 2 * 0.75 - 1 = 0.5, and 7.0 is first cut to 1. The tempo
    // range steps 0.06, 0.08, 0.16, 0.5 and round again; a value not among them, such as 0.2, goes
    // to 0.06. Shift makes a browse turn ten times as long: 2 ticks become 20.
    const Row rows[] = {
        { { "deck.play", 2 }, 1, true, 0, {}, { { Cmd::playPause, 1 } }, {} },
        { { "deck.play", 2 }, 0, false, 0, {}, {}, {} },
        { { "deck.play", 2, true }, 1, true, 0, {}, { { Cmd::cuePlay, 1 } }, {} },
        { { "deck.play", 2 }, 1, true, 0, globalShift, { { Cmd::cuePlay, 1 } }, {} },
        { { "deck.play", 2 }, 1, true, 0, deckShift, { { Cmd::cuePlay, 1 } }, {} },
        { { "deck.play", 2 }, 1, true, 0, otherDeckShift, { { Cmd::playPause, 1 } }, {} },
        { { "deck.play", 0 }, 1, true, 0, {}, {}, {} },
        { { "deck.play", 5 }, 1, true, 0, {}, {}, {} },
        { { "deck.cue", 2 }, 1, true, 0, {}, { { Cmd::cuePress, 1 } }, {} },
        { { "deck.cue", 2 }, 0, false, 0, {}, { { Cmd::cueRelease, 1 } }, {} },
        { { "deck.cue", 2, true }, 1, true, 0, {}, { { Cmd::toStart, 1 } }, {} },
        { { "deck.sync", 2 }, 1, true, 0, {}, { { Cmd::syncOn, 1 } }, {} },
        { { "deck.sync", 2 }, 1, true, 0, synced, { { Cmd::syncOff, 1 } }, {} },
        { { "deck.sync", 2, true }, 1, true, 0, {}, { { Cmd::syncOff, 1 } }, {} },
        { { "deck.sync", 2 }, 0, false, 0, {}, {}, {} },
        { { "deck.tap", 2 }, 1, true, 0, {}, {}, { { Ui::tap, 1, 0, {} } } },
        { { "deck.grid_snap", 2 }, 1, true, 0, {}, {}, { { Ui::gridSnap, 1, 0, {} } } },
        { { "deck.load", 2 }, 1, true, 0, {}, {}, { { Ui::load, 1, 0, {} } } },
        { { "deck.load", 2, true }, 1, true, 0, {}, {}, { { Ui::loadShift, 1, 0, {} } } },
        { { "deck.load", 2 }, 0, false, 0, {}, {}, {} },
        { { "deck.tempo", 2 }, 0.75, false, 0, {}, { { Cmd::tempo, 1, 0.5 } }, {} },
        { { "deck.tempo", 2 }, 7.0, true, 0, {}, { { Cmd::tempo, 1, 1.0 } }, {} },   // v is clamped
        { { "deck.tempo_range", 2 }, 1, true, 0, range (0.08), { { Cmd::tempoRange, 1, 0.16 } }, {} },
        { { "deck.tempo_range", 2 }, 1, true, 0, range (0.16), { { Cmd::tempoRange, 1, 0.5 } }, {} },
        { { "deck.tempo_range", 2 }, 1, true, 0, range (0.5), { { Cmd::tempoRange, 1, 0.06 } }, {} },
        { { "deck.tempo_range", 2 }, 1, true, 0, range (0.06), { { Cmd::tempoRange, 1, 0.08 } }, {} },
        { { "deck.tempo_range", 2 }, 1, true, 0, range (0.2), { { Cmd::tempoRange, 1, 0.06 } }, {} },
        { { "deck.nudge_up", 2 }, 1, true, 0, {}, { { Cmd::nudge, 1, 0.04 } }, {} },
        { { "deck.nudge_up", 2 }, 0, false, 0, {}, { { Cmd::nudge, 1, 0 } }, {} },
        { { "deck.nudge_down", 2 }, 1, true, 0, {}, { { Cmd::nudge, 1, -0.04 } }, {} },
        { { "deck.jog_touch", 2 }, 1, true, 0, {}, { { Cmd::jogTouch, 1, 1 } }, {} },
        { { "deck.jog_touch", 2 }, 0, false, 0, {}, { { Cmd::jogTouch, 1, 0 } }, {} },
        { { "deck.vinyl_mode", 2 }, 1, true, 0, {}, { { Cmd::vinylMode, 1, 0 } }, {} },
        { { "deck.vinyl_mode", 2 }, 1, true, 0, vinylOff, { { Cmd::vinylMode, 1, 1 } }, {} },
        { { "deck.keylock", 2 }, 1, true, 0, {}, { { Cmd::keyLock, 1, 1 } }, {} },
        { { "deck.keylock", 2 }, 1, true, 0, keyLocked, { { Cmd::keyLock, 1, 0 } }, {} },
        { { "deck.loop_in", 2 }, 1, true, 0, {}, { { Cmd::loopIn, 1 } }, {} },
        { { "deck.loop_out", 2 }, 1, true, 0, {}, { { Cmd::loopOut, 1 } }, {} },
        { { "deck.loop_half", 2 }, 1, true, 0, {}, { { Cmd::loopHalf, 1 } }, {} },
        { { "deck.loop_double", 2 }, 1, true, 0, {}, { { Cmd::loopDouble, 1 } }, {} },
        { { "deck.reloop", 2 }, 1, true, 0, {}, { { Cmd::reloop, 1 } }, {} },
        { { "deck.loop_exit", 2 }, 1, true, 0, {}, { { Cmd::loopExit, 1 } }, {} },
        { { "deck.loop_exit", 2 }, 0, false, 0, {}, {}, {} },
        { { "deck.loop_auto", 2 }, 1, true, 0, {}, { { Cmd::loopAuto, 1, 4 } }, {} },
        { { "deck.loop_auto", 2, true }, 1, true, 0, {}, { { Cmd::loopAuto, 1, 8 } }, {} },
        { { "deck.loop_auto", 2 }, 1, true, 0, looping, { { Cmd::loopExit, 1 } }, {} },
        { { "deck.beatjump_back", 2 }, 1, true, 0, {}, { { Cmd::beatJump, 1, -4 } }, {} },
        { { "deck.beatjump_back", 2, true }, 1, true, 0, {}, { { Cmd::beatJump, 1, -16 } }, {} },
        { { "deck.beatjump_fwd", 2 }, 1, true, 0, {}, { { Cmd::beatJump, 1, 4 } }, {} },
        { { "deck.beatjump_fwd", 2, true }, 1, true, 0, {}, { { Cmd::beatJump, 1, 16 } }, {} },
        { { "deck.pad_mode.loop", 2 }, 1, true, 0, {}, {}, { { Ui::padMode, 1, 1, {} } } },
        { { "deck.pad_mode.slicer", 2 }, 1, true, 0, {}, {}, {} },
        { { "deck.pad_mode.loop", 2 }, 0, false, 0, {}, {}, {} },
        { { "browse.turn", 0, false, Binding::relative64 }, 0, false, -3, {}, {}, { { Ui::browseTurn, 0, -3, {} } } },
        { { "browse.turn", 0, true, Binding::relative2c }, 1, true, 2, {}, {}, { { Ui::browseTurn, 0, 20, {} } } },
        { { "browse.turn", 0 }, 1, true, 0, {}, {}, {} },
        { { "browse.press", 0 }, 1, true, 0, {}, {}, { { Ui::browsePress, 0, 0, {} } } },
        { { "browse.press", 0 }, 0, false, 0, {}, {}, {} },
        { { "browse.back", 0 }, 1, true, 0, {}, {}, { { Ui::browseBack, 0, 0, {} } } },
        { { "browse.view", 0 }, 1, true, 0, {}, {}, { { Ui::browseBack, 0, 0, {} } } },
    };

    // Many rows share an action name, so a failure also prints the row's position, counted from 1.
    int n = 0;
    for (const auto& row : rows)
    {
        ++n;
        // Calling an empty std::function throws, so rows without a setup are passed over.
        if (row.before)
            row.before();
        act (row.control, row.v, row.pressed, row.delta);
        EXPECT_EQ (sent(), row.commands) << n << " " << row.control.action;
        EXPECT_EQ (posted(), row.events) << n << " " << row.control.action;

        // Back to the state every row starts from.
        for (auto& s : router->shift)
            s = false;
        // Toggles such as SYNC and KEY LOCK choose their command from this status. A value left
        // over from one row would turn the next row's on into off.
        engine.decks[1].status.sync = false;
        engine.decks[1].status.tempoRange = 0.08;
        engine.decks[1].status.vinyl = true;
        engine.decks[1].status.keyLock = false;
        engine.decks[1].status.loopActive = false;
        // The pad mode row for loop really changed the deck's mode, so that has to be put back as
        // well.
        router->padMode[1] = 0;
    }
}

TEST_F (RouterAct, JogsScaleToTheTicksPerTurnAndSearchWithShift)
{
    // Jog ticks are scaled to 720 per turn: 5 ticks of a 360-tick wheel become 5 * 720 / 360 = 10.
    // Shift turns the scratch into a search, which gets the 5 ticks unscaled. With a resolution of
    // 0 the divisor is 1, so 3 ticks become 2160 rather than a division by zero.
    act ({ "deck.jog_scratch", 1, false, Binding::relative64 }, 0, false, 5, 360);
    act ({ "deck.jog_bend", 1, false, Binding::relative64 }, 0, false, 5, 360);
    act ({ "deck.jog_scratch", 1, true, Binding::relative64 }, 0, false, 5, 360);
    act ({ "deck.jog_bend", 1, false, Binding::relative64 }, 0, false, 3, 0); // no resolution: per tick
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::jogScratch, 0, 10 }, { Cmd::jogBend, 0, 10 },
                                            { Cmd::jogSearch, 0, 5 }, { Cmd::jogBend, 0, 2160 } }));
}

TEST_F (RouterAct, ShiftButtonsByDeck)
{
    press ({ "shift", 0 });
    EXPECT_TRUE (router->shift[0].load());
    // A deck beyond the last is pulled back to 4, which keeps the write inside the array.
    press ({ "shift", 9 });
    EXPECT_TRUE (router->shift[4].load());
    press ({ "shift", -3 });
    release ({ "shift", 0 });
    EXPECT_FALSE (router->shift[0].load());
    release ({ "shift", 4 });
    EXPECT_FALSE (router->shift[4].load());
    EXPECT_TRUE (sent().empty());
}

TEST_F (RouterAct, MixerActionsStoreTheirFields)
{
    // The field function reads back the one value a row is about, as a double, so floats, integers
    // and switches fit one table.
    struct Row
    {
        Control control;
        double v;
        bool pressed;
        std::function<double (MixerParams&)> field;
        double expected;
    };
    using P = MixerParams;
    // Nothing is reset between rows, so toggles build on each other: CUE goes on with a press,
    // stays on through the release and goes off with the next press. Trim spans -12 to 12, so 0.75
    // gives 24 * 0.75 - 12 = 6, and the filter spans -1 to 1, so 0.25 gives -0.5. The crossfader
    // side falls into three zones, -1, 0 and 1. With a deck given, fx.level jumps from 0.7
    // straight to 0.45; only the level without a deck waits to be caught.
    const Row rows[] = {
        { { "ch.trim", 3 }, 0.75, false, [] (P& p) { return p.channels[2].trim.load(); }, 6 },
        { { "ch.trim", 3 }, 0.0, false, [] (P& p) { return p.channels[2].trim.load(); }, -12 },
        { { "ch.eq_hi", 3 }, 0.2, false, [] (P& p) { return p.channels[2].hi.load(); }, 0.2f },
        { { "ch.eq_mid", 3 }, 0.3, false, [] (P& p) { return p.channels[2].mid.load(); }, 0.3f },
        { { "ch.eq_lo", 3 }, 0.4, false, [] (P& p) { return p.channels[2].low.load(); }, 0.4f },
        { { "ch.filter", 3 }, 0.25, false, [] (P& p) { return p.channels[2].filter.load(); }, -0.5 },
        { { "ch.fader", 3 }, 0.6, false, [] (P& p) { return p.channels[2].fader.load(); }, 0.6f },
        { { "ch.fader", 0 }, 0.1, false, [] (P& p) { return p.channels[0].fader.load(); }, 1 },     // no deck
        { { "ch.fx", 3 }, 0.7, false, [] (P& p) { return p.channels[2].fx.load(); }, 0.7f },
        { { "ch.cue", 3 }, 1, true, [] (P& p) { return p.channels[2].cue.load(); }, 1 },
        { { "ch.cue", 3 }, 0, false, [] (P& p) { return p.channels[2].cue.load(); }, 1 },            // release
        { { "ch.cue", 3 }, 1, true, [] (P& p) { return p.channels[2].cue.load(); }, 0 },
        { { "ch.on", 3 }, 1, true, [] (P& p) { return p.channels[2].on.load(); }, 0 },
        { { "ch.xf_assign", 3 }, 0.2, false, [] (P& p) { return p.channels[2].side.load(); }, -1 },
        { { "ch.xf_assign", 3 }, 0.5, false, [] (P& p) { return p.channels[2].side.load(); }, 0 },
        { { "ch.xf_assign", 3 }, 0.9, false, [] (P& p) { return p.channels[2].side.load(); }, 1 },
        { { "fx.level", 3 }, 0.45, false, [] (P& p) { return p.channels[2].fx.load(); }, 0.45f },
        { { "fx.on", 0 }, 1, true, [] (P& p) { return p.fxOn.load(); }, 0 },
        { { "fx.on", 2 }, 1, true, [] (P& p) { return p.fxOn.load(); }, 1 },                      // any deck
        { { "xfader", 0 }, 0.3, false, [] (P& p) { return p.xfader.load(); }, 0.3f },
        { { "mixer.drive", 0 }, 0.9, false, [] (P& p) { return p.drive.load(); }, 0.9f },
        { { "master.level", 0 }, 0.65, false, [] (P& p) { return p.master.load(); }, 0.65f },
        { { "master.level", 0 }, 129, true, [] (P& p) { return p.master.load(); }, 1 },            // clamped
        { { "hp.level", 0 }, 0.55, false, [] (P& p) { return p.phones.load(); }, 0.55f },
        { { "hp.level", 0 }, -3, false, [] (P& p) { return p.phones.load(); }, 0 },
        { { "hp.mix", 0 }, 0.35, false, [] (P& p) { return p.phonesMix.load(); }, 0.35f },
    };

    for (const auto& row : rows)
    {
        act (row.control, row.v, row.pressed);
        // The expected values are float literals such as 0.2f where the field stores a float:
        // widened to double, 0.2f is not equal to 0.2.
        EXPECT_DOUBLE_EQ (row.field (params()), row.expected) << row.control.action << " " << row.v;
    }
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (posted().empty());
}

TEST_F (RouterAct, FxSelectStepsThroughTheFourEffects)
{
    press ({ "fx.select", 0 });                       // absolute: +1 on press
    release ({ "fx.select", 0 });                     // and nothing on release
    // The turn counts whether or not the message reads as pressed; on a relative knob only the
    // sign and size of delta matter.
    act ({ "fx.select", 0, false, Binding::relative64 }, 0, false, -1);   // 63 on an offset-64 knob
    act ({ "fx.select", 0, false, Binding::relative64 }, 0, true, 1);     // 65
    act ({ "fx.select", 0, false, Binding::relative64 }, 0, true, 1);
    act ({ "fx.select", 0, false, Binding::relative64 }, 0, true, 1);
    act ({ "fx.select", 0, false, Binding::relative64 }, 0, true, 1);     // SKELM wraps to KIVO
    act ({ "fx.select", 0, false, Binding::relative64 }, 0, false, 0);    // no turn
    EXPECT_EQ (params().fxType.load(), 0);

    std::vector<juce::String> texts;
    for (const auto& e : posted())
        texts.push_back (e.text);
    // Eight messages give six texts, since the release and the turn of 0 change nothing. The type
    // goes 0, 1, 0, 1, 2, 3 and wraps to 0.
    EXPECT_EQ (texts, (std::vector<juce::String> { "TARN FX: TOLVERIA", "TARN FX: KIVO", "TARN FX: TOLVERIA",
                                                   "TARN FX: ORNELL", "TARN FX: SKELM", "TARN FX: KIVO" }));
}

TEST_F (RouterAct, PadsActInTheirPadMode)
{
    struct Row
    {
        Control control;
        int deckMode;
        bool pressed;
        std::vector<Sent> commands;
        std::vector<UiEvent> events;
    };
    // Pads double in size from left to right. Loops start at a quarter beat, so pad 3 gives 1 and
    // pad 8 gives 32; rolls start at 1/32. The hot cue commands carry the pad's index from 0 as
    // their last number. The row that ends a roll needs the row above it, which started one with
    // the same pad. Pads outside 1 to 8, a pad that is no number and deck 0 send nothing.
    const Row rows[] = {
        { { "deck.pad.1", 4 }, 0, true, { { Cmd::hotCuePress, 3, 0, 0 } }, {} },
        { { "deck.pad.1", 4 }, 0, false, { { Cmd::hotCueRelease, 3, 0, 0 } }, {} },
        { { "deck.pad.8", 4, true }, 0, true, { { Cmd::hotCueClear, 3, 0, 7 } }, {} },
        { { "deck.pad.8", 4 }, 8, true, { { Cmd::hotCuePress, 3, 0, 7 } }, {} },   // none counts as hot cue
        { { "deck.pad.3", 4 }, 1, true, { { Cmd::loopAuto, 3, 1 } }, {} },
        { { "deck.pad.8", 4 }, 1, true, { { Cmd::loopAuto, 3, 32 } }, {} },
        { { "deck.pad.1", 4 }, 2, true, { { Cmd::rollStart, 3, 1.0 / 32 } }, {} },
        { { "deck.pad.1", 4 }, 2, false, { { Cmd::rollEnd, 3 } }, {} },
        { { "deck.pad.2", 4 }, 3, true, { { Cmd::beatJump, 3, 1 } }, {} },
        { { "deck.pad.7", 4, true }, 3, true, { { Cmd::beatJump, 3, -32 } }, {} },
        { { "deck.pad.4", 4 }, 4, true, {}, { { Ui::message, 3, 4, "SAMPLER pads come later" } } },
        { { "deck.pad.4", 4 }, 5, true, {}, { { Ui::message, 3, 5, "FX pads come later" } } },
        { { "deck.pad.4", 4 }, 6, true, {}, { { Ui::message, 3, 6, "KEYSHIFT pads come later" } } },
        { { "deck.pad.4", 4 }, 7, true, {}, { { Ui::message, 3, 7, "STEMS pads come later" } } },
        { { "deck.pad.4", 4, false, 0, "loop" }, 0, true, { { Cmd::loopAuto, 3, 2 } }, {} },   // its own mode
        { { "deck.pad.4", 4, false, 0, "BEAT_JUMP" }, 0, true, { { Cmd::beatJump, 3, 2 } }, {} },
        { { "deck.pad.4", 4, false, 0, "slicer" }, 0, true, {}, {} },     // a mode we lack
        { { "deck.pad.4", 4, false, 0, "slicer" }, 0, false, {}, {} },
        { { "deck.pad.9", 4 }, 0, true, {}, {} },
        { { "deck.pad.0", 4 }, 0, true, {}, {} },
        { { "deck.pad.x", 4 }, 0, true, {}, {} },
        { { "deck.pad.2", 0 }, 0, true, {}, {} },
    };

    int n = 0;
    for (const auto& row : rows)
    {
        ++n;
        // Set directly rather than with a mode button, which would post an event of its own and
        // spoil the comparison below.
        router->padMode[3] = row.deckMode;
        act (row.control, row.pressed ? 1 : 0, row.pressed);
        EXPECT_EQ (sent(), row.commands) << n << " " << row.control.action;
        EXPECT_EQ (posted(), row.events) << n << " " << row.control.action;
    }
}

TEST_F (RouterAct, PadModeButtonsSetTheDecksPadMode)
{
    press ({ "deck.pad_mode.roll", 3 });
    EXPECT_EQ (router->padMode[2].load(), 2);
    press ({ "deck.pad_mode.hot_cue", 3 });
    EXPECT_EQ (router->padMode[2].load(), 0);
    // A mode the router does not know. The deck is already at 0, so the real proof is the event
    // list, which holds two entries for three presses.
    press ({ "deck.pad_mode.pad_scratch", 3 });
    EXPECT_EQ (router->padMode[2].load(), 0);
    EXPECT_EQ (posted(), (std::vector<UiEvent> { { Ui::padMode, 2, 2, {} }, { Ui::padMode, 2, 0, {} } }));
}

TEST_F (RouterAct, ARollEndsOnlyWithTheReleaseOfItsOwnPadPerDeck)
{
    router->padMode[3] = 2;
    router->padMode[0] = 2;
    press ({ "deck.pad.3", 4 });
    press ({ "deck.pad.3", 1 });
    release ({ "deck.pad.5", 4 });     // not the held pad
    release ({ "deck.pad.3", 4 });
    release ({ "deck.pad.3", 4 });     // nothing held any more
    // A release ends the roll only if it comes from the pad that started it. Any other release
    // here goes out as a hot cue release, even in roll mode: pad 5 sends index 4, and the second
    // release of pad 3 sends index 2.
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::rollStart, 3, 0.125 }, { Cmd::rollStart, 0, 0.125 },
                                            { Cmd::hotCueRelease, 3, 0, 4 }, { Cmd::rollEnd, 3 },
                                            { Cmd::hotCueRelease, 3, 0, 2 } }));
    // rollPad holds the index of the rolling pad, one per deck, so pad 3 is 2.
    EXPECT_EQ (router->rollPad[0], 2); // deck 1 still rolls
}

TEST_F (RouterAct, ReleasesEndWhatIsHeldWhateverChangedMeanwhile)
{
    // CUE held, SHIFT pressed, CUE released: the preview must stop.
    press ({ "deck.cue", 1 });
    // A new press of CUE would now mean back to start, but the release still has to match the
    // press that came before. This shift belongs to deck 1 alone, so it can stay on while the
    // later parts use decks 2 and 3.
    router->shift[1] = true;
    release ({ "deck.cue", 1 });
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::cuePress, 0 }, { Cmd::cueRelease, 0 } }));

    // A hot cue previewed, SHIFT pressed, the pad released.
    press ({ "deck.pad.2", 2 });
    // With shift a press on this pad would clear the cue; its release must still end the preview.
    // This is the shift for all decks, so it is taken off again before the next part.
    router->shift[0] = true;
    release ({ "deck.pad.2", 2 });
    router->shift[0] = false;
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::hotCuePress, 1, 0, 1 }, { Cmd::hotCueRelease, 1, 0, 1 } }));

    // A roll held, the pad mode changed, the pad released: the roll ends.
    router->padMode[2] = 2;
    press ({ "deck.pad.6", 3 });
    // From here the deck's mode no longer says that a roll is running. The release finds it
    // through rollPad, which goes back to -1 once the roll has ended.
    press ({ "deck.pad_mode.hotcue", 3 });
    release ({ "deck.pad.6", 3 });
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::rollStart, 2, 1 }, { Cmd::rollEnd, 2 } }));
    EXPECT_EQ (router->rollPad[2], -1);
}

TEST_F (RouterAct, SoftTakeoverOfTheFxLevel)
{
    // Four distances from the first knob position of 0.2: far, just off, very far and exact.
    // Without a deck, fx.level moves several channels at once, and each waits until the knob comes
    // near its own level, so none of them jumps.
    params().channels[0].fx = 0.5f;
    params().channels[1].fx = 0.21f;
    params().channels[2].fx = 0.9f;
    params().channels[3].fx = 0.2f;

    act ({ "fx.level", 0 }, 0.2, false);
    EXPECT_FLOAT_EQ (params().channels[0].fx.load(), 0.5f);    // untouched
    EXPECT_FLOAT_EQ (params().channels[1].fx.load(), 0.2f);    // within reach: caught
    EXPECT_FLOAT_EQ (params().channels[3].fx.load(), 0.2f);
    act ({ "fx.level", 0 }, 0.21, false);                      // the other half of a 14-bit step
    // 0.48 is within reach of 0.5 though it never gets there, so near is enough and the knob need
    // not cross the level.
    act ({ "fx.level", 0 }, 0.48, false);                      // catches channel 1
    EXPECT_FLOAT_EQ (params().channels[0].fx.load(), 0.48f);
    EXPECT_FLOAT_EQ (params().channels[1].fx.load(), 0.48f);   // caught channels follow
    // A jump of 0.18 is far more than the reach, yet the channel follows: once caught, it stays
    // caught.
    act ({ "fx.level", 0 }, 0.3, false);
    EXPECT_FLOAT_EQ (params().channels[0].fx.load(), 0.3f);
    EXPECT_FLOAT_EQ (params().channels[2].fx.load(), 0.9f);

    // Said once per change of the text, not for every message.
    EXPECT_EQ (posted(), (std::vector<UiEvent> {
        { Ui::message, 0, 0, "TARN FX: CH 1 is at 50%, CH 3 is at 90% - turn LEVEL there to take it over" },
        { Ui::message, 0, 0, "TARN FX: CH 3 is at 90% - turn LEVEL there to take it over" } }));
}

TEST_F (RouterAct, FxChannelPickFollowsTheSwitchAndRestartsTheTakeover)
{
    params().channels[1].fx = 0.8f;
    // Catches channel 2, which stands at exactly 0.8. The pick below has to undo that catch.
    act ({ "fx.level", 0 }, 0.8, false);                        // every channel but 2 lags

    act ({ "fx.channel_select", 2 }, 1, true);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (params().channels[c].fxEnabled.load(), c == 1) << c;
    // Had the catch survived the pick, channel 2 would drop from 0.8 to 0.1 here.
    act ({ "fx.level", 0 }, 0.1, false);                        // channel 2 must be caught again
    EXPECT_FLOAT_EQ (params().channels[1].fx.load(), 0.8f);
    EXPECT_FLOAT_EQ (params().channels[0].fx.load(), 0.0f);     // not picked: not touched

    // Switching the pick off leaves no channel enabled and posts no text; deck 0 below stands for
    // all four.
    act ({ "fx.channel_select", 2 }, 0, false);
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE (params().channels[c].fxEnabled.load()) << c;

    act ({ "fx.channel_select", 0 }, 1, true);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE (params().channels[c].fxEnabled.load()) << c;

    std::vector<juce::String> texts;
    for (const auto& e : posted())
        texts.push_back (e.text);
    // Checked before the texts are read by index. The first one is the notice about the lagging
    // channels from the opening turn.
    ASSERT_EQ (texts.size(), 4u);
    EXPECT_EQ (texts[1], "TARN FX: CH 2");
    EXPECT_EQ (texts[2], "TARN FX: CH 2 is at 80% - turn LEVEL there to take it over");
    EXPECT_EQ (texts[3], "TARN FX: MASTER (every channel)");
}

TEST_F (RouterAct, NamesOutsideTheTableDoNothing)
{
    // Near misses of real names: wrong case, a trailing space, a missing mode, an extra part and a
    // longer word. They show that a name has to match as a whole.
    std::vector<juce::String> names { "", "deck.PLAY", "deck.play ", "deck.pad_mode.", "ch.fader.extra", "shifty" };
    // The names are copied with their length, so they need no terminating zero.
    for (const auto& name : kIgnoredActions)
        names.push_back (juce::String (name.data(), name.size()));
    for (const char* name : { "ch.vu", "master.vu_l", "master.vu_r" })   // meters: sent, never dispatched
        names.push_back (name);

    // Differs both from the usual 1 and from the 0.3 sent below, so a stray write would show.
    params().channels[0].fader = 0.5f;
    for (const auto& name : names)
        for (int deck : { 0, 1 })
            for (bool pressed : { true, false })
            {
                // Each name is tried with and without a deck, pressed and released, and with both
                // a value and a tick, so that a handler reached by mistake would have something to
                // act on.
                Binding b;
                b.action = name;
                b.deck = deck;
                std::lock_guard<RouterMutex> lock (router->mutex);
                router->act (b, 0.3, pressed, 1, 720);
            }
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (posted().empty());
    EXPECT_FLOAT_EQ (params().channels[0].fader.load(), 0.5f);
    // Looks at the shift flags too, because a shift button sends no command or event that would
    // give it away.
    for (auto& s : router->shift)
        EXPECT_FALSE (s.load());
}

} // namespace
} // namespace corandel::test
