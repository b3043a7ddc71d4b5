/*
 * Keeps the moving waveform of one deck up to date and turns presses, drags and the wheel on it
 * into jog commands. refresh takes over a changed track or grid, then lets the signature decide
 * whether a repaint is due. zoom, the rate factor and the width together set how much time one
 * pixel covers. A press picks searching or scratching, and the drag keeps to that choice until
 * release.
 */
#include "ui/ScrollingWave.h"

#include "look/Palette.h"
#include "ui/GridMoved.h"
#include "ui/WaveLook.h"
#include "ui/WaveNorms.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
ScrollingWave::ScrollingWave (Engine& e, int d) : engine (&e), deck (d)
{
    setOpaque (true);
    setTooltip ("deck " + juce::String (deck + 1)
                + ": the music going past the needle. Drag it to move through the track (playing with VINYL on, "
                  "the drag scratches). The wheel or two fingers scroll through it when paused, bend the tempo "
                  "when playing; CTRL + wheel zooms.");
}

const DeckStatus& ScrollingWave::status() const
{
    return statusOf (*engine, deck);
}

void ScrollingWave::send (Cmd kind, double value)
{
    sendTo (*engine, deck, kind, value);
}

void ScrollingWave::refresh()
{
    const int version = status().gridVersion.load();
    if (version != seenVersion)
    {
        seenVersion = version;
        const auto next = engine->trackOf (deck);
        // The version can move while the track stays the same, as after a grid change; body is
        // then kept and only a different track clears it.
        if (next != track)
            body.clear();
        track = next;
        norms = track != nullptr ? waveNorms (track->analysis.wave) : std::array<float, 3> { 1.0f, 1.0f, 1.0f };
    }
    followSkin (false);
    if (drawn.moved (signature()))
        repaint();
}

ScrollingWave::Signature ScrollingWave::signature() const
{
    const auto& s = status();
    const int w = getWidth(), h = getHeight();
    const double t = playheadOf (*engine, deck), r = rateFactor();
    // Track seconds per pixel: zoom 4 on 800 pixels at factor 1 gives 0.01. Markers are keyed by
    // their pixel from the start of the track, so during plain playback only the view's left edge
    // moves: 600 at 10 s.
    const double spp = 2.0 * zoom * r / std::max (w, 1);
    // a time off the track (a marker not set) has no place
    const auto at = [spp] (double time) { return time >= 0 ? pixelKey (time / spp) : -1; };
    double ms = 0, gridBpm = 0, heardBpm = 0;
    const bool moved = gridMovedBy (*engine, deck, ms, gridBpm, heardBpm);
    const bool shown = track != nullptr && s.loaded.load();
    Signature v {
        pointerKey (shown ? track.get() : nullptr), w, h, skinShown.first, skinShown.second, strip,
        exactKey (spp), (std::int64_t) std::floor (t / spp - w / 2.0 + 0.5), at (s.loopIn.load()),
        at (s.loopOut.load()), s.loopActive.load(), exactKey (s.gridBpm.load()), at (s.firstBeat.load()),
        at (s.cue.load()), at (s.rollReturn.load()), moved, moved ? juce::roundToInt (ms) : 0,
        moved ? pixelKey (gridBpm * 100) : 0, moved ? pixelKey (heardBpm * 100) : 0, strip && s.audible.load(),
    };
    // The hot cues follow the twenty fixed entries above; adding one there means moving this
    // offset as well.
    for (size_t i = 0; i < 8; ++i)
        v[20 + i] = at (s.hot[i].load());
    return v;
}

// In strip form a deck with a 120 grid playing at 126 gives 1.05, so each pixel covers 5% more
// track. Beat spacing then depends on the heard tempo, and decks at equal bpm show equally spaced
// beats. A tempo of 1 or less counts as unknown and gives 1.
double ScrollingWave::rateFactor() const
{
    const auto& s = status();
    const double gridBpm = s.gridBpm.load(), bpm = s.bpm.load();
    if (strip && gridBpm > 1 && bpm > 1)
        return bpm / gridBpm;
    return 1.0;
}

juce::String ScrollingWave::pillText (double ms, double gridBpm, double heardBpm, int w)
{
    juce::String text;
    if (tempoMoved (gridBpm, heardBpm))
        text << "GRID MOVED: " << juce::String (gridBpm, 2) << " BPM (heard " << juce::String (heardBpm, 2) << ")";
    else
        text << "GRID MOVED " << (ms >= 0 ? "+" : "") << juce::String (juce::roundToInt (ms)) << " ms";
    // Narrow views get the short ending. A shift of 12.4 ms reads "GRID MOVED +12 ms  -  CLICK:
    // back" there.
    text << (w > 520 ? "  -  SYNC is off by that much  -  CLICK: back" : "  -  CLICK: back");
    return text;
}

void ScrollingWave::mouseDown (const juce::MouseEvent& e)
{
    if (pill.contains (e.position) && onGridMovedClick)
    {
        onGridMovedClick();
        dragging = false;
        searching = false;
        return;
    }

    lastX = e.position.x;
    dragging = true;
    const auto& s = status();
    // Decided once per press, so a deck that stops or starts under the hand does not switch
    // commands in the middle of a drag.
    searching = ! (s.audible.load() && s.vinyl.load());
    if (! searching)
    {
        touching = true;
        send (Cmd::jogTouch, 1.0);
    }
}

void ScrollingWave::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    const double dx = e.position.x - lastX;
    lastX = e.position.x;
    // Dragging right pulls earlier music under the needle, hence the minus. At zoom 4 and 800
    // pixels, 10 pixels right are -0.1 s: -1.25 as a search or -40 as a scratch, the latter by the
    // platter's 720 ticks per 1.8 s.
    const double dt = -dx * 2.0 * zoom / std::max (getWidth(), 1);
    if (searching)
        send (Cmd::jogSearch, dt / 0.08);
    else
        send (Cmd::jogScratch, dt / 1.8 * 720.0);
}

void ScrollingWave::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // Only a press that touched lets go: a click on the pill must not release
    // a jog that a controller is holding.
    if (touching)
        send (Cmd::jogTouch, 0.0);
    touching = false;
    searching = false;
}

void ScrollingWave::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float d = wheelDelta (wheel);
    if (e.mods.isAltDown() || e.mods.isCommandDown())
    {
        // A smaller zoom shows fewer seconds, so a positive delta moves in. The limits stop
        // repeated steps from running to zero or growing without end.
        zoom = std::clamp (zoom * (d > 0 ? 0.85 : 1.18), kMinZoom, kMaxZoom);
        repaint();
    }
    else if (status().audible.load())
        send (Cmd::jogBend, -d * 40.0);
    else
        send (Cmd::jogSearch, -d * zoom * 0.5 / 0.08);
}
} // namespace corandel::ui
