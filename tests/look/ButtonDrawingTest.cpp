/*
 * Measures and draws JUCE text buttons through the look, then checks fonts, label layout, text
 * colours and single pixels of the result. The fixture paints a button into an image of the
 * button's own size, so the coordinates read back are button coordinates. Expected colours come
 * from pal(), which follows skinIndex(), so the tests that walk the skins set the index before
 * they read a colour or draw. Several tests reuse one button from step to step, so the order of
 * their steps matters.
 */
#include "look/Controls.h"
#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;
using juce::Colour;

// The least font height buttonTextLayout may return. The layout test expects it where a label
// still does not fit at full size.
constexpr float kLabelFloor = 6.0f / 0.437f;   // 13.73

class ButtonDrawingTest : public test::GuiSkinTest
{
protected:
    // Give the button its size first, since the image takes its width and height from it. The
    // background goes down before the label with the same two flags. The colour passed in is the
    // empty Colour(), so a lamp seen in the image must come from the button itself, by setLamp.
    juce::Image draw (juce::TextButton& b, bool highlighted = false, bool down = false)
    {
        return test::render (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) {
            lf.drawButtonBackground (g, b, Colour(), highlighted, down);
            lf.drawButtonText (g, b, highlighted, down);
        });
    }

    // Can be called again on the same button to change its lamp, as the skin tests do.
    // dontSendNotification keeps the state change from reaching listeners.
    static void makeLit (juce::TextButton& b, Colour lamp)
    {
        b.setClickingTogglesState (true);
        b.setToggleState (true, juce::dontSendNotification);
        setLamp (b, lamp);
    }

    LookAndFeel lf;
};

TEST_F (ButtonDrawingTest, MeasuringFontIsTheDrawnFontNarrowedToAFloor)
{
    struct Row
    {
        const char* text;
        int width;
        bool big;
        // An argument for font(), not a pixel height; the test turns it into one with font
        // (size).getHeight().
        float size;   // font the label is drawn from
        bool floored; // too wide even at the floor height
    };
    // The last row has no width at all, which must still end at the floor and not at a zero or
    // negative font height.
    const Row rows[] = {
        { "PLAY", 200, false, 7, false },
        { "SYNC", 200, true, 9, false },
        { "A LABEL FAR TOO LONG FOR ITS BUTTON", 30, false, 7, true },
        { "A LABEL FAR TOO LONG FOR ITS BUTTON", 30, true, 9, true },
        { "ANY", 0, false, 7, true },
    };

    for (const auto& row : rows)
    {
        juce::TextButton b (row.text);
        b.setSize (row.width, 28);
        if (row.big)
            b.getProperties().set ("big", false);   // carrying it is enough, whatever its value

        // The floor is a fraction of the drawn font: fh / 1.28 is about 0.78 of it, however narrow
        // the button is.
        const float fh = font (row.size).getHeight();
        const float h = lf.getTextButtonFont (b, 28).getHeight();
        if (row.floored)
            EXPECT_FLOAT_EQ (h, fh / 1.28f) << row.text << " " << row.width;
        else
            EXPECT_FLOAT_EQ (h, fh) << row.text;
    }

    // In between, the label is narrowed just enough to fit beside the margins.
    juce::TextButton b ("HEADPHONES CUE");
    b.setSize (80, 28);
    const auto f = lf.getTextButtonFont (b, 28);
    EXPECT_LT (f.getHeight(), font (7).getHeight());
    EXPECT_GT (f.getHeight(), font (7).getHeight() / 1.28f);
    // The label must come to 73 of the 80 pixels, give or take half a pixel, so a font narrowed
    // too much fails here as well as one left too wide.
    EXPECT_NEAR (f.getStringWidthFloat (b.getButtonText()), 80 - 7, 0.5f);
}

TEST_F (ButtonDrawingTest, AButtonSizedToItsTextKeepsItsLabelUnsqueezed)
{
    for (bool big : { false, true })
    {
        juce::TextButton b ("MASTER AUTO");
        if (big)
            b.getProperties().set ("big", true);
        // Starts far wider than the label needs. A measuring font that narrows with the button's
        // current width, as getTextButtonFont does, is then at full size when the fitting width is
        // worked out.
        b.setSize (400, 28);
        b.changeWidthToFitText();

        // The layout used for drawing has to agree with the width found by measuring: full label
        // height, and text no wider than its area.
        const auto t = controls::buttonTextLayout (b);
        EXPECT_FLOAT_EQ (t.font.getHeight(), controls::labelFont (b).getHeight()) << "big " << big;
        EXPECT_LE (t.font.getStringWidthFloat (b.getButtonText()), (float) t.area.getWidth());
    }
}

TEST_F (ButtonDrawingTest, LabelLinesAndHeightFloor)
{
    struct Row
    {
        const char* text;
        int width, height;
        int lines;
        bool floored;   // set at the floor height 13.73
        bool narrowed;  // smaller than its size at all
    };
    // A second line needs a space to break at, which is why "A B" takes two lines even in a button
    // of no size.
    const Row rows[] = {
        { "PLAY", 90, 28, 1, false, false },
        { "LOOP IN", 90, 28, 1, false, false },
        { "SLOW BURN OPENER TRACKS", 60, 40, 2, true, true },     // no room even at 13.73: two lines
        { "SUPERCALIFRAGILISTIC", 40, 40, 1, true, true },        // one word never wraps
        { "A B", 0, 0, 2, true, true },                          // no room at all
    };

    for (const auto& row : rows)
    {
        juce::TextButton b (row.text);
        b.setSize (row.width, row.height);
        const auto t = controls::buttonTextLayout (b);

        // Margins are 3 at each side and 1 above and below. A 60 x 40 button leaves 54 x 38, and a
        // 0 x 0 one gives an empty area at (3, 1), not a negative size.
        EXPECT_EQ (t.area, juce::Rectangle<int> (3, 1, std::max (row.width - 6, 0), std::max (row.height - 2, 0)));
        EXPECT_EQ (t.lines, row.lines) << row.text;
        // A row marked narrowed but not floored would get only the lower-bound check below. No row
        // is of that kind at present.
        if (row.floored)
            EXPECT_FLOAT_EQ (t.font.getHeight(), kLabelFloor) << row.text;
        else if (! row.narrowed)
            EXPECT_FLOAT_EQ (t.font.getHeight(), font (7).getHeight()) << row.text;
        EXPECT_GE (t.font.getHeight(), kLabelFloor - 1e-4f);
    }

    juce::TextButton big ("CUE");
    big.getProperties().set ("big", true);
    big.setSize (90, 40);
    EXPECT_FLOAT_EQ (controls::buttonTextLayout (big).font.getHeight(), font (9).getHeight());
}

TEST_F (ButtonDrawingTest, LitLabelIsBlackOnPaleLampsAndWhiteOnDarkOnesInEverySkin)
{
    const Colour paleYellow (0xFFFFF0A0), deepRed (0xFF8B0000);
    const Colour nearBlack (0xFF0A0A0A), white (0xFFFFFFFF);

    for (int skin = 0; skin < (int) skins().size(); ++skin)
    {
        skinIndex() = skin;
        const auto& p = pal();
        // Made anew for each skin. The unlit checks have to come first, because the steps after
        // them leave the button lit.
        juce::TextButton b ("PLAY");

        EXPECT_EQ (controls::buttonTextColour (b), p.text) << p.name;
        b.setEnabled (false);
        EXPECT_EQ (controls::buttonTextColour (b), p.quiet()) << p.name;

        // A disabled lit button keeps the lamp rule.
        makeLit (b, paleYellow);
        EXPECT_EQ (controls::buttonTextColour (b), nearBlack) << p.name;
        b.setEnabled (true);
        EXPECT_EQ (controls::buttonTextColour (b), nearBlack) << p.name;
        makeLit (b, deepRed);
        EXPECT_EQ (controls::buttonTextColour (b), white) << p.name;

        // A role lamp follows the skin: a pale text colour carries black, a dark one white.
        makeLit (b, p.text);
        // The text colour is dark on a light skin and pale on the others, so p.light settles which
        // label colour the lamp must carry.
        EXPECT_EQ (controls::buttonTextColour (b), p.light ? white : nearBlack) << p.name;
    }
}

TEST_F (ButtonDrawingTest, PaleLampThresholdIsAPerceivedBrightnessOfPointFiveFive)
{
    struct Row
    {
        juce::uint32 lamp;
        bool pale;
    };
    // The greys 140 and 141 are neighbouring byte values on either side of 0.55, so moving the
    // limit by a whole grey step fails a row. With the same weighting as the red row, green comes
    // to sqrt (0.691) = 0.83 and blue to sqrt (0.068) = 0.26.
    const Row rows[] = {
        { 0xFF8C8C8C, false },   // 140/255 = 0.549
        { 0xFF8D8D8D, true },    // 141/255 = 0.553
        { 0xFF00FF00, true },    // green weighs most
        { 0xFFFF0000, false },   // sqrt (0.241) = 0.49
        { 0xFF0000FF, false },
        { 0x00FFFFFF, true },    // alpha plays no part
    };
    for (const auto& row : rows)
        EXPECT_EQ (controls::isPaleLamp (Colour (row.lamp)), row.pale) << std::hex << row.lamp;
}

TEST_F (ButtonDrawingTest, LitButtonHasAHaloOnDarkSkinsOnly)
{
    juce::TextButton b ("PLAY");
    b.setSize (90, 28);

    for (int skin = 0; skin < (int) skins().size(); ++skin)
    {
        skinIndex() = skin;
        // Set again for each skin, since deck1 is read from the palette in force.
        makeLit (b, pal().deck1);
        const auto image = draw (b);

        // The margin outside the body holds nothing but the halo.
        const auto margin = image.getPixelAt (0, 14);
        if (pal().light)
            EXPECT_EQ (margin.getAlpha(), 0) << pal().name;
        else
        {
            EXPECT_GT (margin.getAlpha(), 60) << pal().name;
            EXPECT_LT (test::distance (margin, pal().deck1), 8) << pal().name;   // faint, so coarsely rounded
        }

        // The body itself is the lamp all the way across.
        EXPECT_LT (test::distance (image.getPixelAt (10, 14), pal().deck1), 40) << pal().name;
    }
}

TEST_F (ButtonDrawingTest, LitBodyRunsFromALighterTopToADarkerFoot)
{
    // Has no text, so no label crosses the sampled column 45.
    juce::TextButton b;
    b.setSize (90, 28);
    const auto lamp = Colour (0xFF3080C0);
    makeLit (b, lamp);
    for (int skin : { 0, 5 })
    {
        skinIndex() = skin;
        const auto up = draw (b), down = draw (b, false, true);
        // Row 3 lies under the sheen on dark skins; rows 4 and 26 show the gradient itself.
        EXPECT_GT (up.getPixelAt (45, 4).getBrightness(), lamp.getBrightness());
        EXPECT_LT (up.getPixelAt (45, 26).getBrightness(), lamp.getBrightness());
        EXPECT_LT (test::distance (down.getPixelAt (45, 4), lamp), 12);   // pressed: the lamp itself on top
        // Pressing must darken the foot further, not only take the light off the top.
        EXPECT_LT (down.getPixelAt (45, 26).getBrightness(), up.getPixelAt (45, 26).getBrightness());
    }
}

TEST_F (ButtonDrawingTest, DisabledOutlineIsAtHalfAlpha)
{
    juce::TextButton b ("PLAY");
    b.setSize (90, 28);

    for (int skin : { 0, 5 })
    {
        skinIndex() = skin;
        const float enabled = draw (b).getPixelAt (0, 14).getFloatAlpha();
        b.setEnabled (false);
        const float disabled = draw (b).getPixelAt (0, 14).getFloatAlpha();
        // Enabled again so that the next skin starts from the same state.
        b.setEnabled (true);

        // The 1.2-wide outline centred on x = 1 covers 0.6 of the edge pixel.
        EXPECT_NEAR (enabled, 0.6f, 0.05f) << pal().name;
        // Dividing cancels the 0.6 coverage and leaves the change in alpha alone: 128 / 255 is
        // 0.50, so the disabled edge reads about 0.3.
        EXPECT_NEAR (disabled / enabled, 128.0f / 255.0f, 0.03f) << pal().name;
    }
}

TEST_F (ButtonDrawingTest, DownAndHighlightedChangeTheUnlitBody)
{
    juce::TextButton b ("LOOP");
    b.setSize (90, 28);
    // Draws afresh on each call and reads a point near the foot of the 28-high body. The flags are
    // in the order of draw(): hover, then down.
    const auto bottom = [&] (bool hl, bool down) { return draw (b, hl, down).getPixelAt (45, 25); };

    // Pressed: a darker foot; hovered: a body lifted toward the text colour.
    EXPECT_LT (bottom (false, true).getBrightness(), bottom (false, false).getBrightness());
    EXPECT_GT (bottom (true, false).getBrightness(), bottom (false, false).getBrightness());
}

TEST_F (ButtonDrawingTest, FontGettersAndComboBox)
{
    juce::ComboBox combo;
    juce::Label label;
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), font (7).getHeight());
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (combo).getHeight(), font (6.5f).getHeight());
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), font (6.5f).getHeight());

    skinIndex() = 2;
    // The button rectangle is passed as four zeros, so the arrow expected below has to be placed
    // from the box's width and height. The samples at x = 100 and x = 108 lie on either side of
    // its left edge.
    const auto image = test::render (120, 24, [&] (juce::Graphics& g) {
        lf.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, combo);
    });
    EXPECT_EQ (image.getPixelAt (40, 12), pal().background);
    EXPECT_EQ (image.getPixelAt (108, 11), pal().dim);    // inside the arrow
    EXPECT_EQ (image.getPixelAt (100, 11), pal().background);
}
} // namespace
