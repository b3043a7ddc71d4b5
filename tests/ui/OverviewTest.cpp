/*
 * Tests the narrow strip that shows a whole track: its mouse rules, its painting and when its
 * cached image is rendered anew. A test publishes a track to deck 0, calls refresh so that the
 * strip takes it in, then either sends mouse events and collects the commands the engine received
 * or renders the strip and reads pixels. Positions along the strip are fractions of its width, so
 * the fixture's 704 px turn x = 176 into 0.25. Seeking depends on the deck's audible flag, which
 * the tests set in the shared status before each gesture.
 */
#include "ui/Overview.h"
#include "WaveRig.h"

#include <gtest/gtest.h>


namespace
{
using namespace corandel;
using test::sameColour;

class OverviewTest : public test::ViewRig
{
protected:
    OverviewTest() { overview.setBounds (0, 0, 704, 16); }

    // A press at xs[0], drags to the rest, the release: what it sent.
    std::vector<Command> gesture (const std::vector<float>& xs, juce::ModifierKeys mods = {})
    {
        const float x0 = xs.front();
        overview.mouseDown (test::mouseOn (overview, { x0, 8 }, { x0, 8 }, mods));
        // Every drag and the release carry the point of the press as well as the current one. The
        // strip needs both, because it measures from the press how far the mouse has gone.
        for (size_t i = 1; i < xs.size(); ++i)
            overview.mouseDrag (test::mouseOn (overview, { xs[i], 8 }, { x0, 8 }, mods));
        overview.mouseUp (test::mouseOn (overview, { xs.back(), 8 }, { x0, 8 }, mods));
        // Taking the commands also empties the queue, so the next gesture starts its count at
        // none.
        return test::takeCommands (engine);
    }

    ui::Overview overview { engine, 0 };
};

TEST_F (OverviewTest, PressRules)
{
    publish (0, test::musicTrack (100), 10);
    overview.refresh();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // A paused deck follows the press and every drag. An audible one waits until the mouse is 3 px
    // away from the press, unless Shift is held: 178 and 174 are both 2 px from 176 and send
    // nothing, while 179 is 3 px away and sends 179 / 704, about 0.254. Positions past either end
    // are clamped to 0 or 1.
    struct Case { const char* what; bool audible; std::vector<float> xs; bool shift; std::vector<double> seeks; };
    const Case cases[] {
        { "paused: a press seeks", false, { 176 }, false, { 0.25 } },
        { "paused: a drag follows", false, { 176, 352 }, false, { 0.25, 0.5 } },
        { "audible: a plain press sends nothing", true, { 176 }, false, {} },
        { "audible: a 2-px wobble sends nothing", true, { 176, 178, 174 }, false, {} },
        { "audible: a drag of 3 px seeks from there on", true, { 176, 179, 352 }, false, { 179 / 704.0, 0.5 } },
        { "audible: Shift+press seeks", true, { 176 }, true, { 0.25 } },
        { "left of the strip seeks to 0", false, { 10, -40 }, false, { 10 / 704.0, 0.0 } },
        { "right of it to 1", false, { 700, 900 }, false, { 700 / 704.0, 1.0 } },
    };
    for (const auto& c : cases)
    {
        status().audible = c.audible;
        const auto sent = gesture (c.xs, c.shift ? shift : juce::ModifierKeys());
        // ASSERT, because the loop below indexes c.seeks by the number of commands sent.
        ASSERT_EQ (sent.size(), c.seeks.size()) << c.what;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ (sent[i].kind, Cmd::seekFraction) << c.what;
            EXPECT_NEAR (sent[i].value, c.seeks[i], 1e-9) << c.what;
        }
    }

    // the next press on an audible deck starts from nothing again
    status().audible = true;
    EXPECT_TRUE (gesture ({ 100 }).empty());
}

TEST_F (OverviewTest, WheelSearchesThroughTheTrack)
{
    publish (0, test::musicTrack (360), 10);
    overview.refresh();
    const auto roll = [&] (juce::MouseWheelDetails d)
    {
        overview.mouseWheelMove (test::mouseOn (overview, { 5, 5 }, { 5, 5 }), d);
        return test::takeCommands (engine);
    };

    // a notch down moves on by a quarter step: 360 x 0.25 x 0.04 = 3.6 s, i.e. 45 units
    auto sent = roll (test::wheel (0, -50.0f / 256.0f));
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].kind, Cmd::jogSearch);
    EXPECT_NEAR (sent[0].value, 45.0, 1e-4);
    // The horizontal 0.5 counts here, not the smaller vertical 0.1, and a smooth wheel is taken as
    // it is, without notches: 360 x 0.5 x 0.04 = 7.2 s, which is 90 units of 0.08 s.
    auto smooth = test::wheel (0.5f, 0.1f);
    smooth.isSmooth = true;
    sent = roll (smooth);
    EXPECT_NEAR (sent.at (0).value, 360 * 0.5 * 0.04 / 0.08, 1e-4);

    // Without a length there is nothing to search through, so even a full turn sends no command.
    status().length = 0;
    EXPECT_TRUE (roll (test::wheel (0, 1)).empty());
}

TEST_F (OverviewTest, PlayedShadeMarkersAndPlayhead)
{
    // a loud flat track: the image is the same everywhere, so the shade shows alone
    auto track = test::waveTrack (100, 0, 0, [] (double) { return WaveBin { 200, 120, 60 }; });
    publish (0, track, 50);   // px = 352
    auto& s = status();
    s.cue = 25;               // x = 176
    s.hot[2] = 75;            // x = 528
    overview.refresh();
    const auto image = test::renderOffscreen (overview);
    const auto& p = look::pal();

    // Both points keep clear of the markers at 176 and 528 and of the playhead at 352.
    const auto played = image.getPixelAt (100, 8), ahead = image.getPixelAt (600, 8);
    // The played part is the same waveform with the background laid over it at 0xA8 of 255, about
    // 66 percent.
    EXPECT_TRUE (sameColour (played, ahead.interpolatedWith (p.background, 0xA8 / 255.0f), 3));
    // Guards the check above, which would also pass if waveform and background were nearly the
    // same colour.
    EXPECT_GT (look::test::distance (played, ahead), 20);
    EXPECT_TRUE (sameColour (image.getPixelAt (176, 8), p.hot, 3));
    EXPECT_TRUE (sameColour (image.getPixelAt (528, 8), look::deckColour (0).brighter (0.3f), 3));
    // The playhead is two pixels wide and straddles its position: for 352 it covers 351 and 352.
    EXPECT_TRUE (sameColour (image.getPixelAt (351, 8), p.text, 3));
    EXPECT_TRUE (sameColour (image.getPixelAt (352, 8), p.text, 3));
    EXPECT_TRUE (sameColour (image.getPixelAt (0, 8), p.rule, 3));
    EXPECT_TRUE (sameColour (image.getPixelAt (400, 0), p.rule, 3));
}

TEST_F (OverviewTest, EmptyDeckAndShortTracks)
{
    // Refreshed without a track: the strip still makes an image of its full size and shows plain
    // background inside the outline.
    overview.refresh();
    auto image = test::renderOffscreen (overview);
    const auto& p = look::pal();
    EXPECT_TRUE (sameColour (image.getPixelAt (300, 8), p.background, 2));
    EXPECT_TRUE (sameColour (image.getPixelAt (0, 8), p.rule, 2));
    EXPECT_EQ (overview.image.getWidth(), 704);
    EXPECT_EQ (overview.image.getHeight(), 16);

    // 2 s of bins (300) on 704 columns: every column still shows a bin
    publish (0, test::waveTrack (2, 0, 0, [] (double) { return WaveBin { 255, 0, 0 }; }), 0);
    overview.refresh();
    // 300 bins on 704 columns is about 2.3 columns for each bin, so drawing one column per bin
    // would leave gaps. The image is read directly, since in the rendered strip the background
    // would fill a gap.
    int empty = 0;
    for (int x = 0; x < 704; ++x)
        empty += overview.image.getPixelAt (x, 8).getAlpha() == 0 ? 1 : 0;
    EXPECT_EQ (empty, 0);
}

TEST_F (OverviewTest, PlayheadBlinksOnlyNearTheEndOfAnAudibleDeck)
{
    const auto& p = look::pal();
    // The time is passed in, so no clock is needed. The head is hot when the deck is audible, less
    // than 30 s remain and ms / 400 is even: 399 gives 0, 400 gives 1 and 1200 gives 3. A position
    // of 70.01 leaves 29.99 s and blinks.
    struct Case { double length, position; bool audible; juce::uint32 ms; juce::Colour head; };
    const Case cases[] {
        { 100, 80, true, 0, p.hot },         // 20 s left, heard: hot on even 400 ms steps
        { 100, 80, true, 399, p.hot },
        { 100, 80, true, 400, p.text },
        { 100, 80, true, 1200, p.text },
        { 100, 80, false, 0, p.text },       // paused near the end: steady
        { 100, 70, true, 0, p.text },        // exactly 30 s left: steady
        { 100, 70.01, true, 0, p.hot },
        { 100, 40, true, 0, p.text },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::Overview::playheadColour (c.length, c.position, c.audible, c.ms), c.head)
            << c.position << " " << c.audible << " " << c.ms;

    // and the paint uses it: a steady head in text
    publish (0, test::silentTrack (100, 0), 50);
    overview.refresh();
    EXPECT_TRUE (sameColour (test::renderOffscreen (overview).getPixelAt (352, 8), p.text, 2));
}

TEST_F (OverviewTest, ImageIsRenderedOnlyOnAChange)
{
    publish (0, test::musicTrack (60), 5);
    overview.refresh();
    test::renderOffscreen (overview);
    // Copying a juce::Image shares its pixels, and == asks whether two images share them. Holding
    // the copy also keeps the old pixels alive, so a new image cannot be mistaken for the old one.
    const auto first = overview.image;
    test::renderOffscreen (overview);
    overview.refresh();
    EXPECT_TRUE (overview.image == first);   // same pixels object: not rendered again

    // Raising the count is enough; the next paint renders the image anew without a refresh.
    look::skinGeneration()++;
    test::renderOffscreen (overview);
    EXPECT_FALSE (overview.image == first);

    const auto second = overview.image;
    // A new width makes the old image useless, and here too the next paint replaces it.
    overview.setSize (500, 16);
    test::renderOffscreen (overview);
    EXPECT_EQ (overview.image.getWidth(), 500);
    EXPECT_FALSE (overview.image == second);
}

} // namespace
