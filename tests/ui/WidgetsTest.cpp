/*
 * Checks the interface's small parts one by one: time texts, learn tags, the sign font, the knob
 * and the level meter. Tests that build components share a fixture with a LookAndFeel, and the
 * meter tests extend it with a meter of fixed size whose segments can be read as a string. Several
 * tests run tables of cases, and some of these are ordered, since each row starts from the state
 * the last one left. One knob test needs a real window and is skipped where there is no display.
 */
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "look/SignFont.h"
#include "look/SkinFixture.h"
#include "support/QuietX.h"
#include "support/ViewTestSupport.h"
#include "ui/Knob.h"
#include "ui/Learnable.h"
#include "ui/Meter.h"
#include "ui/TimeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace corandel;
using juce::Colour;

class WidgetTest : public look::test::GuiSkinTest
{
protected:
    look::LookAndFeel lf;
};

// ---- timeText -----------------------------------------------------------

TEST (TimeText, Table)
{
    struct Case { double seconds; bool tenths; const char* text; };
    // Zero with a negative sign must not show a minus. Truncation applies to whole seconds as well
    // as tenths, so 59.999 reads 0:59 and not 1:00.
    const Case cases[] {
        { 62.3, true, "1:02.3" },   // whole tenths: 62.3 is 62.2999.. as a double
        { 59.96, true, "0:59.9" },  // truncated, never rounded up
        { 0.0, false, "0:00" },
        { -0.0, false, "0:00" },
        { -5.5, true, "-0:05.5" },
        { 3725.0, false, "62:05" },
        { 59.999, false, "0:59" },
        { 60.0, true, "1:00.0" },
        { 0.1, true, "0:00.1" },
        { 0.3, true, "0:00.3" },
        { 2699.7, true, "44:59.7" },
        { 125.05, true, "2:05.0" },
        { -62.3, true, "-1:02.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::timeText (c.seconds, c.tenths), juce::String (c.text)) << c.seconds;
}

TEST (TimeText, EveryTenthOfAnHourReadsBack)
{
    // Times given to a tenth must show that tenth, whatever their double rounding.
    for (int n = 0; n < 36000; ++n)
    {
        const double seconds = n / 10.0;
        // Built from whole numbers only, so no rounding can creep into the expected text: n = 754
        // gives 754 / 600 = 1, 75 % 60 = 15 and 754 % 10 = 4, hence 1:15.4.
        const auto expected = juce::String (n / 600) + ":" + juce::String ((n / 10) % 60).paddedLeft ('0', 2) + "."
                              + juce::String (n % 10);
        ASSERT_EQ (ui::timeText (seconds, true), expected) << seconds;
    }
}

// ---- learn tags ---------------------------------------------------------

TEST (Learnable, Table)
{
    // One component is tagged three times in a row, which shows what each call overwrites and what
    // it leaves in place.
    juce::Component c;
    ui::learnable (c, "deck.play", "", 2);
    EXPECT_EQ (c.getProperties()[ui::crelAction].toString(), "deck.play");
    EXPECT_EQ ((int) c.getProperties()[ui::crelDeck], 2);
    // With no earlier pad, an empty one leaves the property unset instead of storing an empty
    // string.
    EXPECT_FALSE (c.getProperties().contains (ui::crelPad));

    ui::learnable (c, "deck.pad.1", "loop", 3);
    EXPECT_EQ (c.getProperties()[ui::crelAction].toString(), "deck.pad.1");
    EXPECT_EQ ((int) c.getProperties()[ui::crelDeck], 3);
    EXPECT_EQ (c.getProperties()[ui::crelPad].toString(), "loop");

    // an empty pad keeps the earlier one; a global control is deck 0
    ui::learnable (c, "ch.fader", "", 0);
    EXPECT_EQ (c.getProperties()[ui::crelAction].toString(), "ch.fader");
    EXPECT_EQ ((int) c.getProperties()[ui::crelDeck], 0);
    EXPECT_EQ (c.getProperties()[ui::crelPad].toString(), "loop");

    // The checks above look the properties up through these same constants and would pass with any
    // spelling, so the names themselves are pinned here.
    EXPECT_STREQ (ui::crelAction.toString().toRawUTF8(), "crelAction");
    EXPECT_STREQ (ui::crelDeck.toString().toRawUTF8(), "crelDeck");
    EXPECT_STREQ (ui::crelPad.toString().toRawUTF8(), "crelPad");
}

// ---- sign font ----------------------------------------------------------

TEST_F (WidgetTest, SignFontCapsStandAtTheAskedSize)
{
    // The loop dereferences the face, so a missing one has to stop the test here.
    ASSERT_NE (look::signFace(), nullptr);
    for (float size : { 8.0f, 13.0f, 40.0f })
    {
        const auto f = look::signFont (size);
        // The font's height is the asked size divided by 0.693: 13 becomes about 18.76.
        EXPECT_NEAR (f.getHeight(), size / 0.693f, 1e-3f);
        EXPECT_EQ (f.getTypefaceName(), look::signFace()->getName());
    }
}

TEST (SignFont, PlainFontWithoutTheSignFace)
{
    // This test has no GUI fixture, so it starts JUCE itself before touching fonts.
    juce::ScopedJuceInitialiser_GUI gui;
    // signFace() hands out the shared face itself, not a copy. It is kept here and put back before
    // the checks, so later tests find it again.
    auto kept = look::signFace();
    look::signFace() = nullptr;
    const auto f = look::signFont (10.0f);
    look::signFace() = kept;
    EXPECT_NEAR (f.getHeight(), 10.0f / 0.693f, 1e-3f);
    EXPECT_FALSE (f.isBold());
}

// ---- knob ---------------------------------------------------------------

TEST_F (WidgetTest, KnobIsBuiltAsAsked)
{
    ui::Knob knob ("LOW", look::pal().deck2, -1.0, 1.0, 0.25, true);
    const auto& s = knob.slider;
    EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ (s.getMinimum(), -1.0);
    EXPECT_DOUBLE_EQ (s.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (s.getInterval(), 0.0);
    EXPECT_DOUBLE_EQ (s.getValue(), 0.25);
    EXPECT_TRUE (s.isDoubleClickReturnEnabled());
    // A double click returns to the value the knob was built with, not to the middle of its range.
    EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), 0.25);
    EXPECT_EQ (s.getMouseDragSensitivity(), 180);
    EXPECT_TRUE ((bool) s.getProperties()["bipolar"]);
    // A colour taken from the palette is stored as a role number, here 1 for deck2; the plain knob
    // below, with a colour of its own, stores the ARGB value under "lamp" instead.
    EXPECT_EQ ((int) s.getProperties()["lampRole"], 1);
    EXPECT_EQ (knob.name, "LOW");
    EXPECT_EQ (s.getParentComponent(), &knob);

    ui::Knob plain ("TRIM", Colour (0xFF123456), 0.0, 1.0, 0.5, false);
    EXPECT_FALSE (plain.slider.getProperties().contains ("bipolar"));
    // 0xFF123456 is too large for a signed 32-bit int, so it is read as 64 bits and then cut to
    // 32.
    EXPECT_EQ ((juce::uint32) (juce::int64) plain.slider.getProperties()["lamp"], 0xFF123456u);
}

TEST_F (WidgetTest, KnobShowAndOnChange)
{
    ui::Knob knob ("HI", look::pal().text, 0.0, 1.0, 0.5, false);
    std::vector<double> changes;
    knob.onChange = [&] (double v) { changes.push_back (v); };

    struct Step { const char* what; double v; double shown; size_t changes; };
    // The rows depend on their order, and the last column is the running total of callbacks.
    // 0.70009 is 0.00009 from the shown 0.7 and is ignored; 0.70011 is still measured from 0.7, as
    // the ignored value was not stored, and at 0.00011 it moves the knob.
    const Step steps[] {
        { "show moves the knob silently", 0.7, 0.7, 0 },
        { "a difference of 1e-4 or less is left alone", 0.70009, 0.7, 0 },
        { "just over 1e-4 moves it", 0.70011, 0.70011, 0 },
        { "back to a far value", 0.1, 0.1, 0 },
    };
    for (const auto& s : steps)
    {
        knob.show (s.v);
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), s.shown) << s.what;
        EXPECT_EQ (changes.size(), s.changes) << s.what;
    }

    // a user change (the slider notifying) reaches onChange with the new value
    knob.slider.setValue (0.9, juce::sendNotificationSync);
    // The synchronous notification has already run the callback when setValue returns, so no
    // message loop is needed. The count must be right before changes[0] is read.
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0], 0.9);

    // an unset onChange is skipped
    knob.onChange = nullptr;
    knob.slider.setValue (0.2, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.2);
}

TEST_F (WidgetTest, KnobShowWaitsWhileTheUserHoldsIt)
{
    // Mouse events are sent through the window's native peer, which exists only once the knob is
    // on a desktop.
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    test::quietXErrors();

    ui::Knob knob ("MID", look::pal().text, 0.0, 1.0, 0.5, false);
    knob.setBounds (0, 0, 60, 60);
    knob.addToDesktop (0);
    knob.setVisible (true);
    auto* peer = knob.getPeer();
    ASSERT_NE (peer, nullptr);

    // The slider's bounds are in the knob's coordinates, and the knob is the window itself, so the
    // point can go to the peer unchanged.
    const auto centre = knob.slider.getBounds().getCentre().toFloat();
    const auto press = [&] (bool down)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre,
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    press (true);
    ASSERT_TRUE (knob.slider.isMouseButtonDown());
    knob.show (0.9);
    // Still the starting value: neither the press without movement nor show() changed it.
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.5);

    press (false);
    // show() is called again after the release; the test does not expect the value refused during
    // the hold to be applied by itself.
    knob.show (0.9);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.9);
    knob.removeFromDesktop();
}

TEST_F (WidgetTest, KnobLayoutAndLabel)
{
    ui::Knob knob ("FILTER", look::pal().text, 0.0, 1.0, 0.5, false);
    struct Case { int w, h, sliderH; };
    // The slider takes the full width and all but the lowest 13 px, and never less than nothing:
    // 60 gives 47, 14 gives 1, and 8 gives 0 rather than -5.
    for (const auto& c : { Case { 40, 60, 47 }, Case { 40, 13, 0 }, Case { 40, 8, 0 }, Case { 30, 14, 1 } })
    {
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.sliderH)) << c.h;
    }

    // the name is drawn in the label strip, not above it
    knob.setBounds (0, 0, 60, 60);
    const auto image = test::renderOffscreen (knob);
    const auto label = Colour (tarn::legible::reach (look::pal().dim, look::pal().panel, 5.0f));
    int near = 0;
    // Rows 47 to 59 are the 13 px strip below the slider. The alpha limit leaves out faint edge
    // pixels, so only well-covered parts of the letters count.
    for (int y = 47; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (look::test::distance (image.getPixelAt (x, y), label) < 30 && image.getPixelAt (x, y).getAlpha() > 200)
                ++near;
    EXPECT_GT (near, 5);
}

// ---- meter --------------------------------------------------------------

class MeterTest : public WidgetTest
{
protected:
    MeterTest() { meter.setBounds (0, 0, 8, 190); }

    // which segments are lit, peak or unlit: a string from the bottom up
    juce::String pattern()
    {
        juce::String s;
        for (int j = 0; j < ui::Meter::kSegments; ++j)
        {
            const auto c = meter.segmentColour (j);
            // The kinds are told apart by colour and alpha: the palette's rule colour is unlit,
            // alpha 0xE6 lit and 0xB2 the peak. Anything else gives "?", which matches no expected
            // pattern.
            s << (c == look::pal().rule ? "." : (c.getAlpha() == 0xE6 ? "#" : (c.getAlpha() == 0xB2 ? "p" : "?")));
        }
        return s;
    }

    ui::Meter meter;
};

TEST_F (MeterTest, LevelsAndPeaks)
{
    struct Case { float level, peak; const char* pattern; };
    // The patterns follow from f = (dB + 48) / 48 and segment centres at (j + 0.5) / 16. Level 0.1
    // is -20 dB, so f is 0.583: centre 8 at 0.531 is reached, centre 9 at 0.594 is not, and nine
    // segments light. A peak shows only when closer than 1/32 to a centre, so 0.9375, exactly
    // half-way between the top two, shows nowhere.
    const Case cases[] {
        { 1.0f, 0.0f, "################" },
        { 0.0039f, 0.0f, "................" },         // about -48.2 dB
        { 0.0f, 0.8414f, "...............p" },         // -1.5 dB: pf 0.96875
        { 0.0f, std::pow (10.0f, (0.9375f * 48.0f - 48.0f) / 20.0f), "................" },   // between two centres
        { 0.5f, 0.0f, "##############.." },            // -6 dB: f 0.8745
        { 0.001f, 0.0f, "................" },           // -60 dB and below counts as nothing
        { -1.0f, -1.0f, "................" },
        { 0.1f, 1.0f, "#########......." },           // full scale sits half-way past the top centre
    };
    for (const auto& c : cases)
    {
        meter.level = c.level;
        meter.peak = c.peak;
        EXPECT_EQ (pattern(), juce::String (c.pattern)) << c.level << " " << c.peak;
    }
}

TEST_F (MeterTest, SegmentColoursAndGeometry)
{
    const auto& p = look::pal();
    meter.level = 1.0f;
    meter.role = 1;
    // Segments 12 and 13, and 14 and 15, lie on either side of the two colour changes; below them
    // the role's colour applies.
    EXPECT_EQ (meter.segmentColour (0), p.deck2.withAlpha ((juce::uint8) 0xE6));
    EXPECT_EQ (meter.segmentColour (12), p.deck2.withAlpha ((juce::uint8) 0xE6));
    EXPECT_EQ (meter.segmentColour (13), p.hot.withAlpha ((juce::uint8) 0xE6));
    EXPECT_EQ (meter.segmentColour (14), p.hot.withAlpha ((juce::uint8) 0xE6));
    EXPECT_EQ (meter.segmentColour (15), p.alarm.withAlpha ((juce::uint8) 0xE6));

    // Indexed by role. Roles 8 and 9 fall back to the text colour, and segment 3 is used because
    // it lies below the hot and alarm segments.
    const Colour roles[] { p.deck1, p.deck2, p.deck3, p.deck4, p.text, p.alarm, p.hot, p.bright, p.text, p.text };
    for (int role = 0; role < 10; ++role)
    {
        meter.role = role;
        EXPECT_EQ (meter.segmentColour (3), roles[role].withAlpha ((juce::uint8) 0xE6)) << role;
    }

    meter.level = 0;
    meter.peak = 0.8414f;
    EXPECT_EQ (meter.segmentColour (15), p.alarm.withAlpha ((juce::uint8) 0xB2));

    // 190 high: segments of 10 with 2-pixel gaps, the top one 30 below the top... from the bottom
    EXPECT_EQ (meter.segmentBounds (0), juce::Rectangle<float> (0, 180, 8, 10));
    // Each segment starts 12 px above the last, at 180 - 12j. Sixteen segments of 10 and fifteen
    // gaps of 2 fill the 190 exactly, so segment 15 starts at 0.
    EXPECT_EQ (meter.segmentBounds (1), juce::Rectangle<float> (0, 168, 8, 10));
    EXPECT_EQ (meter.segmentBounds (15), juce::Rectangle<float> (0, 0, 8, 10));
}

TEST_F (MeterTest, PaintShowsTheSegments)
{
    meter.role = 0;
    meter.level = 0.5f;
    const auto image = test::renderOffscreen (meter);
    const auto& p = look::pal();
    // Segment 0 covers rows 180 to 189, with the gap in rows 178 and 179. Level 0.5 lights
    // fourteen segments, so the top one keeps the rule colour.
    const auto lit = image.getPixelAt (4, 185);   // segment 0
    EXPECT_LT (look::test::distance (lit, p.deck1), 3);
    EXPECT_NEAR (lit.getAlpha(), 0xE6, 1);
    EXPECT_EQ (image.getPixelAt (4, 178).getAlpha(), 0);   // the gap above it
    EXPECT_LT (look::test::distance (image.getPixelAt (4, 5), p.rule), 3);   // segment 15 unlit
}

TEST_F (MeterTest, FeedHoldsThenDecays)
{
    meter.feed (0.5f);
    EXPECT_FLOAT_EQ (meter.level, 0.5f);
    EXPECT_FLOAT_EQ (meter.peak, 0.5f);
    EXPECT_EQ (meter.hold, 25);

    meter.feed (0.0f);
    // The level rises at once but falls by a factor of 0.82 per feed, while the peak waits for its
    // hold to run out.
    EXPECT_FLOAT_EQ (meter.level, 0.5f * 0.82f);
    EXPECT_EQ (meter.hold, 24);

    // the peak stays for 25 more refreshes without a new peak, the 26th starts the decay
    for (int i = 0; i < 24; ++i)
        meter.feed (0.0f);
    EXPECT_FLOAT_EQ (meter.peak, 0.5f);
    // The peak set 25, the first silent feed took one and the loop took 24. The next feed moves
    // the hold to -1 and starts the decay.
    EXPECT_EQ (meter.hold, 0);
    meter.feed (0.0f);
    EXPECT_FLOAT_EQ (meter.peak, 0.5f * 0.93f);
    EXPECT_EQ (meter.hold, -1);

    // an equal peak holds again
    meter.feed (meter.peak);
    EXPECT_EQ (meter.hold, 25);
}

} // namespace
