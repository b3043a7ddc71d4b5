// A scan's result replaces the library's entries while the browsers' list
// refreshes may be held back by their gate: every browser's rows must follow
// in the same message, through the window's own path (Library::scanned ->
// onChange -> libraryChanged -> the browsers).

#include "WindowTestSupport.h"

#include "window/DigWindow.h"

namespace corandel
{
namespace
{

class RescanTest : public test::MainWindowTest
{
protected:
    RescanTest()
    {
        for (auto name : { "a", "b", "c" })
            support.music.getChildFile (name).createDirectory();
    }

    juce::String folder (const juce::String& name) const { return support.music.getChildFile (name).getFullPathName(); }

    // What a scan of these folders finds: twenty tracks each, artist "a00"..,
    // so that the default order is folder by folder; `extra` adds one track
    // at the head of folder a (a file copied in since the last scan).
    std::vector<Entry> scanOf (const juce::StringArray& names, bool extra = false)
    {
        std::vector<Entry> list;
        auto add = [&] (const juce::String& name, const juce::String& artist)
        {
            Entry e;
            e.file = juce::File (folder (name)).getChildFile (artist + ".wav");
            e.file.create();
            e.title = artist;
            e.artist = artist;
            e.analysed = true;
            list.push_back (e);
        };
        for (const auto& name : names)
        {
            if (extra && name == "a")
                add (name, "a-new");
            for (int i = 0; i < 20; ++i)
                add (name, name + juce::String (i).paddedLeft ('0', 2));
        }
        return list;
    }

    // The window on the test's clock, with these folders scanned.
    MainComponent& openWith (const juce::StringArray& names)
    {
        auto& m = open();
        for (auto* b : { &m.browser, &m.rightBrowser, &m.digBrowser })
            b->listGate.clock = [this] { return now; };
        library.folders.clear();
        for (const auto& name : names)
            library.folders.add (folder (name));
        library.scanned (scanOf (names));
        return m;
    }

    // Every row of every browser indexes an entry, and the rows are the ones
    // the browser's scope shows now.
    void expectRowsOnEntries (MainComponent& m, size_t shownByMain)
    {
        for (auto* b : { &m.browser, &m.rightBrowser, &m.digBrowser })
            for (int r : b->rows)
                ASSERT_TRUE (juce::isPositiveAndBelow (r, (int) library.entries.size()));
        EXPECT_EQ (m.browser.rows.size(), shownByMain);
    }

    double now = 1.0e7;
};

// REMOVE of the folder whose last row is picked; the rescan comes back 60 ms
// later, well inside the browser's 500 ms.
TEST_F (RescanTest, RemovingThePickedTracksFolderLeavesNoRowPastTheEntries)
{
    auto& m = openWith ({ "a", "b" });
    auto& view = m.browser;
    view.setScope ({ 1, 1 });
    view.filter();
    ASSERT_EQ (view.rows.size(), 20u);
    view.table.selectRow (19);
    ASSERT_NE (view.pickedEntry(), nullptr);
    EXPECT_EQ (view.pickedEntry()->artist, "b19");

    now += 100;
    view.removePicked();
    EXPECT_EQ (view.rows.size(), 40u);   // ALL MUSIC, the folder's tracks still there until the scan says
    now += 60;
    library.scanned (scanOf ({ "a" }));

    expectRowsOnEntries (m, 20);
    view.refresh();
    m.timerCallback();
    EXPECT_EQ (view.pickedEntry(), nullptr);
    EXPECT_EQ (view.getDragSourceDescription (view.table.getSelectedRows()).toString(), "");
    EXPECT_EQ (view.cellLook (39, 4, false).text, "");
}

// A rescan that finds one new file moves every later entry down one place:
// the digit keys, loads and drags act on the picked track, not on its
// neighbour at the old place.
TEST_F (RescanTest, ARescanThatShiftsTheEntriesKeepsThePickOnItsTrack)
{
    auto& m = openWith ({ "a", "b" });
    auto& view = m.browser;
    view.table.selectRow (25);
    ASSERT_NE (view.pickedEntry(), nullptr);
    const auto picked = view.pickedEntry()->file;
    ASSERT_EQ (picked.getFileNameWithoutExtension(), "b05");

    now += 100;
    library.changed();   // a tag edited somewhere: the list refresh is due now, the gate closes
    now += 60;
    library.scanned (scanOf ({ "a", "b" }, true));

    expectRowsOnEntries (m, 41);
    ASSERT_NE (view.pickedEntry(), nullptr);
    EXPECT_EQ (view.pickedEntry()->file, picked);
    EXPECT_EQ (view.cellLook (view.table.getSelectedRow(), 4, true).text, "b05");
    EXPECT_EQ (view.getDragSourceDescription (view.table.getSelectedRows()).toString(), picked.getFullPathName());

    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('3', {}, '3')));
    EXPECT_EQ (library.tagsFor (picked).energy, 3);
    juce::File loaded;
    view.onLoad = [&] (const juce::File& file, int, bool) { loaded = file; };
    view.loadSelected (0, false);
    EXPECT_EQ (loaded, picked);
}

// The DIG browser's window was never opened: its rows still let go of
// replaced entries, and it shows the new ones as soon as it is opened.
TEST_F (RescanTest, TheHiddenDigBrowserShowsTheNewEntriesWhenOpened)
{
    auto& m = openWith ({ "a", "b" });
    m.digBrowser.filter();
    ASSERT_EQ (m.digBrowser.rows.size(), 40u);

    now += 100;
    library.changed();
    now += 60;
    library.scanned (scanOf ({ "a" }));
    expectRowsOnEntries (m, 20);

    m.showDig (true);
    EXPECT_EQ (m.digBrowser.rows.size(), 20u);
    m.showDig (false);
}

// One browser takes a folder or a crate out; the other browser's scope
// stays on the folder or crate it showed, not on the next one up the list.
TEST_F (RescanTest, AnotherBrowsersRemovalLeavesTheScopeOnItsFolderOrCrate)
{
    auto& m = openWith ({ "a", "b", "c" });
    m.setSideBrowsers (true);
    for (auto name : { "ONE", "TWO" })
    {
        Crate crate;
        crate.name = name;
        crate.files.add (folder (name == juce::String ("ONE") ? "a" : "c") + "/x.wav");
        library.crates.push_back (crate);
    }
    library.changed();

    auto& left = m.browser;
    auto& right = m.rightBrowser;
    left.setScope ({ 1, 1 });
    left.filter();
    right.setScope ({ 1, 0 });
    right.filter();
    now += 100;
    right.removePicked();
    EXPECT_EQ (left.scope, (ui::LibraryView::Side { 1, 0 }));
    ASSERT_EQ (left.rows.size(), 20u);
    EXPECT_TRUE (left.pickedEntry() == nullptr);
    EXPECT_EQ (left.cellLook (0, 4, false).text, "b00");

    left.setScope ({ 3, 1 });
    left.filter();
    right.setScope ({ 3, 0 });
    now += 100;
    right.removePicked();
    EXPECT_EQ (left.scope, (ui::LibraryView::Side { 3, 0 }));
    ASSERT_LT (left.scope.index, (int) library.crates.size());
    EXPECT_EQ (library.crates[(size_t) left.scope.index].name, "TWO");
}

} // namespace
} // namespace corandel
