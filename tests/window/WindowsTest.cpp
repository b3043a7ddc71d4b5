// The frame's own desktop windows: the sound-card dialog and DIG. These need
// a display (xvfb-run), and skip without one.

#include "WindowTestSupport.h"

#include "look/Palette.h"
#include "window/DigWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace corandel
{
namespace
{

using test::MainWindowTest;

int soundCardDialogs()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "TARN VARGENTO - the sound card")
            ++count;
    return count;
}

TEST (DigWindow, FirstSizeOnADisplay)
{
    using P = juce::Point<int>;
    EXPECT_EQ (digWindowSize ({ 0, 0, 1920, 1080 }), P (1240, 860));
    EXPECT_EQ (digWindowSize ({ 0, 25, 1280, 800 }), P (1240, 736));
    EXPECT_EQ (digWindowSize ({ 0, 0, 600, 400 }), P (720, 480));
    EXPECT_EQ (digWindowSize ({}), P (1240, 860));
}

TEST_F (MainWindowTest, AudioClickedTwiceOpensOneDialogWhichTheWindowCloses)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& m = open();
    m.audioButton.onClick();
    ASSERT_NE (m.audioDialog.getComponent(), nullptr);
    auto* first = m.audioDialog.getComponent();
    m.audioButton.onClick();
    EXPECT_EQ (m.audioDialog.getComponent(), first);
    EXPECT_EQ (soundCardDialogs(), 1);
    EXPECT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (first->getContentComponent()), nullptr);
    EXPECT_EQ (first->getBackgroundColour(), look::pal().panel);

    main = nullptr;
    EXPECT_EQ (soundCardDialogs(), 0);
}

TEST_F (MainWindowTest, DigWindowShowsHidesAndFollowsTheSkin)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& m = open();
    m.digButton.onClick();
    ASSERT_NE (m.digWindow, nullptr);
    EXPECT_TRUE (m.digWindow->isVisible());
    EXPECT_EQ (m.digWindow->getName(), "VARGENTO  -  DIG");
    EXPECT_EQ (m.digWindow->getContentComponent(), &m.digBrowser);
    EXPECT_TRUE (m.digButton.getToggleState());
    EXPECT_TRUE (m.status.startsWith ("DIG: SPACE listens"));

    // the DIG browser is refreshed every 10th tick only while it shows
    m.digBrowser.refreshes = 0;
    ticks (20);
    EXPECT_EQ (m.digBrowser.refreshes, 2);

    // a skin change reaches the open window: its ground and its browser
    const int estrobo = look::skinNamed ("ESTROBO");
    ASSERT_GT (estrobo, 0);
    m.setSkin (estrobo);
    EXPECT_EQ (m.digWindow->getBackgroundColour(), look::pal().background);
    m.digBrowser.setBounds (0, 0, 300, 200);
    const auto picture = test::pictureOf (m.digBrowser);
    EXPECT_EQ (picture.getPixelAt (150, 100), look::pal().panel);

    // DIG again, and Esc with nothing heard, close it; Esc during a preview stops only that
    m.digButton.onClick();
    EXPECT_FALSE (m.digWindow->isVisible());
    EXPECT_FALSE (m.digButton.getToggleState());
    EXPECT_TRUE (settings->getValue ("digWindow").isNotEmpty());
    m.digButton.onClick();
    EXPECT_TRUE (m.digWindow->isVisible());
    engine.listening = true;
    m.digWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (engine.listening.load());
    EXPECT_TRUE (m.digWindow->isVisible());
    m.digWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (m.digWindow->isVisible());
    ticks (20);
    EXPECT_EQ (m.digBrowser.refreshes, 2);
}

} // namespace
} // namespace corandel
