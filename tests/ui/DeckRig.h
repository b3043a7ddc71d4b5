/*
 * Wires a DeckView to an Engine and Router so a test can play both ends: publish() writes the deck
 * status, pump() lets the message loop run, and sent() collects the commands that came out. Text
 * the panel says and grid changes it reports arrive through callbacks and pile up in said and
 * reports for the whole test.
 */
#pragma once

// A deck panel on an engine whose deck status the test publishes by hand,
// as the audio thread would, with the commands the panel sent.

#include "control/Router.h"
#include "look/LookAndFeel.h"
#include "look/SkinFixture.h"
#include "support/QuietX.h"
#include "support/ViewTestSupport.h"
#include "ui/DeckView.h"
#include "WaveTracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace juce
{
// The Linux message loop's own pump (no modal loops in the JUCE library).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corandel::test
{
struct SentCommand
{
    Cmd kind;
    double value;
    int index;
};

inline bool operator== (const SentCommand& a, const SentCommand& b)
{
    // Only the value gets a tolerance, for doubles that were computed; kind and index must match
    // exactly.
    return a.kind == b.kind && std::abs (a.value - b.value) < 1e-9 && a.index == b.index;
}

inline std::ostream& operator<< (std::ostream& o, const SentCommand& s)
{
    return o << "{kind " << (int) s.kind << ", value " << s.value << ", index " << s.index << "}";
}

using Commands = std::vector<SentCommand>;

class DeckRig : public look::test::GuiSkinTest
{
protected:
    DeckRig()
    {
        quietXErrors();
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        view = std::make_unique<ui::DeckView> (engine, router, kDeck);
        view->setSize (720, 560);
        view->onSay = [this] (const juce::String& text) { said.add (text); };
        view->onGridChanged = [this] (double bpm, double first) { reports.push_back ({ bpm, first }); };
    }

    ~DeckRig() override
    {
        // The panel goes while the engine, router and look still exist, and the pump then runs
        // messages it left behind.
        view.reset();
        pump (20);
        juce::ModifierKeys::currentModifiers = {};
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    Commands sent()
    {
        Commands out;
        for (const auto& c : takeCommands (engine))
        {
            EXPECT_EQ (c.deck, kDeck);
            out.push_back ({ c.kind, c.value, c.index });
        }
        return out;
    }

    DeckStatus& status() { return engine.decks[kDeck].status; }

    // Loads the track and publishes it paused at position, its grid the analysed one.
    void publish (std::shared_ptr<const Track> track, double position = 0)
    {
        engine.load (kDeck, track, {});
        auto& s = status();
        s.loaded = track != nullptr;
        // 150 wave entries make one second, so 1500 entries give a length of 10.0.
        s.length = track != nullptr ? (double) track->analysis.wave.size() / 150.0 : 0.0;
        s.position = position;
        s.stamp = juce::Time::getMillisecondCounterHiRes();
        s.gridBpm = track != nullptr ? track->analysis.bpm : 0.0;
        s.bpm = s.gridBpm.load();
        s.firstBeat = track != nullptr ? track->analysis.firstBeat : 0.0;
        // Raised after the grid fields are written, so a view comparing versions finds the new
        // grid already in place.
        s.gridVersion = s.gridVersion.load() + 1;
    }

    static void pump (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        // The body runs before the time is checked, so pump (0) still empties the queue once.
        do
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (2);
        } while (juce::Time::getMillisecondCounter() < end);
    }

    // Pumps until the condition holds, at most 5 s.
    template <typename Condition>
    static bool pumpUntil (Condition done)
    {
        // A condition that already holds costs no pumping. It is asked again at the end, so it
        // must bear repeated calls.
        for (int waited = 0; waited < 5000 && ! done(); waited += 5)
            pump (5);
        return done();
    }

    static constexpr int kDeck = 1;
    // Order matters: members die in reverse, so the router goes before the engine it refers to,
    // and lf outlives the panel.
    look::LookAndFeel lf;
    Engine engine;
    Router router { engine };
    std::unique_ptr<ui::DeckView> view;
    juce::StringArray said;
    std::vector<std::pair<double, double>> reports;
};
} // namespace corandel::test
