/*
 * Renders MixerView to an offscreen image and checks single pixels of it, or keeps the image as a
 * picture for a person to look at. The tests build their own view over the fixture's engine, write
 * the model and levels straight into engine.params, and let setDecks or refresh carry them into
 * the layout. Size, model and deck count come before the render, because areas such as heads and
 * tubeArea are filled by the layout and the probe points are worked out from them.
 */
#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "look/SkinFixture.h"
#include "support/ViewTestSupport.h"
#include "ui/MixerView.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel;
using ui::MixerView;

class MixerPaintTest : public look::test::GuiSkinTest
{
protected:
    // The default look must be in place before a test body builds its view. The destructor takes
    // it away again while lf still exists, since members are destroyed after the destructor body
    // has run.
    MixerPaintTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
    ~MixerPaintTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // The mixer's size in the 1440 x 920 window.
    static juce::Rectangle<int> sizeFor (int decks) { return decks == 4 ? juce::Rectangle<int> (472, 481) : juce::Rectangle<int> (354, 520); }

    // A mix in progress: deck 1 playing into deck 2, the limiter at work.
    void mixing (MixerView& view)
    {
        auto& p = engine.params;
        p.channels[0].hi = 0.01f;   // HI killed
        p.channels[0].filter = -0.4f;
        p.channels[0].fx = 0.55f;
        p.channels[1].low = 0.3f;
        p.channels[1].fader = 0.7f;
        p.channels[1].cue = true;
        p.channels[1].fxEnabled = false;
        // Deck 3's strip is hidden with two decks, so this value shows in the four-deck pictures.
        p.channels[2].trim = 4.0f;
        p.xfader = 0.35f;
        p.fxType = 1;
        p.drive = 0.6f;
        p.driveGlow = 0.7f;
        p.gainReduction = 2.4f;
        engine.decks[0].status.audible = true;
        // The first pass is loud and the next two are at 0.6 of it: peak[0] goes 0.8, 0.48, 0.48.
        // A meter holds its peak for 25 refreshes, so the held mark still stands at 0.8 while the
        // level below it has begun to fall.
        for (int k = 0; k < 3; ++k)
        {
            const float beat = k == 0 ? 1.0f : 0.6f;
            p.peak[0] = 0.8f * beat;
            p.peak[1] = 0.3f * beat;
            p.peak[2] = 0.5f * beat;
            p.peak[3] = 0.1f * beat;
            p.masterPeak[0] = 0.9f * beat;
            p.masterPeak[1] = 0.85f * beat;
            view.refresh();
        }
    }

    look::LookAndFeel lf;
    Engine engine;
};

// Pictures for a person to judge: every model, two and four decks.
TEST_F (MixerPaintTest, PicturesOfEveryModel)
{
    for (int decks : { 2, 4 })
        for (int type : { 0, 1, 2 })
        {
            // A new view for each picture starts with empty meters. The engine is shared by all
            // passes, but mixing() writes the same values every time, so the order of the pictures
            // does not matter.
            MixerView view (engine);
            view.setBounds (sizeFor (decks));
            engine.params.mixerType = type;
            view.setDecks (decks);
            mixing (view);
            const auto image = test::renderOffscreen (view, 2.0f);
            // The scale of 2 doubles the size: 354 x 520 becomes 708 x 1040. Only the width is
            // checked by the test.
            EXPECT_EQ (image.getWidth(), sizeFor (decks).getWidth() * 2);
            test::keepPicture (image, "mixer-" + juce::String (mixerTypeName (type)).toLowerCase() + "-"
                                          + juce::String (decks) + ".png");
        }

    for (int skin = 1; skin < (int) look::skins().size(); ++skin)
    {
        // The skin is chosen before the view is built, so the view holds nothing that was laid out
        // or painted under the previous skin.
        look::skinIndex() = skin;
        MixerView view (engine);
        view.setBounds (sizeFor (4));
        engine.params.mixerType = 2;
        view.setDecks (4);
        mixing (view);
        test::keepPicture (test::renderOffscreen (view, 2.0f), "mixer-tubo-4-skin" + juce::String (skin) + ".png");
    }
}

TEST_F (MixerPaintTest, PlateBrightensWhileItsDeckIsHeard)
{
    MixerView view (engine);
    view.setBounds (sizeFor (2));
    view.setDecks (2);
    // heads is read after setDecks, which has laid the plates out by then.
    const auto head = view.heads[0];
    const juce::Point<int> probe (head.getX() + 6, head.getCentreY());
    auto at = [&] (bool audible) {
        engine.decks[0].status.audible = audible;
        view.refresh();
        return test::renderOffscreen (view).getPixelAt (probe.x, probe.y);
    };
    const auto quiet = at (false), heard = at (true);
    const auto deck = look::deckColour (0);
    // Both colours are made opaque first, so the comparison is about hue and brightness and not
    // about alpha. The heard plate must lie nearer to the deck colour than the quiet one.
    EXPECT_LT (look::test::distance (heard.withAlpha (1.0f), deck), look::test::distance (quiet.withAlpha (1.0f), deck));
}

TEST_F (MixerPaintTest, ValveGlowsWithTheDriveAndOnlyInTubo)
{
    MixerView view (engine);
    view.setBounds (sizeFor (2));
    engine.params.mixerType = 2;
    view.setDecks (2);
    // An assertion and not an expectation, because the probe below is worked out from this area
    // and means nothing if it is empty.
    ASSERT_FALSE (view.tubeArea.isEmpty());
    const auto area = view.tubeArea;
    const int tw = std::min (area.getWidth(), 34);
    // just outside the tube, inside the widest glow layer
    const juce::Point<int> probe (area.getCentreX() - tw / 2 - 4, area.getCentreY());

    // No refresh between the write and the render: the paint itself has to pick up driveGlow.
    auto at = [&] (float glow) {
        engine.params.driveGlow = glow;
        return test::renderOffscreen (view).getPixelAt (probe.x, probe.y);
    };
    const auto cold = at (0.0f), hot = at (1.0f);
    // Red minus blue measures warmth, so a plain change of brightness in grey does not count. If
    // the cold pixel gives 0, the hot one has to give more than 20.
    EXPECT_GT (hot.getRed() - hot.getBlue(), cold.getRed() - cold.getBlue() + 20);

    engine.params.mixerType = 0;
    view.refresh();
    EXPECT_TRUE (view.tubeArea.isEmpty());
    EXPECT_EQ (test::renderOffscreen (view).getPixelAt (probe.x, probe.y), at (1.0f));   // no valve in CLASSIC
}

// The ground is kept between paints; a skin change or a new layout must not
// leave the old one on screen.
TEST_F (MixerPaintTest, KeptGroundFollowsSkinAndModel)
{
    MixerView view (engine);
    view.setBounds (sizeFor (2));
    view.setDecks (2);
    const juce::Point<int> ground (3, view.getHeight() / 2);   // panel, outside every well
    EXPECT_EQ (test::renderOffscreen (view).getPixelAt (ground.x, ground.y), look::pal().panel);

    look::skinIndex() = 5;
    // Views that keep a rendered picture watch this count, so it is raised together with the
    // index. The expected panel colour below is read from look::pal() again after the change.
    ++look::skinGeneration();
    EXPECT_EQ (test::renderOffscreen (view).getPixelAt (ground.x, ground.y), look::pal().panel);

    // ROTARY drops the crossfader well (only SPLIT keeps one): beside CURVE is panel again
    const auto before = test::renderOffscreen (view).getPixelAt (view.curve.getRight() + 3, view.curve.getY() - 3);
    engine.params.mixerType = 1;
    view.refresh();
    const auto after = test::renderOffscreen (view).getPixelAt (view.curve.getRight() + 3, view.curve.getY() - 3);
    // Both checks are needed. The first shows that something other than the panel was there
    // before, the second that it has gone; the second alone would also pass on a spot that was
    // panel all along.
    EXPECT_NE (before, after);
    EXPECT_EQ (after, look::pal().panel);
}

TEST_F (MixerPaintTest, TinyPanelLaysOutNothingAndDrawsOnlyItsGround)
{
    // Each size is too small in one direction only, 15 wide or 10 high, so neither limit can hide
    // behind the other.
    for (auto size : { juce::Rectangle<int> (15, 300), juce::Rectangle<int> (300, 10) })
    {
        MixerView view (engine);
        view.setBounds (size);
        view.setDecks (4);
        for (auto* child : view.getChildren())
            EXPECT_TRUE (child->getBounds().isEmpty()) << size.toString();

        // inside the outline only the panel colour: no well, plate or readout
        const auto image = test::renderOffscreen (view);
        // The margin of 2 leaves the outline out: for 15 x 300 it checks x 2 to 12 and y 2 to 297,
        // which is 3256 pixels. ASSERT stops at the first wrong one instead of reporting
        // thousands.
        for (int y = 2; y < size.getHeight() - 2; ++y)
            for (int x = 2; x < size.getWidth() - 2; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), look::pal().panel) << x << "," << y;
    }
}
} // namespace
