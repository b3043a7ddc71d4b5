#include "ui/Overview.h"
#include "ui/Platter.h"
#include "ui/ScrollingWave.h"
#include "WaveRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corandel;
using test::sameColour;

constexpr double kPi = juce::MathConstants<double>::pi;

class PlatterTest : public test::ViewRig
{
protected:
    PlatterTest() { platter.setBounds (0, 0, 200, 200); }

    // The point at angle a (atan2 convention: 0 east, pi/2 south) and radius 60.
    static juce::Point<float> at (double a) { return { (float) (100 + 60 * std::cos (a)), (float) (100 + 60 * std::sin (a)) }; }
    juce::MouseEvent on (juce::Point<float> p) { return test::mouseOn (platter, p, at (0)); }

    ui::Platter platter { engine, 1 };
};

TEST_F (PlatterTest, TouchScratchRelease)
{
    // an empty deck: the press and the release still go out
    platter.mouseDown (on (at (0)));
    platter.mouseUp (on (at (0)));
    auto sent = test::takeCommands (engine);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].kind, Cmd::jogTouch);
    EXPECT_EQ (sent[0].value, 1.0);
    EXPECT_EQ (sent[1].kind, Cmd::jogTouch);
    EXPECT_EQ (sent[1].value, 0.0);
    EXPECT_EQ (sent[1].deck, 1);

    struct Case { const char* what; double from, to, ticks; };
    const Case cases[] {
        { "a quarter turn clockwise", 0, kPi / 2, 180 },
        { "a quarter turn back", kPi / 2, 0, -180 },
        { "across nine o'clock clockwise", kPi - 0.05, -kPi + 0.05, 0.1 / (2 * kPi) * 720 },
        { "across nine o'clock anticlockwise", -kPi + 0.05, kPi - 0.05, -0.1 / (2 * kPi) * 720 },
    };
    for (const auto& c : cases)
    {
        platter.mouseDown (on (at (c.from)));
        platter.mouseDrag (on (at (c.to)));
        platter.mouseUp (on (at (c.to)));
        sent = test::takeCommands (engine);
        ASSERT_EQ (sent.size(), 3u) << c.what;
        EXPECT_EQ (sent[1].kind, Cmd::jogScratch) << c.what;
        EXPECT_NEAR (sent[1].value, c.ticks, 1e-3) << c.what;
        EXPECT_EQ (sent[2].kind, Cmd::jogTouch) << c.what;
        EXPECT_EQ (sent[2].value, 0.0) << c.what;
    }
}

TEST_F (PlatterTest, AFullCircleIs720)
{
    for (int direction : { 1, -1 })
    {
        platter.mouseDown (on (at (0)));
        for (int i = 1; i <= 36; ++i)
            platter.mouseDrag (on (at (direction * i * 2 * kPi / 36)));
        platter.mouseUp (on (at (0)));
        double sum = 0;
        for (const auto& c : test::takeCommands (engine))
            if (c.kind == Cmd::jogScratch)
                sum += c.value;
        EXPECT_NEAR (sum, direction * 720.0, 1e-2);
    }
}

TEST (PlatterAngle, Table)
{
    struct Case { double t; double angle; };
    const Case cases[] { { 0, 0 }, { -1, 0 }, { 0.45, kPi / 2 }, { 0.9, kPi }, { 1.8, 0 }, { 2.25, kPi / 2 }, { 3.6, 0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (ui::Platter::markerAngle (c.t), c.angle, 1e-5) << c.t;
}

TEST_F (PlatterTest, MarkerRingAndLabel)
{
    publish (1, test::silentTrack (100, 0), 0.45);   // the marker points to three o'clock
    status (1).length = 100;
    status (1).position = 0.45;
    const auto& p = look::pal();
    const auto dc = look::deckColour (1);
    auto image = test::renderOffscreen (platter);

    // d = 196: the marker runs from 31 to 94 px right of the centre
    EXPECT_TRUE (sameColour (image.getPixelAt (160, 100), dc, 8));
    EXPECT_FALSE (sameColour (image.getPixelAt (100, 40), dc, 30));    // nothing at twelve
    // loaded: the label (inset 0.36 d, radius 27) is deck coloured near its top-left
    EXPECT_GT (image.getPixelAt (92, 84).getRed() + image.getPixelAt (92, 84).getGreen(), 120);
    // spindle in background at the centre
    EXPECT_TRUE (sameColour (image.getPixelAt (100, 100), p.background, 10));

    // scratching: the marker in text
    status (1).scratching = true;
    image = test::renderOffscreen (platter);
    EXPECT_TRUE (sameColour (image.getPixelAt (160, 100), p.text, 8));

    // the progress ring: half the track, from twelve clockwise to six
    status (1).position = 50;
    status (1).scratching = false;
    image = test::renderOffscreen (platter);
    EXPECT_TRUE (sameColour (image.getPixelAt (199, 100), dc, 40));    // three o'clock, r + 1 = 99
    EXPECT_GT (image.getPixelAt (199, 100).getAlpha(), 200);
    EXPECT_LT (image.getPixelAt (0, 100).getAlpha(), 80);   // nine o'clock: only the faint glow
    // an empty deck: label in rule
    status (1).loaded = false;
    image = test::renderOffscreen (platter);
    EXPECT_TRUE (sameColour (image.getPixelAt (92, 84), p.rule, 6));
}

TEST_F (PlatterTest, RepaintsOnlyWhenTheDeckMoved)
{
    status (1).position = 3;
    platter.refresh();
    EXPECT_DOUBLE_EQ (platter.shownPosition, 3);
    status (1).position = 3.00005;
    platter.refresh();
    EXPECT_DOUBLE_EQ (platter.shownPosition, 3);
    status (1).position = 3.002;   // more than one step of the marker
    platter.refresh();
    EXPECT_DOUBLE_EQ (platter.shownPosition, 3.002);
}

} // namespace

namespace
{
using namespace corandel;

class ZeroSize : public test::ViewRig {};

// Views squeezed to nothing by a layout still paint without harm.
TEST_F (ZeroSize, ViewsPaint)
{
    publish (0, test::musicTrack (30), 5);
    ui::ScrollingWave wave (engine, 0);
    ui::Overview overview (engine, 0);
    ui::Platter platter (engine, 0);
    wave.refresh();
    overview.refresh();
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (0, 40), juce::Point<int> (300, 0), juce::Point<int> (1, 1) })
    {
        for (juce::Component* c : { (juce::Component*) &wave, (juce::Component*) &overview, (juce::Component*) &platter })
        {
            c->setSize (size.x, size.y);
            juce::Image image (juce::Image::RGB, 4, 4, true);
            juce::Graphics g (image);
            c->paint (g);
        }
    }
    EXPECT_EQ (overview.image.getWidth(), 1);
}
} // namespace
