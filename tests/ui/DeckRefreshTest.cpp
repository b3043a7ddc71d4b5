/*
 * Checks how refresh() carries the published deck state over to the buttons, labels, tooltips and
 * the tempo fader. The tests write to status(), the channel parameters or the router's pad mode,
 * call refresh() and read the controls back. Most of them also require sent() to be empty, because
 * showing a state must not send it back as a command. Nothing appears on a control until refresh()
 * has run, so the order is set, refresh, check.
 */
#include "DeckRig.h"

namespace corandel::test
{
namespace
{
class DeckRefreshTest : public DeckRig
{
protected:
    juce::String text (const juce::Button& b) const { return b.getButtonText(); }
};

TEST_F (DeckRefreshTest, ButtonsFollowThePublishedState)
{
    // References to the live state, captured by the lambdas below, so a row's change is there for
    // the next refresh.
    auto& s = status();
    auto& channel = engine.params.channels[kDeck];
    struct Case { const char* what; std::function<void()> set; std::function<void()> check; };
    // The rows build on each other and must stay in this order. After "SYNC off" the button reads
    // TEMPO only because the row before left tempoOnly set, and the MASTER row clears it to get
    // SYNC again. The last row needs the 6 % range set just before it: 3 / 6 = 0.5, negative
    // because the fader runs the other way.
    const Case cases[] = {
        { "PLAY on an empty deck", [&] { s.playQueued = true; },
          [&] { EXPECT_TRUE (view->play.getToggleState()); EXPECT_EQ (text (view->play), "PLAY..."); } },
        { "playing", [&] { s.playQueued = false; s.audible = true; },
          [&] { EXPECT_TRUE (view->play.getToggleState()); EXPECT_EQ (text (view->play), "PAUSE"); } },
        { "paused", [&] { s.audible = false; },
          [&] { EXPECT_FALSE (view->play.getToggleState()); EXPECT_EQ (text (view->play), "PLAY"); } },
        { "SYNC following deck 1", [&] { s.sync = true; s.follows = 0; },
          [&] { EXPECT_TRUE (view->sync.getToggleState()); EXPECT_EQ (text (view->sync), "SYNC > 1"); } },
        { "TEMPO only", [&] { s.tempoOnly = true; }, [&] { EXPECT_EQ (text (view->sync), "TEMPO > 1"); } },
        { "SYNC off", [&] { s.sync = false; s.follows = -1; },
          [&] { EXPECT_FALSE (view->sync.getToggleState()); EXPECT_EQ (text (view->sync), "TEMPO"); } },
        { "MASTER", [&] { s.tempoOnly = false; s.isMaster = true; },
          [&] { EXPECT_TRUE (view->master.getToggleState()); EXPECT_EQ (text (view->sync), "SYNC"); } },
        { "channel off", [&] { channel.on = false; },
          [&] { EXPECT_FALSE (view->on.getToggleState()); EXPECT_EQ (text (view->on), "OFF"); } },
        { "channel on", [&] { channel.on = true; },
          [&] { EXPECT_TRUE (view->on.getToggleState()); EXPECT_EQ (text (view->on), "ON"); } },
        { "GAIN", [&] { channel.trim = 4.5f; }, [&] { EXPECT_DOUBLE_EQ (view->gain.slider.getValue(), 4.5); } },
        { "switches", [&] { s.cueHeld = true; s.quantize = true; s.vinyl = true; s.keyLock = true; },
          [&] {
              // The controls are cast to their common base so that they can stand in one list.
              for (juce::Button* b : { (juce::Button*) &view->cue, (juce::Button*) &view->quantize, (juce::Button*) &view->vinyl, (juce::Button*) &view->keyLock })
                  EXPECT_TRUE (b->getToggleState()) << b->getButtonText();
          } },
        { "a loop start waiting for OUT", [&] { s.loopIn = 12; s.loopOut = -1; },
          [&] {
              // An end of -1 means that OUT has not been pressed. IN is lit for that time only;
              // once the loop plays, the light passes to OUT, RELOOP and the 4-beat button.
              EXPECT_TRUE (view->loopIn.getToggleState());
              EXPECT_FALSE (view->loopOut.getToggleState());
          } },
        { "a loop playing", [&] { s.loopOut = 14; s.loopActive = true; },
          [&] {
              EXPECT_FALSE (view->loopIn.getToggleState());
              for (auto* b : { &view->loopOut, &view->reloop, &view->loop4 })
                  EXPECT_TRUE (b->getToggleState()) << b->getButtonText();
              EXPECT_FALSE (view->loopHalf.getToggleState());
              EXPECT_FALSE (view->loopDouble.getToggleState());
          } },
        { "range 16 %", [&] { s.tempoRange = 0.16; },
          [&] { EXPECT_EQ (text (view->range), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "16%"))); } },
        { "range 6 %", [&] { s.tempoRange = 0.06; },
          [&] { EXPECT_EQ (text (view->range), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "6%"))); } },
        { "tempo +3 % at 6 %", [&] { s.tempoPercent = 3; }, [&] { EXPECT_NEAR (view->tempo.getValue(), -0.5, 1e-9); } },
    };
    // Each row is set, refreshed and checked in turn, and the trace adds its name to a failure
    // inside the lambda.
    for (const auto& c : cases)
    {
        c.set();
        view->refresh();
        SCOPED_TRACE (c.what);
        c.check();
    }
    // Covers the whole table: setting toggles and slider values from the state must not act like a
    // user's click or drag.
    EXPECT_TRUE (sent().empty());
}

TEST_F (DeckRefreshTest, NarrowSyncReadsTheShortFollowText)
{
    // compact has to be set before the size, so that the layout for 330 x 300 is the narrow one
    // and sets shortSync. The full text for the same state would be "SYNC > 1".
    view->compact = true;
    view->setSize (330, 300);
    ASSERT_TRUE (view->shortSync);
    status().sync = true;
    status().follows = 0;
    view->refresh();
    EXPECT_EQ (view->sync.getButtonText(), ">1");
}

TEST_F (DeckRefreshTest, PadLabelsLightsAndTooltips)
{
    auto& s = status();
    // -1 stands for an empty cue, so the test starts from eight empty pads and sets the first
    // alone.
    for (auto& h : s.hot)
        h = -1;
    s.hot[0] = 62.3;
    view->refresh();
    EXPECT_TRUE (view->modeButtons[0].getToggleState());
    // 62.3 s is one minute and 2.3 s. The pad's number stays in front, and is all that is left
    // when the cue is empty.
    EXPECT_EQ (view->pads[0].getButtonText(), "1  1:02.3");
    EXPECT_TRUE (view->pads[0].getToggleState());
    EXPECT_EQ (view->pads[0].getTooltip(), "hot cue 1: press to jump there. SHIFT-click clears it.");
    EXPECT_EQ (view->pads[1].getButtonText(), "2");
    EXPECT_FALSE (view->pads[1].getToggleState());
    EXPECT_EQ (view->pads[1].getTooltip(), "hot cue 2: empty. Press to set it here.");
    s.hot[0] = -1;
    view->refresh();
    EXPECT_EQ (view->pads[0].getButtonText(), "1");
    EXPECT_FALSE (view->pads[0].getToggleState());

    // LOOP: 4 beats at 128 BPM (1.875 s) light pad "4"; halved, pad "2"
    router.padMode[kDeck] = 1;
    // A beat at 128 BPM lasts 60 / 128 = 0.46875 s, so 11.875 - 10 = 1.875 s is 4 beats, on
    // pads[4]. With the end at 10.9375 it is 0.9375 s, or 2 beats, on pads[3].
    s.gridBpm = 128;
    s.loopIn = 10;
    s.loopOut = 11.875;
    s.loopActive = true;
    view->refresh();
    EXPECT_DOUBLE_EQ (view->loopBeats, 4.0);
    EXPECT_TRUE (view->modeButtons[1].getToggleState());
    EXPECT_FALSE (view->modeButtons[0].getToggleState());
    EXPECT_EQ (view->pads[4].getButtonText(), "4");
    EXPECT_TRUE (view->pads[4].getToggleState());
    EXPECT_EQ (view->pads[4].getTooltip(), "the loop playing: press to let go");
    EXPECT_EQ (view->pads[3].getTooltip(), "a loop this many beats long");
    s.loopOut = 10.9375;
    view->refresh();
    EXPECT_FALSE (view->pads[4].getToggleState());
    EXPECT_TRUE (view->pads[3].getToggleState());

    router.padMode[kDeck] = 2;
    // The 2-beat loop is still active, but its light belongs to mode 1, so pads[3] goes dark here.
    view->refresh();
    EXPECT_EQ (view->pads[0].getButtonText(), "1/32");
    EXPECT_FALSE (view->pads[3].getToggleState());
    router.padMode[kDeck] = 3;
    view->refresh();
    EXPECT_EQ (view->pads[1].getButtonText(), "+1");
    EXPECT_EQ (view->pads[1].getTooltip(), "jump this many beats");

    // a controller's sampler mode: all four mode buttons dark, pads keep their labels
    router.padMode[kDeck] = 5;
    // Mode 5 has no button of its own and no labels here, so the pads keep the ones from mode 3.
    view->refresh();
    for (auto& b : view->modeButtons)
        EXPECT_FALSE (b.getToggleState());
    EXPECT_EQ (view->pads[1].getButtonText(), "+1");
    EXPECT_TRUE (sent().empty());
}

TEST_F (DeckRefreshTest, AHundredRefreshesSendNothing)
{
    publish (musicTrack (120), 30);
    auto& s = status();
    s.hot[2] = 40;
    // The changes repeat after 7, 3, 2 and 4 turns, so their combinations come round after 84, and
    // 100 turns meet them all. The tempo runs from -3 to 3, which moves the fader both ways.
    for (int i = 0; i < 100; ++i)
    {
        s.position = 30 + i * 0.032;
        s.tempoPercent = (i % 7) - 3.0;
        s.sync = i % 3 == 0;
        s.follows = i % 3 == 0 ? 0 : -1;
        s.audible = i % 2 == 0;
        router.padMode[kDeck] = i % 4;
        view->refresh();
    }
    EXPECT_TRUE (sent().empty());
}

// The user's hand wins over a SYNC moving the rate.
TEST_F (DeckRefreshTest, TheTempoFaderUnderTheMouseIsLeftAlone)
{
    // A real window is needed, as the press goes through the component's peer and not straight to
    // a handler.
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    // off the screen: the pointer that other tests on the display move with
    // XTest never crosses it, so neither its events nor its modifiers reach here
    view->setTopLeftPosition (4000, 4000);
    view->addToDesktop (0);
    view->setVisible (true);
    auto* peer = view->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto press = [&] (bool down) {
        // The view is itself the window, so its own coordinates are also the peer's.
        const auto at = view->tempo.getBounds().getCentre().toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    press (true);
    // Makes sure the press reached the fader; otherwise the check that it holds still would be
    // testing nothing.
    ASSERT_TRUE (view->tempo.isMouseButtonDown());
    // The result is dropped on purpose: what the press itself sent must not count in the check at
    // the end.
    sent();
    // Read after the press, since pressing may already have moved the fader.
    const double underHand = view->tempo.getValue();
    status().tempoRange = 0.08;
    status().tempoPercent = 4;
    // The new state asks for -(4 / 8) = -0.5, but the fader keeps its value while the button is
    // down. The first refresh after the release catches up.
    view->refresh();
    EXPECT_DOUBLE_EQ (view->tempo.getValue(), underHand);
    press (false);
    view->refresh();
    EXPECT_NEAR (view->tempo.getValue(), -0.5, 1e-9);
    EXPECT_TRUE (sent().empty());   // followed without a command
    view->removeFromDesktop();
}
} // namespace
} // namespace corandel::test
