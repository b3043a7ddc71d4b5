#include "WindowTestSupport.h"
#include "support/ViewTestSupport.h"

namespace corandel
{
namespace
{

using test::MainWindowTest;

// 600 ticks: lanes every tick, deck panels and mixer every 2nd, browsers
// every 10th (the right one only with side browsers, DIG only while its
// window shows), retired tracks every 30th, the UI state at the 600th.
TEST_F (MainWindowTest, TickScheduleOverSixHundredTicks)
{
    auto& m = open();
    m.setSideBrowsers (true);
    const auto file = settingsFile();
    ASSERT_FALSE (file.existsAsFile());

    // the mixer's meter counts its refreshes: a held peak, then silence
    engine.params.peak[0] = 0.5f;
    m.mixer.refresh();
    engine.params.peak[0] = 0.0f;
    // a held NUDGE sends once per deck refresh: that counts them
    for (int d : { 0, 1, 3 })
        m.decks[(size_t) d]->nudgeUp.setState (juce::Button::buttonDown);
    test::takeCommands (engine);

    std::vector<int> freedAt;
    for (int t = 1; t <= 600; ++t)
    {
        if (engine.releaseList.empty())
            engine.releaseList.push_back (std::make_shared<const Track>());
        m.timerCallback();
        if (engine.releaseList.empty())
            freedAt.push_back (t);
        if (t == 599)
            EXPECT_FALSE (file.existsAsFile()) << "saved before the 600th tick";
    }
    ASSERT_EQ (freedAt.size(), 20u);
    for (size_t i = 0; i < freedAt.size(); ++i)
        EXPECT_EQ (freedAt[i], 30 * (int) (i + 1));
    EXPECT_EQ (m.ticks, 600);
    std::array<int, 4> deckRefreshes {};
    for (const auto& c : test::takeCommands (engine))
        if (c.kind == Cmd::nudge)
            ++deckRefreshes[c.deck];
    EXPECT_EQ (deckRefreshes[0], 300);
    EXPECT_EQ (deckRefreshes[1], 300);
    EXPECT_EQ (deckRefreshes[3], 0);
    // the shown lanes take a new grid version at the very next tick; hidden ones are not refreshed
    for (int d = 0; d < 4; ++d)
        engine.decks[(size_t) d].status.gridVersion = 1000 + d;
    m.timerCallback();
    EXPECT_EQ (m.waves[0]->seenVersion, 1000);
    EXPECT_EQ (m.waves[1]->seenVersion, 1001);
    EXPECT_EQ (m.waves[2]->seenVersion, -1);
    EXPECT_EQ (m.mixer.channels[0]->meter.hold, 25 - 300);
    EXPECT_EQ (m.browser.refreshes, 60);
    EXPECT_EQ (m.rightBrowser.refreshes, 60);
    EXPECT_EQ (m.digBrowser.refreshes, 0);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("folders"));
}

TEST_F (MainWindowTest, RetiredTracksGoEveryThirtiethTick)
{
    open();
    std::weak_ptr<const Track> watched;
    {
        auto track = std::make_shared<const Track>();
        watched = track;
        engine.releaseList.push_back (std::move (track));
    }
    ticks (29);
    EXPECT_FALSE (watched.expired());
    ticks (1);
    EXPECT_TRUE (watched.expired());
    EXPECT_GE (engine.releaseList.capacity(), (size_t) Engine::kReleaseSlots);
}

TEST_F (MainWindowTest, FourDecksBlinksWhileHiddenDecksPlay)
{
    auto& m = open();
    engine.decks[2].status.audible = true;   // no audio thread here overwrites it
    for (int t = 10; t <= 180; t += 10)
    {
        ticks (10);
        EXPECT_EQ (m.fourDecksButton.getToggleState(), (t / 30) % 2 == 0) << "tick " << t;
        EXPECT_EQ (m.fourDecksButton.getTooltip(), MainComponent::kHiddenDecksTip) << t;
    }
    engine.decks[2].status.audible = false;
    engine.decks[3].status.audible = true;
    ticks (10);
    EXPECT_EQ (m.fourDecksButton.getToggleState(), (190 / 30) % 2 == 0);
    engine.decks[3].status.audible = false;
    ticks (10);
    EXPECT_FALSE (m.fourDecksButton.getToggleState());
    EXPECT_EQ (m.fourDecksButton.getTooltip(), MainComponent::kFourDecksTip);

    // with 4 decks shown the button is lit and never blinks
    m.setDecks (4);
    engine.decks[2].status.audible = true;
    for (int i = 0; i < 12; ++i)
    {
        ticks (10);
        EXPECT_TRUE (m.fourDecksButton.getToggleState());
        EXPECT_EQ (m.fourDecksButton.getTooltip(), MainComponent::kFourDecksTip);
    }
}

TEST_F (MainWindowTest, RecButtonShowsTheRecordedTime)
{
    auto& m = open();
    ticks (10);
    EXPECT_EQ (m.recButton.getButtonText(), "REC");
    EXPECT_FALSE (m.recButton.getToggleState());
    engine.recording = true;
    engine.recordedSamples = 65 * 48000 + 47999;   // 1:05 and almost a second
    ticks (9);
    EXPECT_EQ (m.recButton.getButtonText(), "REC");  // header texts only every 10th tick
    ticks (1);
    EXPECT_EQ (m.recButton.getButtonText(), "REC  1:05");
    EXPECT_TRUE (m.recButton.getToggleState());
    engine.recordedSamples = (juce::int64) 48000 * 3605;
    ticks (10);
    EXPECT_EQ (m.recButton.getButtonText(), "REC  60:05");
    engine.recording = false;
    ticks (10);
    EXPECT_EQ (m.recButton.getButtonText(), "REC");
    EXPECT_FALSE (m.recButton.getToggleState());
}

TEST_F (MainWindowTest, ControllersButtonCountsOpenPorts)
{
    auto& m = open();
    {
        std::lock_guard<RouterMutex> hold (router.mutex);
        for (const char* name : { "DDJ-SB3 MIDI 1", "Launch Control" })
        {
            auto port = std::make_unique<Router::Port>();
            port->name = name;
            router.openPorts.push_back (std::move (port));
        }
    }
    ticks (10);
    EXPECT_EQ (m.controllersButton.getButtonText(), "CONTROLLERS  2");
    {
        std::lock_guard<RouterMutex> hold (router.mutex);
        router.openPorts.clear();
    }
    ticks (10);
    EXPECT_EQ (m.controllersButton.getButtonText(), "CONTROLLERS");
}

TEST_F (MainWindowTest, MidiLampFollowsTheLastMessage)
{
    juce::uint32 now = 50000;
    auto& m = open();
    m.millis = [&] { return now; };
    router.lastMidiMs = 50000 - 149;
    const auto lamp = m.midiLampArea.getCentre();
    EXPECT_EQ (test::pictureOf (m).getPixelAt (lamp.x, lamp.y), look::pal().deck1);
    router.lastMidiMs = 50000 - 150;
    EXPECT_EQ (test::pictureOf (m).getPixelAt (lamp.x, lamp.y), look::pal().rule);
}

// Nothing moves, nothing is repainted: with four decks loaded and stopped,
// the ticks ask for no repaint at all. A deck that plays repaints its lane
// every tick and nothing of the window's header while the header is still.
TEST_F (MainWindowTest, AStillWindowRepaintsNothing)
{
    auto& m = open();
    m.setSize (1440, 920);
    m.setDecks (4);
    for (int d = 0; d < 4; ++d)
    {
        auto track = std::make_shared<Track>();
        track->title = "TRACK";
        track->analysis.bpm = 124;
        track->analysis.wave.resize (120 * 150);
        engine.load (d, track, {});
        auto& s = engine.decks[(size_t) d].status;
        s.loaded = true;
        s.length = 120;
        s.position = 30;
        s.gridBpm = 124;
        s.bpm = 124;
        s.gridVersion = 1;
    }
    auto& log = test::logRepaints (m);
    ticks (60);
    log.clear();
    ticks (120);
    EXPECT_EQ (log.count, 0) << "repainted " << log.areas.getBounds().toString();

    auto& s = engine.decks[1].status;
    s.audible = true;
    s.speed = 1;
    const auto lane = m.waves[1]->getBounds();
    int laneTicks = 0;
    for (int t = 0; t < 60; ++t)
    {
        s.position = s.position.load() + 0.016;
        s.stamp = juce::Time::getMillisecondCounterHiRes();
        log.clear();
        m.timerCallback();
        bool laneRepainted = false;
        for (const auto& r : log.areas)
        {
            laneRepainted = laneRepainted || r.intersects (lane);
            EXPECT_FALSE (r.intersects (m.wordmarkArea)) << r.toString();
        }
        laneTicks += laneRepainted ? 1 : 0;
    }
    EXPECT_EQ (laneTicks, 60);
}

} // namespace
} // namespace corandel
