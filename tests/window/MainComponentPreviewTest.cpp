// The DIG window and the headphone preview its browser asks for. Tests that
// open the window need a display (xvfb-run) and skip without one.

#include "WindowTestSupport.h"

#include "window/DigWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// X11's event-type macros would rename juce::KeyPress
#undef KeyPress
#undef KeyRelease

namespace corandel
{
namespace
{

const juce::String kSplitWarning = "LISTEN plays in the headphones: this sound card has only 2 outs, so turn on SPLIT "
                                   "(master left, headphones right)";

class DigPreviewTest : public test::MainWindowTest
{
protected:
    ~DigPreviewTest() override { settle(); }

    // Real tracks in the library, so that previews and loads decode.
    void fillLibrary (std::initializer_list<const char*> titles)
    {
        for (const char* title : titles)
        {
            Entry e;
            e.file = support.music.getChildFile (juce::String (title) + ".wav");
            test::writeBeatWav (e.file, 2.0);
            e.title = title;
            e.analysed = true;
            library.entries.push_back (e);
        }
        library.changed();
    }

    juce::File fileOf (const char* title) const { return support.music.getChildFile (juce::String (title) + ".wav"); }

    // Until the loader has nothing left and its answers are delivered.
    void settle()
    {
        test::pumpUntil ([this] { return library.loader->getNumJobs() == 0; });
        test::pumpFor (50);
    }

    juce::File heard() const { return engine.listenTrack != nullptr ? engine.listenTrack->file : juce::File(); }

    std::shared_ptr<const Track> trackFor (const juce::File& file)
    {
        auto t = std::make_shared<Track>();
        t->file = file;
        t->sampleRate = 48000;
        t->audio.setSize (2, 48000);
        t->audio.clear();
        return t;
    }
};

// A request for the file the engine previews already (playing, or after
// STOP) restarts it there at once: no load, no warning.
TEST_F (DigPreviewTest, TheSameFileSeeksWithoutALoad)
{
    auto& m = open();
    const auto file = support.music.getChildFile ("Same.wav");
    const auto track = trackFor (file);
    engine.listen (track, 0.1);
    m.say ("before");
    m.listenTo (file, 0.6);
    EXPECT_EQ (engine.listenTrack, track);
    EXPECT_EQ (engine.listenSeek.load(), 0.6);
    EXPECT_TRUE (engine.listening.load());
    EXPECT_EQ (m.status, "before");                 // no SPLIT warning: nothing new to load
    EXPECT_EQ (library.loader->getNumJobs(), 0);

    // STOP keeps the file; LISTEN on it starts it again at 25 % without a load
    m.digBrowser.onStopListen();
    EXPECT_FALSE (engine.listening.load());
    EXPECT_EQ (m.digBrowser.listenFile(), file);
    m.digBrowser.onListen (file, 0.25);
    EXPECT_TRUE (engine.listening.load());
    EXPECT_EQ (engine.listenSeek.load(), 0.25);
    EXPECT_EQ (library.loader->getNumJobs(), 0);
}

TEST_F (DigPreviewTest, SplitWarningOnlyWithTwoOutputsAndSplitOff)
{
    fillLibrary ({ "New" });
    auto& m = open();
    struct Case
    {
        int outputs;
        bool split;
        bool warned;
    };
    for (const auto& c : { Case { 2, false, true }, Case { 2, true, false }, Case { 4, false, false } })
    {
        engine.outputLayout = c.outputs;
        engine.params.split = c.split;
        m.say ("-");
        m.listenTo (fileOf ("New"), 0.25);
        EXPECT_EQ (m.status == kSplitWarning, c.warned) << c.outputs << " " << c.split;
        settle();
        engine.listenTrack = nullptr;   // the next case asks for a new file again
    }
}

// Only the newest request is heard: an older load is never played, nor one
// answered after STOP.
TEST_F (DigPreviewTest, ASupersededPreviewIsNotPlayed)
{
    fillLibrary ({ "First", "Second" });
    auto& m = open();
    m.listenTo (fileOf ("First"), 0.25);
    m.listenTo (fileOf ("Second"), 0.5);
    ASSERT_TRUE (test::pumpUntil ([&] { return heard() != juce::File(); }));
    settle();
    EXPECT_EQ (heard(), fileOf ("Second"));
    EXPECT_EQ (engine.listenSeek.load(), 0.5);

    engine.listenTrack = nullptr;
    engine.listening = false;
    m.listenTo (fileOf ("First"), 0.25);
    m.digBrowser.onStopListen();
    settle();
    EXPECT_EQ (heard(), juce::File());
    EXPECT_FALSE (engine.listening.load());

    // a file that fails to load says why, and the earlier preview plays on
    const auto playing = trackFor (fileOf ("Second"));
    engine.listen (playing, 0.3);
    m.listenTo (support.music.getChildFile ("broken.wav"), 0.25);
    settle();
    EXPECT_EQ (engine.listenTrack, playing);
    EXPECT_TRUE (engine.listening.load());
    EXPECT_TRUE (m.status.isNotEmpty() && m.status != kSplitWarning) << m.status;
}

TEST_F (DigPreviewTest, DigRowsDragWithinTheirWindow)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& m = open();
    m.showDig (true);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&m.digBrowser.table);
    ASSERT_NE (container, nullptr) << "a row of DIG can be dragged nowhere";
    EXPECT_EQ (container, dynamic_cast<juce::DragAndDropContainer*> (m.digWindow.get()));
    m.showDig (false);
}

TEST_F (DigPreviewTest, ClosingDigDropsAPreviewStillLoading)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fillLibrary ({ "Late" });
    auto& m = open();
    m.showDig (true);
    m.listenTo (fileOf ("Late"), 0.25);
    m.showDig (false);
    settle();
    EXPECT_EQ (heard(), juce::File());
    EXPECT_FALSE (engine.listening.load());

    // Esc while a preview plays stops it and drops the next one still loading;
    // the second Esc closes the window
    m.showDig (true);
    engine.listen (trackFor (fileOf ("Playing")), 0.1);
    m.listenTo (fileOf ("Late"), 0.25);
    m.digWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (m.digWindow->isVisible());
    settle();
    EXPECT_EQ (heard(), fileOf ("Playing"));
    EXPECT_FALSE (engine.listening.load());
    m.digWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (m.digWindow->isVisible());
}

TEST_F (DigPreviewTest, CloseButtonIsDigOffAndThePlaceIsKept)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    auto& m = open();
    m.toggleDig();
    ASSERT_NE (m.digWindow, nullptr);
    // no saved place: centred, sized from the display it opens on
    const auto* display = digDisplay (m);
    ASSERT_NE (display, nullptr);
    const auto size = digWindowSize (display->userArea);
    EXPECT_EQ (m.digWindow->getWidth(), size.x);
    EXPECT_EQ (m.digWindow->getHeight(), size.y);

    const juce::Rectangle<int> place (40, 30, 760, 500);
    m.digWindow->setBounds (place);
    engine.listening = true;
    m.digWindow->closeButtonPressed();
    EXPECT_FALSE (m.digWindow->isVisible());
    EXPECT_FALSE (m.digButton.getToggleState());
    EXPECT_FALSE (engine.listening.load());
    const auto saved = settings->getValue ("digWindow");
    EXPECT_TRUE (saved.isNotEmpty());

    // shown again: where it was, without reading the saved place
    settings->setValue ("digWindow", "rubbish");
    m.toggleDig();
    EXPECT_TRUE (m.digWindow->isVisible());
    EXPECT_EQ (m.digWindow->getBounds(), place);
    EXPECT_TRUE (m.digButton.getToggleState());

    // the next run opens it at the saved place; a state JUCE refuses gives the default
    settings->setValue ("digWindow", saved);
    main = nullptr;
    open().showDig (true);
    EXPECT_EQ (main->digWindow->getBounds(), place);
    main = nullptr;
    settings->setValue ("digWindow", "not a window state");
    open().showDig (true);
    EXPECT_EQ (main->digWindow->getWidth(), size.x);
}

// Through the real X11 path: the DIG browser's table has the keyboard, so
// Down picks the next row, SPACE previews it and RETURN loads it.
TEST_F (DigPreviewTest, KeysInDigMovePreviewAndLoadThroughX11)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    test::quietXErrors();
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor));

    fillLibrary ({ "Alpha", "Beta", "Gamma" });
    engine.params.split = true;
    auto& m = open();
    m.showDig (true);
    auto& table = m.digBrowser.table;
    const auto focused = [&] { return table.hasKeyboardFocus (true); };
    ASSERT_TRUE (test::pumpUntil (focused, 5000)) << "the DIG table has no keyboard focus";
    ASSERT_TRUE (test::pumpUntil ([&] { return m.digBrowser.rows.size() == 3; }, 5000));
    table.selectRow (0);
    // Bare Xvfb has no window manager to focus a new window: X sends the
    // keys to the window under the pointer, as a WM's focus would.
    const auto centre = table.getScreenBounds().getCentre();
    XTestFakeMotionEvent (display, -1, centre.x, centre.y, 0);
    XSync (display, False);
    test::pumpFor (200);

    const auto press = [&] (KeySym key) {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, 0);
        XTestFakeKeyEvent (display, code, False, 0);
        XSync (display, False);
    };
    press (XK_Down);
    ASSERT_TRUE (test::pumpUntil ([&] { return table.getSelectedRow() == 1; }, 5000));
    const auto picked = m.digBrowser.pickedEntry()->file;

    press (XK_space);
    ASSERT_TRUE (test::pumpUntil ([&] { return heard() == picked; }, 10000));
    EXPECT_TRUE (engine.listening.load());
    EXPECT_EQ (engine.listenSeek.load(), 0.25);   // not yet rendered: the start asked for

    press (XK_Return);
    ASSERT_TRUE (test::pumpUntil ([&] { return engine.trackOf (0) != nullptr; }, 10000));
    EXPECT_EQ (engine.trackOf (0)->file, picked);

    m.showDig (false);
    XCloseDisplay (display);
}

} // namespace
} // namespace corandel
