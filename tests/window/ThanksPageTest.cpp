/*
 * Checks the credits, first as data and then as a page. The data test compares the entries with
 * the library and font lists generated by the build, so that what is linked and what is named
 * cannot drift apart. The layout tests use a Page of their own, where setSize leads to a new
 * layout whose items they read. The last test opens the page over the main window and goes through
 * its timer, hover, closing and fade-in, calling the handlers directly.
 */
#include "WindowTestSupport.h"

#include "BuildCredits.h"
#include "support/ViewTestSupport.h"

#include <map>
#include <set>

namespace corandel::test
{
namespace
{
using tarn::thanks::Entry;
using tarn::thanks::Page;

// Who a linked library file or an embedded font is credited as.
const std::map<juce::String, juce::String> kCreditOf {
    { "libFLAC", "FLAC" }, { "libvorbis", "Ogg and Vorbis" }, { "libvorbisfile", "Ogg and Vorbis" },
    { "libvorbisenc", "Ogg and Vorbis" }, { "libogg", "Ogg and Vorbis" }, { "libjpeg", "libjpeg-turbo" },
    { "libpng16", "libpng" }, { "libz", "zlib" }, { "librubberband", "Rubber Band" },
    { "libavformat", "FFmpeg" }, { "libavcodec", "FFmpeg" }, { "libswresample", "FFmpeg" }, { "libavutil", "FFmpeg" },
    { "libfftw3f", "FFTW" }, { "libexpat", "Expat" }, { "libfreetype", "FreeType" }, { "libfontconfig", "Fontconfig" },
    { "libasound", "ALSA" },
    { "SairaCondensed-SemiBold", "Saira Condensed" }, { "Syncopate-Bold", "Syncopate" },
};

// Builds two sets, the credits owed according to the build and those named in the entries, and
// requires them to be equal. Several files may lead to one credit, as the four FFmpeg libraries
// do, and the set folds them together.
TEST (ThanksEntries, NameEveryLibraryTheBuildLinksAndEveryFontItEmbeds)
{
    std::set<juce::String> owed { "JUCE" };   // its modules are compiled into the program
    EXPECT_GT (std::size (build::kJuceModules), 0u);
    for (const char* path : build::kLinkedLibraries)
    {
        // Only the last extension is dropped, so libz.a is looked up as libz.
        const auto stem = juce::File (path).getFileNameWithoutExtension();
        // Stops here with the path in the message; otherwise at() below would throw for an unknown
        // name.
        ASSERT_TRUE (kCreditOf.count (stem)) << "linked but not credited: " << path;
        owed.insert (kCreditOf.at (stem));
    }
    for (const char* font : build::kEmbeddedFonts)
    {
        const auto stem = juce::File (font).getFileNameWithoutExtension();
        ASSERT_TRUE (kCreditOf.count (stem)) << "embedded but not credited: " << font;
        owed.insert (kCreditOf.at (stem));
    }

    std::set<juce::String> named;
    for (const auto& e : tarn::thanks::entries)
    {
        // Only entries of kind 1 credit a library or font; the others would spoil the comparison
        // of the sets.
        if (e.kind != 1)
            continue;
        named.insert (e.text);
        const juce::String note (e.note != nullptr ? e.note : "");
        // the hover note says what it does and under which licence
        EXPECT_TRUE (note.contains ("GPL") || note.contains ("ISC") || note.containsIgnoreCase ("licen"))
            << e.text << ": " << note;
        // indexOf gives -1 when there is no full stop, so this also fails for a note without a
        // sentence.
        EXPECT_GT (note.indexOf ("."), 10) << e.text;
    }
    // Works in both directions: a library without a credit fails, and so does a credit for
    // something no longer linked or embedded.
    EXPECT_EQ (named, owed);
    EXPECT_EQ (tarn::thanks::entries[0].kind, 4);
    // The entries must open with kind 4 and close with kind 3; [-1] on the end pointer is the last
    // one.
    EXPECT_EQ (std::end (tarn::thanks::entries)[-1].kind, 3);
}

class ThanksPageTest : public MainWindowTest
{
protected:
    // A Page built without a parent component falls back on the default look and feel, so it is
    // set before a test makes one.
    ThanksPageTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    // Returns the items of one style in page order. The pointers lead into page.items and hold
    // only until that vector changes, so the tests ask again after a resize.
    std::vector<const Page::Item*> itemsOf (const Page& page, Page::Style style)
    {
        std::vector<const Page::Item*> out;
        for (const auto& item : page.items)
            if (item.style == style)
                out.push_back (&item);
        return out;
    }
};

TEST_F (ThanksPageTest, LayoutStepsTheSizeKeepsTheColumnAndCentres)
{
    Page page ("TARN VARGENTO");
    struct Case { int w, h; float size; bool scrolls; };
    // Text starts at 17 and shrinks as the height drops; at 11 it stops shrinking and the page
    // scrolls instead, as at heights 400 and 200.
    const Case cases[] { { 1440, 920, 17, false }, { 1440, 550, 16.5f, false }, { 1440, 500, 14, false },
                       { 1440, 450, 12, false }, { 1440, 400, 11, true }, { 1440, 200, 11, true }, { 700, 920, 17, false } };
    for (const auto& c : cases)
    {
        page.setSize (c.w, c.h);
        EXPECT_FLOAT_EQ (page.textSize, c.size) << c.w << " x " << c.h;
        EXPECT_EQ (page.contentHeight > (float) c.h - 30, c.scrolls) << c.h;
        // The column is 1100 wide at most and otherwise leaves 40 px on each side: 1440 gives a
        // margin of 170, and 700 gives a column of 620 with a margin of 40.
        const float cw = (float) juce::jmin (1100, c.w - 80), m = ((float) c.w - cw) / 2;
        for (const auto* name : itemsOf (page, Page::nameStyle))
        {
            EXPECT_GE (name->area.getX(), m - 2) << name->text;
            EXPECT_LE (name->area.getRight(), m + cw + 2) << name->text;
            EXPECT_FLOAT_EQ (name->area.getHeight(), 1.75f * page.textSize);
        }
        if (! c.scrolls)   // a short page is centred in the visible height
        {
            // The content begins above its first item by a space that scales with the text, 34 px
            // at size 17 and 28 at 14, so that is taken off to find the top.
            const float top = page.items.front().area.getY() - 34 * page.textSize / 17;
            EXPECT_NEAR (top, ((float) c.h - 30 - page.contentHeight) / 2, 0.01f) << c.h;
        }
    }
    // each size step lowered the size by 0.5 only while the page did not fit
    page.setSize (1440, 401);
    const float bigger = page.textSize;
    page.setSize (1440, 400);
    EXPECT_LE (page.textSize, bigger);
    // Doubling a multiple of 0.5 gives a whole number, so a remainder would show a step of another
    // size.
    EXPECT_EQ (std::fmod (page.textSize * 2, 1.0f), 0.0f);

    // wider than 1180: the column stays 1100, centred
    page.setSize (2000, 920);
    float left = 1e9f, right = 0;
    for (const auto* item : itemsOf (page, Page::label))
    {
        left = juce::jmin (left, item->area.getX());
        right = juce::jmax (right, item->area.getRight());
    }
    // (2000 - 1100) / 2 = 450, and 450 + 1100 = 1550.
    EXPECT_FLOAT_EQ (left, 450);
    EXPECT_FLOAT_EQ (right, 1550);
    EXPECT_EQ (itemsOf (page, Page::markStyle).front()->area.getWidth(), 620);

    // the footer follows the scroll need; scrolling stays within the content
    page.setSize (1440, 200);
    // A wheel turn far beyond the end is held at the last position, content height less the
    // visible 200 - 30 = 170; the up key then goes back 120.
    page.mouseWheelMove (mouseOn (page, {}, {}), wheel (0, -100));
    EXPECT_FLOAT_EQ (page.scroll, page.contentHeight - 170);
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FLOAT_EQ (page.scroll, page.contentHeight - 170 - 120);
}

TEST_F (ThanksPageTest, ALongNameGetsItsOwnRowAndNotesTheirHeights)
{
    Page page ("TARN VARGENTO");
    const juce::String note90 = juce::String::repeatedString ("n", 90), note91 = note90 + "n";
    const juce::String longName = juce::String::repeatedString ("W", 120);
    // The table keeps raw pointers into these strings, so they must live as long as the page reads
    // it. It is replaced before setSize because the layout is made from it.
    page.table = { { 4, "Opening", note90.toRawUTF8() }, { 1, "one", "a" }, { 1, longName.toRawUTF8(), "b" },
                   { 1, "two", "c" }, { 4, "Again", note91.toRawUTF8() }, { 3, "End", "d" } };
    page.setSize (1440, 2000);
    const auto names = itemsOf (page, Page::nameStyle);
    ASSERT_EQ (names.size(), 3u);
    EXPECT_LT (names[0]->area.getY(), names[1]->area.getY());
    EXPECT_LT (names[1]->area.getY(), names[2]->area.getY());
    // The long name is neither cut nor squeezed into the 1100 px column, but the names before and
    // after it keep to rows of their own.
    EXPECT_GT (names[1]->area.getWidth(), 1100);
    EXPECT_EQ (names[1]->note, "b");
    const auto bodies = itemsOf (page, Page::body);
    std::vector<float> heights;
    for (const auto* b : bodies)
        heights.push_back (b->area.getHeight());
    // the line under the mark, the two opening notes, the closing note
    EXPECT_EQ (heights, (std::vector<float> { 18, 20, 38, 20 }));
    EXPECT_EQ (bodies[1]->area.getWidth(), 600);
    // orders run in the order items were added
    for (size_t i = 0; i < page.items.size(); ++i)
        EXPECT_EQ (page.items[i].order, (float) i);
}

TEST_F (ThanksPageTest, ClosesOnKeysWithoutModifiersAndReopensFromTheStart)
{
    auto& m = open();
    auto& page = m.thanks;
    m.thanksButton.onClick();
    ASSERT_TRUE (page.isVisible());
    EXPECT_TRUE (page.isOpaque());
    EXPECT_EQ (page.getBounds(), m.getLocalBounds());
    EXPECT_EQ (page.getTimerInterval(), Page::kFastMs);
    // Ticks are called by hand, so the test does not wait. After 3 s of page time the timer
    // changes to its slow interval.
    for (int i = 0; i < 91; ++i)
        page.timerCallback();
    EXPECT_GT (page.time, 3.0f);
    EXPECT_EQ (page.getTimerInterval(), Page::kSlowMs);
    keepPicture (pictureOf (m), "credits-after-3s.png");

    // the hover note of a name
    const auto* name = itemsOf (page, Page::nameStyle).front();
    page.mouseMove (mouseOn (page, name->area.getCentre(), name->area.getCentre()));
    EXPECT_EQ (page.items[(size_t) page.hovered].text, "JUCE");
    keepPicture (pictureOf (m), "credits-hover.png");
    page.mouseExit (mouseOn (page, {}, {}));
    // -1 stands for no item under the mouse.
    EXPECT_EQ (page.hovered, -1);

    // Each key is first refused with each modifier while the page stays open, then closes it when
    // pressed alone. showOver opens it again for the next round and must set time back to 0; after
    // the last round the page is left open for the click below.
    for (const int key : { (int) juce::KeyPress::escapeKey, (int) juce::KeyPress::returnKey, (int) juce::KeyPress::spaceKey })
    {
        for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        {
            EXPECT_FALSE (page.keyPressed (juce::KeyPress (key, mods, 0))) << key;
            EXPECT_TRUE (page.isVisible());
        }
        EXPECT_TRUE (page.keyPressed (juce::KeyPress (key)));
        EXPECT_FALSE (page.isVisible() || page.isTimerRunning()) << key;
        page.showOver (m);
        EXPECT_EQ (page.time, 0.0f);
        EXPECT_EQ (page.getTimerInterval(), Page::kFastMs);
    }
    // a click anywhere, also on a name, closes it
    page.mouseUp (mouseOn (page, name->area.getCentre(), name->area.getCentre()));
    EXPECT_FALSE (page.isVisible());

    // nothing has faded in at the start; the first item after 0.25 s + 0.6 s
    page.showOver (m);
    EXPECT_EQ (page.fadeOf (page.items.front()), 0.0f);
    // Time is set directly to 0.25 + 0.6 = 0.85, the moment the first item is fully visible.
    page.time = 0.85f;
    EXPECT_FLOAT_EQ (page.fadeOf (page.items.front()), 1.0f);
}

} // namespace
} // namespace corandel::test
