/*
 * Checks how music folders become library rows, on real files in a temporary folder. Some tests
 * call Library::scanFolders directly and look at the rows and problems it returns. Others go
 * through setFolders, which scans in the background, and must pump messages until the scanning
 * flag drops before they read entries. One test hands rows straight to scanned() to check the
 * install step without a walk.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryFiles.h"

#include <unistd.h>

using namespace corandel;
using namespace corandel::test;

namespace
{
struct ScannerTest : ::testing::Test
{
    // Declared before the other member so that JUCE is up before it is built and shuts down after
    // it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;

    // Makes a file of the given size below the music folder; the path may name subfolders. The
    // default size is the smallest that the walk accepts.
    juce::File track (const juce::String& relative, juce::int64 size = kTrackBytes)
    {
        auto file = support.music.getChildFile (relative);
        makeSparse (file, size);
        return file;
    }

    // Sorted, letter case included, so that comparisons don't depend on the order in which the
    // walk meets files. Duplicates stay in the list.
    static juce::StringArray names (const std::vector<Entry>& rows)
    {
        juce::StringArray out;
        for (const auto& e : rows)
            out.add (e.file.getFileName());
        out.sort (false);
        return out;
    }

    // Walks the music folder on the calling thread with a stop question that always says no.
    // Callers that pass no list have their problems dropped.
    std::vector<Entry> scan (juce::StringArray* problems = nullptr)
    {
        juce::StringArray ignored;
        return Library::scanFolders ({ support.music.getFullPathName() }, [] { return false; },
                                     problems != nullptr ? *problems : ignored);
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return. The target need not
    // exist, which is how a broken link is made.
    static void link (const juce::File& target, const juce::File& at)
    {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    }

    // Call it after setFolders, which raises the flag before it returns. False means that the wait
    // ended with the scan still running.
    static bool scanInstalled (Library& library)
    {
        return pumpUntil ([&] { return ! library.scanning.load(); });
    }
};
}

TEST_F (ScannerTest, AudioFilesByExtensionInAnyCase)
{
    // Only names are judged here; no file is created. A bare "wav" has no extension, and "._j.mp3"
    // is refused despite its extension.
    struct Case { const char* name; bool audio; };
    const Case cases[] = {
        { "a.wav", true }, { "b.MP3", true }, { "c.Flac", true }, { "d.aif", true }, { "e.AIFF", true },
        { "f.ogg", true }, { "g.m4a", true }, { "h.aac", true }, { "i.caf", true },
        { "._j.mp3", false }, { "k.txt", false }, { "l.mp3.bak", false }, { "wav", false }, { "m.wma", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Library::isAudio (juce::File ("/music").getChildFile (c.name)), c.audio) << c.name;
}

TEST_F (ScannerTest, WalkKeepsAudioOfTrackSizeOnly)
{
    track ("Artist - Big.wav");
    track ("sub/deeper/Deep.MP3");
    track ("sub/.hidden/Hidden.flac");
    // One byte under the limit, while the accepted files are exactly at it.
    track ("Small.wav", kTrackBytes - 1);
    track ("._Resource.wav");
    track ("notes.txt");
    const auto rows = scan();
    EXPECT_EQ (names (rows), (juce::StringArray { "Artist - Big.wav", "Deep.MP3", "Hidden.flac" }));
    for (const auto& e : rows)
        if (e.file.getFileName() == "Artist - Big.wav")
        {
            EXPECT_EQ (e.title, "Big");
            EXPECT_EQ (e.artist, "Artist");
            EXPECT_FALSE (e.analysed);
        }
}

TEST_F (ScannerTest, RowsComeFromTheAnalysisCache)
{
    // The name alone would give the artist "Name" and the title "FromFile", so the expected values
    // show that cached ones win.
    const auto file = track ("Name - FromFile.wav");
    Analysis a;
    a.bpm = 126;
    a.key = "C maj";
    a.camelot = "8B";
    Library::writeCache (file, a, {}, 301, "Cached Title", "Cached Artist");
    const auto rows = scan();
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_TRUE (rows[0].analysed);
    EXPECT_EQ (rows[0].bpm, 126);
    EXPECT_EQ (rows[0].camelot, "8B");
    EXPECT_EQ (rows[0].seconds, 301);
    EXPECT_EQ (rows[0].title, "Cached Title");
    EXPECT_EQ (rows[0].artist, "Cached Artist");
}

TEST_F (ScannerTest, LinksAreFollowedButNeverRoundInACycle)
{
    track ("real/One.wav");
    link (support.music, support.music.getChildFile ("real/loop"));           // back to the top
    link (support.music.getChildFile ("real"), support.music.getChildFile ("again"));  // a second way in
    link (support.music.getChildFile ("real/One.wav"), support.music.getChildFile ("Linked.wav"));
    link (support.music.getChildFile ("nowhere"), support.music.getChildFile ("Broken.wav"));
    link (juce::File ("/proc"), support.music.getChildFile ("proc"));
    // The folder "real" can be reached by its own name, by "again" and through the loop, yet
    // One.wav comes once. Linked.wav is a link to a file and gets a row of its own, though its
    // target is listed too.
    const auto rows = scan();
    EXPECT_EQ (names (rows), (juce::StringArray { "Linked.wav", "One.wav" }));
}

TEST_F (ScannerTest, UnreadableAndMissingFoldersAreNamed)
{
    track ("ok/A.wav");
    juce::StringArray problems;
    const auto gone = support.root.getChildFile ("gone");
    // Only the music folder is usable. The missing folder, the whole disk, the /proc path and the
    // relative path each add one problem, and none of them stops the scan of the others.
    const auto rows = Library::scanFolders ({ gone.getFullPathName(), support.music.getFullPathName(), "/", "/proc/self", "relative/path" },
                                            [] { return false; }, problems);
    EXPECT_EQ (rows.size(), 1u);
    EXPECT_EQ (problems.size(), 4);
    EXPECT_TRUE (problems.joinIntoString ("|").contains (gone.getFullPathName()));

    if (::geteuid() != 0)   // root reads every folder
    {
        // The checks between the two chmod calls are EXPECT, not ASSERT, so that a failure still
        // reaches the one that makes the folder accessible again.
        const auto locked = support.music.getChildFile ("locked");
        track ("locked/B.wav");
        locked.setReadOnly (true);
        ::chmod (locked.getFullPathName().toRawUTF8(), 0);
        problems.clear();
        EXPECT_EQ (scan (&problems).size(), 1u);
        EXPECT_TRUE (problems.joinIntoString ("|").contains ("locked"));
        ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
    }
}

TEST_F (ScannerTest, StopEndsTheWalkAtOnce)
{
    for (int i = 0; i < 10; ++i)
        track ("t" + juce::String (i) + ".wav");
    int asked = 0;
    // The first three questions get a no and the fourth a yes. Three rows therefore mean one
    // question per file and that rows found before the stop are returned; an extra question
    // elsewhere in the walk would change the count.
    const auto rows = Library::scanFolders ({ support.music.getFullPathName() }, [&] { return ++asked > 3; });
    EXPECT_EQ (rows.size(), 3u);
}

TEST_F (ScannerTest, AFolderListedTwiceGivesEveryFileTwice)
{
    track ("A.wav");
    const auto path = support.music.getFullPathName();
    Library library;
    // Folders are not merged when listed twice, unlike a folder met twice by links within one
    // walk. Neither row has a cached analysis, so both count as still to analyse.
    library.setFolders ({ path, path });
    ASSERT_TRUE (scanInstalled (library));
    EXPECT_EQ (library.entries.size(), 2u);
    EXPECT_EQ (library.toAnalyse.load(), 2);
}

TEST_F (ScannerTest, RescanFindsAddedAndRemovedFilesAndKeepsTags)
{
    const auto keep = track ("Keep.wav");
    const auto drop = track ("Drop.wav");
    Library library;
    int changes = 0;
    library.onChange = [&] { ++changes; };
    library.setFolders ({ support.music.getFullPathName() });
    // Must already hold when setFolders returns, or scanInstalled could succeed before the scan
    // has begun.
    EXPECT_TRUE (library.scanning.load());
    ASSERT_TRUE (scanInstalled (library));
    EXPECT_EQ (names (library.entries), (juce::StringArray { "Drop.wav", "Keep.wav" }));

    Tags t;
    t.colour = 3;
    t.moods = { "DARK" };
    // Set between the scans, so the second one has to put the tags on a newly made row.
    library.setTags (keep, t);
    drop.deleteFile();
    track ("New.wav");

    library.setFolders (library.folders);
    ASSERT_TRUE (scanInstalled (library));
    EXPECT_EQ (names (library.entries), (juce::StringArray { "Keep.wav", "New.wav" }));
    for (const auto& e : library.entries)
        if (e.file == keep)
        {
            EXPECT_EQ (e.colour, 3);
            EXPECT_EQ (e.moods, juce::StringArray { "DARK" });
        }
    // At least one call for each of the two installs and one for setTags; more are allowed.
    EXPECT_GE (changes, 3);
}

TEST_F (ScannerTest, ResultInstallCarriesPlayedIgnoringCaseAndTagsAtInstall)
{
    Library library;
    Entry old;
    old.file = juce::File ("/Music/Track.wav");
    old.analysed = true;
    library.scanned ({ old });
    library.entries[0].played = true;   // as the main window marks a loaded row

    Tags t;
    t.note = "edited while scanning";
    library.setTags (juce::File ("/music/track.wav"), t);

    // Sets neither played nor a note, so both must come from the library: played from the old row,
    // whose path differs in letter case, and the note from the tags stored under this exact path.
    Entry fresh;
    fresh.file = juce::File ("/music/track.wav");
    fresh.analysed = true;
    library.scanned ({ fresh });
    ASSERT_EQ (library.entries.size(), 1u);
    EXPECT_TRUE (library.entries[0].played);
    EXPECT_EQ (library.entries[0].note, "edited while scanning");
    EXPECT_FALSE (library.scanning.load());
}

TEST_F (ScannerTest, SetFoldersRefusesTheWholeDiskAndSystemFolders)
{
    Library library;
    // a line break would split the stored folder list into other folders
    const auto broken = support.music.getChildFile ("two\n/etc").getFullPathName();
    library.setFolders ({ "/", "/proc", broken, support.music.getFullPathName() });
    EXPECT_EQ (library.folders, juce::StringArray { support.music.getFullPathName() });
    ASSERT_TRUE (scanInstalled (library));
    // Problems follow the order of the list passed in, so 0 is the whole disk, 1 is /proc and 2
    // the path with the line break. The last message must show that path without the raw break.
    EXPECT_EQ (library.scanProblems.size(), 3);
    EXPECT_TRUE (library.scanProblems[0].contains ("whole disk"));
    EXPECT_TRUE (library.scanProblems[2].contains ("line break"));
    EXPECT_FALSE (library.scanProblems[2].containsChar ('\n'));
}

TEST_F (ScannerTest, EmptyFolderListEmptiesTheLibrary)
{
    track ("A.wav");
    Library library;
    library.setFolders ({ support.music.getFullPathName() });
    ASSERT_TRUE (scanInstalled (library));
    ASSERT_EQ (library.entries.size(), 1u);
    // An empty list still goes through a scan and an install, which is what clears the rows.
    library.setFolders ({});
    ASSERT_TRUE (scanInstalled (library));
    EXPECT_TRUE (library.entries.empty());
    EXPECT_EQ (library.toAnalyse.load(), 0);
}

TEST_F (ScannerTest, ReplacedScanPostsNothingAndDestroyedLibraryInstallsNothing)
{
    // Enough files to make it likely that the first walk is still busy when the second setFolders
    // replaces it.
    for (int i = 0; i < 200; ++i)
        track ("many/t" + juce::String (i) + ".wav");
    // Lives outside the block so that a callback arriving after the library is gone would still
    // have a valid variable to set.
    bool installed = false;
    {
        Library library;
        library.onChange = [&] { installed = true; };
        library.setFolders ({ support.music.getFullPathName() });
        library.setFolders ({});   // stops the first walk
        ASSERT_TRUE (pumpUntil ([&] { return ! library.scanning.load() && library.entries.empty(); }));
        pumpFor (300);
        EXPECT_TRUE (library.entries.empty()) << "a stopped walk posts nothing later";
        installed = false;
        // The library is destroyed straight after this starts a scan; pumping afterwards gives a
        // leftover message the chance to show itself.
        library.setFolders ({ support.music.getFullPathName() });
    }
    pumpFor (500);
    EXPECT_FALSE (installed);
}
