/*
 * Turns each deck command into changes of the deck's own fields, between two rendered blocks.
 * Deck::handle does the short kinds itself and passes the longer ones to a Commands object, which
 * refers to the deck and to the Lead, the master's state that SYNC starts and corrections are
 * reckoned from. Playhead moves go through jumpTo, which limits the target and starts the
 * crossfade. Flags such as alignPending and catchUp, and the jog tick sums, are only left here for
 * rendering to act on.
 */
#include "engine/Deck.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
constexpr double kHalfDouble[2] = { 2.0, 0.5 }; // loopDouble, loopHalf

double frac (double x)
{
    // Rounding down rather than towards zero keeps the result in 0..1 for negative input too:
    // -0.25 gives 0.75.
    return x - std::floor (x);
}

bool validHotIndex (int index)
{
    return index >= 0 && index < 8;
}

// The handlers of the longer command kinds, over one deck and the Lead that
// came with the command; the dispatch below keeps the one-liners.
struct Commands
{
    Deck& d;
    const Lead& lead;

    bool hasTrack() const { return d.track != nullptr; }
    // The grid test matters because beatSeconds falls back to 0.5 s without a grid, and points
    // would snap to beats that do not exist.
    bool snaps() const { return d.quantize && d.gridBpm > 1; }
    double beat() const { return d.beatSeconds() * d.trackRate; }
    double snapped (double p) const { return snaps() ? d.nearestBeat (p) : p; }
    double floorSnapped (double p) const { return snaps() ? d.beatAtOrBefore (p) : p; }
    bool validLoop() const { return d.loopIn >= 0 && d.loopIn < d.loopOut; }

    // No run-down, and no glide from the old speed either: the next block
    // starts from standstill, so the playhead stays on the point it went to.
    void stopAtOnce()
    {
        d.envelope = 0;
        d.increment = 0;
    }

    void makeLoop (double start, double n)
    {
        // The end is reckoned from the start before it is limited, so it stays on its beat: start
        // -4410 with n 22050 gives a loop from 0 to 17640. A loop cut to 16 samples or less by the
        // track's end is not switched on.
        d.loopIn = std::max (start, 0.0);
        d.loopOut = std::min (start + n, d.length);
        d.loopActive = d.loopOut > d.loopIn + 16;
    }

    void playPause()
    {
        if (! hasTrack())
        {
            // On an empty deck a second press takes the queued start back; setTrack uses up what
            // is left.
            d.playQueued = ! d.playQueued;
            return;
        }
        // PLAY during a held preview turns it into normal play. Clearing the preview flags is what
        // makes the later release of the button do nothing.
        if (d.cuePreview || d.hotPreview)
        {
            d.playing = true;
            d.cuePreview = d.hotPreview = false;
            d.hotPreviewIndex = -1;
            d.alignPending = true;
            return;
        }
        if (d.playing)
        {
            d.playing = false;
            return;
        }
        if (d.sync && d.quantize && ! d.tempoOnly && d.gridBpm > 1 && lead.playing && lead.bpm > 0)
        {
            // Start on the master's beat phase, at full speed.
            d.pickMultiple (lead.bpm);
            d.rate = lead.bpm * d.multiple / d.gridBpm;
            const double b = beat();
            // How far the deck is ahead of the master's phase, 0..1 beats; the 2 keeps fmod's
            // input positive. Deck phase 0.2 against 0.9 gives 1.3, so it goes back 0.3 beats and
            // lands on 0.9.
            const double back = std::fmod (d.beatPhase (d.position) - frac (d.multiple * lead.beats) + 2, 1.0);
            double t = d.position - back * b;
            // Whole beats are added before the track's start, since jumpTo's limit to 0 would lose
            // the phase: -5000 with a beat of 22050 becomes 17050.
            if (t < 0)
                t += std::ceil (-t / b) * b;
            d.jumpTo (t);
            d.playing = true;
            // A full envelope and the final speed leave out the run-up, during which the deck
            // would fall behind the phase just set.
            d.envelope = 1;
            d.increment = d.trackRate / d.outputRate * d.rate;
            d.alignPending = true;
            return;
        }
        if (d.sync)
            d.pickMultiple (lead.bpm);
        d.playing = true;
        d.alignPending = true;
    }

    void play()
    {
        if (! hasTrack())
        {
            d.playQueued = true;
            return;
        }
        // Only a real start asks for alignment; PLAY on a running deck must not make it jump.
        if (! d.playing)
            d.alignPending = true;
        d.playing = true;
        d.cuePreview = d.hotPreview = false;
    }

    void cuePress()
    {
        if (! hasTrack())
            return;
        d.cueHeld = true;
        // CUE has three meanings: a playing deck stops and returns to the cue, a deck standing
        // within 20 ms of the cue previews it, and one standing elsewhere sets a new cue there.
        if (d.playing)
        {
            d.playing = false;
            stopAtOnce();
            d.jumpTo (d.cue);
        }
        else if (std::abs (d.position - d.cue) < 0.02 * d.trackRate)
        {
            d.cuePreview = true;
        }
        else
        {
            d.cue = snapped (d.position);
            // The playhead follows the snapped cue, so that the next press finds it there and
            // starts the preview.
            d.jumpTo (d.cue);
        }
    }

    void cueRelease()
    {
        d.cueHeld = false;
        if (! d.cuePreview)
            return;
        d.cuePreview = false;
        stopAtOnce();
        if (hasTrack())
            d.jumpTo (d.cue);
    }

    void hotCuePress (int index)
    {
        if (! hasTrack() || ! validHotIndex (index))
            return;
        double& hot = d.hot[index];
        if (hot < 0)
        {
            hot = snapped (d.position);
        }
        else if (d.playing)
        {
            // The playhead's distance past its last beat is carried over, so a jump pressed 0.3
            // beats late lands 0.3 beats after the hot cue and the beat runs on.
            const double offset = snaps() ? d.position - d.beatAtOrBefore (d.position) : 0.0;
            d.jumpTo (hot + offset);
        }
        else
        {
            d.jumpTo (hot);
            d.hotPreview = true;
            d.hotPreviewIndex = index;
        }
    }

    void hotCueRelease (int index)
    {
        // Letting go of an earlier pad must not end the preview of one pressed after it, so the
        // index has to match.
        if (! d.hotPreview || d.hotPreviewIndex != index)
            return;
        d.hotPreview = false;
        stopAtOnce();
        if (hasTrack() && validHotIndex (index))
            d.jumpTo (d.hot[index]);
        d.hotPreviewIndex = -1;
    }

    void loopInPress()
    {
        if (! hasTrack())
            return;
        // A loop start still waiting for its end is taken back by a second press.
        if (! d.loopActive && d.loopIn >= 0 && d.loopOut < 0)
        {
            d.loopIn = -1;
            return;
        }
        d.loopIn = snapped (d.position);
        d.loopOut = -1;
        d.loopActive = false;
    }

    void loopOutPress()
    {
        if (! hasTrack())
            return;
        if (d.loopActive)
        {
            // Both points stay, so reloop can bring the loop back.
            d.loopActive = false;
            return;
        }
        if (d.loopIn < 0 || d.position <= d.loopIn + 0.01 * d.trackRate)
            return;
        double out = d.position;
        if (snaps())
        {
            const double b = beat();
            // The length goes to the nearest whole beat but at least one: 3.6 beats become 4, and
            // 0.3 become 1. The end may therefore lie ahead of the playhead.
            const double k = std::max (std::round ((d.position - d.loopIn) / b), 1.0);
            out = d.loopIn + k * b;
        }
        d.loopIn = std::max (d.loopIn, 0.0);
        d.loopOut = std::min (out, d.length);
        d.loopActive = d.loopOut > d.loopIn + 16;
    }

    void loopAuto (double beats)
    {
        if (! hasTrack())
            return;
        const double n = beats * beat();
        // Asking again for the length already looping switches the loop off. The lengths may
        // differ by 1 %, or 2 samples if that is more, to allow for rounding and small grid
        // changes.
        if (d.loopActive && std::abs ((d.loopOut - d.loopIn) - n) < std::max (0.01 * n, 2.0))
        {
            d.loopActive = false;
            return;
        }
        makeLoop (floorSnapped (d.position), n);
    }

    void loopResize (double factor)
    {
        if (! validLoop())
            return;
        const double n = (d.loopOut - d.loopIn) * factor;
        // A size under 10 ms or past the track's end is refused, not cut short, so halving and
        // doubling stay exact.
        if (n < 0.01 * d.trackRate || d.loopIn + n > d.length)
            return;
        d.loopOut = d.loopIn + n;
        // A shortened loop can end before the playhead, which is folded back in: 60000 samples
        // into a loop halved to 44100 becomes 15900.
        if (d.loopActive && d.position >= d.loopOut && hasTrack())
            d.jumpTo (d.loopIn + std::fmod (d.position - d.loopIn, n));
    }

    void reloop()
    {
        if (! validLoop())
            return;
        if (d.loopActive)
        {
            d.loopActive = false;
            return;
        }
        d.loopActive = true;
        if (d.position >= d.loopIn && d.position < d.loopOut)
            return;
        double t = d.loopIn;
        if (snaps())
        {
            // Entering from outside keeps the place within the beat. With loopIn 88200, a beat of
            // 22050 and the playhead at 50000, the remainder -16150 becomes 5900 and the target
            // 94100, exactly two beats on.
            const double m = std::min (d.loopOut - d.loopIn, 60.0 / d.gridBpm * d.trackRate);
            double r = std::fmod (d.position - d.loopIn, m);
            if (r < 0)
                r += m;
            t = d.loopIn + r;
        }
        if (hasTrack())
            d.jumpTo (t);
    }

    void rollStart (double beats)
    {
        if (! hasTrack())
            return;
        // Changing the roll's length while rolling must keep the first return point, so only the
        // first press records it.
        if (! d.rolling)
        {
            d.rollReturn = d.position;
            d.rolling = true;
        }
        makeLoop (floorSnapped (d.position), beats * beat());
    }

    void rollEnd()
    {
        if (! d.rolling)
            return;
        d.rolling = false;
        d.loopActive = false;
        if (hasTrack())
            d.jumpTo (d.rollReturn);
    }

    void beatJump (double beats)
    {
        if (! hasTrack())
            return;
        const double distance = beats * beat();
        // An active loop moves along with the playhead, which would otherwise land outside it.
        if (d.loopActive)
        {
            d.loopIn += distance;
            d.loopOut += distance;
        }
        d.jumpTo (d.position + distance);
    }

    void jogTouch (double value)
    {
        const bool touch = value > 0.5;
        // Letting go of a scratched, synced deck asks for realignment. The test needs the old
        // touched value, so it comes before the assignment.
        if (d.touched && ! touch && d.vinyl && d.sync && d.playing)
            d.alignPending = true;
        d.touched = touch;
        if (touch)
        {
            d.scratchUnits = 0;
            d.jogSpeed = 0;
        }
    }

    void syncOn()
    {
        const bool was = d.sync;
        d.sync = true;
        d.phaseOffset = 0;
        if (! hasTrack() || d.gridBpm <= 1 || lead.bpm <= 0)
            return;
        d.pickMultiple (lead.bpm);
        const double r = lead.bpm * d.multiple / d.gridBpm;
        if (! d.playing)
        {
            d.rate = r;
        }
        else if (! was && d.onAir)
        {
            // A deck that is heard glides to the new tempo instead of stepping: 0.33 s is 15840
            // output samples at 48000 Hz.
            d.rampFrom = d.rate;
            d.rampLeft = Deck::kSyncRampSeconds * d.outputRate;
            d.catchUp = lead.playing && ! d.tempoOnly;
        }
        else
        {
            d.rate = r;
            if (lead.playing && ! d.tempoOnly)
            {
                // The shorter way to the master's phase: master 0.9 against deck 0.1 gives -0.2, a
                // small step back instead of 0.8 beats ahead.
                const double e = Deck::wrapped (frac (d.multiple * lead.beats) - d.beatPhase (d.position));
                d.jumpTo (d.position + e * beat());
            }
        }
    }

    void syncOff()
    {
        if (! d.sync)
            return;
        // The fader takes over the synced rate so the tempo holds: rate 1.04 with range 0.08 gives
        // 0.5. A rate beyond the range ends at the fader's stop. handle keeps tempoRange at 0.02
        // or more, so the division is sound.
        d.fader = std::clamp ((d.rate - 1) / d.tempoRange, -1.0, 1.0);
        d.sync = false;
        d.rampLeft = 0;
        d.catchUp = false;
    }

    void seekFraction (double value)
    {
        if (! hasTrack())
            return;
        double t = std::clamp (value, 0.0, 1.0) * d.length;
        // While playing, the target's beat is combined with the present offset into the beat, so
        // the rhythm is not broken.
        if (d.playing && snaps())
            t = d.beatAtOrBefore (t) + (d.position - d.beatAtOrBefore (d.position));
        d.jumpTo (t);
    }

    void tapTempo (double bpm)
    {
        if (! hasTrack() || bpm < 40 || bpm > 250)
            return;
        d.gridBpm = bpm;
        // Puts a beat under the playhead: at 10.3 s and 120 bpm firstBeat becomes 0.3, and 20
        // beats later is 10.3 again.
        d.firstBeat = std::fmod (d.position / d.trackRate, 60.0 / bpm);
        d.status.gridVersion.fetch_add (1);
    }
};
} // namespace

// Applies one command between blocks. Commands that do not apply are dropped
// without a trace, and so is any value that is not a finite number: a NaN
// reaching the playhead or the rate would silence the deck for good.
void Deck::handle (const Command& command, const Lead& lead)
{
    const double value = command.value;
    if (! std::isfinite (value))
        return;

    Commands c { *this, lead };
    const int index = command.index;
    const bool loaded = track != nullptr;

    switch (command.kind)
    {
        case Cmd::playPause:     c.playPause(); break;
        case Cmd::play:          c.play(); break;
        // A start still queued for a loading track is dropped as well.
        case Cmd::pause:         playing = false; playQueued = false; break;
        case Cmd::cuePress:      c.cuePress(); break;
        case Cmd::cueRelease:    c.cueRelease(); break;
        case Cmd::toStart:       if (loaded) jumpTo (0); break;
        case Cmd::cuePlay:       if (loaded) { jumpTo (cue); playing = true; } break;
        case Cmd::hotCuePress:   c.hotCuePress (index); break;
        case Cmd::hotCueRelease: c.hotCueRelease (index); break;
        case Cmd::hotCueClear:   if (validHotIndex (index)) hot[index] = -1; break;
        case Cmd::hotCueSet:
            // The value is in seconds, and a negative one empties the slot.
            if (loaded && validHotIndex (index))
                hot[index] = value < 0 ? -1 : value * trackRate;
            break;
        case Cmd::loopIn:        c.loopInPress(); break;
        case Cmd::loopOut:       c.loopOutPress(); break;
        case Cmd::loopAuto:      c.loopAuto (value); break;
        case Cmd::loopHalf:      c.loopResize (kHalfDouble[1]); break;
        case Cmd::loopDouble:    c.loopResize (kHalfDouble[0]); break;
        case Cmd::reloop:        c.reloop(); break;
        case Cmd::loopExit:      loopActive = false; break;
        case Cmd::rollStart:     c.rollStart (value); break;
        case Cmd::rollEnd:       c.rollEnd(); break;
        case Cmd::beatJump:      c.beatJump (value); break;
        case Cmd::tempo:         fader = std::clamp (value, -1.0, 1.0); break;
        case Cmd::tempoRange:    tempoRange = std::clamp (value, 0.02, 1.0); break;
        case Cmd::nudge:         nudge = std::clamp (value, -0.2, 0.2); break;
        case Cmd::jogTouch:      c.jogTouch (value); break;
        case Cmd::jogScratch:
            // Ticks add up until rendering takes them, so several commands between two blocks all
            // count.
            if (touched && vinyl)
                scratchUnits += value;
            else
                bendUnits += value;
            break;
        case Cmd::jogBend:       bendUnits += value; break;
        case Cmd::jogSearch:     if (loaded) jumpTo (position + value * 0.08 * trackRate); break;
        case Cmd::syncOn:        c.syncOn(); break;
        case Cmd::syncOff:       c.syncOff(); break;
        case Cmd::quantize:      quantize = value > 0.5; break;
        case Cmd::vinylMode:     vinyl = value > 0.5; break;
        case Cmd::seek:          if (loaded) jumpTo (value * trackRate); break;
        case Cmd::seekFraction:  c.seekFraction (value); break;
        case Cmd::cueSet:        if (loaded) cue = std::clamp (value * trackRate, 0.0, length); break;
        case Cmd::gridShift:
            firstBeat += value;
            status.gridVersion.fetch_add (1);
            break;
        case Cmd::gridScale:
            if (gridBpm > 1)
            {
                gridBpm = std::clamp (gridBpm * value, 40.0, 250.0);
                status.gridVersion.fetch_add (1);
            }
            break;
        case Cmd::tapTempo:      c.tapTempo (value); break;
        case Cmd::keyLock:       keyLock = value > 0.5; break;
        case Cmd::master:        break; // carried out by the engine
        case Cmd::syncMode:      tempoOnly = value > 0.5; break;
        // A rate of 0 or below is dropped, while other values are limited to 0.25..4.
        case Cmd::syncRate:      if (sync && value > 0) rate = std::clamp (value, 0.25, 4.0); break;
        default:                 break; // kinds past the vocabulary
    }
}

} // namespace corandel
