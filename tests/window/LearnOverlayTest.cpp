#include "WindowTestSupport.h"

#include "ui/Knob.h"
#include "ui/Learnable.h"

namespace corandel::test
{
namespace
{
using R = juce::Rectangle<int>;

// The main window with learnable controls of its own in the deck panels'
// places: a knob in deck panel 1 and in the hidden deck panel 3, and a
// button with a plain label inside it in deck panel 2.
class LearnOverlayTest : public MainWindowTest
{
protected:
    MainComponent& openWithControls()
    {
        auto& m = open();
        m.setVisible (true);   // as its window shows it: hit tests need it
        learnable (knob1.slider, "deck.tempo", {}, 1);
        learnable (knob3.slider, "deck.tempo", {}, 3);
        learnable (pad, "deck.pad.1", "roll", 2);
        m.decks[0]->addAndMakeVisible (knob1);
        m.decks[2]->addAndMakeVisible (knob3);
        m.decks[1]->addAndMakeVisible (pad);
        knob1.setBounds (20, 40, 60, 73);
        knob3.setBounds (20, 40, 60, 73);
        pad.setBounds (30, 30, 80, 40);
        pad.addAndMakeVisible (padLabel);
        padLabel.setBounds (5, 5, 40, 20);
        padLabel.setInterceptsMouseClicks (true, false);
        return m;
    }

    static void learnable (juce::Component& c, const char* action, const char* pad, int deck)
    {
        ui::learnable (c, action, pad, deck);
    }

    // A click at a point of the window, as the overlay receives it.
    void click (juce::Point<int> at)
    {
        auto& overlay = *main->learnOverlay;
        const auto local = overlay.getLocalPoint (main.get(), at).toFloat();
        overlay.mouseDown (mouseOn (overlay, local, local));
    }

    juce::Point<int> centreOf (juce::Component& c) const { return main->getLocalArea (&c, c.getLocalBounds()).getCentre(); }

    static juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> pos, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {},
                                 juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &c, &c, now, down, now, 1, false);
    }

    ui::Knob knob1 { "TEMPO", juce::Colours::white, 0, 1, 0.5, false };
    ui::Knob knob3 { "TEMPO", juce::Colours::white, 0, 1, 0.5, false };
    juce::TextButton pad { "PAD 1" };
    juce::Label padLabel { {}, "1" };
};

TEST_F (LearnOverlayTest, PickingAControlSetsTheTargetAndEmptySpaceLeaves)
{
    auto& m = openWithControls();
    auto& overlay = *m.learnOverlay;
    m.controllers.learnButton.onClick();       // LEARN from the panel
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), m.getLocalBounds());
    EXPECT_EQ (overlay.text, "LEARN: click a control on the screen, then move one on your controller.    DONE or Esc");
    EXPECT_FALSE (router.learning.load());     // on, but nothing armed yet
    m.controllers.timerCallback();
    EXPECT_TRUE (m.controllers.learnButton.getToggleState());   // lit while the overlay is up

    // the knob, not its deck panel
    click (centreOf (knob1.slider));
    EXPECT_EQ (overlay.selected, &knob1.slider);
    EXPECT_TRUE (router.learning.load());
    EXPECT_EQ (router.learnAction, "deck.tempo");
    EXPECT_EQ (router.learnDeck, 1);
    EXPECT_EQ (router.learnPad, "");
    EXPECT_EQ (overlay.text, "now move a control on your controller for  deck.tempo  (deck 1)    DONE or Esc");

    // the knob's own name under it picks the knob too
    router.learnAction = {};
    const auto label = m.getLocalArea (&knob1, knob1.getLocalBounds().removeFromBottom (6)).getCentre();
    click (label);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.selected, &knob1.slider);
    EXPECT_EQ (router.learnAction, "deck.tempo");

    // the real deck panel's GAIN knob, by its dial and by its name
    auto& gain = m.decks[0]->gain;
    ASSERT_GT (gain.getHeight(), 13);
    knob1.setVisible (false);   // the test's own knob may lie over it
    click (centreOf (gain.slider));
    EXPECT_EQ (overlay.selected, &gain.slider);
    EXPECT_EQ (router.learnAction, "ch.trim");
    router.learnAction = {};
    click (m.getLocalArea (&gain, gain.getLocalBounds().removeFromBottom (6)).getCentre());
    EXPECT_EQ (overlay.selected, &gain.slider);
    EXPECT_EQ (router.learnAction, "ch.trim");
    EXPECT_EQ (router.learnDeck, 1);
    knob1.setVisible (true);

    // a plain label inside a control picks the control; a second click replaces the target
    click (centreOf (padLabel));
    EXPECT_EQ (overlay.selected, &pad);
    EXPECT_EQ (router.learnAction, "deck.pad.1");
    EXPECT_EQ (router.learnDeck, 2);
    EXPECT_EQ (router.learnPad, "roll");

    // a global control's prompt has no deck
    click (centreOf (m.mixer.xfader));
    EXPECT_EQ (overlay.text, "now move a control on your controller for  xfader    DONE or Esc");
    EXPECT_EQ (router.learnDeck, 0);

    // the LEARN button while the overlay is up asks to leave
    m.controllers.timerCallback();
    m.controllers.learnButton.onClick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (router.learning.load());

    // empty space (the header's wordmark) leaves LEARN
    m.learn (true);
    click (centreOf (knob1.slider));
    click (m.wordmarkArea.getCentre());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (router.learning.load());
}

TEST_F (LearnOverlayTest, HiddenDecksAreNeitherOutlinedNorPicked)
{
    auto& m = openWithControls();
    m.learn (true);
    auto outlined = m.learnOverlay->outlined();
    const auto has = [&] (juce::Component* c) { return std::find (outlined.begin(), outlined.end(), c) != outlined.end(); };
    EXPECT_TRUE (has (&knob1.slider));
    EXPECT_TRUE (has (&pad));
    EXPECT_FALSE (has (&knob3.slider));   // deck 3 with 2 decks shown
    EXPECT_FALSE (has (&padLabel));
    EXPECT_FALSE (has (m.learnOverlay.get()));

    m.setDecks (4);
    m.learn (true);
    outlined = m.learnOverlay->outlined();
    EXPECT_TRUE (has (&knob3.slider));
    click (centreOf (knob3.slider));
    EXPECT_EQ (router.learnDeck, 3);
    m.learnOverlay->repaint();
    keepPicture (pictureOf (m), "learn-overlay-four-decks.png");
}

TEST_F (LearnOverlayTest, DoneEscAndTheCaptureReport)
{
    auto& m = openWithControls();
    m.learn (true);
    auto& overlay = *m.learnOverlay;
    EXPECT_EQ (overlay.done.getBounds(), R (1140, 7, 56, 20));
    EXPECT_EQ (overlay.done.getTooltip(), "DONE: leave LEARN (Esc does the same)");

    click (centreOf (knob1.slider));
    router.onUi (Router::Ui::learned, 0, 0, "deck.tempo = CC 7 ch 1");
    EXPECT_EQ (m.status, "learned deck.tempo = CC 7 ch 1");
    EXPECT_EQ (overlay.selected, nullptr);
    EXPECT_EQ (overlay.text, "learned: deck.tempo = CC 7 ch 1.   Click the next control, or DONE or Esc");

    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (overlay.isVisible());
    click (centreOf (knob1.slider));
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible() || router.learning.load());

    m.learn (true);
    click (centreOf (pad));
    overlay.done.onClick();
    EXPECT_FALSE (overlay.isVisible() || router.learning.load());
}

} // namespace
} // namespace corandel::test
