/*
 * Keeps a deck's playhead, beat grid and track state, and copies them out for other threads.
 * setTrack turns a track's remembered points from seconds into track samples, resets the transport
 * and ends in publish, which converts back to seconds and stores the state into status. The grid
 * helpers and jumpTo work in track samples, and the command handlers build on them. prepare sets
 * outputRate, which key lock and the published speed depend on.
 */
#include "engine/Deck.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace corandel
{

DeckStatus::DeckStatus()
{
    for (auto& h : hot)
        h.store (-1);
}

Deck::Deck() = default;

void Deck::prepare (double sampleRate)
{
    outputRate = sampleRate > 0 ? sampleRate : 48000.0;
    prepareKeyLock();
}

double Deck::beatSeconds() const
{
    // Without a grid a beat lasts 0.5 s, as at 120 bpm, so beat-sized loops and jumps still have a
    // length.
    return gridBpm > 1 ? 60.0 / gridBpm : 0.5;
}

double Deck::tempo() const
{
    return gridBpm > 1 ? gridBpm * rate : 0.0;
}

double Deck::nearestBeat (double p) const
{
    // At 120 bpm and 44100 Hz a beat is 22050 samples; with firstBeat 0.1 the origin is 4410, so p
    // = 40000 lies 1.61 beats on and goes to 48510.
    const double beat = beatSeconds() * trackRate;
    const double origin = firstBeat * trackRate;
    return origin + beat * std::round ((p - origin) / beat); // std::round: halves away from zero
}

double Deck::beatAtOrBefore (double p) const
{
    const double beat = beatSeconds() * trackRate;
    const double origin = firstBeat * trackRate;
    // The small addend keeps a position that rounding left just under a beat from falling a whole
    // beat back.
    return origin + beat * std::floor ((p - origin) / beat + 0.000000001);
}

double Deck::beatPhase (double p) const
{
    if (gridBpm <= 1 || trackRate <= 0)
        return 0;
    const double x = (p / trackRate - firstBeat) / (60.0 / gridBpm);
    return x - std::floor (x);
}

double Deck::wrapped (double e)
{
    // Brings a phase difference to the short way round, from -0.5 up to but not including 0.5
    // beats: 0.9 becomes -0.1.
    return e - std::floor (e + 0.5);
}

void Deck::jumpTo (double t)
{
    keyReseek = true;
    // fadeFrom must take the old position before it is overwritten; the target is then held
    // between 0 and the last sample.
    fadeFrom = position;
    fadeLeft = kJumpFade;
    position = t < 0 ? 0 : std::min (t, std::max (length - 1, 0.0));
    status.endReached.store (false);
}

void Deck::pickMultiple (double masterBpm)
{
    multiple = 1;
    if (masterBpm <= 1 || gridBpm <= 1)
        return;
    double best = 1e9;
    for (double candidate : { 0.5, 1.0, 2.0 })
    {
        // The logarithm weighs half and double alike. Master 140 against a grid of 75 picks 0.5,
        // since 70 is nearest to 75 by ratio.
        const double distance = std::abs (std::log (masterBpm * candidate / gridBpm));
        if (distance < best - 1e-9)
        {
            best = distance;
            multiple = candidate;
        }
    }
}

void Deck::setTrack (std::shared_ptr<const Track> newTrack, const TrackMemory& memory)
{
    // The engine has already put a copy of the old pointer in its release
    // list, so this never drops the last reference on the audio thread.
    track = std::move (newTrack);
    // The old track's speed means nothing here: the next block starts from
    // standstill, on the cue point (and an empty deck shows speed 0 at once).
    increment = 0;

    if (track != nullptr)
    {
        trackRate = track->sampleRate;
        length = track->audio.getNumSamples();
        gridBpm = track->analysis.bpm;
        firstBeat = track->analysis.firstBeat;
        cue = std::clamp (memory.cue * trackRate, 0.0, length);
        for (int i = 0; i < 8; ++i)
            hot[i] = memory.hot[i] >= 0 ? memory.hot[i] * trackRate : -1;
        position = cue;
        // The queued PLAY is used up here, so both flags must read it before it is cleared.
        playing = playQueued;
        alignPending = playQueued;
        phaseOffset = 0;
        playQueued = false;
        rampLeft = 0;
        catchUp = false;
        envelope = 0;
        rolling = false;
        loopIn = loopOut = -1;
        loopActive = false;
        hotPreview = false;
        cuePreview = false;
        hotPreviewIndex = -1;
        fadeLeft = 0;
        jogSpeed = 0;
        keyReseek = true;
        keyMix = 0;
        status.loaded.store (true);
        status.endReached.store (false);
    }
    else
    {
        playing = false;
        envelope = 0;
        position = 0;
        length = 0;
        keyReseek = true;
        keyMix = 0; // an empty deck plays nothing stretched
        status.loaded.store (false);
        status.endReached.store (false);
    }

    status.gridVersion.fetch_add (1);
    publish();
}

void Deck::publish()
{
    const bool hasRate = trackRate > 0;
    auto seconds = [&] (double samples) { return hasRate ? samples / trackRate : 0.0; };
    auto pointSeconds = [&] (double samples) { return samples >= 0 && hasRate ? samples / trackRate : -1.0; };

    status.position.store (seconds (position));
    status.length.store (seconds (length));
    status.bpm.store (tempo());
    // Under SYNC the fader does not set the rate, so the rate itself is shown; otherwise fader 0.5
    // with range 0.08 gives 4 %.
    status.tempoPercent.store (sync ? (rate - 1) * 100.0 : fader * tempoRange * 100.0);
    status.tempoRange.store (tempoRange);
    status.speed.store (hasRate ? increment * outputRate / trackRate : 0.0);
    status.stamp.store (juce::Time::getMillisecondCounterHiRes());
    status.cue.store (seconds (cue));
    status.loopIn.store (pointSeconds (loopIn));
    status.loopOut.store (pointSeconds (loopOut));
    status.rollReturn.store (rolling ? seconds (rollReturn) : -1.0);
    for (int i = 0; i < 8; ++i)
        status.hot[i].store (pointSeconds (hot[i]));
    status.playQueued.store (playQueued);
    status.audible.store (playing || cuePreview || hotPreview);
    status.loopActive.store (loopActive);
    status.sync.store (sync);
    status.quantize.store (quantize);
    status.vinyl.store (vinyl);
    status.keyLock.store (keyLock);
    status.keyLockHeard.store (keyMix > 0.5f);
    status.cueHeld.store (cueHeld);
    status.scratching.store (touched && vinyl);
    status.tempoOnly.store (tempoOnly);
    status.gridBpm.store (gridBpm);
    status.firstBeat.store (firstBeat);
    status.peak.store (peak);
}

} // namespace corandel
