/*
 * Checks what Library::mergeImport makes of an ImportResult: tags, cues and crates are filled in
 * without replacing what the user set, usable grids replace analysed ones, and folders are added
 * for tracks outside the library. Tests create small files, merge, and call finishImportWrites()
 * before reading the overlay or the caches back from disk. The overlay also keeps records for
 * tracks that are analysed later, which applyImported() lays over a new analysis. It is shared by
 * the whole process, so the fixture empties it around each test. The final test covers
 * prepareImport(), the disk work that comes before a merge.
 */
#include "LibraryTestSupport.h"

#include "library/ImportMerge.h"
#include "library/ImportOverlay.h"
#include "library/LibraryFiles.h"

#include <limits>

using namespace corandel;
using namespace corandel::test;

namespace
{
struct ImportMergeTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;

    // Clearing before and after keeps records from leaking in from an earlier test or out to a
    // later one.
    void SetUp() override { forgetOverlay(); }
    void TearDown() override { forgetOverlay(); }

    // The overlay is read once per process; each test starts from its files.
    static void forgetOverlay()
    {
        auto& overlay = pending();
        const std::lock_guard<std::mutex> hold (overlay.lock);
        // Clearing the tracks alone would leave an empty overlay in use; with loaded set to false,
        // the next lookup reads imported.json again.
        overlay.tracks.clear();
        overlay.loaded = false;
    }

    static juce::File overlayFile() { return Library::libraryFolder().getChildFile ("imported.json"); }

    juce::File track (const juce::String& relative)
    {
        // A few letters of text will do as content, since no test here expects the audio to be
        // decoded.
        auto file = support.music.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("audio");
        return file;
    }

    static ImportTrack imported (const juce::File& file)
    {
        // Everything but the path keeps its default, so a test sets only the fields it is about.
        ImportTrack t;
        t.path = file;
        return t;
    }

    // Stands for a track that was analysed earlier, at 120 BPM with its first beat at 0.1. A cue
    // of 0 and a hot cue of -1 mean that the user has set none.
    static void cache (const juce::File& file, double cue, double hot0 = -1)
    {
        Analysis a;
        a.bpm = 120;
        a.firstBeat = 0.1;
        // No heard tempo is on record yet, so a test can see the replaced 120 turn up here after a
        // merge.
        a.heardBpm = 0;
        TrackMemory m;
        m.cue = cue;
        m.hot[0] = hot0;
        Library::writeCache (file, a, m, 100, {}, {});
    }

    // Returns the stored grid and fills m with the cues. EXPECT is used because ASSERT needs a
    // function that returns void, so after a failed read the caller still gets an Analysis, with
    // whatever it holds by then.
    static Analysis cachedAnalysis (const juce::File& file, TrackMemory& m)
    {
        Analysis a;
        double seconds = 0;
        juce::String title, artist;
        EXPECT_TRUE (Library::readCache (file, a, m, seconds, title, artist, false));
        return a;
    }
};
}

TEST_F (ImportMergeTest, OverlayRecordsLayOverFreshAnalyses)
{
    Library::libraryFolder().createDirectory();
    // The file is put in place before the first lookup, which then loads it. The paths need not
    // exist, because records are found by path text.
    overlayFile().replaceWithText (R"({
        "/m/weak.mp3": {"bpm": 0.9, "first": 0.2, "hot": []},
        "/m/nogrid.mp3": {"cue": 12.5, "hot": [1, -1, 3]},
        "/m/five.mp3": {"bpm": 124, "first": 0.35, "hot": [1, 2, 3, 4, 5]},
        "/m/bad.mp3": {"bpm": 1e999, "first": "x", "hot": 7},
        "/m/text.mp3": {"bpm": "128", "first": "0.5", "cue": "x", "hot": ["x", true, 4]}
    })");

    // Stands for a new analysis, so a tempo of 100 afterwards means that the record's grid was not
    // used.
    auto fresh = [] { Analysis a; a.bpm = 100; a.firstBeat = 0.05; return a; };
    Analysis a = fresh();
    TrackMemory m;
    // A tempo of 0.9 is too slow to be a grid, so the analysed one stays.
    Library::applyImported (juce::File ("/m/weak.mp3"), a, m);
    EXPECT_EQ (a.bpm, 100);

    a = fresh();
    m = {};
    // Cues are taken even from a record without a tempo, and -1 marks a slot that stays empty.
    Library::applyImported (juce::File ("/m/nogrid.mp3"), a, m);
    EXPECT_EQ (a.bpm, 100);
    EXPECT_EQ (m.cue, 12.5);
    EXPECT_EQ (m.hot[0], 1);
    EXPECT_EQ (m.hot[1], -1);

    a = fresh();
    m = {};
    m.cue = 3.0;
    m.hot[1] = 9;
    // The record has no cue, so 3.0 stays. Its five hot cues fill the slots that are free: slot 1
    // keeps 9 instead of taking 2, slot 4 takes 5, and slot 5 lies past the end of the list and
    // stays at -1.
    Library::applyImported (juce::File ("/m/five.mp3"), a, m);
    EXPECT_EQ (a.bpm, 124);
    EXPECT_EQ (a.firstBeat, 0.35);
    EXPECT_EQ (m.cue, 3.0);
    EXPECT_EQ (m.hot[1], 9) << "a hot cue the user set stays";
    EXPECT_EQ (m.hot[4], 5);
    EXPECT_EQ (m.hot[5], -1);

    a = fresh();
    // m still holds the cues of the step before, so only the tempo is checked here.
    Library::applyImported (juce::File ("/m/bad.mp3"), a, m);
    EXPECT_EQ (a.bpm, 100);

    // Values that are not JSON numbers read as missing, not as 0 or 1.
    a = fresh();
    m = {};
    Library::applyImported (juce::File ("/m/text.mp3"), a, m);
    EXPECT_EQ (a.bpm, 100);
    EXPECT_EQ (m.cue, 0);
    // Unusable values leave their slots empty without moving the others: 4 is third in the list
    // and lands in slot 2.
    EXPECT_EQ (m.hot[0], -1);
    EXPECT_EQ (m.hot[1], -1);
    EXPECT_EQ (m.hot[2], 4);

    a = fresh();
    m = {};
    Library::applyImported (juce::File ("/M/five.mp3"), a, m);
    EXPECT_EQ (a.bpm, 100) << "paths are matched exactly";
}

// The overlay's file is written off the message thread, but a deck load
// right after the merge already finds the record it brought.
TEST_F (ImportMergeTest, ALoadRightAfterAMergeFindsItsRecord)
{
    const auto file = track ("fresh.mp3");
    ImportResult result;
    auto t = imported (file);
    t.bpm = 126;
    t.firstBeat = 0.4;
    t.hot[3] = 16;
    result.tracks = { t };
    Library library;
    library.folders = { support.music.getFullPathName() };
    library.mergeImport (result);

    // The lookup comes before finishImportWrites() on purpose, so it cannot count on the file
    // being there.
    Analysis a;
    a.bpm = 100;
    TrackMemory m;
    Library::applyImported (file, a, m);
    EXPECT_EQ (a.bpm, 126);
    EXPECT_EQ (a.firstBeat, 0.4);
    EXPECT_EQ (m.hot[3], 16);

    library.finishImportWrites();
    EXPECT_TRUE (overlayFile().loadFileAsString().contains ("fresh.mp3"));
}

TEST_F (ImportMergeTest, TagsOnlyFillWhatTheUserLeftEmpty)
{
    const auto coloured = track ("a.mp3");
    const auto noted = track ("b.mp3");
    const auto plain = track ("c.mp3");
    const auto both = track ("d.mp3");
    Library library;
    library.setFolders ({ support.music.getFullPathName() });
    // The first field of Tags is the colour, so this track already has colour 2.
    library.setTags (coloured, Tags { 2 });
    Tags t;
    t.note = "mine";
    library.setTags (noted, t);

    ImportResult result;
    // Two tracks meet a tag the user has set, one is untouched, and one brings both a colour and a
    // comment that is longer than a note may be.
    auto a = imported (coloured);  a.colour = 5;
    auto b = imported (noted);     b.comment = "theirs";
    auto c = imported (plain);     c.colour = 4;
    auto d = imported (both);      d.colour = 1;  d.comment = juce::String::repeatedString ("x", 300);
    result.tracks = { a, b, c, d, imported (support.music.getChildFile ("missing.mp3")) };
    result.missing = 1;

    const auto summary = library.mergeImport (result);
    library.finishImportWrites();   // the overlay and caches are written off the message thread
    EXPECT_EQ (summary.tracks, 4);
    EXPECT_EQ (summary.missing, 1);
    // Only the tracks whose tags changed are counted, c.mp3 and d.mp3. The other two kept the
    // user's values, and the missing file is not among the four tracks either.
    EXPECT_EQ (summary.tagged, 2);
    EXPECT_EQ (library.tagsFor (coloured).colour, 2);
    EXPECT_EQ (library.tagsFor (noted).note, "mine");
    EXPECT_EQ (library.tagsFor (plain).colour, 4);
    // The comment of 300 characters is cut to 200.
    EXPECT_EQ (library.tagsFor (both).note.length(), 200);
    EXPECT_TRUE (summary.newFolders.isEmpty()) << "every track is in a library folder";

    // A second merge of the same import leaves the library as the first did.
    library.flushWrites();
    // The tags have to be flushed before their file is read, or the comparison further down could
    // start from an older text.
    const auto tagsText = Library::libraryFolder().getChildFile ("tags.json").loadFileAsString();
    const auto overlayText = overlayFile().loadFileAsString();
    const auto again = library.mergeImport (result);
    library.finishImportWrites();   // the overlay and caches are written off the message thread
    EXPECT_EQ (again.tagged, 0);
    library.flushWrites();
    EXPECT_EQ (Library::libraryFolder().getChildFile ("tags.json").loadFileAsString(), tagsText);
    EXPECT_EQ (overlayFile().loadFileAsString(), overlayText);
}

// Three cached tracks: one without cues takes everything, one with cues set keeps them, and one is
// offered a tempo too slow to use.
TEST_F (ImportMergeTest, CachedTracksTakeCuesAndGrids)
{
    const auto zero = track ("zero.mp3");
    const auto set = track ("set.mp3");
    const auto weak = track ("weak.mp3");
    cache (zero, 0);
    cache (set, 4.0, 7.0);
    cache (weak, 0);

    ImportResult result;
    auto z = imported (zero);
    z.cue = 12.5;
    z.bpm = 124.0;
    z.firstBeat = 0.35;
    z.hot[0] = 2;
    auto s = imported (set);
    s.cue = 12.5;
    s.hot[0] = 2;
    s.hot[1] = 3;
    auto w = imported (weak);
    w.bpm = 1.0;
    w.firstBeat = 0.2;
    result.tracks = { z, s, w };

    Library library;
    library.folders = { support.music.getFullPathName() };
    const auto summary = library.mergeImport (result);
    library.finishImportWrites();   // the overlay and caches are written off the message thread
    // Only zero.mp3 gets a grid: set.mp3 brings no tempo, and the 1.0 of weak.mp3 is turned down.
    EXPECT_EQ (summary.grids, 1);
    // This counts the hot cues the import brings, one for zero.mp3 and two for set.mp3, even
    // though the first slot of set.mp3 keeps its own 7.0.
    EXPECT_EQ (summary.hotCues, 3);

    TrackMemory m;
    auto a = cachedAnalysis (zero, m);
    EXPECT_EQ (m.cue, 12.5);
    EXPECT_EQ (m.hot[0], 2);
    EXPECT_EQ (a.bpm, 124.0);
    EXPECT_EQ (a.firstBeat, 0.35);
    // The analysed grid is not lost when the imported one replaces it: its tempo and first beat
    // are kept in the heard fields.
    EXPECT_EQ (a.heardBpm, 120);
    EXPECT_EQ (a.heardFirst, 0.1);
    a = cachedAnalysis (set, m);
    EXPECT_EQ (m.cue, 4.0);
    EXPECT_EQ (m.hot[0], 7.0);
    EXPECT_EQ (m.hot[1], 3);
    a = cachedAnalysis (weak, m);
    EXPECT_EQ (a.bpm, 120);

    // The overlay keeps every record for the tracks' first analyses.
    forgetOverlay();
    // The overlay was just forgotten, so this record has to come from the file.
    Analysis fresh;
    TrackMemory empty;
    Library::applyImported (zero, fresh, empty);
    EXPECT_EQ (fresh.bpm, 124.0);
    EXPECT_EQ (empty.cue, 12.5);
}

TEST_F (ImportMergeTest, UntrustedNumbersAreDropped)
{
    const auto file = track ("nan.mp3");
    cache (file, 0);
    ImportResult result;
    auto t = imported (file);
    // An infinite tempo spoils the whole grid, even though the first beat beside it is a usable
    // number.
    t.bpm = std::numeric_limits<double>::infinity();
    t.firstBeat = 0.5;
    t.cue = std::numeric_limits<double>::quiet_NaN();
    t.hot[3] = std::numeric_limits<double>::infinity();
    t.colour = 99;
    result.tracks = { t };
    Library library;
    const auto summary = library.mergeImport (result);
    library.finishImportWrites();   // the overlay and caches are written off the message thread
    EXPECT_EQ (summary.grids, 0);
    EXPECT_EQ (summary.hotCues, 0);
    TrackMemory m;
    const auto a = cachedAnalysis (file, m);
    EXPECT_EQ (a.bpm, 120);
    EXPECT_EQ (m.cue, 0);
    // A colour out of range is limited, not dropped: 99 becomes 8.
    EXPECT_EQ (library.tagsFor (file).colour, 8);
    // JSON has no way to write infinity, so such a value must not reach the file.
    EXPECT_FALSE (overlayFile().loadFileAsString().containsIgnoreCase ("inf"));
}

TEST_F (ImportMergeTest, PlaylistsGrowCratesWithoutDuplicates)
{
    const auto a = track ("a.mp3");
    const auto b = track ("b.mp3");
    Library library;
    library.folders = { support.music.getFullPathName() };
    // Two crates share a name, and only the first has a file, so the result shows which of them an
    // imported playlist goes to.
    library.crates = { { "SET", { a.getFullPathName() } }, { "SET", {} } };

    ImportResult result;
    result.crates = {
        { "EMPTY", {} },
        { "SET", { a.getFullPathName(), b.getFullPathName(), "/not/here.mp3" } },
        { "SET", { b.getFullPathName() } },
        { "NEW", { "relative.mp3", a.getFullPathName() } },
    };
    const auto summary = library.mergeImport (result);
    // Playlists are counted, not new crates: both named SET and NEW, but not EMPTY. The library
    // itself grows by just one crate.
    EXPECT_EQ (summary.crates, 3);
    ASSERT_EQ (library.crates.size(), 3u);
    // The later crate of the same name takes the files, so this one is unchanged. The other gets a
    // and b, without the path that names no file, and the second SET playlist adds nothing because
    // b is already there.
    EXPECT_TRUE (library.crates[0].files == juce::StringArray { a.getFullPathName() });
    EXPECT_EQ (library.crates[1].files, (juce::StringArray { a.getFullPathName(), b.getFullPathName() }));
    EXPECT_EQ (library.crates[2].name, "NEW");

    // Merging again changes nothing.
    const auto before = library.crates[1].files;
    library.mergeImport (result);
    EXPECT_EQ (library.crates.size(), 3u);
    EXPECT_EQ (library.crates[1].files, before);
}

TEST_F (ImportMergeTest, FoldersAreAddedSoEveryTrackIsScanned)
{
    // Home and the root of the drives are moved into the temporary folder, so the rules for both
    // can be tried without touching the real ones.
    const ScopedHome home (support.root.getChildFile ("home"));
    const auto drives = support.root.getChildFile ("media");
    setMountedDrivesRoot (drives);
    // Does the work of track() for places outside the library's music folder.
    auto make = [] (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("audio");
        return f;
    };
    const auto music = home.folder.getChildFile ("Music");
    const auto drive = drives.getChildFile ("STICK");
    const auto outside = support.root.getChildFile ("data/music");

    Library library;
    library.folders = { support.music.getFullPathName() };
    ImportResult result;
    // Each path stands for a rule: shared and nested folders, a file at the top of a drive, hidden
    // folders, a file directly in home, files that are not audio, one already covered by the
    // library, and system paths.
    for (const auto& f : { make (music.getChildFile ("House/a.mp3")), make (music.getChildFile ("Techno/b.flac")),
                           make (drive.getChildFile ("DJ/Set/c.mp3")), make (drive.getChildFile ("d.wav")),
                           make (outside.getChildFile ("e.mp3")), make (home.folder.getChildFile (".ssh/x.mp3")),
                           make (home.folder.getChildFile (".local/share/y.mp3")), make (home.folder.getChildFile ("top.mp3")),
                           make (music.getChildFile ("Lists/id_rsa")), make (music.getChildFile ("Lists/notes.txt")),
                           track ("inside.mp3"), juce::File ("/proc/self/status"), juce::File ("/usr/x.flac"),
                           juce::File ("/dev/zero") })
        result.tracks.push_back (imported (f));
    const auto summary = library.mergeImport (result);
    // A track under home or a drive adds the first folder below that root, so House and Techno
    // share Music, and DJ/Set gives DJ. The file at the top of the drive adds the drive itself,
    // but the one directly in home adds nothing. A track elsewhere adds the folder it lies in.
    EXPECT_EQ (summary.newFolders, (juce::StringArray { music.getFullPathName(), drive.getChildFile ("DJ").getFullPathName(),
                                                        drive.getFullPathName(), outside.getFullPathName() }))
        << "a second disk's folder too; no hidden one, none for a file that is not audio";
    // The eleven files made here and /proc/self/status are counted; /usr/x.flac is expected not to
    // exist, and /dev/zero is a device.
    EXPECT_EQ (summary.tracks, 12) << "a device is no track";
    // The folder the library started with and the four new ones.
    EXPECT_EQ (library.folders.size(), 5);
    EXPECT_TRUE (library.scanning.load());
    // Adding folders started a scan beside the test, so it has to end before the temporary folders
    // are taken away.
    ASSERT_TRUE (pumpUntil ([&] { return ! library.scanning.load(); }));

    const auto again = library.mergeImport (result);
    EXPECT_TRUE (again.newFolders.isEmpty());
    // The root applies beyond this test, so it is put back for those that follow.
    setMountedDrivesRoot ({});
}

TEST_F (ImportMergeTest, RowsShowImportedTagsAndTempo)
{
    const auto file = track ("Row.mp3");
    Library library;
    Entry row;
    // One row spells the path in capitals and the other exactly, which separates the two ways of
    // matching checked below.
    row.file = juce::File (file.getFullPathName().toUpperCase());
    row.bpm = 90;
    Entry same;
    same.file = file;
    library.entries = { row, same };
    ImportResult result;
    auto first = imported (file);
    first.bpm = 120;
    first.firstBeat = 0;
    // The same file comes twice in one import, and the later record decides: the rows show 128,
    // not 120.
    auto second = first;
    second.bpm = 128;
    second.colour = 6;
    result.tracks = { first, second };
    library.mergeImport (result);
    EXPECT_EQ (library.entries[0].bpm, 128) << "rows match ignoring letter case";
    EXPECT_EQ (library.entries[0].colour, 0) << "tags match exactly";
    EXPECT_EQ (library.entries[1].bpm, 128);
    EXPECT_EQ (library.entries[1].colour, 6);
}

TEST_F (ImportMergeTest, RowsTakeTempoFromTracksSpelledInOtherCase)
{
    // The import spells the path in other letter case; on this disk that
    // names no file, yet the row still shows the imported tempo.
    const auto file = track ("Spelled.mp3");
    Library library;
    Entry row;
    row.file = file;
    row.bpm = 90;
    library.entries = { row };
    ImportResult result;
    auto other = imported (juce::File (file.getFullPathName().toUpperCase()));
    other.bpm = 126;
    other.firstBeat = 0.5;
    result.tracks = { other };
    result.missing = 1;
    const auto summary = library.mergeImport (result);
    // The summary counts files that were found, so it stays at 0 even though the row takes the
    // tempo.
    EXPECT_EQ (summary.tracks, 0);
    EXPECT_EQ (library.entries[0].bpm, 126);
}

TEST_F (ImportMergeTest, OverlayFileHoldsEveryRecordInPathOrder)
{
    // b is made and listed before a, so the order in the file cannot simply be that of the import.
    const auto b = track ("b.mp3");
    const auto a = track ("a.mp3");
    ImportResult result;
    auto withGrid = imported (b);
    withGrid.bpm = 0.9;   // kept in the file, though too slow to become a grid
    withGrid.firstBeat = 0.2;
    withGrid.cue = 3;
    withGrid.hot[2] = 7.5;
    // A tempo alone is no grid, so neither half of one may be written for this track.
    auto noFirstBeat = imported (a);
    noFirstBeat.bpm = 128;
    result.tracks = { withGrid, noFirstBeat };
    Library library;
    library.folders = { support.music.getFullPathName() };
    library.mergeImport (result);
    library.finishImportWrites();   // the overlay and caches are written off the message thread

    juce::MemoryBlock bytes;
    ASSERT_TRUE (overlayFile().loadFileAsData (bytes));
    // The text is made from the raw bytes, because loading the file as a string would hide a
    // byte-order mark.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData())), bytes.getSize());
    EXPECT_NE (static_cast<const juce::uint8*> (bytes.getData())[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    // Once the pairs are removed, a newline is left over only if it stood without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto root = juce::JSON::parse (text);
    const auto& properties = root.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 2);
    EXPECT_EQ (properties.getName (0).toString(), a.getFullPathName());
    EXPECT_EQ (properties.getName (1).toString(), b.getFullPathName());

    const auto& first = properties.getValueAt (0);
    EXPECT_FALSE (first.hasProperty ("bpm")) << "no grid without a first beat";
    EXPECT_FALSE (first.hasProperty ("first"));
    EXPECT_FALSE (first.hasProperty ("cue"));
    // The hot cues are written as all eight slots even when none is set, while a grid or cue that
    // is not set is left out.
    ASSERT_EQ (first["hot"].size(), 8);

    const auto& second = properties.getValueAt (1);
    EXPECT_EQ ((double) second["bpm"], 0.9);
    EXPECT_EQ ((double) second["first"], 0.2);
    EXPECT_EQ ((double) second["cue"], 3.0);
    ASSERT_EQ (second["hot"].size(), 8);
    // The single hot cue stays at its place in slot 2, and -1 fills the others.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((double) second["hot"][i], i == 2 ? 7.5 : -1.0) << i;
}

// A second import arrives before the first's overlay and cache files are
// written, and the program quits right after it: everything both brought
// is on disk once the library is gone.
TEST_F (ImportMergeTest, TwoImportsBackToBackThenQuittingKeepsBoth)
{
    const auto first = track ("first.mp3");
    const auto second = track ("second.mp3");
    // Only the first track has a cache, so its cue must reach that file, while the grid of the
    // second waits in the overlay.
    cache (first, 0);
    ImportResult one, two;
    auto a = imported (first);
    a.cue = 4.5;
    a.colour = 3;
    one.tracks = { a };
    one.crates = { { "ONE", { first.getFullPathName() } } };
    auto b = imported (second);
    b.bpm = 125;
    b.firstBeat = 0.2;
    b.comment = "late";
    two.tracks = { b };
    two.crates = { { "TWO", { second.getFullPathName(), first.getFullPathName() } } };
    {
        Library library;
        library.folders = { support.music.getFullPathName() };
        // Nothing waits between the two merges, so the second must not drop what the first still
        // has to write.
        library.mergeImport (one);
        library.mergeImport (two);
    }
    // The records in memory are thrown away, so the checks below depend on what leaving the scope
    // put on disk.
    forgetOverlay();
    Analysis fresh;
    TrackMemory m;
    Library::applyImported (second, fresh, m);
    EXPECT_EQ (fresh.bpm, 125);
    const auto overlay = overlayFile().loadFileAsString();
    EXPECT_TRUE (overlay.contains ("first.mp3") && overlay.contains ("second.mp3")) << overlay;
    cachedAnalysis (first, m);
    EXPECT_EQ (m.cue, 4.5);

    // A new Library has to load the tags and crates from disk, as after a restart.
    Library again;
    EXPECT_EQ (again.tagsFor (first).colour, 3);
    EXPECT_EQ (again.tagsFor (second).note, "late");
    ASSERT_EQ (again.crates.size(), 2u);
    EXPECT_EQ (again.crates[0].files, juce::StringArray { first.getFullPathName() });
    EXPECT_EQ (again.crates[1].files, (juce::StringArray { second.getFullPathName(), first.getFullPathName() }));
}

// The import's thread asks the disk; asked to stop, it gives up between
// tracks and leaves nothing to merge.
TEST_F (ImportMergeTest, PreparingAnImportStopsWhenAsked)
{
    ImportResult result;
    // There must be enough tracks for the question to be asked a third time.
    for (int i = 0; i < 1000; ++i)
        result.tracks.push_back (imported (track ("many/" + juce::String (i) + ".mp3")));
    int asked = 0;
    // The answer is no twice and yes the third time, and an import that was stopped gives null,
    // not a partial result.
    EXPECT_EQ (Library::prepareImport (result, [&asked] { return ++asked > 2; }), nullptr);
    EXPECT_EQ (asked, 3) << "asked between tracks, not for each";

    const auto whole = Library::prepareImport (result, [] { return false; });
    ASSERT_NE (whole, nullptr);
    // There is one entry for each track, since all of these files exist.
    EXPECT_EQ (whole->present.size(), 1000u);
    EXPECT_EQ (whole->folderOf.size(), 1000u);

    result.error = "stopped";   // a reader that stopped still says so
    // An import that already carries an error is handed back even though the answer is to stop, so
    // that the error can still be reported.
    const auto failed = Library::prepareImport (result, [] { return true; });
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->result.error, "stopped");
}
