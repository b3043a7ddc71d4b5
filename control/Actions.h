#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string_view>

namespace corandel
{

// The action vocabulary shared by the controller maps, the learned bindings,
// Router::act and the on-screen controls that LEARN can bind.
enum class Action : int
{
    none, // not an action of this program: ignored
    shift,
    deckPlay, deckCue, deckSync, deckTap, deckGridSnap, deckLoad,
    deckTempo, deckTempoRange, deckNudgeUp, deckNudgeDown,
    deckJogTouch, deckJogScratch, deckJogBend, deckVinylMode, deckKeylock,
    deckLoopIn, deckLoopOut, deckLoopAuto, deckLoopHalf, deckLoopDouble, deckReloop, deckLoopExit,
    deckBeatjumpBack, deckBeatjumpFwd,
    deckPad,     // "deck.pad." and a pad number
    deckPadMode, // "deck.pad_mode." and a pad-mode name
    chTrim, chEqHi, chEqMid, chEqLo, chFilter, chFader, chCue, chOn, chXfAssign, chFx,
    fxSelect, fxOn, fxLevel, fxChannelSelect,
    xfader, mixerDrive, masterLevel, hpLevel, hpMix,
    browseTurn, browsePress, browseBack, browseView,
    chVu, masterVuL, masterVuR // output only: level meters
};

struct ActionName
{
    std::string_view name;
    Action action;
};

// Every exact action name. The pads and pad-mode buttons are the two
// families below; the meters are output only.
inline constexpr ActionName kActions[] = {
    { "shift", Action::shift },
    { "deck.play", Action::deckPlay },
    { "deck.cue", Action::deckCue },
    { "deck.sync", Action::deckSync },
    { "deck.tap", Action::deckTap },
    { "deck.grid_snap", Action::deckGridSnap },
    { "deck.load", Action::deckLoad },
    { "deck.tempo", Action::deckTempo },
    { "deck.tempo_range", Action::deckTempoRange },
    { "deck.nudge_up", Action::deckNudgeUp },
    { "deck.nudge_down", Action::deckNudgeDown },
    { "deck.jog_touch", Action::deckJogTouch },
    { "deck.jog_scratch", Action::deckJogScratch },
    { "deck.jog_bend", Action::deckJogBend },
    { "deck.vinyl_mode", Action::deckVinylMode },
    { "deck.keylock", Action::deckKeylock },
    { "deck.loop_in", Action::deckLoopIn },
    { "deck.loop_out", Action::deckLoopOut },
    { "deck.loop_auto", Action::deckLoopAuto },
    { "deck.loop_half", Action::deckLoopHalf },
    { "deck.loop_double", Action::deckLoopDouble },
    { "deck.reloop", Action::deckReloop },
    { "deck.loop_exit", Action::deckLoopExit },
    { "deck.beatjump_back", Action::deckBeatjumpBack },
    { "deck.beatjump_fwd", Action::deckBeatjumpFwd },
    { "ch.trim", Action::chTrim },
    { "ch.eq_hi", Action::chEqHi },
    { "ch.eq_mid", Action::chEqMid },
    { "ch.eq_lo", Action::chEqLo },
    { "ch.filter", Action::chFilter },
    { "ch.fader", Action::chFader },
    { "ch.cue", Action::chCue },
    { "ch.on", Action::chOn },
    { "ch.xf_assign", Action::chXfAssign },
    { "ch.fx", Action::chFx },
    { "fx.select", Action::fxSelect },
    { "fx.on", Action::fxOn },
    { "fx.level", Action::fxLevel },
    { "fx.channel_select", Action::fxChannelSelect },
    { "xfader", Action::xfader },
    { "mixer.drive", Action::mixerDrive },
    { "master.level", Action::masterLevel },
    { "hp.level", Action::hpLevel },
    { "hp.mix", Action::hpMix },
    { "browse.turn", Action::browseTurn },
    { "browse.press", Action::browsePress },
    { "browse.back", Action::browseBack },
    { "browse.view", Action::browseView },
    { "ch.vu", Action::chVu },
    { "master.vu_l", Action::masterVuL },
    { "master.vu_r", Action::masterVuR },
};

// "deck.pad." followed by a pad number 1..8.
inline constexpr std::string_view kPadAction = "deck.pad.";
inline constexpr int kPads = 8;

// "deck.pad_mode." followed by a pad-mode name (padModeFromString).
inline constexpr std::string_view kPadModeAction = "deck.pad_mode.";

// Names the built-in maps carry for controls this program does not use.
inline constexpr std::string_view kIgnoredActions[] = {
    "unknown", "deck.select", "deck.slip",
    "fx.button.1", "fx.button.2", "fx.button.3",
    "fx.knob.1", "fx.knob.2", "fx.knob.3",
    "fx.beat_left", "fx.beat_right",
    "mic.level", "booth.level", "smart_fader", "smart_cfx",
};

// Controller pad modes this program does not have. Their mode buttons and
// pads do nothing, so such a page never writes hot cues into a track.
inline constexpr std::string_view kForeignPadModes[] = { "pad_scratch", "slicer", "trans" };

// Pad lengths in beats, indexed by pad number - 1.
inline constexpr std::array<double, kPads> kLoopBeats { 0.25, 0.5, 1, 2, 4, 8, 16, 32 };
inline constexpr std::array<double, kPads> kRollBeats { 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 0.5, 1, 2, 4 };
inline constexpr std::array<double, kPads> kJumpBeats { -1, 1, -2, 2, -4, 4, -8, 8 };

// The tempo-fader ranges as fractions, stepped in this cycle.
inline constexpr std::array<double, 4> kTempoRanges { 0.06, 0.08, 0.16, 0.5 };
inline constexpr double kDefaultTempoRange = 0.08;

// The range after `current` in the cycle; a range between two steps goes to
// the step above it, anything from 0.2 up starts the cycle again.
double nextTempoRange (double current);

// An action name resolved: what it does and, for the families, its pad
// number (1..8, 0 when out of range) or its PadMode.
struct ResolvedAction
{
    Action action = Action::none;
    int arg = 0;
};

// Allocation-free; runs for every dispatched message and every LED.
ResolvedAction resolveAction (const juce::String& name);

// Whether a map may carry `name`: an exact action, a pad 1..8, a pad-mode
// button of a mode this program has or names as foreign, or an ignored name.
bool isKnownAction (const juce::String& name);

} // namespace corandel
