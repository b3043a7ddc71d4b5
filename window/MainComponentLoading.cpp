#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"
#include "window/DigWindow.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{

juce::String busyText (int deck)
{
    return "deck " + juce::String (deck + 1) + " is playing: stop it first to load another track there";
}

juce::String deckLine (int deck, const Track& track)
{
    auto line = "deck " + juce::String (deck + 1) + ":  " + track.title;
    line << (track.analysis.bpm > 1 ? "   " + juce::String (track.analysis.bpm, 1) + " BPM"
                                    : juce::String ("   no beat found"));
    if (track.analysis.key.isNotEmpty())
        line << "   " << track.analysis.key;
    return line;
}

TrackMemory shownMemory (const DeckStatus& status)
{
    TrackMemory memory;
    memory.cue = status.cue.load();
    for (int i = 0; i < 8; ++i)
        memory.hot[i] = status.hot[i].load();
    return memory;
}

} // namespace

bool MainComponent::deckAudible (int deck) const
{
    return engine.decks[(size_t) Engine::clampDeck (deck)].status.audible.load();
}

void MainComponent::keepCues (int deck)
{
    const int d = Engine::clampDeck (deck);
    // The status may still show the track before a pending load: its cues
    // belong to that track, never to the one named for the deck.
    const auto shown = engine.publishedTrack (d);
    if (shown == nullptr)
        return;
    library.keepMemory (shown->file, shownMemory (engine.decks[(size_t) d].status));
}

void MainComponent::loadTrack (const juce::File& file, int deck, bool undoable, double startAt, bool restoring)
{
    const int d = Engine::clampDeck (deck);
    if (deckAudible (d))
    {
        if (! restoring)
            say (busyText (d));
        return;
    }

    const auto current = engine.trackOf (d);
    if (! restoring)
        keepCues (d);
    if (current != nullptr && undoable && current->file != file)
    {
        // The playhead is the current track's only when the status shows it.
        const double back = engine.publishedTrack (d) == current ? engine.decks[(size_t) d].status.position.load() : -1.0;
        auto step = std::make_unique<Step> ([this, previous = current->file, d, back] { loadTrack (previous, d, false, back); },
                                            [this, file, d] { loadTrack (file, d, false, -1.0); });
        step->refusal = [this, d] (bool) { return deckAudible (d) ? busyText (d) : juce::String(); };
        history.add ("deck " + juce::String (d + 1), std::move (step));
    }

    const auto name = file.getFileNameWithoutExtension();
    if (! restoring)
        say ("loading " + name + " on deck " + juce::String (d + 1) + "...");
    decks[(size_t) d]->loading = name;
    decks[(size_t) d]->repaint();

    const int request = ++loadRequests[(size_t) d];
    juce::Component::SafePointer<MainComponent> safe (this);
    auto done = [safe, d, request, file, startAt, restoring] (std::shared_ptr<const Track> track, TrackMemory memory,
                                                               juce::String error) {
        if (safe != nullptr)
            safe->loadDone (d, request, file, startAt, restoring, std::move (track), memory, error);
    };
    if (startLoad)
        startLoad (file, std::move (done));
    else
        library.load (file, std::move (done));
}

void MainComponent::loadDone (int d, int request, const juce::File& file, double startAt, bool restoring,
                              std::shared_ptr<const Track> track, const TrackMemory& memory, const juce::String& error)
{
    // A newer load of this deck is under way: it is the one the user wants.
    if (request != loadRequests[(size_t) d])
        return;

    auto& panel = *decks[(size_t) d];
    panel.loading = {};
    panel.repaint();
    // a restore says nothing, and leaves a deck the DJ started meanwhile alone
    if (restoring && (track == nullptr || deckAudible (d)))
        return;
    if (track == nullptr)
    {
        say (error);
        return;
    }
    if (deckAudible (d))
    {
        say ("deck " + juce::String (d + 1) + " is playing: " + file.getFileNameWithoutExtension() + " was not loaded");
        return;
    }

    engine.load (d, track, memory);
    if (startAt >= 0)
        engine.send (Command::make (Cmd::seek, d, startAt));
    if (restoring)
        return;
    markPlayed (file);
    say (deckLine (d, *track));
}

void MainComponent::markPlayed (const juce::File& file)
{
    for (auto& entry : library.entries)
        if (entry.file == file)
            entry.played = true;
    library.changed();
}

void MainComponent::keepGrid (int deck, double bpm, double firstBeat)
{
    const int d = Engine::clampDeck (deck);
    const auto& status = engine.decks[(size_t) d].status;
    const auto shown = engine.publishedTrack (d);
    // A report about a grid the deck no longer shows (its track went) is old news.
    const auto differs = [] (double x, double y) { return std::abs (x - y) > 1.0e-9; };
    if (shown == nullptr || differs (status.gridBpm.load(), bpm) || differs (status.firstBeat.load(), firstBeat))
        return;

    const auto grid = "deck " + juce::String (d + 1) + ": the grid is " + juce::String (bpm, 2) + " BPM";
    if (! Library::writeGrid (shown->file, bpm, firstBeat))
    {
        say (grid + ", not kept: the track has no analysis file yet");
        return;
    }
    for (auto& entry : library.entries)
        if (entry.file == shown->file)
            entry.bpm = bpm;
    library.changed();
    say (grid + ", kept for this track");
}

void MainComponent::foldersChanged()
{
    settings.setValue ("folders", library.folders.joinIntoString ("\n"));
    libraryChanged();
}

// Each browser lets a burst of changes through at most once per 500 ms; the
// DIG browser, while its window is hidden, only lets go of rows whose entries
// went and is brought up to date when shown.
void MainComponent::libraryChanged()
{
    browser.refreshList();
    rightBrowser.refreshList();
    if (digWindow != nullptr && digWindow->isVisible())
        digBrowser.refreshList();
    else
        digBrowser.holdList();
}

} // namespace corandel
