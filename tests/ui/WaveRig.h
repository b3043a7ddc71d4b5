#pragma once

#include "engine/Engine.h"
#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "look/SkinFixture.h"
#include "support/ViewTestSupport.h"
#include "WaveTracks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace corandel::test
{

// An engine whose deck status the test sets by hand, as the audio thread would.
class ViewRig : public look::test::GuiSkinTest
{
protected:
    DeckStatus& status (int deck = 0) { return engine.decks[(size_t) deck].status; }

    // Loads the track and publishes it paused at position, grid from its analysis.
    void publish (int deck, std::shared_ptr<const Track> track, double position)
    {
        engine.load (deck, track, {});
        auto& s = status (deck);
        s.loaded = track != nullptr;
        s.length = track != nullptr ? (double) track->analysis.wave.size() / 150.0 : 0.0;
        s.position = position;
        s.speed = 0;
        s.stamp = juce::Time::getMillisecondCounterHiRes();
        s.gridBpm = track != nullptr ? track->analysis.bpm : 0.0;
        s.bpm = s.gridBpm.load();
        s.firstBeat = track != nullptr ? track->analysis.firstBeat : 0.0;
        s.cue = -1;   // tests that want a cue point set it
        s.gridVersion = s.gridVersion.load() + 1;
    }

    look::LookAndFeel lf;
    Engine engine;
};

inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return look::test::distance (a, b) <= tolerance;
}

} // namespace corandel::test
