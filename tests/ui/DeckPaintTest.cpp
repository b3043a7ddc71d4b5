/*
 * Checks what the deck view shows, first as strings and then as pixels. The text tests call the
 * formatting functions directly. The picture tests publish a track or change status(), render the
 * view offscreen with shot(), and then read single pixels or count those close to a palette colour
 * with near(). Fixed coordinates assume the full layout at 720 x 560 unless a test resizes the
 * view. Colours are taken from the current skin, so switching skins has to come before reading the
 * palette.
 */
#include "DeckRig.h"

#include "library/Folders.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Render.h"
#include "ui/Cover.h"
#include "ui/DeckViewTexts.h"

namespace corandel::test
{
namespace
{
using look::test::distance;

// Covers the edges of the header texts: a tempo of zero or below reads as dashes, and a position
// past the end is held at zero instead of turning negative.
TEST (DeckTexts, HeaderTempoAndGridLabel)
{
    EXPECT_EQ (ui::headerBpm (0), "--.-");
    EXPECT_EQ (ui::headerBpm (-3), "--.-");
    EXPECT_EQ (ui::headerBpm (126.04), "126.0");

    EXPECT_EQ (ui::remainingText (300, 300), "-0:00.0");
    EXPECT_EQ (ui::remainingText (300, 300.4), "-0:00.0");   // read just past the end
    EXPECT_EQ (ui::remainingText (300, 271), "-0:29.0");
    EXPECT_EQ (ui::remainingText (300, 0), "-5:00.0");
    // The warning needs less than 30 s left and a deck that is heard: 300 - 271 = 29 warns, 300 -
    // 270 = 30 does not.
    EXPECT_TRUE (ui::remainingWarns (300, 271, true));
    EXPECT_FALSE (ui::remainingWarns (300, 271, false));
    EXPECT_FALSE (ui::remainingWarns (300, 270, true));

    EXPECT_EQ (ui::emptyHeader (""), "EMPTY  -  drop a track here");
    EXPECT_EQ (ui::emptyHeader ("Night Drive"), "LOADING  Night Drive...");

    EXPECT_EQ (ui::tempoOffset (0), "+0.00%");
    EXPECT_EQ (ui::tempoOffset (-3.5), "-3.50%");
    // A tiny negative offset rounds to zero and must then carry a plus, so the sign has to follow
    // the rounded value.
    EXPECT_EQ (ui::tempoOffset (-0.001), "+0.00%");
    EXPECT_EQ (ui::tempoOffset (7.996), "+8.00%");

    // The rows show which text wins. A moved grid comes before edit mode: -12.6 ms reads "-13ms"
    // although edit is on. Moved by 0 ms but with a grid of 126 against 128 heard, the label gives
    // the grid's tempo. Only an unmoved grid reads EDIT or GRID, and GRID alone is not in the deck
    // colour.
    struct Case { bool moved; double ms, grid, heard; bool edit; const char* text; bool deck; };
    for (const auto& c : { Case { true, 4.4, 128, 128, false, "+4ms", true }, Case { true, -12.6, 128, 128, true, "-13ms", true },
                           Case { true, 0, 126, 128, false, "126.0", true }, Case { false, 0, 128, 128, true, "EDIT", true },
                           Case { false, 0, 128, 128, false, "GRID", false } })
    {
        const auto label = ui::gridLabelText (c.moved, c.ms, c.grid, c.heard, c.edit);
        EXPECT_EQ (label.text, c.text);
        EXPECT_EQ (label.deckColour, c.deck) << c.text;
    }
}

TEST (DeckTexts, LockedHintTakesTheLongestThatFits)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The widths are measured with the same font that is passed in, so the limits hold on machines
    // with different text metrics.
    const auto font = look::font (5.5f);
    const float full = font.getStringWidthFloat ("LOCKED  -  CLICK GRID TO EDIT");
    const float shorter = font.getStringWidthFloat ("CLICK GRID TO EDIT");
    // A text exactly as wide as the room still fits; one pixel less drops to the next shorter one.
    // LOCKED is the last resort and comes back even for a width of 0.
    EXPECT_EQ (ui::lockedHint (font, full), "LOCKED  -  CLICK GRID TO EDIT");
    EXPECT_EQ (ui::lockedHint (font, full - 1), "CLICK GRID TO EDIT");
    EXPECT_EQ (ui::lockedHint (font, shorter - 1), "LOCKED");
    EXPECT_EQ (ui::lockedHint (font, 0), "LOCKED");
}

// Adds a private folder on disk and a track with known cover art to DeckRig, plus the helpers that
// render and count pixels.
class DeckPaintTest : public DeckRig
{
protected:
    // root already has its name here from the member initialiser, but createTempFile only picks a
    // name, so the directory must be made. The support folder is put below it before a test writes
    // cover art, which keeps that file out of the user's own folder and lets the destructor delete
    // it with the rest.
    DeckPaintTest()
    {
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        ui::clearCovers();
    }
    ~DeckPaintTest() override
    {
        ui::clearCovers();
        root.deleteRecursively();
    }

    // A loaded track whose cover art file is red on the left, blue on the right.
    std::shared_ptr<Track> trackWithCover (double seconds = 300)
    {
        // The 0.2 is the place of the first beat in seconds; the grid test counts its offset from
        // it.
        auto track = musicTrack (seconds, 126, 0.2);
        track->title = "NIGHT DRIVE";
        track->artist = "ARLO VENN";
        track->analysis.key = "A min";
        track->analysis.camelot = "8A";
        // Set before the art is written, because the path of the cover file is worked out from the
        // track's file.
        track->file = root.getChildFile ("night drive.wav");
        track->file.create();
        juce::Image art (juce::Image::RGB, 100, 100, true);
        {
            juce::Graphics g (art);
            // Red fills the whole image and blue then covers x from 50 on. Two colours show that
            // the cover is drawn the right way round and not just as a patch.
            g.fillAll (juce::Colours::red);
            g.setColour (juce::Colours::blue);
            g.fillRect (50, 0, 50, 100);
        }
        const auto file = Library::artFile (track->file);
        // The stream does not create missing folders, so the parent has to exist before it opens.
        file.getParentDirectory().createDirectory();
        // The stream is flushed and closed as it leaves scope at the return, so the PNG is
        // complete by the time a caller publishes the track.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (art, out);
        return track;
    }

    // Renders afresh on each call, so a test changes status() and calls it again to see the
    // effect.
    juce::Image shot() { return renderOffscreen (*view); }

    // Pixels in the area within `tolerance` of the colour.
    static int near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 24)
    {
        // Returns a count, not a yes or no. Tests ask for more than two or three pixels, so that a
        // stray blended edge does not pass for text, or for exactly 0 where the colour must be
        // absent.
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += distance (image.getPixelAt (x, y), c) <= tolerance ? 1 : 0;
        return n;
    }

    juce::File root = juce::File::createTempFile ("corandel-deck-paint");
};

// The full layout at 720 x 560: header (8, 8, 704, 40), the right column
// the last 150 px, the cover square after the number and the GAIN place.
TEST_F (DeckPaintTest, HeaderWithCoverTagsAndEnergy)
{
    publish (trackWithCover(), 60);
    Tags tags;
    tags.colour = 1;
    tags.energy = 3;
    // The lambda holds tags by reference, so assigning to tags later in the test changes what the
    // view gets without setting the callback again.
    view->tagsFor = [&] (const juce::File&) { return tags; };
    auto image = shot();
    // Two points in the cover, one in its red half and one in its blue half; x 168 then lies on
    // the bar in the tag's colour.
    EXPECT_EQ (image.getPixelAt (125, 28), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (150, 28), juce::Colours::blue);
    EXPECT_LE (distance (image.getPixelAt (168, 28), look::Palette::tagColour (1)), 8);
    const auto& p = look::pal();
    // dots in the right column's first 40 px, which widens for them and the times
    const auto parts = view->headerTexts();
    // ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE (parts.has_value());
    const int dots = parts->dots.getX();
    // The header ends at 8 + 704 = 712, and 712 - 150 = 562. The column may widen to the left, so
    // its start can be smaller but not larger.
    EXPECT_LE (dots, 562);
    EXPECT_EQ (parts->dots.getWidth(), 40);
    // The dots' centres lie at 6, 13, 20, 27 and 34 in their 40 px. With an energy of 3, k = 0 to
    // 2 are lit and the other two take the rule colour.
    for (int k = 0; k < 5; ++k)
        EXPECT_LE (distance (image.getPixelAt (dots + 6 + 7 * k, 28), k < 3 ? p.text : p.rule), 10) << k;
    EXPECT_FALSE (parts->elapsed.box.isEmpty());

    // no tags, no bar and no dots
    tags = {};
    image = shot();
    EXPECT_GT (distance (image.getPixelAt (168, 28), look::Palette::tagColour (1)), 40);
    EXPECT_GT (distance (image.getPixelAt (dots + 6, 28), p.text), 10);

    // too narrow for the cover: the title starts where it would have been
    view->compact = true;
    // compact is set first so that the layout done for the new size already uses it.
    view->setSize (330, 300);
    image = shot();
    EXPECT_EQ (near (image, view->headerArea, juce::Colours::red, 10), 0);
    EXPECT_EQ (near (image, view->headerArea, juce::Colours::blue, 10), 0);
}

TEST_F (DeckPaintTest, RemainingTimeTurnsHotUnder30sOnlyWhenHeard)
{
    // Position 271 of 300 leaves 29 s, just inside the warning.
    publish (trackWithCover (300), 271);
    const auto& p = look::pal();
    const juce::Rectangle<int> times (562, 31, 150, 17);   // under the BPM
    status().audible = true;
    EXPECT_GT (near (shot(), times, p.hot, 30), 3);
    // Same position but not heard: the colour must go. At position 200 it stays away even when
    // heard, as 100 s are left.
    status().audible = false;
    EXPECT_EQ (near (shot(), times, p.hot, 30), 0);
    status().audible = true;
    status().position = 200;
    EXPECT_EQ (near (shot(), times, p.hot, 30), 0);
}

TEST_F (DeckPaintTest, BpmInTheDeckColourUnderSync)
{
    publish (trackWithCover(), 60);
    const auto colour = look::deckColour (kDeck);
    const juce::Rectangle<int> bpm (562, 8, 150, 23);
    // Taken before sync is set, to show that the area holds none of the deck colour by itself;
    // otherwise the count below would prove nothing.
    EXPECT_EQ (near (shot(), bpm, colour, 30), 0);
    status().sync = true;
    EXPECT_GT (near (shot(), bpm, colour, 30), 3);
}

TEST_F (DeckPaintTest, EmptyAndLoadingHeadersNameNoTimes)
{
    const auto colour = look::deckColour (kDeck);
    // Where the title is drawn. With no track it appears in the quiet colour, and with a name in
    // loading it turns to the deck colour.
    const juce::Rectangle<int> text (118, 8, 300, 40);
    auto image = shot();
    EXPECT_EQ (near (image, text, colour, 30), 0);
    EXPECT_GT (near (image, text, look::pal().quiet(), 30), 3);
    view->loading = "Night Drive";
    EXPECT_GT (near (shot(), text, colour, 30), 3);
}

TEST_F (DeckPaintTest, GridLabelAndLockedHint)
{
    publish (trackWithCover(), 60);
    const auto colour = look::deckColour (kDeck);
    const auto label = view->gridLabel;
    // Spans the grid buttons from the first to the last, since the hint is drawn across their
    // shared place.
    const auto buttons = view->gridEarlier.getBounds().getUnion (view->gridDouble.getBounds());
    auto image = shot();
    EXPECT_EQ (near (image, label, colour, 30), 0);                    // "GRID" in secondary
    EXPECT_GT (near (image, buttons, look::pal().quiet(), 30), 3);    // the locked hint
    // Press and release at the same point count as a click and not a drag. The handler is called
    // directly, so no window is needed.
    view->mouseUp (mouseOn (*view, label.getCentre().toFloat(), label.getCentre().toFloat()));
    image = shot();
    EXPECT_GT (near (image, label, colour, 30), 3);                    // "EDIT"
    // a grid moved by hand reads its offset in the deck colour, edit or not
    view->lockGrid();
    status().firstBeat = 0.2 + 0.0044;
    EXPECT_GT (near (shot(), label, colour, 30), 3);
}

TEST_F (DeckPaintTest, DragOutlinePlayingBarAndTempoText)
{
    const auto colour = look::deckColour (kDeck);
    const auto& p = look::pal();
    auto image = shot();
    // The left edge at mid-height is free of the deck colour before the drag, which is what gives
    // the two checks after it their meaning.
    EXPECT_GT (distance (image.getPixelAt (0, 280), colour), 40);
    view->fileDragEnter ({ "/x.wav" }, 10, 10);
    image = shot();
    EXPECT_LE (distance (image.getPixelAt (0, 280), colour), 12);   // 2 px in the deck colour
    view->fileDragExit ({});
    EXPECT_GT (distance (shot().getPixelAt (0, 280), colour), 40);

    // the playing bar: faint paused, bright while heard
    const auto paused = shot().getPixelAt (360, 1);
    status().audible = true;
    const auto heard = shot().getPixelAt (360, 1);
    // Compares the two states with each other instead of with fixed colours, so the bar's exact
    // strength may change as long as heard stays closer to the deck colour than paused.
    EXPECT_LT (distance (heard, colour), distance (paused, colour));

    status().tempoPercent = -3.5;
    EXPECT_GT (near (shot(), view->tempoText, tarn::legible::reach (p.dim, p.panel, 5.0f), 30), 2);
}

TEST_F (DeckPaintTest, DaySkinGroundHasNoTintAndTheBarNoGlow)
{
    for (int i = 0; i < (int) look::skins().size(); ++i)
    {
        // skinIndex() returns a reference, and assigning to it switches the palette. pal() has to
        // be read after this line to get the colours of the skin being drawn.
        look::skinIndex() = i;
        status().audible = true;
        const auto& p = look::pal();
        const auto image = shot();
        // between bar and header at the top: ground plus the glow on dark skins
        const auto below = image.getPixelAt (360, 4);
        // On a dark skin the ground is the raised colour with 4 % of the deck colour. The pixel
        // below the bar must be closer to the deck colour than that, which shows the glow on top;
        // on a light skin it must match the plain raised colour.
        const auto ground = p.light ? p.raised : p.raised.interpolatedWith (look::deckColour (kDeck), 0.04f);
        if (p.light)
            EXPECT_LE (distance (below, ground), 3) << p.name;
        else
            EXPECT_LT (distance (below, look::deckColour (kDeck)), distance (ground, look::deckColour (kDeck))) << p.name;
    }
}

// Every layout in every skin, with a track, cover, tags, a loop and hot cues.
TEST_F (DeckPaintTest, PicturesPerLayoutAndSkin)
{
    struct Shot { const char* name; bool compact; int w, h; };
    const Shot shots[] = { { "full", false, 720, 560 }, { "compact-wide", true, 464, 226 },
                           { "compact-narrow", true, 330, 300 }, { "compact-narrow-tall", true, 330, 520 } };
    // Position 281.5 of 300 leaves 18.5 s, so with audible set the pictures show the remaining
    // time in its warning colour.
    publish (trackWithCover(), 281.5);
    auto& s = status();
    s.audible = true;
    s.sync = true;
    s.follows = 0;
    s.tempoPercent = -1.25;
    // Cues 1 and 4 are set and the others are -1, so both looks of a pad appear in one picture.
    s.hot[0] = 62.3;
    s.hot[3] = 95.0;
    for (int k = 4; k < 8; ++k)
        s.hot[(size_t) k] = -1;
    s.hot[1] = s.hot[2] = -1;
    Tags tags;
    tags.colour = 5;
    tags.energy = 4;
    view->tagsFor = [&] (const juce::File&) { return tags; };
    for (int skin = 0; skin < (int) look::skins().size(); ++skin)
    {
        look::skinIndex() = skin;
        // file names in plain letters: MEDIODÍA is "mediodia"
        const auto skinName = juce::String (juce::CharPointer_UTF8 (look::skins()[(size_t) skin].name))
                                  .replace (juce::String (juce::CharPointer_UTF8 ("\xc3\x8d")), "I")
                                  .toLowerCase();
        for (const auto& shape : shots)
        {
            view->compact = shape.compact;
            view->setSize (shape.w, shape.h);
            // -1 matches no pad mode, so refresh() sees a change and does the labels again.
            view->lastMode = -1;   // relabel in this skin
            view->refresh();
            // Drawn at twice the size, so view coordinates double in the image: x = getWidth() is
            // its middle, and twice the header's centre is the header's middle row.
            const auto image = renderOffscreen (*view, 2.0f);
            keepPicture (image, "deck-" + juce::String (shape.name) + "-" + skinName + ".png");
            // The only check here is that the header is opaque; the rest is for looking at. A name
            // comes out as "deck-compact-wide-mediodia.png".
            EXPECT_EQ (image.getPixelAt (view->getWidth(), 2 * view->headerArea.getCentreY()).getAlpha(), 255);
        }
    }
}
} // namespace
} // namespace corandel::test
