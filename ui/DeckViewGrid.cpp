// The beat-grid tools: GRID EDIT, back to the heard grid, SNAP and TAP. The
// grid lives in the engine; these send grid commands and report the grid
// the engine then publishes through onGridChanged.

#include "ui/DeckView.h"

#include "ui/DeckViewTexts.h"
#include "ui/GridMoved.h"

#include <cmath>

namespace corandel::ui
{
namespace
{
constexpr int kReportDelayMs = 80;
constexpr double kTapRunGapMs = 2000;
constexpr size_t kTapsCounted = 16;
} // namespace

DeckView::~DeckView()
{
    if (snapWorker.joinable())
        snapWorker.join();
}

void DeckView::say (const juce::String& text)
{
    if (onSay)
        onSay (deckText() + text);
}

juce::String DeckView::deckText() const { return "deck " + juce::String (deck + 1) + ": "; }

void DeckView::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    if (! gridLabel.contains (at))
        return;
    gridEdit = ! gridEdit;
    showGridButtons (gridEdit);
    say (gridEdit ? "GRID EDIT - the arrows move the grid (not the music); click GRID again or Esc to lock it"
                  : "the grid is locked");
}

bool DeckView::lockGrid()
{
    if (! gridEdit)
        return false;
    gridEdit = false;
    showGridButtons (false);
    say ("the grid is locked");
    return true;
}

void DeckView::showGridButtons (bool show)
{
    for (auto* b : { &gridEarlier, &gridLater, &gridHalf, &gridDouble })
        b->setVisible (show);
    repaint();
}

void DeckView::gridButton (Cmd kind, double value, double shiftValue)
{
    send (kind, juce::ModifierKeys::currentModifiers.isShiftDown() ? shiftValue : value);
    gridSaid();
}

bool DeckView::gridButtonHeld() const
{
    for (const auto* b : { &gridEarlier, &gridLater, &gridHalf, &gridDouble })
        if (b->isDown())
            return true;
    return false;
}

// Each report saves the grid for the track and refreshes the browsers, so
// the edits of one hold (a repeat every 50 ms) become one report once the
// button is let go, and a burst of edits one report 80 ms after the last.
void DeckView::gridSaid()
{
    reportTimer.startTimer (kReportDelayMs);
}

void DeckView::report()
{
    if (gridButtonHeld())
        return;   // the timer runs on and asks again
    reportTimer.stopTimer();
    if (onGridChanged)
        onGridChanged (status().gridBpm.load(), status().firstBeat.load());
}

void DeckView::gridBack()
{
    double ms = 0, gridBpm = 0, heardBpm = 0;
    if (! gridMovedBy (engine, deck, ms, gridBpm, heardBpm))
        return;
    const auto track = engine.trackOf (deck);
    if (track == nullptr)
        return;
    const auto& a = track->analysis;
    const double heardFirst = a.heardBpm > 1 ? a.heardFirst : a.firstBeat;
    if (tempoMoved (gridBpm, heardBpm))
        send (Cmd::gridScale, heardBpm / gridBpm);
    send (Cmd::gridShift, heardFirst - status().firstBeat.load());
    gridSaid();
    say ("the grid is back where VARGENTO heard it");
}

void DeckView::snapGrid()
{
    auto track = engine.trackOf (deck);
    if (track == nullptr || ! status().loaded.load() || snapping)
        return;
    const double bpm = status().gridBpm.load(), first = status().firstBeat.load();
    if (bpm <= 1)
    {
        say ("no beat grid to snap (TAP one first)");
        return;
    }
    snapping = true;
    snap.setButtonText ("...");
    if (snapWorker.joinable())
        snapWorker.join();   // the last one has posted its result and is ending
    snapWorker = std::thread ([panel = juce::Component::SafePointer<DeckView> (this), fit = snapper,
                               track = std::move (track), bpm, first]() mutable {
        juce::Thread::setCurrentThreadName ("CORANDEL snap");
        SnapResult result { track, bpm, first, bpm, first, 1.0 };
        // An exception leaving the thread would end the program: a fit that
        // ran out of memory leaves the grid as it was.
        try
        {
            result.fit = fit (track->audio, track->sampleRate, bpm, first, result.newBpm, result.newFirst);
        }
        catch (const std::exception&)
        {
            result.newBpm = bpm;
            result.newFirst = first;
        }
        try
        {
            juce::MessageManager::callAsync ([panel, result] { snapArrived (panel, result); });
        }
        catch (...)
        {
        }
    });
}

void DeckView::snapArrived (juce::Component::SafePointer<DeckView> panel, const SnapResult& r)
{
    if (panel == nullptr)
        return;
    auto& v = *panel;
    v.snapping = false;
    v.snap.setButtonText ("SNAP");
    if (v.engine.trackOf (v.deck) != r.track)
        return;   // another track came while it listened
    // the fit is of the grid SNAP started from: one moved since (TAP, GRID
    // EDIT, back) is not overwritten with it
    const double bpm = v.status().gridBpm.load(), first = v.status().firstBeat.load();
    if (std::abs (bpm - r.bpm) > 1e-9 || std::abs (first - r.first) > 1e-9)
    {
        v.say ("SNAP dropped - the grid was changed while it listened (SNAP again)");
        return;
    }
    const double shift = foldedShift (first, r.newFirst, r.newBpm);
    if (std::abs (r.newBpm - bpm) > 1e-6)
        v.send (Cmd::gridScale, r.newBpm / bpm);
    if (std::abs (shift) > 1e-5)
        v.send (Cmd::gridShift, shift);
    v.gridSaid();
    v.say (snapReport (shift, bpm, r.newBpm, r.fit));
}

void DeckView::tapped()
{
    const double now = clock();
    if (! taps.empty() && now - taps.back() > kTapRunGapMs)
        taps.clear();
    taps.push_back (now);
    if (taps.size() > kTapsCounted)
        taps.erase (taps.begin());

    const auto n = taps.size();
    if (n < 4)
    {
        say ("TAP " + juce::String ((int) n) + " - keep tapping on the beat");
        return;
    }
    // the track's own tempo, not what is heard at the deck's present speed
    const double rate = std::max (1.0 + status().tempoPercent.load() / 100.0, 0.1);
    double bpm = (double) (n - 1) * 60000.0 / (taps.back() - taps.front()) / rate;
    const double whole = std::round (bpm);
    if (std::abs (bpm - whole) < 0.35)
        bpm = whole;
    if (bpm >= 40 && bpm <= 250)
    {
        send (Cmd::tapTempo, bpm);
        gridSaid();
    }
}

juce::String DeckView::getTooltip()
{
    const auto mouse = mouseAt ? mouseAt() : juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    if (! gridLabel.contains (getLocalPoint (nullptr, mouse).roundToInt()))
        return {};
    double ms = 0, gridBpm = 0, heardBpm = 0;
    if (gridMovedBy (engine, deck, ms, gridBpm, heardBpm))
        return "GRID: moved by hand (" + juce::String (ms) + " ms, " + juce::String (gridBpm, 2)
               + " BPM). SYNC lines up the grids, so the music is that far off: click the orange GRID MOVED on "
                 "the wave to put it back. Click here: GRID EDIT on / off.";
    return "GRID: click to EDIT it (the arrows move the grid, /2 x2 its tempo). Locked the rest of the time, so it "
           "can't be moved by accident. To line two decks up by ear, use NUDGE - +, not the grid.";
}
} // namespace corandel::ui
