/*
 * Checks the browser's side list: its rows and painting, adding, removing and renaming folders and
 * crates, drops onto crates, and showing a track in the file manager. The tests call the view
 * directly, then compare the library's folders and crates, the status messages gathered in said
 * and the undo steps gathered in steps. Rows run ALL MUSIC, the folders, the CRATES header, then
 * the crates, so with the fixture's two folders the first crate is row 4. A scope pairs a kind
 * with an index: 1 is a folder, 2 the CRATES header, 3 a crate.
 */
#include "BrowserEdits.h"

#include "browser/FileManager.h"
#include "library/Folders.h"

using namespace corandel;
using namespace corandel::test;

namespace
{
class SideListTest : public EditFixture
{
protected:
    // Makes a real folder below the test's root, with any missing parents, so "Music/House" also
    // creates Music.
    juce::File folder (const juce::String& relative)
    {
        auto f = support.root.getChildFile (relative);
        f.createDirectory();
        return f;
    }

    // Draws one row through the list's model, without the list's own selected flag, so any fill
    // must come from the view's scope or from dropRow.
    juce::Image paintRow (int row, int w = 200, int h = 22)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // The panel colour goes down first, so a pixel the row leaves alone still compares equal
        // to it.
        g.fillAll (look::pal().panel);
        view->folderModel.paintListBoxItem (row, g, w, h, false);
        return image;
    }
};
} // namespace

TEST_F (SideListTest, RowsOfAnEmptyLibrary)
{
    library.entries.clear();
    library.folders.clear();
    const auto rows = view->sideRows();
    ASSERT_EQ (rows.size(), 2u);
    // The CRATES header stays even with no crates under it.
    EXPECT_EQ (rows[1], (ui::LibraryView::Side { 2, 0 }));
    EXPECT_EQ (view->folderModel.getNumRows(), 2);
}

TEST_F (SideListTest, PickedAndDropRowsAreFilled)
{
    library.crates = { { "WARM UP", { "/a.wav" } } };
    const auto& p = look::pal();
    const int crateRow = 4;   // ALL MUSIC, two folders, CRATES, the crate
    EXPECT_EQ (paintRow (crateRow).getPixelAt (2, 2), p.panel) << "not picked: no fill";
    view->scope = { 3, 0 };
    EXPECT_NE (paintRow (crateRow).getPixelAt (2, 2), p.panel);
    view->sideList.dropRow = crateRow;
    // Alpha 0x40 is 64 of 255, about a quarter of the deck colour over the panel. The row is still
    // picked here, yet the drop tint alone is expected. Blending rounds, hence the tolerance of 1
    // per channel.
    const auto drop = paintRow (crateRow).getPixelAt (2, 2), expected = p.panel.overlaidWith (p.deck1.withAlpha ((juce::uint8) 0x40));
    EXPECT_NEAR (drop.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (drop.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (drop.getBlue(), expected.getBlue(), 1);
    view->scope = { 2, 0 };
    EXPECT_EQ (paintRow (3).getPixelAt (2, 2), p.panel) << "the CRATES header is never picked";
    paintRow (99);   // nothing to draw, nothing breaks
}

TEST_F (SideListTest, AddFolderKeepsFoldersFromNesting)
{
    const auto music = folder ("Music"), house = folder ("Music/House"), techno = folder ("Music/Techno");
    library.setFolders ({ house.getFullPathName(), techno.getFullPathName() });

    // One folder to add, the whole status text expected (empty when nothing is said) and the
    // library's folders afterwards.
    struct Case
    {
        juce::File added;
        juce::String text;
        juce::StringArray folders;
    };
    const juce::StringArray both { house.getFullPathName(), techno.getFullPathName() };
    const auto newline = folder ("Bad");
    // The order matters: the refused cases leave House and Techno in place for the next one. Music
    // comes last because it succeeds, and as the parent of both it replaces them with a single
    // entry.
    const std::vector<Case> cases {
        { juce::File ("/"), "the whole disk (/) can't be a library folder; add your music folders instead", both },
        { juce::File ("/proc"), "/proc is a system folder, not a library folder", both },
        { juce::File (newline.getFullPathName() + "\n/etc"), {}, both },   // not a folder: nothing said
        { folder ("Line\nBreak"), "a folder name with a line break or a control character can't be a library folder", both },
        { folder ("Music/House/Deep"), "Deep is already in the library (inside House)", both },
        { juce::File (house.getFullPathName().toUpperCase()), {}, both },
        { support.root.getChildFile ("missing"), {}, both },
        { music, "reading Music...  Ctrl+Z takes it out again", { music.getFullPathName() } },
    };
    for (const auto& c : cases)
    {
        // Only the messages are cleared between cases; steps keeps growing, so the count after the
        // loop covers all the cases.
        said.clear();
        view->addFolder (c.added);
        EXPECT_EQ (said.joinIntoString ("|"), c.text) << c.added.getFullPathName();
        EXPECT_EQ (library.folders, c.folders) << c.added.getFullPathName();
    }
    ASSERT_EQ (steps.size(), 1u) << "only the change is a step";
    EXPECT_EQ (steps[0].name, "folder Music");
    // Undo has to restore the two folders that Music replaced, in their old order, not just take
    // Music out.
    steps[0].undo();
    EXPECT_EQ (library.folders, both);
    steps[0].redo();
    EXPECT_EQ (library.folders, juce::StringArray { music.getFullPathName() });
}

TEST_F (SideListTest, FolderMenuOverAFakeHomeAndDrives)
{
    const ScopedHome home (folder ("home"));
    const auto drives = folder ("media");
    setMountedDrivesRoot (drives);
    folder ("home/Music");
    folder ("home/Desktop");
    folder ("media/STICK");
    folder ("media/Archive");
    drives.getChildFile ("LINK").createSymbolicLink (folder ("elsewhere"), true);
    library.setFolders ({ home.folder.getChildFile ("Music").getFullPathName() });

    // The same list of places goes to the menu and to folderChosen, because the chosen number is
    // looked up against it.
    const auto places = ui::LibraryView::folderPlaces();
    const auto items = itemsOf (view->folderMenu (places));
    juce::StringArray shown;
    // A plus marks a ticked entry and a minus a disabled one. Music is already in the library, so
    // it is ticked; Downloads and Documents were never made in this home, so they are disabled.
    for (const auto& i : items)
        shown.add (i.path + (i.ticked ? " +" : "") + (i.enabled ? "" : " -"));
    EXPECT_EQ (shown.joinIntoString ("|"),
               "MUSIC +|DESKTOP|DOWNLOADS -|DOCUMENTS -|DRIVE  Archive|DRIVE  STICK|CHOOSE A FOLDER...");

    const auto before = library.folders;
    view->folderChosen (0, places);   // the menu dismissed
    EXPECT_EQ (library.folders, before);
    // Menu numbers start at 1, as 0 means dismissed: four home places take 1 to 4, Archive is 5
    // and STICK 6.
    view->folderChosen (6, places);
    EXPECT_TRUE (library.folders.contains (drives.getChildFile ("STICK").getFullPathName()));

    // CHOOSE A FOLDER asks the chooser; a cancelled one changes nothing
    juce::File answer;
    juce::String title;
    // Stands in for the chooser and replies at once. It captures answer by reference, so the empty
    // file acts as a cancel first and the same lambda later returns a real folder.
    view->chooseFile = [&] (const juce::String& t, const juce::String&, bool folders, std::function<void (const juce::File&)> done)
    {
        title = t;
        EXPECT_TRUE (folders);
        done (answer);
    };
    const auto count = library.folders.size();
    view->folderChosen (1000, places);
    EXPECT_EQ (library.folders.size(), count);
    answer = folder ("Chosen");
    view->folderChosen (1000, places);
    EXPECT_EQ (title, "A music folder");
    EXPECT_TRUE (library.folders.contains (answer.getFullPathName()));
    // The drives root is set outside the fixture, so it is cleared here.
    setMountedDrivesRoot ({});
}

TEST_F (SideListTest, RemoveFoldersAndCrates)
{
    const auto a = library.folders[0], b = library.folders[1];
    int folderChanges = 0;
    // Counts one call each for the removal, its undo and its redo, which makes the 3 expected
    // below.
    view->onFoldersChanged = [&] { ++folderChanges; };

    view->scope = { 1, 0 };
    view->removePicked();
    EXPECT_EQ (library.folders, juce::StringArray { b });
    EXPECT_EQ (view->scope, (ui::LibraryView::Side {}));
    EXPECT_EQ (said[0], "FOLDER A OUT OF THE LIBRARY (THE FILES STAY).  Ctrl+Z BRINGS IT BACK");
    ASSERT_EQ (steps.size(), 1u);
    EXPECT_EQ (steps[0].name, "folder a");
    steps[0].undo();
    EXPECT_EQ (library.folders, (juce::StringArray { a, b }));
    EXPECT_TRUE (library.scanning.load()) << "the scan starts again";
    steps[0].redo();
    EXPECT_EQ (library.folders, juce::StringArray { b });
    EXPECT_EQ (folderChanges, 3);

    // a stale index or ALL MUSIC removes nothing
    view->scope = { 1, 7 };
    view->removePicked();
    // The second call runs with whatever scope the first one left behind.
    view->removePicked();
    EXPECT_EQ (library.folders.size(), 1);
    EXPECT_EQ (steps.size(), 1u);

    library.crates = { { "WARM UP", {} }, { "LATE", {} } };
    int removed = -1;
    // With a handler set, the view only passes on the crate's index and leaves the library alone.
    view->onRemoveCrate = [&] (int i) { removed = i; };
    view->scope = { 3, 1 };
    view->removePicked();
    EXPECT_EQ (removed, 1);
    EXPECT_EQ (library.crates.size(), 2u) << "the main window removes it";
    // Without a handler the view removes the crate itself and says so.
    view->onRemoveCrate = nullptr;
    view->scope = { 3, 0 };
    said.clear();
    view->removePicked();
    EXPECT_EQ (library.crates.size(), 1u);
    EXPECT_EQ (said[0], "the crate WARM UP is gone (its tracks are where they were)");
}

TEST_F (SideListTest, RenameRules)
{
    library.crates = { { "WARM UP", {} } };
    // The name is trimmed and put in capitals. A blank name or an index past the last crate
    // changes nothing, and even the rename that works adds no undo step.
    view->renameCrate (0, "  friday late ");
    EXPECT_EQ (library.crates[0].name, "FRIDAY LATE");
    view->renameCrate (0, "   ");
    view->renameCrate (3, "X");
    EXPECT_EQ (library.crates[0].name, "FRIDAY LATE");
    EXPECT_TRUE (steps.empty());

    // The rest opens a real dialog, so it is left out where there is no display.
    if (! haveDisplay())
        return;
    quietXErrors();
    view->folderModel.listBoxItemDoubleClicked (4, test::mouseOn (view->sideList, {}, {}));
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "CRATE");
    EXPECT_EQ (dialog()->getTextEditorContents ("name"), "FRIDAY LATE");
    answer ("name", "sunday", 1);
    EXPECT_EQ (library.crates[0].name, "SUNDAY");

    // a crate above goes while the dialog is open: the one asked about is renamed
    library.crates = { { "EARLY", {} }, { "LATE", {} } };
    // The crates were replaced directly, so the list has to be told before row 5, the second
    // crate, is used.
    view->sideList.updateContent();
    view->folderModel.listBoxItemDoubleClicked (5, test::mouseOn (view->sideList, {}, {}));
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTextEditorContents ("name"), "LATE");
    // LATE moves from index 1 to 0 while its dialog is open, so a rename by the remembered index
    // would miss it.
    library.removeCrate (0);
    answer ("name", "after", 1);
    ASSERT_EQ (library.crates.size(), 1u);
    EXPECT_EQ (library.crates[0].name, "AFTER");
}

TEST_F (SideListTest, RowsDroppedOnCrates)
{
    library.crates = { { "WARM UP", {} } };
    const auto sun = fileOf ("Sun").getFullPathName();
    const int crateRow = 4;
    view->dropOnCrateRow (crateRow, sun);
    // A second drop of the same track reports success again but does not list the file twice.
    view->dropOnCrateRow (crateRow, sun);
    EXPECT_EQ (library.crates[0].files, juce::StringArray { sun });
    EXPECT_EQ (said.joinIntoString ("|"), "Sun is in WARM UP|Sun is in WARM UP");

    said.clear();
    // ALL MUSIC, both folders, a row past the end and no row at all: none takes a track.
    for (int row : { 0, 1, 2, 9, -1 })
        view->dropOnCrateRow (row, sun);
    // An empty path, a missing file, a folder and a relative path are all ignored without a
    // message.
    for (const auto& path : { juce::String(), juce::String ("/no/such.wav"), support.music.getFullPathName(),
                              juce::String ("relative.wav") })
        view->dropOnCrateRow (crateRow, path);
    EXPECT_EQ (library.crates[0].files.size(), 1);
    EXPECT_TRUE (said.isEmpty());
    EXPECT_EQ (library.crates.size(), 1u);

    // the drag shows where it would land
    view->sideList.setBounds (0, 0, 200, 200);
    view->sideList.updateContent();
    const auto centre = view->sideList.getRowPosition (crateRow, true).getCentre();
    juce::DragAndDropTarget::SourceDetails over (sun, nullptr, centre);
    view->sideList.itemDragMove (over);
    EXPECT_EQ (view->sideList.dropRow, crateRow);
    view->sideList.itemDragMove (juce::DragAndDropTarget::SourceDetails (sun, nullptr, { 10, 190 }));
    EXPECT_EQ (view->sideList.dropRow, -1) << "below the last row";
    // Marks the crate row again, so that the check after the drop shows the drop itself clearing
    // the mark.
    view->sideList.itemDragMove (over);
    view->sideList.itemDropped (over);
    EXPECT_EQ (view->sideList.dropRow, -1);
}

TEST_F (SideListTest, ShowInFileManagerHandsTheFolderOverAsOneArgument)
{
    // a stand-in xdg-open that writes down its arguments
    const auto bin = folder ("bin");
    const auto log = support.root.getChildFile ("args.txt");
    const auto script = bin.getChildFile ("xdg-open");
    // Writes the argument count, then each argument on its own line. Output goes to a temporary
    // name and is moved into place when finished, so waiting for the log never finds it half
    // written.
    script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log.getFullPathName() + ".tmp'\nmv '"
                            + log.getFullPathName() + ".tmp' '" + log.getFullPathName() + "'\n", false, false, "\n");
    script.setExecutePermission (true);
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    // A shell would run parts of this name; it must arrive unchanged as one argument.
    const auto hostile = folder ("shows/$(touch pwned) `touch pwned2`; touch pwned3 'q\"");
    const auto track = hostile.getChildFile ("a.wav");
    track.create();
    view->showInFileManager (track);
    EXPECT_TRUE (said.isEmpty());
    // The script runs as a separate process, so its log has to be waited for.
    const bool arrived = pumpUntil ([&] { return log.existsAsFile(); }, 10000);
    ASSERT_TRUE (arrived);
    EXPECT_EQ (log.loadFileAsString(), "1\n" + hostile.getFullPathName() + "\n");
    // A touch run by a shell would leave its file in the working directory, so the likely ones are
    // searched.
    for (const auto& place : { juce::File::getCurrentWorkingDirectory(), hostile.getParentDirectory(), hostile, support.root })
        for (const char* name : { "pwned", "pwned2", "pwned3" })
            EXPECT_FALSE (place.getChildFile (name).exists()) << place.getFullPathName();

    // without xdg-open the status line says why
    ::setenv ("PATH", folder ("empty").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (ui::findXdgOpen(), juce::File());
    view->showInFileManager (track);
    ::setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_EQ (said.joinIntoString ("|"), "no file manager to show it in: xdg-open is missing (it comes with xdg-utils)");
}
