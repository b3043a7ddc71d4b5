// The main window at every size from its smallest to 2560 x 1600 in 40 px
// steps, 2 and 4 decks, side browsers on and off, the lane at its smallest,
// default and largest height: every text of the deck headers, the tempo
// histograms and the side lists fits its box or is left out whole, and no
// two sibling controls overlap.

#include "WindowTestSupport.h"

#include "look/Fonts.h"
#include "ui/DeckViewTexts.h"

#include <typeinfo>

namespace corandel
{
namespace
{
using R = juce::Rectangle<int>;

// Neither range is a multiple of the step: widths run 1180 to 2540 and then 2560, heights 780 to
// 1580 and then 1600.
constexpr int kMinWidth = 1180, kMinHeight = 780, kMaxWidth = 2560, kMaxHeight = 1600, kStep = 40;

// The end is added after the loop, so the largest size is tested even when the steps miss it. The
// strict comparison keeps it from appearing twice when they don't.
std::vector<int> sweep (int from, int to)
{
    std::vector<int> out;
    for (int v = from; v < to; v += kStep)
        out.push_back (v);
    out.push_back (to);
    return out;
}

// Kept as a fraction, so a text that is too wide by part of a pixel still counts as too wide.
float widthOf (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// Holds one main window with a filled library and four loaded decks for a whole test. arrange()
// puts it into a given shape, checkAll() runs the separate checks on it, and these report through
// fault(), which counts without stopping, so one run covers every arrangement.
class LayoutSweepTest : public test::MainWindowTest
{
protected:
    LayoutSweepTest()
    {
        // The library comes first, because loadDeck() takes the file of deck d from entry d. The
        // selected rows give checkTable() a picked row to look for.
        fillLibrary();
        auto& m = open();
        for (int d = 0; d < 4; ++d)
            loadDeck (d);
        m.browser.table.selectRow (0);
        m.rightBrowser.table.selectRow (0);
    }

    // Tempos all over the histogram, three-digit counts in some bars; a
    // folder and three crates in the side list.
    void fillLibrary()
    {
        const auto folder = support.music.getChildFile ("Music");
        folder.createDirectory();
        library.folders = { folder.getFullPathName() };
        for (int i = 0; i < 400; ++i)
        {
            Entry e;
            e.file = folder.getChildFile ("track " + juce::String (i) + ".wav");
            e.title = "A Rather Long Title Of A Track Number " + juce::String (i);
            e.artist = "Artist " + juce::String (i % 17);
            // Entries 0 to 239 put 80 tracks each on 124, 125 and 126, which makes the tall bars.
            // The other 160 spread over 60 to 189: entry 240 gets 170, and entry 260 starts again
            // at 60.
            e.bpm = i < 240 ? 124.0 + (i % 3) : 60.0 + (i % 130);
            e.camelot = "8A";
            e.analysed = true;
            e.seconds = 300;
            library.entries.push_back (e);
        }
        for (auto name : { "WARM UP", "PEAK TIME", "CLOSING" })
        {
            Crate crate;
            crate.name = name;
            library.crates.push_back (crate);
        }
        // The entries and crates were written straight into the library, so the count is raised
        // and the change announced by hand, in that order.
        ++library.reshapes;
        library.changed();
    }

    // A track 5:56.3 long, 10 s in, with a colour, an energy and a key.
    void loadDeck (int d)
    {
        auto track = std::make_shared<Track>();
        track->file = library.entries[(size_t) d].file;
        // The accented letters need fromUTF8, since a plain juce::String literal is taken as
        // ASCII.
        track->title = juce::String::fromUTF8 ("Mañana Será Otro Día (Extended Club Mix)");
        track->artist = juce::String::fromUTF8 ("Dvořák Ensemble");
        track->analysis.key = "A minor";
        track->analysis.camelot = "8A";
        engine.load (d, track, {});
        // The status is filled in by hand, not left to an audio block, so the header has its tempo
        // and times at once.
        auto& s = engine.decks[(size_t) d].status;
        s.loaded = true;
        s.bpm = 127.9;
        s.length = 356.3;
        s.position = 10.04;
        Tags tags;
        tags.colour = 3;
        tags.energy = 4;
        library.setTags (track->file, tags);
    }

    // The arrangements of the sweep: decks, side browsers, lane height.
    struct Arrangement
    {
        int decks;
        bool side;
        int lane;
    };

    std::vector<Arrangement> arrangements() const
    {
        std::vector<Arrangement> out;
        // Two deck counts, two browser states and three lane heights give twelve arrangements.
        // Decks are the outer loop, so the deck count changes only once between them.
        for (int decks : { 2, 4 })
            for (bool side : { false, true })
                for (int lane : decks == 2 ? std::vector<int> { 28, 64, 220 } : std::vector<int> { 28, 56, 150 })
                    out.push_back ({ decks, side, lane });
        return out;
    }

    void arrange (const Arrangement& a, int width, int height)
    {
        auto& m = *main;
        if (m.deckCount != a.decks)
            m.setDecks (a.decks);
        if (m.sideBrowsers != a.side)
            m.setSideBrowsers (a.side);
        // Each deck count has a lane height of its own: slot 0 for two decks, slot 1 for four.
        m.laneHeights[a.decks == 4 ? 1 : 0] = a.lane;
        m.setSize (width, height);
        // setSize() lays out only when the size really changes. The picture cases go from one
        // arrangement to the next at the same 1440 x 920, so without this call a new lane height
        // could go unused.
        m.resized();
    }

    // Each kind of fault (its text without figures) is told once, at its first arrangement.
    void fault (const juce::String& where, const juce::String& what)
    {
        ++faults;
        // Dropping the digits makes "histogram label 124 is wider than its box" and the same
        // message for 98 one kind. Only the first is printed, but faults counts both.
        const auto kind = what.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"/");
        if (! kinds.contains (kind))
        {
            kinds.add (kind);
            ADD_FAILURE() << where << ": " << what;
        }
    }

    // One header text: whole in its box (times are never shortened), or no box.
    void checkText (const juce::String& where, const char* name, const ui::HeaderText& t, R header,
                    const juce::String& whole = {})
    {
        // An empty box means the text was left out, which is allowed here; checkHeader() decides
        // whether there was room for it after all.
        if (t.box.isEmpty())
            return;
        if (widthOf (t.font, t.text) > (float) t.box.getWidth())
            fault (where, juce::String (name) + " \"" + t.text + "\" is wider than its box " + t.box.toString());
        if (! header.contains (t.box))
            fault (where, juce::String (name) + " box " + t.box.toString() + " leaves the header " + header.toString());
        if (whole.isNotEmpty() && t.text != whole)
            fault (where, juce::String (name) + " shows \"" + t.text + "\" for \"" + whole + "\"");
    }

    void checkHeader (const juce::String& where, ui::DeckView& deck)
    {
        const auto parts = deck.headerTexts();
        if (! parts)
            return fault (where, "no header");
        const auto& s = engine.decks[(size_t) deck.deck].status;
        const auto header = deck.headerArea;
        checkText (where, "title", parts->title, header);
        checkText (where, "artist/key", parts->second, header);
        // The tempo and the remaining time are passed with their full text, so a shortened one is
        // a fault even if it fits its box.
        checkText (where, "BPM", parts->bpm, header, ui::headerBpm (s.bpm.load()));
        checkText (where, "remaining", parts->remaining, header, ui::remainingText (s.length.load(), s.position.load()));
        checkText (where, "elapsed", parts->elapsed, header);
        // the tempo and the remaining time give way only to a header too narrow for them
        const int room = deck.headerRoom().getWidth();
        // Leaving a text out is a fault if it would have fitted with 2 px to spare: one 40 px wide
        // has to be shown in a room of 42. The room comes from headerRoom(), not from the whole
        // header.
        if (parts->bpm.box.isEmpty() && widthOf (parts->bpm.font, parts->bpm.text) + 2 <= (float) room)
            fault (where, "the tempo is left out of a " + header.toString() + " header");
        if (parts->remaining.box.isEmpty() && widthOf (parts->remaining.font, parts->remaining.text) + 2 <= (float) room)
            fault (where, "the remaining time is left out of a " + header.toString() + " header");
        const std::pair<const char*, R> boxes[] { { "title", parts->title.box },   { "artist/key", parts->second.box },
                                                  { "BPM", parts->bpm.box },       { "remaining", parts->remaining.box },
                                                  { "elapsed", parts->elapsed.box }, { "dots", parts->dots },
                                                  { "cover", parts->cover },       { "colour", parts->colourBar } };
        // Each pair is compared once. Parts that were left out have empty boxes, which intersect
        // nothing.
        for (size_t i = 0; i < std::size (boxes); ++i)
            for (size_t j = i + 1; j < std::size (boxes); ++j)
                if (boxes[i].second.intersects (boxes[j].second))
                    fault (where, juce::String (boxes[i].first) + " overlaps " + boxes[j].first);
    }

    void checkHistogram (const juce::String& where, ui::LibraryView::BpmCounter& counter)
    {
        const auto labels = counter.labels();
        const auto bounds = counter.getLocalBounds().toFloat();
        int tempos = 0;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            const auto& l = labels[i];
            // A negative bar marks the title, which is measured in its own font.
            const auto font = l.bar < 0 ? ui::LibraryView::BpmCounter::titleFont() : ui::LibraryView::BpmCounter::labelFont();
            // The small allowance absorbs float rounding in the box widths.
            if (widthOf (font, l.text) > l.box.getWidth() + 0.01f)
                fault (where, "histogram label " + l.text + " is wider than its box");
            if (! bounds.contains (l.box))
                fault (where, "histogram label " + l.text + " leaves the histogram");
            // Labels that begin in the lowest 10.5 px count as tempo labels; the check after the
            // loop wants at least three, unless the histogram is under 10 px high or 150 px wide.
            tempos += l.box.getY() >= bounds.getBottom() - 10.5f ? 1 : 0;
            // The box is widened by 1.5 px on both sides, so labels on one line need that much
            // space between them; labels on different lines may share the same x range.
            for (size_t j = i + 1; j < labels.size(); ++j)
                if (l.box.expanded (1.5f, 0).intersects (labels[j].box))
                    fault (where, "histogram labels " + l.text + " and " + labels[j].text + " run together");
        }
        if (tempos < 3 && bounds.getHeight() >= 10 && bounds.getWidth() >= 150)
            fault (where, "only " + juce::String (tempos) + " tempo labels under " + bounds.toString());
    }

    void checkSideList (const juce::String& where, ui::LibraryView& view)
    {
        auto& list = view.sideList;
        // A cut row matters only when the rows overflow the list. With rows of 20 px, say, a list
        // 110 px high is at fault with ten rows but not with four, where it ends in empty space.
        if (list.getHeight() % list.getRowHeight() != 0
            && list.getHeight() < list.getModel()->getNumRows() * list.getRowHeight())
            fault (where, "the side list " + list.getBounds().toString() + " ends in a part of a row");
        // A button counts as covered when the list starts above it, reaches past its top and
        // shares some of its width.
        for (auto* c : { (juce::Component*) &view.folderButton, (juce::Component*) &view.crateButton })
            if (c->isVisible() && list.getBounds().getBottom() > c->getY() && list.getX() < c->getRight()
                && c->getX() < list.getRight() && list.getY() < c->getY())
                fault (where, "the side list reaches under " + name (*c));
        const auto all = "ALL MUSIC  (" + juce::String ((int) library.entries.size()) + ")";
        // The 16 px stand for the space in the row that the text cannot use.
        if (widthOf (look::font (7), all) > (float) (list.getVisibleRowWidth() - 16))
            fault (where, "\"" + all + "\" does not fit the side list's row");
    }

    void checkTable (const juce::String& where, ui::LibraryView& view)
    {
        auto& table = view.table;
        if (table.getHorizontalScrollBar().isVisible())
            fault (where, "the table scrolls sideways");
        const int picked = table.getSelectedRow();
        // A table too low for its header and one row, with 2 px over, could not show the picked
        // row whole, so it is not asked to.
        if (picked >= 0 && table.getHeight() > table.getHeaderHeight() + table.getRowHeight() + 2)
        {
            // The flag gives the row's position relative to the table, which is the same space as
            // the viewport's bounds.
            const auto row = table.getRowPosition (picked, true);
            const auto view = table.getViewport()->getBounds();
            if (row.getY() < view.getY() || row.getBottom() > view.getBottom())
                fault (where, "the picked row " + row.toString() + " is not wholly in view " + view.toString());
        }
    }

    // Our own components' visible children, pairwise apart; inside the
    // framework's composites (lists, editors, sliders) the framework lays out.
    void checkSiblings (const juce::String& where, juce::Component& parent)
    {
        // The type name carries the namespace, mangled or not, so framework classes end the
        // descent here.
        if (juce::String (typeid (parent).name()).contains ("corandel") == false)
            return;
        std::vector<juce::Component*> shown;
        for (auto* c : parent.getChildren())
            if (c->isVisible() && ! c->getBounds().isEmpty())
                shown.push_back (c);
        for (size_t i = 0; i < shown.size(); ++i)
        {
            // Every comparison adds to pairs, whether or not it finds an overlap. Rectangles that
            // merely touch do not intersect.
            for (size_t j = i + 1; j < shown.size(); ++j, ++pairs)
                if (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    fault (where, name (*shown[i]) + " " + shown[i]->getBounds().toString() + " overlaps " + name (*shown[j])
                                      + " " + shown[j]->getBounds().toString() + " in " + name (parent));
            // Only children that are visible and not empty are entered, so controls inside a
            // hidden panel are not checked.
            checkSiblings (where, *shown[i]);
        }
    }

    static juce::String name (juce::Component& c)
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            return "\"" + b->getButtonText() + "\"";
        // The type name is the last resort, so that a component without a name can still be found
        // from the message.
        return c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name());
    }

    void checkAll (const juce::String& where)
    {
        auto& m = *main;
        for (int d = 0; d < m.deckCount; ++d)
            checkHeader (where + " deck " + juce::String (d + 1), *m.decks[(size_t) d]);
        // A hidden browser is passed over, as its layout may be out of date.
        for (auto* b : { &m.browser, &m.rightBrowser })
            if (b->isVisible())
            {
                checkHistogram (where, b->bpmCounter);
                checkSideList (where, *b);
                checkTable (where, *b);
            }
        checkSiblings (where, m);
    }

    int faults = 0;
    long pairs = 0;   // sibling pairs compared, so the check cannot go quiet by finding none
    juce::StringArray kinds;
};

TEST_F (LayoutSweepTest, EveryTextFitsAndNoControlsOverlapAtEverySize)
{
    int cases = 0;
    // Twelve arrangements at 36 widths and 22 heights make 9504 cases.
    for (const auto& a : arrangements())
        for (int w : sweep (kMinWidth, kMaxWidth))
            for (int h : sweep (kMinHeight, kMaxHeight))
            {
                arrange (a, w, h);
                checkAll (juce::String (w) + "x" + juce::String (h) + " " + juce::String (a.decks) + " decks"
                          + (a.side ? " side" : "") + " lane " + juce::String (a.lane));
                ++cases;
            }
    EXPECT_EQ (faults, 0) << "in " << cases << " arrangements";
    // Asks for more than 100 compared pairs per case on average, so the test fails if the descent
    // stops reaching the controls.
    EXPECT_GT (pairs, 100L * cases);
}

// The cases the sweep found, checked again and kept as pictures to look at.
TEST_F (LayoutSweepTest, PicturesOfTheTightCases)
{
    const struct
    {
        const char* name;
        Arrangement arrangement;
        int width, height;
    } cases[] {
        { "sweep-default-2-decks.png", { 2, false, 64 }, 1440, 920 },
        { "sweep-default-4-decks.png", { 4, false, 56 }, 1440, 920 },
        { "sweep-side-4-decks.png", { 4, true, 56 }, 1440, 920 },
        { "sweep-smallest-4-decks-side.png", { 4, true, 150 }, kMinWidth, kMinHeight },
    };
    for (const auto& c : cases)
    {
        arrange (c.arrangement, c.width, c.height);
        // Faults do not end the test, so the picture is kept even when the check before it fails.
        checkAll (c.name);
        test::keepPicture (test::pictureOf (*main), c.name);
    }
    EXPECT_EQ (faults, 0);
}

} // namespace
} // namespace corandel
