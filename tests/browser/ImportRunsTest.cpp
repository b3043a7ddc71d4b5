/*
 * Tests how a browser imports the collections of other DJ programs, from the menu to the merged
 * library. runImport() reads on another thread, and the result comes back through the message
 * queue, where it is merged and reported. The tests therefore pump messages until the expected
 * number of lines has been said: one when reading starts and one when the result is in. Several of
 * them destroy the view during an import, which sets the shared stop flag, waits for the reader
 * and drops its result.
 */
#include "BrowserEdits.h"

#include "browser/ImportRuns.h"
#include "library/importers/Importers.h"

#include <atomic>

using namespace corandel;
using namespace corandel::test;
using namespace corandel::ui;

namespace
{
class ImportRunsTest : public EditFixture
{
protected:
    // A rekordbox export naming one track of the library, in a crate "Set".
    juce::File rekordboxXml()
    {
        const auto track = fileOf ("Sun");
        const auto xml = support.root.getChildFile ("exports/rekordbox.xml");
        xml.getParentDirectory().createDirectory();
        // The playlist's Key refers to the TrackID in the collection, which is how the crate gets
        // its file. The colour and the tempo give the import one colour and one grid to count.
        xml.replaceWithText ("<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Location=\"file://localhost"
                             + track.getFullPathName() + "\" Colour=\"0xFF0000\"><TEMPO Bpm=\"124\" Inizio=\"0.1\"/></TRACK>"
                             "</COLLECTION><PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\"><NODE Type=\"1\" Name=\"Set\">"
                             "<TRACK Key=\"1\"/></NODE></NODE></PLAYLISTS></DJ_PLAYLISTS>");
        return xml;
    }

    void answerWith (const juce::File& file)
    {
        // Stands in for the file dialog and answers before importChosen() returns. An empty file
        // is what a cancelled dialog gives.
        view->chooseFile = [this, file] (const juce::String& title, const juce::String& pattern, bool folders,
                                         std::function<void (const juce::File&)> done)
        {
            asked.add (title + "|" + pattern + "|" + (folders ? "folders" : "files"));
            done (file);
        };
    }

    // A result with a name and nothing else, enough to tell by its report which import arrived.
    static ImportResult named (const juce::String& source)
    {
        ImportResult r;
        r.source = source;
        return r;
    }

    juce::StringArray asked;
};

juce::File makeNml (const juce::File& folder, juce::Time modified)
{
    const auto nml = folder.getChildFile ("collection.nml");
    folder.createDirectory();
    nml.replaceWithText ("<NML/>");
    // Set after writing, since writing the file sets its time to now.
    nml.setLastModificationTime (modified);
    return nml;
}
} // namespace

TEST_F (ImportRunsTest, FoundCollectionsAndTheMenu)
{
    // Points the home folder into the scratch folder for this test, so collections on the machine
    // running it are not found.
    const ScopedHome home (support.root.getChildFile ("home"));
    // Joins the item ids into one text, which is readable as long as the ids are single digits.
    auto ids = [] (const juce::PopupMenu& menu)
    {
        juce::String s;
        for (const auto& i : itemsOf (menu))
            s << i.id;
        return s;
    };
    EXPECT_EQ (foundTraktorCollection(), juce::File());
    EXPECT_EQ (foundSeratoFolder(), juce::File());
    // Ids 2 and 4 are the found Traktor and Serato collections, and are left out while nothing is
    // found.
    EXPECT_EQ (ids (importMenuFor ({}, {})), "0135") << "the header, then the items always there";

    const auto ni = home.folder.getChildFile ("Documents/Native Instruments");
    const auto now = juce::Time::getCurrentTime();
    const auto older = makeNml (ni.getChildFile ("Traktor 3.1"), now - juce::RelativeTime::days (2));
    const auto newer = makeNml (ni.getChildFile ("Traktor 3.2"), now - juce::RelativeTime::days (1));
    // Two folders to be passed over: one with the right name but no collection in it, and one with
    // the newest collection of all but the wrong name.
    ni.getChildFile ("Traktor Empty").createDirectory();
    makeNml (ni.getChildFile ("Maschine"), now);
    EXPECT_EQ (foundTraktorCollection(), newer);
    // The file's time decides, not the number in the folder name, so touching the older folder's
    // collection makes it the one found.
    older.setLastModificationTime (now);
    EXPECT_EQ (foundTraktorCollection(), older);

    home.folder.getChildFile ("Music/_Serato_").createDirectory();
    const auto serato = foundSeratoFolder();
    EXPECT_EQ (serato, home.folder.getChildFile ("Music/_Serato_"));
    const auto items = itemsOf (importMenuFor (older, serato));
    EXPECT_EQ (items[0].path, "IMPORT  (nothing in the other app changes)");
    EXPECT_EQ (itemWithId (items, 2)->path, "TRAKTOR  -  Traktor 3.1 / collection.nml");
    EXPECT_EQ (itemWithId (items, 4)->path, "SERATO  -  Music / _Serato_");
    older.deleteFile();
    // The menu checks the file again when it is built, so item 2 goes while Serato's item 4 stays.
    EXPECT_EQ (ids (importMenuFor (older, serato)), "01345") << "a collection gone since it was found";
}

TEST_F (ImportRunsTest, AChosenExportIsReadAwayAndMerged)
{
    int folderChanges = 0;
    view->onFoldersChanged = [&] { ++folderChanges; };
    // No file, as if the dialog had been cancelled.
    answerWith ({});
    view->importChosen (1, {}, {});
    EXPECT_TRUE (said.isEmpty()) << "a cancelled chooser says nothing";

    answerWith (rekordboxXml());
    view->importChosen (1, {}, {});
    EXPECT_EQ (asked.joinIntoString ("/"), "rekordbox's XML|*.xml|files/rekordbox's XML|*.xml|files");
    // Nothing has been pumped yet, so the result cannot have been merged, however fast the reader
    // was.
    EXPECT_EQ (said.joinIntoString ("|"), "IMPORT: reading ...");
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 2; }));
    EXPECT_EQ (said[1], "IMPORT rekordbox: 1 tracks, 1 crates, 0 hot cues, 1 grids, 1 colours / notes");
    ASSERT_EQ (library.crates.size(), 1u);
    EXPECT_EQ (library.crates[0].name, "Set");
    // The red of the export arrives as colour 1 of the library's own list.
    EXPECT_EQ (library.tagsFor (fileOf ("Sun")).colour, 1);
    EXPECT_EQ (folderChanges, 0) << "the track is in a library folder";
    EXPECT_EQ (view->sideRows().size(), 5u) << "the new crate shows";

    // the other choosers ask for what their importer reads
    answerWith ({});
    for (int id : { 3, 5 })
        view->importChosen (id, {}, {});
    // The first two entries of asked are the rekordbox questions from above, so Traktor's and
    // Serato's are at 2 and 3.
    EXPECT_EQ (asked[2], "Traktor's collection.nml|*.nml|files");
    EXPECT_EQ (asked[3], "A _Serato_ folder||folders");
}

TEST_F (ImportRunsTest, AFoundCollectionImportsAtOnceAndAFailureChangesNothing)
{
    library.crates = { { "MINE", { fileOf ("Sun").getFullPathName() } } };
    library.saveCrates();
    library.flushWrites();   // the crates file is written on the writer thread
    // Read after the flush, so it is the complete file to compare with once the import has failed.
    const auto crates = Library::libraryFolder().getChildFile ("crates.json").loadFileAsString();
    const auto wrong = support.root.getChildFile ("notes.txt");
    wrong.replaceWithText ("not a collection");
    // Id 2 takes the found collection passed in, so no chooser opens.
    view->importChosen (2, wrong, {});
    EXPECT_TRUE (asked.isEmpty());
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 2; }));
    EXPECT_TRUE (said[1].startsWith ("IMPORT Traktor: ")) << said[1];
    EXPECT_EQ (library.crates.size(), 1u);
    // Flushed again, so that a write wrongly queued by the failed import would be on disk before
    // the comparison.
    library.flushWrites();
    EXPECT_EQ (Library::libraryFolder().getChildFile ("crates.json").loadFileAsString(), crates);

    view->runImport ([] { ImportResult r; r.source = "rekordbox"; r.error = "not a rekordbox XML export"; return r; });
    // Each import adds two lines, so the second one is finished at four.
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 4; }));
    EXPECT_EQ (said[3], "IMPORT rekordbox: not a rekordbox XML export");
}

TEST_F (ImportRunsTest, AResultArrivingAfterItsBrowserIsDropped)
{
    std::atomic<bool> release { false }, ran { false };
    answerWith (rekordboxXml());
    const auto xml = rekordboxXml();
    // The flags are captured by reference. That holds because view.reset() below waits for the
    // reader, which therefore ends before these locals do.
    view->runImport ([&release, &ran, xml]
    {
        while (! release)
            juce::Thread::sleep (1);
        ran = true;
        return importer::rekordboxXml (xml);
    });
    // Has to come before the reset: the reset waits for a reader that is itself waiting for this
    // flag.
    release = true;
    view.reset();   // the window closes while the import runs: it is waited for
    EXPECT_TRUE (ran);
    // Delivers whatever the reader may have queued. The library still has to be untouched, and no
    // second line said.
    deliverQueuedMessages();
    EXPECT_TRUE (library.crates.empty());
    EXPECT_EQ (library.tagsFor (fileOf ("Sun")).colour, 0);
    EXPECT_EQ (said.joinIntoString ("|"), "IMPORT: reading ...");
}

TEST_F (ImportRunsTest, TwoImportsMergeInArrivalOrder)
{
    std::atomic<bool> first { false }, second { false };
    // Two readers, each held by its own flag. They have to run side by side: in a single queue TWO
    // would wait behind ONE, and the first pump below would time out.
    view->runImport ([&] { while (! first) juce::Thread::sleep (1); return named ("ONE"); });
    view->runImport ([&] { while (! second) juce::Thread::sleep (1); return named ("TWO"); });
    second = true;
    // Two "reading" lines and the report of TWO. ONE is still held, so its report can only come
    // fourth.
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 3; }));
    first = true;
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 4; }));
    EXPECT_EQ (said.joinIntoString ("|"), "IMPORT: reading ...|IMPORT: reading ...|"
                                          "IMPORT TWO: 0 tracks, 0 crates, 0 hot cues, 0 grids|"
                                          "IMPORT ONE: 0 tracks, 0 crates, 0 hot cues, 0 grids");
}

TEST_F (ImportRunsTest, QuittingDuringAnImportStopsItAndExitsCleanly)
{
    std::atomic<bool> started { false };
    // Taken before the view goes and copied into the reader, so the flag can still be read while
    // the browser is being destroyed.
    const auto stop = view->imports->stopping();
    view->runImport ([&started, stop]
    {
        started = true;
        while (! stop->load())   // an import that only ends when asked to
            juce::Thread::sleep (1);
        return ImportResult { "Serato", {}, {}, "stopped", 0 };
    });
    // Without this wait the view could go before the reader had begun, and the test would not
    // cover an import in progress.
    ASSERT_TRUE (pumpUntil ([&] { return started.load(); }));
    EXPECT_EQ (view->imports->running(), 1);
    // The reader has no other way out of its loop, so returning from here shows that the flag was
    // set and the reader waited for.
    view.reset();
    deliverQueuedMessages();
    EXPECT_EQ (said.joinIntoString ("|"), "IMPORT: reading ...");
}

// A result read just as the browser goes is not prepared any further and
// never merged: quitting waits for neither.
TEST_F (ImportRunsTest, AResultStillBeingPreparedWhenTheBrowserGoesMergesNothing)
{
    std::atomic<bool> started { false };
    const auto stop = view->imports->stopping();
    const auto sun = fileOf ("Sun");
    view->runImport ([&started, stop, sun]
    {
        started = true;
        while (! stop->load())
            juce::Thread::sleep (1);
        // Unlike the test above, this result has no error, so dropping it cannot rest on the
        // failure path.
        ImportResult r;   // read whole, as a reader that finished just then
        r.source = "rekordbox";
        ImportTrack t;
        t.path = sun;
        t.colour = 4;
        r.tracks = { t };
        r.crates = { { "LATE", { sun.getFullPathName() } } };
        return r;
    });
    ASSERT_TRUE (pumpUntil ([&] { return started.load(); }));
    view.reset();
    deliverQueuedMessages();
    EXPECT_EQ (said.joinIntoString ("|"), "IMPORT: reading ...");
    EXPECT_TRUE (library.crates.empty());
    EXPECT_EQ (library.tagsFor (sun).colour, 0);
}

// The browser hands its stop to every reader of the menu: once it is set
// (as the browser's end sets it), rekordbox and Traktor stop at their first
// track and merge nothing.
TEST_F (ImportRunsTest, EveryReaderOfTheMenuStopsWhenTheBrowserGoes)
{
    const auto nml = support.root.getChildFile ("exports/collection.nml");
    nml.getParentDirectory().createDirectory();
    // Traktor writes "/:" between the parts of a folder path, so /music/a becomes /:music/:a/:
    // here.
    nml.replaceWithText ("<NML><COLLECTION><ENTRY><LOCATION DIR=\"" + fileOf ("Sun").getParentDirectory().getFullPathName().replace ("/", "/:")
                         + "/:\" FILE=\"" + fileOf ("Sun").getFileName() + "\" VOLUME=\"\"/><INFO COLOR=\"1\"/></ENTRY>"
                         "</COLLECTION></NML>");
    // Set by hand while the view is still there, so the reports can arrive and be read. It stays
    // set, so the second import stops as well.
    view->imports->stopping()->store (true);
    answerWith (rekordboxXml());
    view->importChosen (1, {}, {});
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 2; }));
    EXPECT_EQ (said[1], "IMPORT rekordbox: stopped");
    view->importChosen (2, nml, {});
    ASSERT_TRUE (pumpUntil ([&] { return said.size() == 4; }));
    EXPECT_EQ (said[3], "IMPORT Traktor: stopped");
    EXPECT_TRUE (library.crates.empty());
    EXPECT_EQ (library.tagsFor (fileOf ("Sun")).colour, 0);
}

TEST (ImportTexts, SummaryAndFailureLines)
{
    Library::ImportSummary s;
    s.tracks = 12;
    s.crates = 2;
    s.hotCues = 30;
    s.grids = 11;
    // Parts with a count of zero that are not among the first four are left out of the line.
    EXPECT_EQ (ui::importSummaryText ("Traktor", s), "IMPORT Traktor: 12 tracks, 2 crates, 30 hot cues, 11 grids");
    s.tagged = 4;
    s.missing = 3;
    s.newFolders = { "/home/dj/Music", "/media/dj/STICK" };
    EXPECT_EQ (ui::importSummaryText ("Traktor", s),
               "IMPORT Traktor: 12 tracks, 2 crates, 30 hot cues, 11 grids, 4 colours / notes  (3 not on this computer)"
               ".  New folders: /home/dj/Music, /media/dj/STICK");
    // The folder list is emptied at the same time, which shows that the note on dropped tracks
    // does not depend on it.
    s.dropped = 2;
    s.newFolders.clear();
    EXPECT_EQ (ui::importSummaryText ("Traktor", s),
               "IMPORT Traktor: 12 tracks, 2 crates, 30 hot cues, 11 grids, 4 colours / notes  (3 not on this computer)"
               "  (2 left out: no file path)");
    ImportResult failed;
    failed.source = "Serato";
    failed.error = "no _Serato_ folder";
    EXPECT_EQ (ui::importFailureText (failed), "IMPORT Serato: no _Serato_ folder");
}
