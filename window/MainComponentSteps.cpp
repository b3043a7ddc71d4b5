/*
 * Turns edits into history steps and moves through them. Panels, browsers, the router and the
 * controllers view report an edit through the callbacks that wireSteps installs, and the handlers
 * wrap it with what undo and redo need. Cue moves are found by polling instead: watchCues compares
 * the engine's published values with the last ones seen. takeBack and applyAgain then run the
 * steps.
 */
#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"

#include <cmath>

namespace corandel
{

void MainComponent::wireSteps()
{
    for (int d = 0; d < 4; ++d)
    {
        auto& deck = *decks[(size_t) d];
        deck.onLoad = [this, d] (const juce::File& file, bool) {
            loadTrack (file, d, true, -1.0);
            // The row came from the browser in use: its keys come back there.
            activeBrowser->keysBackToRows();
        };
        deck.onHotCueCleared = [this, d] (int pad, double seconds) { hotCueCleared (d, pad, seconds); };
        deck.onGridChanged = [this, d] (double bpm, double firstBeat) { keepGrid (d, bpm, firstBeat); };
    }
    for (auto* b : { &browser, &rightBrowser, &digBrowser })
    {
        b->onLoad = [this] (const juce::File& file, int deck, bool) { loadTrack (file, deck, true, -1.0); };
        b->onRemoveCrate = [this] (int index) { crateRemoved (index); };
        b->onStep = [this] (const juce::String& name, std::function<void()> undo, std::function<void()> redo) {
            editStep (name, std::move (undo), std::move (redo));
        };
    }
    router.onLearned = [this] (const juce::String& port, const std::vector<Binding>& before,
                               const std::vector<Binding>& after) { learnedStep (port, before, after); };
    controllers.onForget = [this] (const juce::String& port) { forgetStep (port); };
}

void MainComponent::hotCueCleared (int deck, int pad, double seconds)
{
    // The step is tied to the file the deck shows, which hotCueBack receives; with no published
    // track the clearing leaves no step.
    const auto shown = engine.publishedTrack (deck);
    if (shown == nullptr)
        return;
    history.add ("hot cue " + juce::String (pad + 1), hotCueBack (engine, deck, pad, seconds, shown->file));
}

void MainComponent::crateRemoved (int index)
{
    if (index < 0 || index >= (int) library.crates.size())
        return;
    // The name is copied while index still points at the crate, because the message below needs it
    // after the step has been added.
    const auto name = library.crates[(size_t) index].name;
    if (history.add ("crate " + name, std::make_unique<CrateGone<Library, Crate>> (&library, index)))
        say ("CRATE " + name + " REMOVED. UNDO BRINGS IT BACK");
}

void MainComponent::editStep (const juce::String& name, std::function<void()> undo, std::function<void()> redo)
{
    history.add (name, std::make_unique<Step> (std::move (undo), std::move (redo)));
}

void MainComponent::learnedStep (const juce::String& port, const std::vector<Binding>& before,
                                 const std::vector<Binding>& after)
{
    // Makes one action per binding list: undo sets the list from before, redo the one from after.
    // Both hold copies, so later learning does not alter them.
    auto apply = [this, port] (const std::vector<Binding>& bindings) {
        // takeBack and applyAgain rebuild the controllers panel after every step
        return [this, port, bindings] { router.setLearned (port, bindings); };
    };
    history.add ("learn " + port, std::make_unique<Step> (apply (before), apply (after)));
}

void MainComponent::forgetStep (const juce::String& port)
{
    history.add ("forget " + port, std::make_unique<LearnedGone<Router, std::vector<Binding>>> (&router, port));
    say (port + ": LEARNED CONTROLS FORGOTTEN. UNDO BRINGS THEM BACK");
}

void MainComponent::watchCues()
{
    for (int i = 0; i < 4; ++i)
    {
        const auto& status = engine.decks[(size_t) i].status;
        const int v = status.gridVersion.load();
        const double c = status.cue.load();
        // A new grid version or an unloaded deck makes the current cue the baseline without a
        // step, because such a change is no cue move on the same track and grid.
        if (v != seenGridVersion[i] || ! status.loaded.load())
        {
            seenGridVersion[i] = v;
            seenCue[i] = c;
            continue;
        }
        // Differences under 0.0001 count as no move: 12.00005 after 12.0 adds no step, 12.01 adds
        // one.
        if (std::abs (c - seenCue[i]) < 0.0001)
            continue;

        const double old = seenCue[i];
        seenCue[i] = c;
        auto apply = [this, i, v] (double x) {
            return [this, i, v, x] {
                if (engine.decks[(size_t) i].status.gridVersion.load() != v)
                    return;
                // Noted before the command goes out, so that the cue arriving at x matches the
                // baseline and is not logged as a fresh move.
                seenCue[i] = x;
                engine.send (Command::make (Cmd::cueSet, i, x));
            };
        };
        auto step = std::make_unique<Step> (apply (old), apply (c));
        // Gives a reason once the grid version differs from the recorded one, and an empty string
        // while it still matches.
        step->refusal = [this, i, v] (bool undoing) {
            if (engine.decks[(size_t) i].status.gridVersion.load() == v)
                return juce::String();
            return "cue " + juce::String (i + 1) + (undoing ? " is not taken back" : " is not applied again")
                   + ": the deck's track or grid has changed since";
        };
        history.add ("cue " + juce::String (i + 1), std::move (step));
    }
}

void MainComponent::takeBack()
{
    // The step runs before the rebuild, since taking back a learn or a forget changes the bindings
    // the panel shows.
    const auto outcome = history.undo();
    controllers.rebuild();
    say (outcome.text);
}

void MainComponent::applyAgain()
{
    const auto outcome = history.redo();
    controllers.rebuild();
    // A redo leaves the status line alone unless it had to be refused.
    if (! outcome.done && outcome.text.isNotEmpty())
        say (outcome.text);
}

} // namespace corandel
