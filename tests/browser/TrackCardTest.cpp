// The picked-track card and the DIG browser's listen bar and LISTEN.

#include "BrowserFixture.h"

#include "browser/Camelot.h"
#include "browser/TrackCard.h"
#include "look/Legible.h"
#include "support/ViewTestSupport.h"

using namespace corandel;
using namespace corandel::ui;

namespace
{
class CardTest : public test::LibraryFixture
{
protected:
    void SetUp() override
    {
        fill (test::standardRows());
        view = std::make_unique<LibraryView> (library, engine);
        view->setBounds (0, 0, 1416, 300);
    }

    int rowOf (const juce::String& title) const
    {
        for (int r = 0; r < (int) view->rows.size(); ++r)
            if (library.entries[(size_t) view->rows[(size_t) r]].title == title)
                return r;
        return -1;
    }

    void pick (const juce::String& title) { view->table.selectRow (rowOf (title)); }

    juce::File fileOf (const juce::String& title) const
    {
        for (const auto& e : library.entries)
            if (e.title == title)
                return e.file;
        return {};
    }

    Engine engine;
    std::unique_ptr<LibraryView> view;
};

Entry entry (double bpm, const char* code)
{
    Entry e;
    e.bpm = bpm;
    e.camelot = code;
    return e;
}

// How many pixels of the area are within a few steps of the colour.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - c.getRed()) < 6 && std::abs (p.getGreen() - c.getGreen()) < 6
                && std::abs (p.getBlue() - c.getBlue()) < 6)
                ++count;
        }
    return count;
}
} // namespace

TEST (CardTexts, ComparisonAgainstTheReferenceDeck)
{
    struct Case
    {
        double bpm;
        const char* code;
        int refDeck;
        double refBpm;
        const char* refCode;
        const char* text;
        bool mixes;
    };
    const Case cases[] = {
        { 128, "9A", 1, 126, "8A", "VS DECK 2  KEY +1  -1.6%", true },
        { 63, "8A", 0, 126, "8A", "VS DECK 1  KEY SAME  +0.0%", true },      // through the factor 2
        { 40, "8A", 1, 126, "8A", "VS DECK 2  KEY SAME", false },            // 57.5 % off: no percentage
        { 128, "", 1, 126, "8A", "VS DECK 2  KEY ?  -1.6%", false },         // no code
        { 128, "9A", 3, 126, "", "VS DECK 4  KEY ?  -1.6%", false },         // the deck has none
        { 127, "3B", 1, 126, "8A", "VS DECK 2  KEY CLASH  -0.8%", false },
        { 118, "8B", 1, 126, "8A", "VS DECK 2  KEY REL  +6.8%", false },     // beyond 6 %
        { 0, "7A", 1, 126, "8A", "VS DECK 2  KEY -1", false },               // no tempo, no mix
        { 126, "7A", 1, 0, "8A", "VS DECK 2  KEY -1", false },
        { 128, "9A", -1, 126, "8A", "", false },                             // no reference deck
    };
    for (const auto& c : cases)
    {
        const auto vs = cardComparison (entry (c.bpm, c.code), c.refDeck, c.refBpm, c.refCode);
        EXPECT_EQ (vs.text, c.text) << c.bpm << " " << c.code;
        EXPECT_EQ (vs.mixes, c.mixes) << c.text;
    }
}

TEST (CardTexts, TempoAndDetails)
{
    EXPECT_EQ (cardTempo (entry (128, "")), "128.0");
    EXPECT_EQ (cardTempo (entry (0, "")), "--");
    Entry e;
    e.genre = "House";
    e.album = "Nights";
    e.year = "1999";
    e.seconds = 200;
    EXPECT_EQ (cardDetails (e), "HOUSE  /  Nights  /  1999  /  3:20");
    e.userGenre = "Dub";
    e.label = "Lbl";
    e.seconds = 0;
    EXPECT_EQ (cardDetails (e), "DUB  /  Nights  /  1999  /  Lbl");
    EXPECT_EQ (cardDetails (Entry()), "");
}

// The comparison line takes the reference deck's colour only when the track
// mixes into it; no badge without a code.
TEST_F (CardTest, PaintedLineColourAndBadge)
{
    const auto& p = look::pal();
    view->setSide (0);
    view->card.setBounds (0, 0, 420, 120);
    view->refDeck = 1;
    view->refBpm = 126;
    view->refCamelot = "8A";
    // comparison strip: y from 8 + h - b (h = 104, b = 24.96) to 112, text from x0 = 122
    const juce::Rectangle<int> strip (122, 88, 290, 23);
    // badge: 36 wide at the right end, under the tempo box (bh = 43.68)
    const juce::Rectangle<int> badge (376, 54, 36, 14);

    pick ("Warm Up");   // 128 BPM, 9A: KEY +1, -1.6 %
    auto image = test::renderOffscreen (view->card);
    test::keepPicture (image, "card-mixes.png");
    EXPECT_GT (pixelsNear (image, strip, p.deck2), 10);
    EXPECT_GT (pixelsNear (image, badge, camelotColour ("9A")), 100);
    // "128.0" shrinks to fill its 72 px box (x 340..412) rather than being cut to "1..."
    EXPECT_GT (pixelsNear (image, { 340, 16, 12, 36 }, p.text), 3);

    pick ("Sun");       // 3B: KEY CLASH
    image = test::renderOffscreen (view->card);
    EXPECT_EQ (pixelsNear (image, strip, p.deck2), 0);
    EXPECT_GT (pixelsNear (image, strip, tarn::legible::reach (p.dim, p.panel, 5.0f)), 10);

    pick ("Fast");      // no code: no badge
    image = test::renderOffscreen (view->card);
    EXPECT_EQ (pixelsNear (image, badge, camelotColour ("3B")), 0);
    for (const char* code : { "8A", "9A", "3B" })
        EXPECT_LT (pixelsNear (image, badge, camelotColour (code)), 5) << code;

    view->refDeck = -1; // no comparison line at all
    image = test::renderOffscreen (view->card);
    EXPECT_EQ (pixelsNear (image, strip, tarn::legible::reach (p.dim, p.panel, 5.0f)), 0);

    view->table.deselectAllRows();   // the hint in the quiet colour, nothing else
    image = test::renderOffscreen (view->card);
    test::keepPicture (image, "card-empty.png");
    EXPECT_GT (pixelsNear (image, { 122, 50, 200, 20 }, p.quiet()), 5);
    EXPECT_EQ (pixelsNear (image, strip, p.deck2), 0);
}

// The right side browser loads the first silent deck of 2 and 4, else asks
// for deck 2, which the main window refuses while it plays.
TEST_F (CardTest, DoubleClickPicksTheFirstSilentDeckOfItsSide)
{
    std::vector<int> loads;
    view->onLoad = [&] (const juce::File&, int deck, bool shift) {
        loads.push_back (deck);
        EXPECT_FALSE (shift);
    };
    view->setSide (1);
    view->setDecks (4);
    pick ("Half");
    const auto click = test::mouseOn (view->card, { 10, 10 }, { 10, 10 }, juce::ModifierKeys::shiftModifier);
    struct Case
    {
        bool deck2, deck4;
        int loaded;
    };
    for (const auto& c : { Case { false, false, 1 }, Case { true, false, 3 }, Case { true, true, 1 } })
    {
        engine.decks[1].status.audible = c.deck2;
        engine.decks[3].status.audible = c.deck4;
        view->card.mouseDoubleClick (click);
        ASSERT_FALSE (loads.empty());
        EXPECT_EQ (loads.back(), c.loaded) << c.deck2 << c.deck4;
    }
    EXPECT_EQ (loads.size(), 3u);
}

// SPACE and LISTEN: start, switch or stop, by what plays and what is picked.
TEST_F (CardTest, ToggleListenTable)
{
    view->setDig (true);
    struct Case
    {
        double position;     // -1: no preview plays
        const char* heard;   // the preview's file
        const char* picked;  // nullptr: no row picked
        const char* expect;  // "stop", "<title> 0.25" or "" (nothing)
    };
    const Case cases[] = {
        { -1, "", "Sun", "Sun 0.25" },
        { -1, "Sun", "Sun", "Sun 0.25" },   // stopped earlier: LISTEN starts it again
        { 0.4, "Sun", "Sun", "stop" },
        { 0.4, "Sun", "Late", "Late 0.25" },
        { 0.4, "Sun", nullptr, "stop" },
        { -1, "", nullptr, "" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray calls;
        view->listenPosition = [&] { return c.position; };
        view->listenFile = [&] { return juce::String (c.heard).isEmpty() ? juce::File() : fileOf (c.heard); };
        view->onListen = [&] (const juce::File& f, double at) { calls.add (f.getFileNameWithoutExtension() + " " + juce::String (at)); };
        view->onStopListen = [&] { calls.add ("stop"); };
        if (c.picked != nullptr)
            pick (c.picked);
        else
            view->table.deselectAllRows();
        view->toggleListen();
        EXPECT_EQ (calls.joinIntoString (","), c.expect) << c.position << " " << c.heard << " " << (c.picked ? c.picked : "-");
    }

    // Linux file names differ by case: another file, so the preview switches
    juce::StringArray calls;
    view->listenPosition = [] { return 0.2; };
    view->listenFile = [&] { return juce::File (fileOf ("Sun").getFullPathName().toUpperCase()); };
    view->onListen = [&] (const juce::File& f, double) { calls.add (f.getFileNameWithoutExtension()); };
    view->onStopListen = [&] { calls.add ("stop"); };
    pick ("Sun");
    view->toggleListen();
    EXPECT_EQ (calls.joinIntoString (","), "Sun");

    // no callbacks installed (the side browsers): nothing happens
    view->listenPosition = nullptr;
    view->listenFile = nullptr;
    view->onListen = nullptr;
    view->onStopListen = nullptr;
    view->toggleListen();
}

TEST_F (CardTest, ListenBarSeeksInTheFileHeard)
{
    view->setDig (true);
    auto& bar = view->listenBar;
    bar.setBounds (0, 0, 400, 20);
    std::vector<std::pair<juce::String, double>> calls;
    double position = 0.3;
    view->listenPosition = [&] { return position; };
    view->listenFile = [&] { return fileOf ("Sun"); };
    view->onListen = [&] (const juce::File& f, double at) { calls.emplace_back (f.getFileNameWithoutExtension(), at); };

    pick ("Late");
    bar.mouseDown (test::mouseOn (bar, { 400, 10 }, { 400, 10 }));
    bar.mouseDrag (test::mouseOn (bar, { 100, 10 }, { 400, 10 }));
    bar.mouseDrag (test::mouseOn (bar, { -50, 10 }, { 400, 10 }));
    using Call = std::pair<juce::String, double>;
    EXPECT_EQ (calls, (std::vector<Call> { { "Sun", 1.0 }, { "Sun", 0.25 }, { "Sun", 0.0 } }));

    // nothing plays: a click starts the picked track there
    calls.clear();
    position = -1;
    bar.mouseDown (test::mouseOn (bar, { 300, 10 }, { 300, 10 }));
    EXPECT_EQ (calls, (std::vector<Call> { { "Late", 0.75 } }));

    // a bar narrower than 2 px divides by 1
    calls.clear();
    bar.setBounds (0, 0, 1, 20);
    bar.mouseDown (test::mouseOn (bar, { 0.5f, 10 }, { 0.5f, 10 }));
    EXPECT_EQ (calls, (std::vector<Call> { { "Late", 0.5 } }));

    // nothing picked and nothing playing: nothing
    calls.clear();
    view->table.deselectAllRows();
    bar.mouseDown (test::mouseOn (bar, { 0.5f, 10 }, { 0.5f, 10 }));
    EXPECT_TRUE (calls.empty());
}

TEST_F (CardTest, ListenBarShowsThePreviewOrTheKeys)
{
    const auto& p = look::pal();
    view->setDig (true);
    auto& bar = view->listenBar;
    bar.setBounds (0, 0, 400, 20);
    double position = 0.5;
    view->listenPosition = [&] { return position; };
    view->listenFile = [&] { return fileOf ("Sun"); };

    auto image = test::renderOffscreen (bar);
    test::keepPicture (image, "listen-bar-playing.png");
    const auto played = p.raised.overlaidWith (p.deck2.withAlpha ((juce::uint8) 0x59));
    EXPECT_GT (pixelsNear (image, { 150, 2, 40, 3 }, played), 50);   // the played half, above the text
    EXPECT_GT (pixelsNear (image, { 199, 2, 2, 16 }, p.deck2), 20);  // the playhead at 200
    EXPECT_EQ (pixelsNear (image, { 250, 2, 140, 3 }, played), 0);

    position = -1;   // stopped: the key hint, no played part
    image = test::renderOffscreen (bar);
    test::keepPicture (image, "listen-bar-hint.png");
    EXPECT_EQ (pixelsNear (image, { 150, 2, 40, 3 }, played), 0);
    EXPECT_EQ (pixelsNear (image, { 199, 2, 2, 16 }, p.deck2), 0);
    EXPECT_GT (pixelsNear (image, { 8, 0, 200, 20 }, p.quiet()), 5);
}
