/*
 * Carries out decoded controls. act clamps the value, resolves the action name, works out SHIFT
 * and hands over to the deck, pad, mixer or global handler. Deck and pad work reaches the engine
 * as commands through send, while mixer and FX levels are stored straight into the engine's
 * params, and events for the main window go through ui. The held roll pads, the FX picks and the
 * takeover flags carry over from one message to the next, which is why act needs the mutex held.
 */
#include "control/Router.h"

#include "engine/Engine.h"
#include "fx/MixFxKnob.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{

constexpr double kNudge = 0.04;           // temporary speed offset while a nudge button is held
constexpr float kTakeoverWindow = 0.04f;  // how close the FX LEVEL knob must come to catch a channel
constexpr double kJogUnitsPerTurn = 720;  // the engine's jog unit: 720 make one turn of the platter

// The action groups are ranges of the enum, so a new deck or channel action must be declared
// between the two ends of its group. Outside them act would pass it to actOnGlobal.
bool between (Action a, Action first, Action last)
{
    return static_cast<int> (a) >= static_cast<int> (first) && static_cast<int> (a) <= static_cast<int> (last);
}

bool isDeckAction (Action a) { return between (a, Action::deckPlay, Action::deckPadMode); }
bool isChannelAction (Action a) { return between (a, Action::chTrim, Action::chFx); }

void toggle (std::atomic<bool>& flag)
{
    flag.store (! flag.load());
}

} // namespace

void Router::send (Cmd kind, int d, double value, int index)
{
    engine.send (Command::make (kind, d, value, index));
}

// SHIFT is handled first because it changes state that the later branches read. The clamp tests v
// > 0, which is false for NaN as well, so NaN becomes 0.
void Router::act (const Binding& b, double v, bool pressed, double delta, double ticksPerTurn)
{
    // Whatever a control or a hand-edited file sends, levels stay in range.
    v = v > 0 ? std::min (v, 1.0) : 0.0;

    const auto resolved = resolveAction (b.action);
    if (resolved.action == Action::shift)
    {
        // Slot 0 is the SHIFT for every deck, slots 1 to 4 belong to one deck each. The clamp
        // keeps an odd deck number inside the array: 9 sets slot 4.
        shift[std::clamp (b.deck, 0, 4)].store (pressed);
        return;
    }

    const bool validDeck = b.deck >= 1 && b.deck <= 4;
    // Bindings count decks from 1, the handlers from 0. A global binding with deck 0 gives -1
    // here, so d may be used only after validDeck has been tested.
    const int d = b.deck - 1;
    const bool shifted = b.shifted || shift[0].load() || (validDeck && shift[b.deck].load());

    if (isDeckAction (resolved.action))
    {
        if (validDeck)
        {
            if (resolved.action == Action::deckPad)
                actOnPad (b, resolved.arg, d, pressed, shifted);
            else
                actOnDeck (resolved, d, v, pressed, shifted, delta, ticksPerTurn);
        }
        // A deck action whose deck is not 1 to 4 ends here too and does nothing.
        return;
    }

    if (isChannelAction (resolved.action))
    {
        if (validDeck)
            actOnMixer (resolved.action, d, v, pressed);
        return;
    }

    actOnGlobal (b, resolved.action, v, pressed, shifted, delta);
}

// Most buttons act on the press alone. Cue, the nudges and jog touch also send on release, because
// that ends what the press began. Sync, vinyl mode, key lock and the auto loop read the deck's
// status to pick the opposite command, so they keep no state of their own here.
void Router::actOnDeck (ResolvedAction resolved, int d, double v, bool pressed, bool shifted,
                        double delta, double ticksPerTurn)
{
    const auto& status = engine.decks[(size_t) d].status;

    switch (resolved.action)
    {
        case Action::deckPlay:
            if (pressed)
                send (shifted ? Cmd::cuePlay : Cmd::playPause, d);
            break;
        case Action::deckCue:
            // The release always ends a preview, whatever SHIFT does meanwhile.
            if (! pressed)
                send (Cmd::cueRelease, d);
            else
                send (shifted ? Cmd::toStart : Cmd::cuePress, d);
            break;
        case Action::deckSync:
            if (pressed)
                send (shifted || status.sync.load() ? Cmd::syncOff : Cmd::syncOn, d);
            break;
        case Action::deckTap:
            if (pressed)
                ui (Ui::tap, d, 0, {});
            break;
        case Action::deckGridSnap:
            if (pressed)
                ui (Ui::gridSnap, d, 0, {});
            break;
        case Action::deckLoad:
            if (pressed)
                ui (shifted ? Ui::loadShift : Ui::load, d, 0, {});
            break;
        case Action::deckTempo:
            // Maps 0..1 to -1..1 with the middle at 0, so 0.75 gives 0.5.
            send (Cmd::tempo, d, 2 * v - 1);
            break;
        case Action::deckTempoRange:
            if (pressed)
                send (Cmd::tempoRange, d, nextTempoRange (status.tempoRange.load()));
            break;
        case Action::deckNudgeUp:
            send (Cmd::nudge, d, pressed ? kNudge : 0);
            break;
        case Action::deckNudgeDown:
            send (Cmd::nudge, d, pressed ? -kNudge : 0);
            break;
        case Action::deckJogTouch:
            send (Cmd::jogTouch, d, pressed ? 1 : 0);
            break;
        case Action::deckJogScratch:
        case Action::deckJogBend:
            // Search gets the raw delta. Scratch and bend are scaled to the engine's unit: at 128
            // ticks per turn a delta of 2 becomes 2 * 720 / 128 = 11.25. The lower bound of 1
            // keeps a tick count of 0 from dividing by zero.
            if (shifted)
                send (Cmd::jogSearch, d, delta);
            else
                send (resolved.action == Action::deckJogScratch ? Cmd::jogScratch : Cmd::jogBend, d,
                      delta * kJogUnitsPerTurn / std::max (ticksPerTurn, 1.0));
            break;
        case Action::deckVinylMode:
            if (pressed)
                send (Cmd::vinylMode, d, status.vinyl.load() ? 0 : 1);
            break;
        case Action::deckKeylock:
            if (pressed)
                send (Cmd::keyLock, d, status.keyLock.load() ? 0 : 1);
            break;
        case Action::deckPadMode:
            // A name that resolved to no mode leaves the deck's present mode alone. The stored
            // mode is what actOnPad reads for pads whose binding names no mode itself.
            if (pressed && resolved.arg != static_cast<int> (PadMode::none))
            {
                padMode[d].store (resolved.arg);
                ui (Ui::padMode, d, resolved.arg, {});
            }
            break;
        case Action::deckLoopIn:     if (pressed) send (Cmd::loopIn, d); break;
        case Action::deckLoopOut:    if (pressed) send (Cmd::loopOut, d); break;
        case Action::deckLoopHalf:   if (pressed) send (Cmd::loopHalf, d); break;
        case Action::deckLoopDouble: if (pressed) send (Cmd::loopDouble, d); break;
        case Action::deckReloop:     if (pressed) send (Cmd::reloop, d); break;
        case Action::deckLoopExit:   if (pressed) send (Cmd::loopExit, d); break;
        case Action::deckLoopAuto:
            if (pressed)
            {
                // With a loop running the press leaves it, SHIFT or not; SHIFT matters only for
                // the length of a new one.
                if (status.loopActive.load())
                    send (Cmd::loopExit, d);
                else
                    send (Cmd::loopAuto, d, shifted ? 8 : 4);
            }
            break;
        case Action::deckBeatjumpBack:
            if (pressed)
                send (Cmd::beatJump, d, shifted ? -16 : -4);
            break;
        case Action::deckBeatjumpFwd:
            if (pressed)
                send (Cmd::beatJump, d, shifted ? 16 : 4);
            break;
        default:
            break;
    }
}

void Router::actOnPad (const Binding& b, int pad, int d, bool pressed, bool shifted)
{
    // Pads count from 1 in actions. This test keeps i a valid index into the beat tables below.
    if (pad < 1 || pad > kPads)
        return;
    const int i = pad - 1;

    int mode = static_cast<int> (PadMode::hotcue);
    if (b.padMode.isNotEmpty())
    {
        // A page of a mode this program lacks does nothing at all, so it can
        // never write hot cues into a track.
        mode = padModeFromString (b.padMode);
        if (mode == static_cast<int> (PadMode::none))
            return;
    }
    else
    {
        const int deckMode = padMode[d].load();
        // A stored value out of range, none (8) included, falls back to hotcue here, whereas an
        // unknown name in the binding has already returned above.
        mode = deckMode >= 0 && deckMode < kPadModeCount ? deckMode : static_cast<int> (PadMode::hotcue);
    }

    if (! pressed)
    {
        // What a release ends is what is held now, not what the mode or SHIFT
        // say at release time; the engine ignores releases with nothing held.
        if (rollPad[d] == i)
        {
            rollPad[d] = -1;
            send (Cmd::rollEnd, d);
        }
        else
        {
            send (Cmd::hotCueRelease, d, 0, i);
        }
        return;
    }

    switch (static_cast<PadMode> (mode))
    {
        case PadMode::hotcue:
            send (shifted ? Cmd::hotCueClear : Cmd::hotCuePress, d, 0, i);
            break;
        case PadMode::loop:
            send (Cmd::loopAuto, d, kLoopBeats[(size_t) i]);
            break;
        case PadMode::roll:
            rollPad[d] = i;
            send (Cmd::rollStart, d, kRollBeats[(size_t) i]);
            break;
        case PadMode::beatjump:
            // SHIFT makes the jump four times as long and keeps its direction.
            send (Cmd::beatJump, d, kJumpBeats[(size_t) i] * (shifted ? 4 : 1));
            break;
        default:
            ui (Ui::message, d, mode, padModeText (mode).toUpperCase() + " pads come later");
            break;
    }
}

void Router::actOnMixer (Action action, int d, double v, bool pressed)
{
    auto& channel = engine.params.channels[d];
    const auto value = static_cast<float> (v);

    switch (action)
    {
        // Maps 0..1 to -12..12, so 0.5 gives 0 and 0.75 gives 6.
        case Action::chTrim:   channel.trim.store ((2 * value - 1) * 12); break;
        case Action::chEqHi:   channel.hi.store (value); break;
        case Action::chEqMid:  channel.mid.store (value); break;
        case Action::chEqLo:   channel.low.store (value); break;
        case Action::chFilter: channel.filter.store (2 * value - 1); break;
        case Action::chFader:  channel.fader.store (value); break;
        case Action::chFx:     channel.fx.store (value); break;
        case Action::chCue:    if (pressed) toggle (channel.cue); break;
        case Action::chOn:     if (pressed) toggle (channel.on); break;
        case Action::chXfAssign:
            // Splits the range into three positions: 0, 0.5 and 1 give -1, 0 and 1. The bounds
            // 0.33 and 0.66 themselves count as the middle.
            channel.side.store (v < 0.33 ? -1 : (v > 0.66 ? 1 : 0));
            break;
        default:
            break;
    }
}

void Router::actOnGlobal (const Binding& b, Action action, double v, bool pressed, bool shifted, double delta)
{
    auto& params = engine.params;
    const bool relative = b.encoding != Binding::absolute;
    const auto value = static_cast<float> (v);

    switch (action)
    {
        case Action::fxSelect:
            // Serves a button and an encoder alike. An encoder moves one type per message however
            // large its delta is, and a button always steps forward.
            if (pressed || (relative && delta != 0))
            {
                const int step = relative && delta < 0 ? -1 : 1;
                // The remainder of a negative number is negative in C++, so 4 is added before the
                // second one: from type 0 a step of -1 gives -1, then 3.
                const int type = ((params.fxType.load() + step) % 4 + 4) % 4;
                params.fxType.store (type);
                ui (Ui::message, 0, 0, juce::String ("TARN FX: ") + mixFxName (type));
            }
            break;
        case Action::fxOn:
            if (pressed)
                toggle (params.fxOn);
            break;
        case Action::fxLevel:
            // A binding with its own deck sets that channel at once, without regard to the picks
            // or the takeover.
            if (b.deck >= 1 && b.deck <= 4)
                params.channels[b.deck - 1].fx.store (value);
            else
                softTakeover (value);
            break;
        case Action::fxChannelSelect: pickFxChannel (b, pressed); break;
        case Action::xfader:          params.xfader.store (value); break;
        case Action::mixerDrive:      params.drive.store (std::clamp (value, 0.0f, 1.0f)); break;
        case Action::masterLevel:     params.master.store (value); break;
        case Action::hpLevel:         params.phones.store (value); break;
        case Action::hpMix:           params.phonesMix.store (value); break;
        case Action::browseTurn:
            // An absolute control has no turn to report, so it is ignored here.
            if (relative)
                ui (Ui::browseTurn, 0, shifted ? delta * 10 : delta, {});
            break;
        case Action::browsePress:
            if (pressed)
                ui (Ui::browsePress, 0, 0, {});
            break;
        case Action::browseBack:
        case Action::browseView:
            if (pressed)
                ui (Ui::browseBack, 0, 0, {});
            break;
        default:
            break;
    }
}

// One FX LEVEL for the picked channels: a channel follows only once the knob
// has come within reach of its own level, so taking over never jumps.
void Router::softTakeover (float w)
{
    juce::String lagging;
    for (int c = 0; c < 4; ++c)
    {
        // Until a pick has been used, or while the MASTER pick is on, all four channels take part.
        if (fxPickUsed && ! fxPickAll && ! fxPick[c])
            continue;

        auto& fx = engine.params.channels[c].fx;
        // Once caught, a channel follows the knob however far it moves, until pickFxChannel clears
        // the flag. Before that, a channel at 0.50 is caught by a knob at 0.47 but not by one at
        // 0.45.
        if (fxTakeover[c])
        {
            fx.store (w);
        }
        else if (std::abs (fx.load() - w) < kTakeoverWindow)
        {
            fxTakeover[c] = true;
            fx.store (w);
        }
        else
        {
            if (lagging.isNotEmpty())
                lagging << ", ";
            lagging << "CH " << (c + 1) << " is at " << juce::roundToInt (fx.load() * 100.0f) << "%";
        }
    }

    if (lagging.isEmpty())
    {
        // Forgetting the text lets the same message be posted again when a channel lags later.
        takeoverText = {};
        return;
    }

    // A 14-bit knob sends two messages per step: say it once, not every time.
    auto text = "TARN FX: " + lagging + " - turn LEVEL there to take it over";
    if (text != takeoverText)
    {
        takeoverText = text;
        ui (Ui::message, 0, 0, text);
    }
}

// A pick lasts as long as its button is held, since the release stores false. A deck outside 1 to
// 4 means the MASTER pick.
void Router::pickFxChannel (const Binding& b, bool pressed)
{
    const bool validDeck = b.deck >= 1 && b.deck <= 4;
    if (validDeck)
        fxPick[b.deck - 1] = pressed;
    else
        fxPickAll = pressed;

    // Nothing in these handlers sets this back, so after the first pick, letting go of every
    // button turns the effect off on all channels instead of returning to all on.
    fxPickUsed = true;
    // Releases clear the flags as well as presses, so after any change of pick the knob must meet
    // each channel's level again. This comes before applyFxPick but does not affect it.
    std::fill (std::begin (fxTakeover), std::end (fxTakeover), false);
    takeoverText = {};
    applyFxPick();

    if (pressed)
        ui (Ui::message, 0, 0, validDeck ? "TARN FX: CH " + juce::String (b.deck) : juce::String ("TARN FX: MASTER (every channel)"));
}

void Router::applyFxPick()
{
    // Each channel's switch is worked out afresh from the picks. With CH 2 alone held, c = 1 gets
    // true and the other three get false.
    for (int c = 0; c < 4; ++c)
        engine.params.channels[c].fxEnabled.store (! fxPickUsed || fxPickAll || fxPick[c]);
}

} // namespace corandel
