#include "ui/DeckView.h"

#include "control/Actions.h"
#include "look/Lamps.h"
#include "look/Palette.h"
#include "ui/Learnable.h"

namespace corandel::ui
{
namespace
{
constexpr std::array<int, 4> kModes { 0, 1, 2, 3 };
constexpr std::array<const char*, 4> kModeTexts { "HOT CUE", "LOOP", "ROLL", "JUMP" };
constexpr std::array<const char*, 4> kModeActions { "hotcue", "loop", "roll", "beatjump" };

void big (juce::Component& c) { c.getProperties().set ("big", true); }
} // namespace

void HoldButton::buttonStateChanged()
{
    const bool now = getState() == juce::Button::buttonDown;
    if (now == down)
        return;
    down = now;
    if (down && onPress)
        onPress();
    else if (! down && onRelease)
        onRelease();
}

DeckView::DeckView (Engine& e, Router& r, int d)
    : engine (e), router (r), deck (d), overview (e, d), wave (e, d), platter (e, d),
      gain ("GAIN", look::deckColour (d), -12.0, 12.0, 0.0, true)
{
    setOpaque (true);   // the ground image covers the bounds, corners in the background
    router.padMode[deck].store (0);
    buildViews();
    buildTransport();
    buildSwitches();
    buildPads();
    buildLoopRow();
    buildGridRow();
}

const DeckStatus& DeckView::status() const
{
    return engine.decks[(size_t) juce::jlimit (0, 3, deck)].status;
}

void DeckView::send (Cmd kind, double value, int index)
{
    engine.send (Command::make (kind, deck, value, index));
}

void DeckView::buildViews()
{
    overview.setTooltip ("the whole track. Click to go there, drag to scrub, the wheel scrolls. While it plays a "
                         "plain click does nothing (no accidents): drag, or SHIFT-click.");
    addAndMakeVisible (overview);
    wave.zoom = 8;
    wave.onGridMovedClick = [this] { gridBack(); };
    addAndMakeVisible (wave);
    learnable (platter, "deck.jog_scratch", {}, deck + 1);
    platter.setTooltip ("the platter: touch and drag it round to scratch. Let go and the record runs on.");
    addAndMakeVisible (platter);
}

void DeckView::buildTransport()
{
    const auto colour = look::deckColour (deck);
    tempo.setSliderStyle (juce::Slider::LinearVertical);
    tempo.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tempo.setRange (-1.0, 1.0, 0.0);
    tempo.setValue (0.0, juce::dontSendNotification);
    tempo.setDoubleClickReturnValue (true, 0.0);
    look::setLamp (tempo, colour);
    learnable (tempo, "deck.tempo", {}, deck + 1);
    tempo.onValueChange = [this] { send (Cmd::tempo, -tempo.getValue()); };
    tempo.setTooltip ("TEMPO: down is faster, like a CDJ. Double-click: back to the track's own tempo.");
    addAndMakeVisible (tempo);

    learnable (range, "deck.tempo_range", {}, deck + 1);
    range.onClick = [this] { send (Cmd::tempoRange, nextTempoRange (status().tempoRange.load())); };
    range.setTooltip ("the TEMPO fader's range: 6, 8, 16 or 50 %");
    addAndMakeVisible (range);

    look::setLamp (sync, colour);
    big (sync);
    learnable (sync, "deck.sync", {}, deck + 1);
    sync.onClickWith = [this] (const juce::ModifierKeys& mods) {
        if (mods.isCtrlDown() || mods.isRightButtonDown())
            syncMenu();
        else
            send (status().sync.load() ? Cmd::syncOff : Cmd::syncOn);
    };
    sync.setTooltip ("SYNC: follow the MASTER deck (its tempo, the beats lined up). Click again: off. "
                     "Right-click: BEAT or TEMPO only. Under SYNC this deck's TEMPO fader moves the MASTER.");
    addAndMakeVisible (sync);

    look::setLamp (master, colour);
    master.onClickWith = [this] (const juce::ModifierKeys& mods) {
        if (mods.isCtrlDown() || mods.isRightButtonDown())
            syncMenu();
        else
            send (Cmd::master, 0);
    };
    master.setTooltip ("MASTER: this deck leads. Every deck on SYNC follows its tempo and its beat; it never "
                       "follows anyone itself. Without a pick the MASTER passes on its own to the deck playing.");
    addAndMakeVisible (master);

    look::setLamp (on, colour);
    learnable (on, "ch.on", {}, deck + 1);
    on.onClick = [this] {
        auto& field = engine.params.channels[(size_t) deck].on;
        field.store (! field.load());
    };
    on.setTooltip ("ON: the deck in the master and the phones. Off: out of both, everything kept (it keeps "
                   "playing, its fader, EQ and effects stay where they are).");
    addAndMakeVisible (on);

    learnable (gain.slider, "ch.trim", {}, deck + 1);
    gain.onChange = [this] (double v) { engine.params.channels[(size_t) deck].trim.store ((float) v); };
    gain.setTooltip ("GAIN: the deck's level before the EQ (on top of AUTO GAIN), the same as the mixer's "
                     "TRIM. Double-click: 0 dB.");
    addAndMakeVisible (gain);

    look::setLamp (cue, look::pal().hot);
    big (cue);
    learnable (cue, "deck.cue", {}, deck + 1);
    cue.onPress = [this] {
        send (juce::ModifierKeys::currentModifiers.isShiftDown() ? Cmd::toStart : Cmd::cuePress);
    };
    cue.onRelease = [this] { send (Cmd::cueRelease); };
    cue.setTooltip ("CUE: playing, back to the cue point. Paused, set it here; held on it, it plays until "
                    "you let go. SHIFT: the start.");
    addAndMakeVisible (cue);

    nudgeDown.onPress = [this] { nudgePressed (-1); };
    nudgeDown.onRelease = [this] { nudgeReleased(); };
    nudgeDown.setTooltip ("NUDGE: hold and it runs slower (pulls it back onto the beat), harder the longer you "
                          "hold; let go and it is back on its tempo. SHIFT: fine. Under SYNC it stays where you "
                          "leave it.");
    addAndMakeVisible (nudgeDown);
    nudgeUp.onPress = [this] { nudgePressed (1); };
    nudgeUp.onRelease = [this] { nudgeReleased(); };
    nudgeUp.setTooltip ("NUDGE: hold and it runs faster (pushes it onto the beat), harder the longer you hold; "
                        "let go and it is back on its tempo. SHIFT: fine. Under SYNC it stays where you leave it.");
    addAndMakeVisible (nudgeUp);

    look::setLamp (play, colour);
    big (play);
    learnable (play, "deck.play", {}, deck + 1);
    play.onClick = [this] { send (Cmd::playPause); };
    play.setTooltip ("PLAY / PAUSE");
    addAndMakeVisible (play);
}

void DeckView::buildSwitches()
{
    const auto colour = look::deckColour (deck);
    struct Switch { juce::TextButton& button; Cmd kind; std::atomic<bool> DeckStatus::*flag; const char* action; const char* tip; };
    const Switch switches[] = {
        { quantize, Cmd::quantize, &DeckStatus::quantize, nullptr,
          "QUANTIZE: cues, loops and jumps land on the beat" },
        { vinyl, Cmd::vinylMode, &DeckStatus::vinyl, "deck.vinyl_mode",
          "VINYL: the top of the jog scratches. Off: it bends the tempo, like the side." },
        { keyLock, Cmd::keyLock, &DeckStatus::keyLock, "deck.keylock",
          "KEY LOCK: change the tempo, keep the key (master tempo). Scratching goes around it." },
    };
    for (const auto& s : switches)
    {
        look::setLamp (s.button, colour);
        if (s.action != nullptr)
            learnable (s.button, s.action, {}, deck + 1);
        s.button.onClick = [this, kind = s.kind, flag = s.flag] {
            send (kind, (status().*flag).load() ? 0.0 : 1.0);
        };
        s.button.setTooltip (s.tip);
        addAndMakeVisible (s.button);
    }

    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        auto& b = modeButtons[i];
        b.setButtonText (kModeTexts[i]);
        look::setLamp (b, look::pal().text);
        learnable (b, juce::String ("deck.pad_mode.") + kModeActions[i], {}, deck + 1);
        b.onClick = [this, i] { router.padMode[deck].store (kModes[i]); };
        addAndMakeVisible (b);
    }
}

void DeckView::buildPads()
{
    for (int i = 0; i < 8; ++i)
    {
        auto& pad = pads[(size_t) i];
        look::setLamp (pad, look::deckColour (deck));
        learnable (pad, "deck.pad." + juce::String (i + 1), {}, deck + 1);
        pad.onPress = [this, i] { padPressed (i, true, juce::ModifierKeys::currentModifiers.isShiftDown()); };
        pad.onRelease = [this, i] { padPressed (i, false, false); };
        addAndMakeVisible (pad);
    }
}

void DeckView::buildLoopRow()
{
    struct Loop { juce::TextButton& button; Cmd kind; double value; const char* action; const char* tip; };
    const Loop loops[] = {
        { loopIn, Cmd::loopIn, 0, "deck.loop_in", "LOOP IN: the loop starts here" },
        { loopOut, Cmd::loopOut, 0, "deck.loop_out", "LOOP OUT: the loop ends here and plays (again: off)" },
        { loopHalf, Cmd::loopHalf, 0, "deck.loop_half", "half the loop" },
        { loop4, Cmd::loopAuto, 4, "deck.loop_auto", "a 4-beat loop from the beat you are on (again: off)" },
        { loopDouble, Cmd::loopDouble, 0, "deck.loop_double", "double the loop" },
        { reloop, Cmd::reloop, 0, "deck.reloop", "RELOOP: back into the last loop, or out of it" },
    };
    for (const auto& l : loops)
    {
        look::setLamp (l.button, look::deckColour (deck));
        learnable (l.button, l.action, {}, deck + 1);
        l.button.onClick = [this, kind = l.kind, value = l.value] {
            // any loop playing: 4 BEATS ends it rather than starting another
            if (kind == Cmd::loopAuto && status().loopActive.load())
                send (Cmd::loopExit);
            else
                send (kind, value);
        };
        l.button.setTooltip (l.tip);
        addAndMakeVisible (l.button);
    }
}

void DeckView::buildGridRow()
{
    const juce::String moves = ". This moves the grid, not the music: to line up two decks by ear, use NUDGE - +";
    gridEarlier.setTooltip ("the beat GRID 10 ms earlier (hold: it runs; SHIFT: 1 ms)" + moves);
    gridLater.setTooltip ("the beat GRID 10 ms later (hold: it runs; SHIFT: 1 ms)" + moves);
    gridHalf.setTooltip ("half the tempo: the analysis heard it twice as fast");
    gridDouble.setTooltip ("double the tempo: the analysis heard it half as fast");
    gridEarlier.onClick = [this] { gridButton (Cmd::gridShift, -0.01, -0.001); };
    gridLater.onClick = [this] { gridButton (Cmd::gridShift, 0.01, 0.001); };
    gridHalf.onClick = [this] { gridButton (Cmd::gridScale, 0.5, 0.5); };
    gridDouble.onClick = [this] { gridButton (Cmd::gridScale, 2.0, 2.0); };
    for (auto* b : { &gridEarlier, &gridLater, &gridHalf, &gridDouble })
    {
        // the first step on the press itself, then the repeats while held
        b->setTriggeredOnMouseDown (true);
        b->setRepeatSpeed (350, 50, -1);
        addChildComponent (*b);
    }
    reportTimer.fire = [this] { report(); };

    look::setLamp (tap, look::deckColour (deck));
    learnable (tap, "deck.tap", {}, deck + 1);
    tap.onClick = [this] { tapped(); };
    tap.setTooltip ("TAP the beat, 4 times or more: that becomes the track's tempo, with a beat where you "
                    "tapped (kept for this track)");
    addAndMakeVisible (tap);
    learnable (snap, "deck.grid_snap", {}, deck + 1);
    snap.onClick = [this] { snapGrid(); };
    snap.setTooltip ("SNAP: VARGENTO listens to the whole track and fits the grid onto where the kicks really "
                     "hit (its start to a quarter of a millisecond, its tempo to a hair). Cues, loops, Q and SYNC "
                     "follow it. The GRID label shows how far it moved; click the label to undo.");
    addAndMakeVisible (snap);
}

void DeckView::resized()
{
    layout = layoutDeck (deck, compact, getWidth(), getHeight());
    const auto& l = layout;
    headerArea = l.header;
    tempoText = l.tempoText;
    gridLabel = l.gridLabel;
    wave.setBounds (l.wave);
    overview.setBounds (l.overview);
    platter.setBounds (l.platter);
    gain.setBounds (l.gain);
    on.setBounds (l.on);
    range.setBounds (l.range);
    tempo.setBounds (l.tempo);
    nudgeDown.setBounds (l.nudgeDown);
    nudgeUp.setBounds (l.nudgeUp);
    quantize.setBounds (l.quantize);
    vinyl.setBounds (l.vinyl);
    keyLock.setBounds (l.keyLock);
    tap.setBounds (l.tap);
    master.setBounds (l.master);
    sync.setBounds (l.sync);
    cue.setBounds (l.cue);
    play.setBounds (l.play);
    for (size_t i = 0; i < 4; ++i)
        modeButtons[i].setBounds (l.modes[i]);
    for (size_t i = 0; i < 8; ++i)
        pads[i].setBounds (l.pads[i]);
    juce::TextButton* loops[] = { &loopIn, &loopOut, &loopHalf, &loop4, &loopDouble, &reloop };
    for (size_t i = 0; i < 6; ++i)
        loops[i]->setBounds (l.loops[i]);
    juce::TextButton* grid[] = { &gridEarlier, &gridLater, &gridHalf, &gridDouble };
    for (size_t i = 0; i < 4; ++i)
        grid[i]->setBounds (l.grid[i]);
    snap.setBounds (l.snap);

    const juce::String masterText = l.shortMaster ? "MST" : "MASTER";
    master.setButtonText (masterText);
    shortSync = l.shortSync;
}
} // namespace corandel::ui
