#include "DeckRig.h"

#include "ui/DeckViewTexts.h"

#include <atomic>

namespace corandel::test
{
namespace
{
class DeckGridTest : public DeckRig
{
protected:
    void click (juce::Point<int> at) { view->mouseUp (mouseOn (*view, at.toFloat(), at.toFloat())); }
    juce::Point<int> inLabel() const { return view->gridLabel.getCentre(); }

    // A track heard at 120 BPM with its first beat at 0.2 s, published unchanged.
    std::shared_ptr<Track> heard (double bpm = 120, double first = 0.2)
    {
        auto track = silentTrack (60, bpm, first);
        publish (track);
        return track;
    }

    // A SNAP fit that waits until the test lets it answer.
    void snapAnswers (double newBpm, double newFirst, double fit)
    {
        view->snapper = [this, newBpm, newFirst, fit] (const juce::AudioBuffer<float>&, double, double, double,
                                                       double& outBpm, double& outFirst) {
            while (! letSnapAnswer.load())
                juce::Thread::sleep (1);
            outBpm = newBpm;
            outFirst = newFirst;
            return fit;
        };
    }

    bool snapEnds() { return pumpUntil ([this] { return ! view->snapping; }); }

    std::atomic<bool> letSnapAnswer { true };
};

TEST_F (DeckGridTest, GridLabelClickAndEscTurnGridEditOnAndOff)
{
    click ({ 1, 300 });   // elsewhere on the panel: nothing
    EXPECT_FALSE (view->gridEdit);
    EXPECT_TRUE (said.isEmpty());

    click (inLabel());
    EXPECT_TRUE (view->gridEdit);
    for (auto* b : { &view->gridEarlier, &view->gridLater, &view->gridHalf, &view->gridDouble })
        EXPECT_TRUE (b->isVisible());
    click (inLabel());
    EXPECT_FALSE (view->gridEarlier.isVisible());
    EXPECT_EQ (said, juce::StringArray ({ "deck 2: GRID EDIT - the arrows move the grid (not the music); click GRID "
                                          "again or Esc to lock it",
                                          "deck 2: the grid is locked" }));

    said.clear();
    click (inLabel());
    EXPECT_TRUE (view->lockGrid());
    EXPECT_FALSE (view->gridDouble.isVisible());
    EXPECT_FALSE (view->lockGrid());
    EXPECT_EQ (said.size(), 2);
    EXPECT_EQ (said[1], "deck 2: the grid is locked");
}

TEST_F (DeckGridTest, GridButtonsSendTheirStepAndOneHoldIsOneReport)
{
    heard();
    struct Case { juce::Button* button; bool shift; SentCommand command; };
    const Case cases[] = {
        { &view->gridEarlier, false, { Cmd::gridShift, -0.01, 0 } }, { &view->gridEarlier, true, { Cmd::gridShift, -0.001, 0 } },
        { &view->gridLater, false, { Cmd::gridShift, 0.01, 0 } },    { &view->gridLater, true, { Cmd::gridShift, 0.001, 0 } },
        { &view->gridHalf, true, { Cmd::gridScale, 0.5, 0 } },       { &view->gridDouble, false, { Cmd::gridScale, 2.0, 0 } },
    };
    for (const auto& c : cases)
    {
        juce::ModifierKeys::currentModifiers = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        c.button->onClick();
        EXPECT_EQ (sent(), Commands { c.command });
    }
    juce::ModifierKeys::currentModifiers = {};
    // a burst of edits: one report, of the grid published when it fires
    status().gridBpm = 121;
    status().firstBeat = 0.25;
    ASSERT_TRUE (pumpUntil ([this] { return ! reports.empty(); }));
    pump (100);
    EXPECT_EQ (reports, (std::vector<std::pair<double, double>> { { 121, 0.25 } }));

    // held, the repeats report nothing until the button is let go
    reports.clear();
    view->gridEarlier.setState (juce::Button::buttonDown);
    for (int i = 0; i < 6; ++i)
    {
        view->gridEarlier.onClick();
        pump (50);
    }
    pump (200);
    EXPECT_TRUE (reports.empty());
    view->gridEarlier.setState (juce::Button::buttonNormal);
    ASSERT_TRUE (pumpUntil ([this] { return ! reports.empty(); }));
    pump (100);
    EXPECT_EQ (reports.size(), 1u);
    EXPECT_EQ (sent().size(), 6u);
}

TEST_F (DeckGridTest, BackToTheHeardGrid)
{
    // no track: nothing
    view->gridBack();
    EXPECT_TRUE (sent().empty());

    // 2 ms off at the heard tempo counts as not moved
    heard (128, 0.2);
    status().firstBeat = 0.202;
    view->gridBack();
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (said.isEmpty());

    // heard at 127.5 from 0.1 s, now at 128 from 0.3 s
    auto track = silentTrack (60, 128, 0.3);
    track->analysis.heardBpm = 127.5;
    track->analysis.heardFirst = 0.1;
    publish (track);
    view->gridBack();
    EXPECT_EQ (sent(), (Commands { { Cmd::gridScale, 127.5 / 128, 0 }, { Cmd::gridShift, 0.1 - 0.3, 0 } }));
    EXPECT_EQ (said, juce::StringArray ({ "deck 2: the grid is back where VARGENTO heard it" }));
    EXPECT_TRUE (pumpUntil ([this] { return reports.size() == 1; }));
}

TEST_F (DeckGridTest, SnapFoldsToHalfABeatAndSaysWhatItDid)
{
    struct Case { double newBpm, newFirst, fit; Commands commands; const char* text; };
    // 120 BPM: a beat is 0.5 s; 0.51 beat later folds to 0.49 beat earlier
    const Case cases[] = {
        { 120, 0.2 + 0.255, 1.02, { { Cmd::gridShift, -0.245, 0 } },
          "deck 2: SNAP - the grid on the kicks (-245.0 ms, it was already there)" },
        { 120, 0.2 + 0.0042, 1.03, { { Cmd::gridShift, 0.0042, 0 } },
          "deck 2: SNAP - the grid on the kicks (+4.2 ms, fits x1.0 better)" },
        { 120.5, 0.2, 2.46, { { Cmd::gridScale, 120.5 / 120, 0 } },
          "deck 2: SNAP - the grid on the kicks (+0.0 ms, 120.500 BPM, fits x2.5 better)" },
    };
    for (const auto& c : cases)
    {
        heard (120, 0.2);
        said.clear();
        letSnapAnswer = false;
        snapAnswers (c.newBpm, c.newFirst, c.fit);
        view->snapGrid();
        EXPECT_TRUE (view->snapping);
        EXPECT_EQ (view->snap.getButtonText(), "...");
        view->snapGrid();   // one at a time
        letSnapAnswer = true;
        ASSERT_TRUE (snapEnds());
        EXPECT_EQ (view->snap.getButtonText(), "SNAP");
        EXPECT_EQ (sent(), c.commands) << c.text;
        EXPECT_EQ (said, juce::StringArray ({ c.text }));
    }
    // exactly half a beat: k rounds away from zero
    EXPECT_DOUBLE_EQ (ui::foldedShift (0, 0.25, 120), -0.25);
    EXPECT_DOUBLE_EQ (ui::foldedShift (0, -0.25, 120), 0.25);
}

TEST_F (DeckGridTest, SnapWithoutAGridOrATrack)
{
    view->snapGrid();
    EXPECT_FALSE (view->snapping);
    EXPECT_TRUE (said.isEmpty());
    heard (0, 0);
    view->snapGrid();
    EXPECT_FALSE (view->snapping);
    EXPECT_EQ (said, juce::StringArray ({ "deck 2: no beat grid to snap (TAP one first)" }));
}

TEST_F (DeckGridTest, SnapResultForAnotherTrackOrAnEditedGridIsDropped)
{
    heard();
    letSnapAnswer = false;
    snapAnswers (120, 0.3, 3);
    view->snapGrid();
    heard();   // another track while it listens
    letSnapAnswer = true;
    ASSERT_TRUE (snapEnds());
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (said.isEmpty());
    EXPECT_EQ (view->snap.getButtonText(), "SNAP");

    letSnapAnswer = false;
    view->snapGrid();
    status().firstBeat = 0.31;   // a TAP or GRID EDIT meanwhile
    letSnapAnswer = true;
    ASSERT_TRUE (snapEnds());
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (said, juce::StringArray ({ "deck 2: SNAP dropped - the grid was changed while it listened (SNAP again)" }));
    pump (150);
    EXPECT_TRUE (reports.empty());
}

TEST_F (DeckGridTest, SnapResultForAGonePanelIsDropped)
{
    heard();
    snapAnswers (120, 0.3, 3);
    letSnapAnswer = false;
    view->snapGrid();
    letSnapAnswer = true;
    view.reset();   // waits for the worker; its result is still queued
    pump (100);
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (said.isEmpty());
}

TEST_F (DeckGridTest, TapOnAnInjectedClock)
{
    heard();
    double now = 0;
    view->clock = [&now] { return now; };
    const auto tapAt = [&] (double ms) { now = ms; view->tapped(); };

    for (double t : { 0.0, 500.0, 1000.0 })
        tapAt (t);
    EXPECT_EQ (said, juce::StringArray ({ "deck 2: TAP 1 - keep tapping on the beat", "deck 2: TAP 2 - keep tapping on the beat",
                                          "deck 2: TAP 3 - keep tapping on the beat" }));
    EXPECT_TRUE (sent().empty());
    tapAt (1500);
    EXPECT_EQ (sent(), (Commands { { Cmd::tapTempo, 120, 0 } }));
    EXPECT_TRUE (pumpUntil ([this] { return reports.size() == 1; }));

    // at +5 % the track's own tempo: 120 / 1.05 = 114.29, within 0.35 of 114
    status().tempoPercent = 5;
    view->taps.clear();
    for (double t : { 0.0, 500.0, 1000.0, 1500.0 })
        tapAt (10000 + t);
    EXPECT_EQ (sent(), (Commands { { Cmd::tapTempo, 114, 0 } }));
    status().tempoPercent = 0;

    // after 2.5 s without a tap a new run starts
    said.clear();
    tapAt (14000);
    EXPECT_EQ (said, juce::StringArray ({ "deck 2: TAP 1 - keep tapping on the beat" }));

    // the last 16 count: the 17th drops the odd first one (else 123.08)
    view->taps.clear();
    tapAt (20000);
    for (int k = 0; k < 16; ++k)
        tapAt (20300 + 500 * k);
    const auto commands = sent();
    ASSERT_FALSE (commands.empty());
    EXPECT_EQ (commands.back(), (SentCommand { Cmd::tapTempo, 120, 0 }));

    // too fast for a tempo: ignored, nothing said
    view->taps.clear();
    said.clear();
    for (int k = 0; k < 5; ++k)
        tapAt (40000 + 100 * k);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (said.size(), 3);
}

TEST_F (DeckGridTest, GridLabelTooltip)
{
    heard (128, 0.2);
    juce::Point<float> mouse;
    view->mouseAt = [&] { return view->localPointToGlobal (mouse); };
    mouse = { 2, 300 };
    EXPECT_EQ (view->getTooltip(), "");
    mouse = view->gridLabel.getCentre().toFloat();
    EXPECT_TRUE (view->getTooltip().startsWith ("GRID: click to EDIT it (the arrows move the grid, /2 x2 its tempo)."));
    status().firstBeat = 0.2 + 0.0125;
    EXPECT_TRUE (view->getTooltip().startsWith ("GRID: moved by hand (12.5 ms, 128.00 BPM). SYNC lines up the grids"))
        << view->getTooltip();
}

// Shift held, "<" held for a second in a real window: the press goes in
// through the window's own event path (not XTest, whose pointer the other
// tests on the display share), JUCE's repeat timer does the rest.
TEST_F (DeckGridTest, HeldGridButtonRepeatsAtOnceThenAfter350msThenEvery50ms)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    heard();
    // off the screen: the pointer that other tests on the display move with
    // XTest never crosses it, so neither its events nor its modifiers reach here
    view->setTopLeftPosition (4000, 4000);
    view->addToDesktop (0);
    view->setVisible (true);
    auto* peer = view->getPeer();
    ASSERT_NE (peer, nullptr);
    click (inLabel());
    pump (100);
    const auto at = view->gridEarlier.getBounds().getCentre().toFloat();
    const auto mouse = [&] (juce::ModifierKeys mods) {
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    mouse (juce::ModifierKeys::shiftModifier);
    pump (50);
    sent();

    std::vector<double> times;
    mouse (juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < 1000)
    {
        for (const auto& c : sent())
        {
            EXPECT_EQ (c, (SentCommand { Cmd::gridShift, -0.001, 0 }));
            times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
        pump (2);
    }
    mouse (juce::ModifierKeys::shiftModifier);
    for (const auto& c : sent())   // a repeat just before the release
        EXPECT_EQ (c, (SentCommand { Cmd::gridShift, -0.001, 0 }));
    EXPECT_TRUE (reports.empty());   // nothing reported while held
    pumpUntil ([this] { return ! reports.empty(); });
    pump (200);

    ASSERT_GE (times.size(), 5u);
    EXPECT_LT (times[0], 5);                          // on the press itself
    EXPECT_NEAR (times[1] - times[0], 350, 100);      // the first repeat
    const double rest = (times.back() - times[1]) / (double) (times.size() - 2);
    EXPECT_NEAR (rest, 50, 20) << times.size() << " steps";
    EXPECT_EQ (reports.size(), 1u);                   // one report for the whole hold
    view->removeFromDesktop();
}
} // namespace
} // namespace corandel::test
