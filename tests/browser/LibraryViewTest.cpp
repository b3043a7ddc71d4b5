/*
 * Tests the whole LibraryView against the standard rows: its modes and layout, the reference deck,
 * selection, cells, sorting, loading, drops, keys and refresh rate. Most tests call the view's own
 * methods and read its members, so they need no window; the few that open menus or take the focus
 * are skipped without a display. Deck numbers in calls count from 0 while the buttons show them
 * from 1, and side is -1 for the main browser, 0 for left and 1 for right. Rows are positions in
 * view->rows, which hold indexes into library.entries, so row and entry numbers differ once the
 * list is sorted.
 */
#include "BrowserFixture.h"

#include "support/QuietX.h"
#include "support/ViewTestSupport.h"
#include "ui/Cover.h"

using namespace corandel;
using namespace corandel::ui;
using Ink = LibraryView::Ink;

namespace
{
class BrowserTest : public test::LibraryFixture
{
protected:
    void SetUp() override
    {
        fill (test::standardRows());
        view = std::make_unique<LibraryView> (library, engine);
        view->setBounds (0, 0, 1416, 300);
    }

    // A deck with a track of that code, loaded, at a tempo, audible or not.
    void deck (int d, const char* code, double bpm, bool audible)
    {
        auto track = std::make_shared<Track>();
        track->analysis.camelot = code;
        // The status is then filled in by hand, so a test decides what is loaded and audible
        // without playing sound.
        engine.load (d, track, {});
        auto& s = engine.decks[(size_t) d].status;
        s.loaded = true;
        s.audible = audible;
        s.bpm = bpm;
    }

    // Turns a title into its present row, or -1 when the filter has left it out. Rows move with
    // each sort or filter, so the number should not be kept across one.
    int rowOf (const juce::String& title) const
    {
        for (int r = 0; r < (int) view->rows.size(); ++r)
            if (library.entries[(size_t) view->rows[(size_t) r]].title == title)
                return r;
        return -1;
    }

    // The search box tells of a change asynchronously; the test filters itself.
    void type (const juce::String& text)
    {
        view->searchBox.setText (text, false);
        view->filter();
    }

    void pick (const juce::String& title) { view->table.selectRow (rowOf (title)); }

    juce::String visibleDeckButtons() const
    {
        // The visible buttons' texts in deck order, so "24" means that decks 2 and 4 are offered.
        juce::String s;
        for (auto& b : view->deckButtons)
            if (b.isVisible())
                s += b.getButtonText();
        return s;
    }

    // The view holds references to the engine and the library, so it is declared last and goes
    // first.
    Engine engine;
    std::unique_ptr<LibraryView> view;
};

bool columnShown (LibraryView& v, int id) { return v.table.getHeader().isColumnVisible (id); }
} // namespace

TEST_F (BrowserTest, ModeTable)
{
    auto& header = view->table.getHeader();
    EXPECT_EQ (visibleDeckButtons(), "12");
    EXPECT_EQ (view->statusText(), "10 tracks");
    EXPECT_FALSE (view->matchButton.getToggleState());
    // Counts hidden columns too, so this stays 12 whatever the mode shows.
    EXPECT_EQ (header.getNumColumns (false), 12);
    EXPECT_EQ (view->table.getRowHeight(), 28);
    EXPECT_EQ (view->deckButtons[0].getProperties()["crelAction"].toString(), "deck.load");
    // The property counts decks from 1, and is set even while the button is hidden.
    EXPECT_EQ ((int) view->deckButtons[3].getProperties()["crelDeck"], 4);

    // The view works with two or four decks: 3 is taken as 2, and 7 below as 4.
    view->setDecks (3);
    EXPECT_EQ (view->deckCount, 2);
    view->setDecks (7);
    EXPECT_EQ (visibleDeckButtons(), "1234");

    // Values outside the range are held to its ends, so 5 is the right side, which owns decks 2
    // and 4.
    view->setSide (5);
    EXPECT_EQ (view->side, 1);
    EXPECT_EQ (visibleDeckButtons(), "24");
    // A side browser is narrow. These columns give way, and the taller rows show artist and genre
    // under the title instead.
    for (int id : { 5, 6, 9, 10, 11, 12 })
        EXPECT_FALSE (columnShown (*view, id)) << id;
    for (int id : { 1, 2, 3, 4, 7, 8 })
        EXPECT_TRUE (columnShown (*view, id)) << id;
    EXPECT_EQ (view->table.getRowHeight(), 42);
    EXPECT_TRUE (view->card.isVisible());

    view->setSide (0);
    EXPECT_EQ (visibleDeckButtons(), "13");
    // With two decks the left side has just deck 1.
    view->setDecks (2);
    EXPECT_EQ (visibleDeckButtons(), "1");

    view->setSide (-7);
    EXPECT_EQ (view->side, -1);
    EXPECT_EQ (visibleDeckButtons(), "12");
    EXPECT_FALSE (view->card.isVisible());
    EXPECT_EQ (view->table.getRowHeight(), 28);
    // Going back to the main browser has to restore the columns that the side mode hid.
    for (int id = 1; id <= 12; ++id)
        EXPECT_TRUE (columnShown (*view, id)) << id;

    // Set twice on purpose: the second call must not add the listen button and bar to the view
    // again.
    view->setDig (true);
    view->setDig (true);
    EXPECT_EQ (view->getIndexOfChildComponent (&view->listenButton) >= 0, true);
    int listenChildren = 0;
    for (auto* c : view->getChildren())
        listenChildren += (c == &view->listenButton || c == &view->listenBar) ? 1 : 0;
    EXPECT_EQ (listenChildren, 2);
    EXPECT_TRUE (view->listenButton.isVisible());
    EXPECT_FALSE (columnShown (*view, 5));
    EXPECT_FALSE (columnShown (*view, 6));
    EXPECT_TRUE (columnShown (*view, 9));
    EXPECT_EQ (view->table.getRowHeight(), 52);
    EXPECT_TRUE (view->card.isVisible());

    // Leaving DIG has to undo both the hidden columns and the row height.
    view->setDig (false);
    EXPECT_FALSE (view->listenButton.isVisible());
    EXPECT_TRUE (columnShown (*view, 5));
    EXPECT_EQ (view->table.getRowHeight(), 28);
}

TEST_F (BrowserTest, ColumnWidthsFollowTheMode)
{
    // the header stretches columns to the table, so widths are read from a
    // table wide enough to hold the set widths exactly
    auto& header = view->table.getHeader();
    // Has to be off before the mode changes, or the header would spread the spare width over the
    // columns.
    header.setStretchToFitActive (false);
    view->setSide (1);
    EXPECT_EQ (header.getColumnWidth (3), 42);
    EXPECT_EQ (header.getColumnWidth (1), 16);
    EXPECT_EQ (header.getColumnWidth (7), 56);
    EXPECT_EQ (header.getColumnWidth (8), 48);
    view->setSide (-1);
    EXPECT_EQ (header.getColumnWidth (3), 30);
    EXPECT_EQ (header.getColumnWidth (1), 22);
    EXPECT_EQ (header.getColumnWidth (7), 64);
    EXPECT_EQ (header.getColumnWidth (8), 84);
    view->setDig (true);
    EXPECT_EQ (header.getColumnWidth (3), 48);
    EXPECT_EQ (header.getColumnWidth (2), 10);
}

TEST_F (BrowserTest, LayoutNumbers)
{
    // main browser in the frame's 2-deck place
    view->setBounds (0, 0, 1416, 193);
    // the list ends in whole rows of 22 above its buttons
    EXPECT_EQ (view->sideList.getBounds(), juce::Rectangle<int> (8, 8, 200, (177 - 22 - 4 - 22 - 4 - 22 - 6) / 22 * 22));
    EXPECT_EQ (view->importButton.getBounds(), juce::Rectangle<int> (10, 163, 196, 22));
    // The two buttons share the width of the import button below them: 96 + 4 + 96 = 196.
    EXPECT_EQ (view->removeButton.getBounds(), juce::Rectangle<int> (10, 137, 96, 22));
    EXPECT_EQ (view->rescanButton.getBounds(), juce::Rectangle<int> (110, 137, 96, 22));
    EXPECT_EQ (view->deckButtons[0].getBounds(), juce::Rectangle<int> (218, 9, 30, 24));
    EXPECT_EQ (view->deckButtons[1].getBounds(), juce::Rectangle<int> (252, 9, 30, 24));
    EXPECT_EQ (view->statusArea, juce::Rectangle<int> (1236, 8, 164, 26));
    EXPECT_EQ (view->matchButton.getBounds(), juce::Rectangle<int> (1158, 9, 68, 24));
    // The search box takes what the others leave: from 292 to 1148, with 10 px before MATCH, which
    // itself ends 10 px before the status text.
    EXPECT_EQ (view->searchBox.getBounds(), juce::Rectangle<int> (292, 9, 856, 24));
    EXPECT_EQ (view->bpmCounter.getBounds(), juce::Rectangle<int> (216, 38, 1192, 40));   // h 147 < 200
    // The genre and mood bars split the table's width: 596 + 8 + 588 = 1192.
    EXPECT_EQ (view->genreBar.getBounds(), juce::Rectangle<int> (216, 80, 596, 22));
    EXPECT_EQ (view->moodBar.getBounds(), juce::Rectangle<int> (820, 80, 588, 22));
    // The table gets the remaining height, from 106 down to the margin at 185.
    EXPECT_EQ (view->table.getBounds(), juce::Rectangle<int> (216, 106, 1192, 79));

    // right side browser with four decks: 2 and 4 at the right end
    view->setDecks (4);
    view->setSide (1);
    view->setBounds (0, 0, 330, 700);
    EXPECT_EQ (view->deckButtons[1].getBounds(), juce::Rectangle<int> (256, 9, 30, 24));
    EXPECT_EQ (view->deckButtons[3].getBounds(), juce::Rectangle<int> (290, 9, 30, 24));
    EXPECT_EQ (view->searchBox.getBounds(), juce::Rectangle<int> (12, 9, 238, 24));
    // From y 40 to the margin at 692 there are 652 px. A sixth is 108, which is cut to four rows,
    // or 88.
    EXPECT_EQ (view->sideList.getBounds(), juce::Rectangle<int> (8, 40, 314, 108 / 22 * 22));   // 652 / 6, whole rows
    view->setSide (0);
    EXPECT_EQ (view->deckButtons[0].getBounds(), juce::Rectangle<int> (10, 9, 30, 24));
    EXPECT_EQ (view->deckButtons[2].getBounds(), juce::Rectangle<int> (44, 9, 30, 24));

    // DIG: the left column by width
    view->setSide (-1);
    view->setDig (true);
    // The widths follow a fifth of the width inside the margins: 1016 gives 1000 / 5 = 200. At
    // 2000 that would be 396, and the column stays at 260.
    for (auto [width, column] : { std::pair { 915, 180 }, { 1016, 200 }, { 1316, 260 }, { 2000, 260 } })
    {
        view->setBounds (0, 0, width, 820);
        EXPECT_EQ (view->sideList.getWidth(), column) << width;
    }
}

TEST_F (BrowserTest, NoNegativeSizesAtAnySize)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        // Modes 0 to 3 are main, left, right and DIG. The main and right browsers get four decks,
        // the other two get two.
        view->setDig (mode == 3);
        view->setSide (mode == 1 ? 0 : (mode == 2 ? 1 : -1));
        view->setDecks (mode % 2 == 0 ? 4 : 2);
        // Starts at 0, where subtracting margins from the bounds would first go below zero.
        for (int w = 0; w <= 1400; w += 7)
            for (int h = 0; h <= 900; h += 9)
            {
                view->setBounds (0, 0, w, h);
                for (auto* c : view->getChildren())
                    ASSERT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0) << mode << " " << w << "x" << h;
                // The status text is drawn by the view and is not a child component, so the loop
                // above does not reach it.
                ASSERT_TRUE (view->statusArea.getWidth() >= 0 && view->statusArea.getHeight() >= 0);
            }
    }
}

TEST_F (BrowserTest, StatusLineStates)
{
    EXPECT_EQ (view->statusText(), "10 tracks");
    type ("house");
    EXPECT_EQ (view->statusText(), "2 tracks");   // Rel's own genre is Dub
    // The states have a rank: reading folders hides the analysis count, which hides the number of
    // tracks.
    library.toAnalyse = 4;
    EXPECT_EQ (view->statusText(), "listening: 4 tracks to go");
    library.scanning = true;
    EXPECT_EQ (view->statusText(), "reading the folders...");
    // Both have to be cleared first, since a scan problem is checked here together with the plain
    // track count.
    library.scanning = false;
    library.toAnalyse = 0;
    library.scanProblems = { "can't read /media/usb (no permission)" };
    EXPECT_EQ (view->statusText(), "can't read /media/usb (no permission)  |  2 tracks");
}

TEST_F (BrowserTest, ReferencePasses)
{
    // The left browser of four owns decks 1 and 3, so decks 2 and 4 are its other side.
    view->setDecks (4);
    view->setSide (0);
    deck (0, "8A", 126, true);
    deck (1, "3B", 120, true);
    view->refresh();
    EXPECT_EQ (view->refDeck, 1);   // pass 1: the other side, though deck 1 also plays
    EXPECT_EQ (view->refCamelot, "3B");

    engine.decks[1].status.audible = false;
    view->refresh();
    EXPECT_EQ (view->refDeck, 0);   // pass 2: any audible deck

    engine.decks[0].status.audible = false;
    // Decks 2 and 4 are now both loaded and silent, so the lower number wins.
    deck (3, "5A", 100, false);
    view->refresh();
    EXPECT_EQ (view->refDeck, 1);   // pass 3: the first loaded deck of the other side

    view->setSide (-1);
    view->refresh();
    // The decks are still loaded, but that does not count here. The tempo and mixing keys have to
    // be cleared along with the deck.
    EXPECT_EQ (view->refDeck, -1);  // the main browser needs a deck playing
    EXPECT_EQ (view->refBpm, 0);
    EXPECT_TRUE (view->mixKeys.isEmpty());

    deck (2, "1A", 124, true);
    view->refresh();
    EXPECT_EQ (view->refDeck, 2);
    EXPECT_EQ (view->mixKeys.joinIntoString (","), "1A,12A,2A,1B");

    // MATCH re-filters only when the reference moved by more than 0.5 BPM
    view->matchButton.setToggleState (true, juce::dontSendNotification);
    view->filter();
    const int runs = view->filterRuns();
    // 0.3 away: the shown reference follows, but the list is not filtered again, which would make
    // it jump with small tempo moves.
    engine.decks[2].status.bpm = 124.3;
    view->refresh();
    EXPECT_EQ (view->filterRuns(), runs);
    EXPECT_DOUBLE_EQ (view->refBpm, 124.3);
    engine.decks[2].status.bpm = 124.33;
    view->refresh();
    EXPECT_DOUBLE_EQ (view->refBpm, 124.3);   // within 0.05: nothing changes
    // More than 0.5 from the 124 last filtered with and from the 124.3 last shown, so one more
    // filter run is due.
    engine.decks[2].status.bpm = 125;
    view->refresh();
    EXPECT_EQ (view->filterRuns(), runs + 1);
}

TEST_F (BrowserTest, MoveSelectionAndLoadSelected)
{
    std::vector<std::tuple<juce::String, int, bool>> loads;
    view->onLoad = [&] (const juce::File& f, int d, bool shift) { loads.emplace_back (f.getFileNameWithoutExtension(), d, shift); };

    // Nothing picked counts as standing on the first row.
    view->moveSelection (1);
    EXPECT_EQ (view->table.getSelectedRow(), 1);   // no pick: +1 picks the second row
    view->moveSelection (1);
    EXPECT_EQ (view->table.getSelectedRow(), 2);
    // Moves past either end stop at the first or last of the ten rows instead of wrapping.
    view->moveSelection (-5);
    EXPECT_EQ (view->table.getSelectedRow(), 0);
    view->moveSelection (100);
    EXPECT_EQ (view->table.getSelectedRow(), 9);

    pick ("Half");
    view->loadSelected (3, true);
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0], std::make_tuple (juce::String ("Half"), 3, true));

    // Half is still picked at this point, so the missing file alone is what prevents the load.
    library.entries[3].file.deleteFile();
    view->loadSelected (0, false);
    EXPECT_EQ (loads.size(), 1u);   // gone from disk: nothing

    view->table.deselectAllRows();
    view->loadSelected (0, false);
    EXPECT_EQ (loads.size(), 1u);

    // No track has this text, so the move has no row to go to and must not select one.
    type ("zzz");
    view->moveSelection (1);   // no rows: nothing
    EXPECT_EQ (view->table.getSelectedRow(), -1);
}

TEST_F (BrowserTest, PickedTrackKeptAcrossFilters)
{
    pick ("Late");
    // Column 7 is BPM, here descending. The pick has to follow the track to its new row and not
    // stay at the old number.
    view->sortOrderChanged (7, false);   // the row moves
    ASSERT_GE (view->table.getSelectedRow(), 0);
    EXPECT_EQ (view->pickedEntry()->title, "Late");
    // Late still passes, by its genre Disco and its artist Ed.
    type ("d");
    EXPECT_EQ (view->pickedEntry()->title, "Late");   // still among the rows

    // a row whose path differs only in case is another file here
    auto twin = library.entries[5];
    twin.file = twin.file.getSiblingFile ("LATE.wav");
    twin.title = "Late twin";
    // Put at the front, so the other entries move up by one. A pick remembered by index would now
    // be a different track, and one compared without case could be the twin.
    library.entries.insert (library.entries.begin(), twin);
    library.changed();
    view->filter();
    EXPECT_EQ (view->pickedEntry()->title, "Late");
}

TEST_F (BrowserTest, CellsOfTheWorkedExamples)
{
    fill ({ { "Plus One", "Ana", "House", 128, "9A" },
            { "No Mix", "Bo", "Techno", 126, "3B" },
            { "Double", "Cy", "", 63, "8A" },
            { "Fast", "Di", "", 140, "8A" },
            { "Faster", "Ed", "", 200, "8A" },
            { "Fastest", "Fa", "", 300, "8A" },
            { "Slow", "Ga", "", 40, "8A" },
            { "Unknown", "Ha", "", 0, "" },
            { "White", "Ia", "", 120, "", {}, 12 } });
    // Not analysed yet is shown as "...", whereas White, analysed without a key, gets "-".
    library.entries[7].analysed = false;
    view->setSide (1);   // tall rows; the reference sits on the other side
    // Deck 1 is on the other side for a right browser, so it is the reference.
    deck (0, "8A", 126, true);
    view->refresh();
    ASSERT_EQ (view->refDeck, 0);

    struct Want { const char* title; int column; const char* text; Ink ink; const char* detail; Ink detailInk; bool filled; };
    // Differences are reference over tempo, after doubling or halving: 126 / 128 gives -1.6 %, and
    // 63 doubled gives 0. Small ones are drawn in the deck's colour, large ones faint. A mixing
    // key fills its cell and puts a dot in column 1; 3B does not mix with 8A and gets neither.
    const Want wants[] {
        { "Plus One", 1, "dot", Ink::keyColour, "", Ink::none, true },
        { "Plus One", 8, "9A", Ink::black, "+1", Ink::text, true },
        { "Plus One", 7, "128.0", Ink::text, "-1.6%", Ink::refDeck, false },
        { "No Mix", 1, "", Ink::none, "", Ink::none, false },
        { "No Mix", 8, "3B", Ink::keyColour, "", Ink::none, false },
        { "Double", 7, "63.0", Ink::text, "+0.0%", Ink::refDeck, false },
        { "Fast", 7, "140.0", Ink::text, "-10.0%", Ink::faint, false },
        { "Faster", 7, "200.0", Ink::text, "+26.0%", Ink::faint, false },
        { "Fastest", 7, "300.0", Ink::text, "-16.0%", Ink::faint, false },
        { "Slow", 7, "40.0", Ink::text, "", Ink::none, false },   // no factor brings 40 within 50 %
        { "Unknown", 7, "...", Ink::text, "", Ink::none, false },
        { "Unknown", 8, "...", Ink::quiet, "", Ink::none, false },
        { "White", 8, "-", Ink::quiet, "", Ink::none, false },
        { "White", 2, "WHITE", Ink::none, "", Ink::none, false },
        { "Plus One", 4, "Plus One", Ink::text, "Ana", Ink::second, false },
    };
    for (auto& w : wants)
    {
        SCOPED_TRACE (juce::String (w.title) + " column " + juce::String (w.column));
        // cellLook() describes a cell without drawing it, so texts and inks can be compared
        // without looking at pixels.
        const auto look = view->cellLook (rowOf (w.title), w.column, false);
        EXPECT_EQ (look.text, juce::String (w.text));
        EXPECT_EQ (look.ink, w.ink);
        EXPECT_EQ (look.detail, juce::String (w.detail));
        EXPECT_EQ (look.detailInk, w.detailInk);
        EXPECT_EQ (look.filled, w.filled);
    }
    EXPECT_EQ (view->cellLook (rowOf ("Plus One"), 4, false).extra, "HOUSE");
    EXPECT_EQ (view->cellLook (rowOf ("Plus One"), 4, false).extraInk, Ink::genreTint);

    // a played track: quiet ink unless picked, a ring in the mix dot column
    library.entries[1].played = true;
    const int noMix = rowOf ("No Mix");
    EXPECT_EQ (view->cellLook (noMix, 4, false).ink, Ink::quiet);
    EXPECT_EQ (view->cellLook (noMix, 4, true).ink, Ink::text);
    // No Mix has no dot of its own, so the ring comes from being played alone.
    EXPECT_EQ (view->cellLook (noMix, 1, false).text, "ring");
    // fill() gives each entry 200 seconds, which is 3:20.
    EXPECT_EQ (view->cellLook (noMix, 12, false).text, "3:20");

    // flat rows show the key name beside the pill
    library.entries[0].key = "A min";
    view->setSide (-1);
    // In the tall rows the same place held "+1", the relation to the reference key.
    EXPECT_EQ (view->cellLook (rowOf ("Plus One"), 8, false).detail, "A min");
    // A table may ask for a row that a filter has just removed, so this has to give an empty cell
    // and not read past the end.
    EXPECT_EQ (view->cellLook (99, 4, false).text, "");   // beyond the rows: nothing
}

TEST_F (BrowserTest, HeaderSorting)
{
    auto& header = view->table.getHeader();
    header.setSortColumnId (7, true);
    // The header reports a new sort column through a message, so nothing has changed until the
    // queue is delivered.
    test::deliverQueuedMessages();
    EXPECT_EQ (view->sortColumn, 7);
    EXPECT_TRUE (view->sortForwards);
    // A missing tempo is 0 and so sorts first when ascending.
    EXPECT_EQ (library.entries[(size_t) view->rows.front()].title, "No Tempo");
    EXPECT_EQ (library.entries[(size_t) view->rows.back()].title, "Fast");
    header.setSortColumnId (7, false);
    test::deliverQueuedMessages();
    EXPECT_FALSE (view->sortForwards);
    EXPECT_EQ (library.entries[(size_t) view->rows.front()].title, "Fast");

    // the mix dot and cover columns carry no sort flag, so a header click
    // on them never sorts; a click on TITLE does
    for (int id : { 1, 3 })
    {
        header.columnClicked (id, {});
        test::deliverQueuedMessages();
        EXPECT_EQ (view->sortColumn, 7) << id;
    }
    // After the two refused clicks this shows that columnClicked() does sort when the column
    // allows it.
    header.columnClicked (4, {});
    test::deliverQueuedMessages();
    EXPECT_EQ (view->sortColumn, 4);
}

TEST_F (BrowserTest, DoubleClickChoosesTheDeck)
{
    std::vector<std::pair<int, bool>> loads;
    view->onLoad = [&] (const juce::File&, int d, bool shift) { loads.emplace_back (d, shift); };
    const juce::Point<float> at (5, 5);
    const auto plain = test::mouseOn (view->table, at, at);
    const auto shifted = test::mouseOn (view->table, at, at, juce::ModifierKeys::shiftModifier);

    // Nothing is audible, so the first deck is taken. Next deck 1 plays and deck 2 is chosen, and
    // when both play it falls back to the first. The shift state is passed on as it is.
    view->cellDoubleClicked (0, 4, plain);
    deck (0, "8A", 126, true);
    view->cellDoubleClicked (0, 4, shifted);
    deck (1, "8A", 126, true);
    view->cellDoubleClicked (0, 4, plain);
    EXPECT_EQ (loads, (std::vector<std::pair<int, bool>> { { 0, false }, { 1, true }, { 0, false } }));

    loads.clear();
    view->setDecks (4);
    view->setSide (1);
    // The right browser chooses the same way, but among decks 2 and 4, which are indexes 1 and 3.
    view->cellDoubleClicked (0, 7, plain);   // 2 audible: deck 4
    deck (3, "8A", 126, true);
    view->cellDoubleClicked (0, 7, plain);   // both audible: deck 2
    EXPECT_EQ (loads, (std::vector<std::pair<int, bool>> { { 3, false }, { 1, false } }));

    // DIG RETURN, through the browser's key and through the table's
    loads.clear();
    view->setSide (-1);
    view->setDig (true);
    view->table.selectRow (1);
    // Decks 1, 2 and 4 are audible from the steps above, so deck 3 is the free one and both ways
    // of pressing RETURN have to find it.
    engine.decks[2].status.audible = false;
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    view->returnKeyPressed (1);
    EXPECT_EQ (loads, (std::vector<std::pair<int, bool>> { { 2, false }, { 2, false } }));
}

TEST_F (BrowserTest, PopupClickPicksTheRowAndOpensItsTagMenu)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "menus need a display";
    test::quietXErrors();
    int activated = 0;
    view->onActivated = [&] { ++activated; };
    const juce::Point<float> at (5, 5);
    // A dismissed menu's window goes only later, so the clicks that open
    // nothing come first.
    view->cellClicked (2, 4, test::mouseOn (view->table, at, at));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());   // a plain click opens nothing
    // A right click on empty space below the rows has no track to open tags for.
    view->cellClicked (99, 4, test::mouseOn (view->table, at, at, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());   // nor one below the rows

    view->cellClicked (4, 3, test::mouseOn (view->table, at, at, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (view->table.getSelectedRow(), 4);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());   // the tag menu was open
    // Each of the three clicks makes this browser the active one, including the one below the
    // rows.
    EXPECT_EQ (activated, 3);
}

TEST_F (BrowserTest, DragDescription)
{
    juce::SparseSet<int> picked;
    // The end of a range is not part of it, so this is row 2 alone.
    picked.addRange ({ 2, 3 });
    EXPECT_EQ (view->getDragSourceDescription (picked).toString(),
               library.entries[(size_t) view->rows[2]].file.getFullPathName());
    juce::SparseSet<int> beyond;
    beyond.addRange ({ 40, 41 });
    // A void description tells JUCE's list to start no drag.
    EXPECT_TRUE (view->getDragSourceDescription (beyond).isVoid());
    EXPECT_TRUE (view->getDragSourceDescription ({}).isVoid());
}

TEST_F (BrowserTest, DropTable)
{
    library.crates = { { "WARM UP", {} } };
    view->refreshList();
    // Taller than the usual 300, so that the side list has more room for the crate's row.
    view->setBounds (0, 0, 1416, 400);
    juce::StringArray said;
    int folderChanges = 0;
    view->onSay = [&] (const juce::String& s) { said.add (s); };
    view->onFoldersChanged = [&] { ++folderChanges; };

    // Finds the first crate row and returns its centre in the view's coordinates, which
    // filesDropped() expects. The loop has no end test, so a crate has to exist.
    auto crateSpot = [&]
    {
        const auto rows = view->sideRows();
        int crateRow = 0;
        while (rows[(size_t) crateRow].kind != 3)
            ++crateRow;
        return view->sideList.getRowPosition (crateRow, true).getCentre() + view->sideList.getPosition();
    };
    auto crateAt = crateSpot();
    const auto tableAt = view->table.getBounds().getCentre();

    auto one = support.root.getChildFile ("drops/one.wav"), two = support.root.getChildFile ("drops/two.flac");
    auto text = support.root.getChildFile ("drops/read me.txt");
    auto folderA = support.root.getChildFile ("drops/A"), folderB = support.root.getChildFile ("drops/B");
    for (auto f : { one, two, text })
        f.create();
    folderA.createDirectory();
    folderB.createDirectory();

    view->filesDropped ({ one.getFullPathName(), two.getFullPathName(), text.getFullPathName() }, crateAt.x, crateAt.y);
    // The same files again: the message still counts what was dropped, but the crate holds them
    // once.
    view->filesDropped ({ one.getFullPathName(), two.getFullPathName() }, crateAt.x, crateAt.y);
    EXPECT_EQ (said.joinIntoString ("|"), "2 tracks into WARM UP|2 tracks into WARM UP");
    EXPECT_EQ (library.crates[0].files.size(), 2);

    // a folder on a crate row does nothing; elsewhere both folders become one change
    view->filesDropped ({ folderA.getFullPathName() }, crateAt.x, crateAt.y);
    EXPECT_EQ (library.crates[0].files.size(), 2);
    EXPECT_EQ (folderChanges, 0);
    const auto before = library.folders;
    // Two folders and a text file in one drop: the text file is passed over, and both folders are
    // added before the single notification.
    view->filesDropped ({ folderA.getFullPathName(), text.getFullPathName(), folderB.getFullPathName() }, tableAt.x, tableAt.y);
    EXPECT_EQ (folderChanges, 1);
    EXPECT_EQ (library.folders.size(), before.size() + 2);
    EXPECT_TRUE (library.folders.contains (folderB.getFullPathName()));

    // The list has to take in its new rows first, or the position asked for next would be the old
    // one.
    view->sideList.updateContent();
    crateAt = crateSpot();   // the new folders moved the crate row down

    // what the file manager never sends as a plain path is ignored, quietly
    const juce::StringArray hostile { "file://host/x", "http://a/b.mp3", "#comment", "relative/dir", "~root",
                                      folderA.getFullPathName() + "\n/etc", "", "/" + juce::String ("a\tb.mp3") };
    said.clear();
    view->filesDropped (hostile, tableAt.x, tableAt.y);
    EXPECT_EQ (folderChanges, 1);
    // On a crate the drop still answers with a count, which is 0 as no name was accepted.
    view->filesDropped (hostile, crateAt.x, crateAt.y);
    EXPECT_EQ (library.crates[0].files.size(), 2);
    EXPECT_EQ (said.joinIntoString ("|"), "0 tracks into WARM UP");
    library.setFolders ({});
}

TEST_F (BrowserTest, DigitKeysSetTheEnergy)
{
    juce::StringArray said, steps;
    view->onSay = [&] (const juce::String& s) { said.add (s); };
    view->onStep = [&] (const juce::String& name, std::function<void()>, std::function<void()>) { steps.add (name); };

    // Returning false lets the key go on to whoever handles it next.
    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('3', {}, '3')));   // nothing picked
    pick ("Late");
    EXPECT_TRUE (view->keyPressed (juce::KeyPress ('3', {}, '3')));
    // Late is entry 5. The energy is stored with the file's tags, and the entry is checked as well
    // at the end.
    EXPECT_EQ (library.tagsFor (library.entries[5].file).energy, 3);
    EXPECT_TRUE (view->keyPressed (juce::KeyPress ('0', {}, '0')));
    // Energies are 0 to 5, with 0 for none. A 6, or a digit with shift, is left to others and adds
    // no step.
    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('6', {}, '6')));
    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('3', juce::ModifierKeys::shiftModifier, '3')));
    EXPECT_EQ (said.joinIntoString ("|"), "Late: ENERGY 3|Late: ENERGY none");
    EXPECT_EQ (steps.joinIntoString ("|"), "Late|Late");
    EXPECT_EQ (library.entries[5].energy, 0);
}

TEST_F (BrowserTest, LibraryChangesRefilterAtMostOncePer500Ms)
{
    double now = 10000;
    LibraryView right (library, engine), digView (library, engine);
    std::vector<LibraryView*> browsers { view.get(), &right, &digView };
    // Replaces the gate's clock with a variable in milliseconds, so the test moves time on without
    // waiting.
    for (auto* b : browsers)
        b->listGate.clock = [&] { return now; };
    // One counter for three browsers, as they share the library's index.
    const int builds = view->index->builds;
    std::vector<int> before;
    for (auto* b : browsers)
        before.push_back (b->filterRuns());

    // 50 library changes within 100 ms, each refreshing the three browsers
    for (int i = 0; i < 50; ++i)
    {
        library.entries[(size_t) (i % 10)].note = "change " + juce::String (i);
        library.changed();
        for (auto* b : browsers)
            b->refreshList();
        // 50 steps of 2 ms end at 10100. The first refresh filters at once, and the other 49 fall
        // inside the 500 ms.
        now += 2;
    }
    for (size_t k = 0; k < browsers.size(); ++k)
        EXPECT_EQ (browsers[k]->filterRuns() - before[k], 1) << k;
    EXPECT_EQ (view->index->builds, builds + 1);   // one rebuild shared by all three

    // the rest of the burst arrives once the 500 ms are over
    now += 350;
    for (auto* b : browsers)
        b->refresh();
    for (size_t k = 0; k < browsers.size(); ++k)
        EXPECT_EQ (browsers[k]->filterRuns() - before[k], 1) << k;
    now += 60;
    for (auto* b : browsers)
        b->refresh();
    for (size_t k = 0; k < browsers.size(); ++k)
        EXPECT_EQ (browsers[k]->filterRuns() - before[k], 2) << k;
    EXPECT_EQ (view->index->builds, builds + 2);
    // The last note of the burst has to be found, which shows that the held-back run used the
    // newest state and not that of the first change.
    type ("change 49");
    EXPECT_EQ (view->rows.size(), 1u);
}

TEST_F (BrowserTest, RefreshListEmptiesTheCoverCache)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    // Drawing a cover is what puts it in the cache; the file behind it is empty, and still one
    // entry is expected.
    drawCover (g, { 0, 0, 40, 40 }, library.entries[0].file, juce::Colours::red, 2);
    EXPECT_GE (coversCached(), 1);
    // Far ahead of any earlier run, so the gate cannot hold this refresh back.
    view->listGate.clock = [] { return 1.0e9; };
    view->refreshList();
    EXPECT_EQ (coversCached(), 0);
}

TEST_F (BrowserTest, TheTableTakesTheFocusGivenToTheBrowser)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "focus needs a display";
    test::quietXErrors();
    // A component needs a native window of its own before it can be given the keyboard.
    view->addToDesktop (0);
    view->setVisible (true);
    view->grabKeyboardFocus();
    // Passing true also counts the focus of a child, here of whatever inside the table holds it.
    EXPECT_TRUE (view->table.hasKeyboardFocus (true));
    EXPECT_FALSE (view->searchBox.hasKeyboardFocus (true));
    view->removeFromDesktop();
}

TEST_F (BrowserTest, SearchBoxKeysMatchAndThePreviewFollowingThePick)
{
    int activated = 0;
    view->onActivated = [&] { ++activated; };
    // The handler is called directly, in place of a key press that would need the focus.
    view->searchBox.onReturnKey();
    EXPECT_EQ (view->table.getSelectedRow(), 0);   // RETURN picks the first row, loads nothing
    type ("house");
    view->searchBox.onEscapeKey();
    EXPECT_TRUE (view->searchBox.isEmpty());
    EXPECT_EQ (view->rows.size(), 10u);

    // A triggered click arrives as a message, so the button's state is right only after the queue
    // is delivered.
    view->matchButton.triggerClick();
    test::deliverQueuedMessages();
    EXPECT_TRUE (view->matchButton.getToggleState());
    EXPECT_EQ (activated, 2);   // Escape emptying the text is a change too, then MATCH

    // DIG: while the preview plays, picking another row moves it there at 25 %
    std::vector<std::pair<juce::String, double>> listens;
    // The view polls this through listenPosition. From 0 up it is the place in the playing
    // preview, and below 0 nothing plays.
    double position = 0.4;
    view->setDig (true);
    view->listenPosition = [&] { return position; };
    view->onListen = [&] (const juce::File& f, double at) { listens.emplace_back (f.getFileNameWithoutExtension(), at); };
    // The view notices a changed pick when it is refreshed, so each refresh is one poll. The
    // second refresh after picking Sun must not start it again.
    view->refresh();
    pick ("Sun");
    view->refresh();
    view->refresh();
    ASSERT_EQ (listens.size(), 2u);   // the first poll saw the first pick, then Sun once
    EXPECT_EQ (listens.back(), std::make_pair (juce::String ("Sun"), 0.25));
    EXPECT_EQ (view->listenButton.getButtonText(), "STOP");
    // The preview has ended, so the button goes back to LISTEN, and a new pick stays silent.
    position = -1;
    pick ("Late");
    view->refresh();
    EXPECT_EQ (listens.size(), 2u);   // not previewing: the pick does not start one
    EXPECT_EQ (view->listenButton.getButtonText(), "LISTEN");
}
