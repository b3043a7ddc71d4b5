#pragma once

#include "WindowTestSupport.h"

#include "engine/DeckTestRig.h"

#include <vector>

namespace corandel::test
{

// A main window over an engine without a sound card whose blocks the test
// runs, and a loader whose completions the test hands back in any order.
class DeckLoadTest : public MainWindowTest
{
protected:
    struct PendingLoad
    {
        juce::File file;
        Library::LoadCallback done;
    };

    DeckLoadTest()
    {
        engine.prepare (48000, 512);
        open();
        main->stopTimer();
        main->startLoad = [this] (const juce::File& file, Library::LoadCallback done) {
            loads.push_back ({ file, std::move (done) });
        };
    }

    // One audio block, as a sound card would ask for it.
    void block (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            engine.process (out.getArrayOfWritePointers(), 2, 512);
    }

    static std::shared_ptr<const Track> trackFor (const juce::File& file, double bpm = 120.0,
                                                  const juce::String& key = "A min")
    {
        auto track = std::const_pointer_cast<Track> (sineTrack (8.0, 48000, 440, bpm));
        track->file = file;
        track->title = file.getFileNameWithoutExtension() + " title";
        track->analysis.key = key;
        return track;
    }

    // Completes the pending load number i with a decoded track of its file.
    void complete (size_t i, TrackMemory memory = {})
    {
        loads.at (i).done (trackFor (loads[i].file), memory, {});
    }

    // Loads the file onto the deck and lets the audio thread install it.
    void loadNow (const juce::File& file, int deck, TrackMemory memory = {}, bool undoable = true)
    {
        main->loadTrack (file, deck, undoable, -1.0);
        complete (loads.size() - 1, memory);
        block();
    }

    DeckStatus& status (int deck) { return engine.decks[(size_t) deck].status; }
    juce::StringArray steps() const { return main->undoManager.getUndoDescriptions(); }

    juce::AudioBuffer<float> out { 2, 512 };
    std::vector<PendingLoad> loads;
    juce::File a { "/music/A.wav" }, b { "/music/B.wav" }, c { "/music/C.wav" };
};

} // namespace corandel::test
