/*
 * Runs the library's analysis on WAV files in a temporary folder. Most tests hand rows to
 * scanned(), which sets the queue and its toAnalyse count, then pump the message loop until the
 * results show up in entries and onChange fires. scanNow() instead finishes both scan and analysis
 * before it returns. What reached the disk is checked through readCache() and the cache file
 * itself.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryFiles.h"

using namespace corandel;
using namespace corandel::test;

namespace
{
struct AnalyserTest : ::testing::Test
{
    // Declared first so that JUCE's message manager exists before the other members and is
    // destroyed after them; the results arrive through its loop.
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;

    static Entry row (const juce::File& file, bool analysed = false)
    {
        Entry e;
        e.file = file;
        e.analysed = analysed;
        return e;
    }
};
}

TEST_F (AnalyserTest, QueuedFilesAreAnalysedInOrderAndCounted)
{
    const auto a = support.music.getChildFile ("a.wav");
    const auto b = support.music.getChildFile ("b.wav");
    const auto c = support.music.getChildFile ("c.wav");
    for (const auto& f : { a, b, c })
        writeBeatWav (f, 5.0);

    Library library;
    std::vector<juce::String> order;
    std::vector<int> left;
    // onChange does not say which row changed, so the handler looks for analysed rows it has not
    // noted yet. It skips done.wav, which arrives already analysed.
    library.onChange = [&]
    {
        for (const auto& e : library.entries)
            if (e.analysed && e.file.getFileName() != "done.wav" && std::find (order.begin(), order.end(), e.file.getFileName()) == order.end())
            {
                order.push_back (e.file.getFileName());
                left.push_back (library.toAnalyse.load());
            }
    };

    // Four rows, but done.wav needs no work, so the count starts at 3.
    library.scanned ({ row (a), row (b), row (support.music.getChildFile ("done.wav"), true), row (c) });
    EXPECT_EQ (library.toAnalyse.load(), 3);
    ASSERT_TRUE (pumpUntil ([&] { return order.size() == 3; }, 60000));
    EXPECT_EQ (order, (std::vector<juce::String> { "a.wav", "b.wav", "c.wav" }));
    EXPECT_EQ (left.back(), 0);
    // The count has to drop before the change is reported: at most 2 may be left when the first
    // file shows up.
    for (int n : left)
        EXPECT_LE (n, 2);
    for (const auto& f : { a, b, c })
    {
        Analysis an;
        TrackMemory m;
        double seconds = 0;
        juce::String title, artist;
        EXPECT_TRUE (Library::readCache (f, an, m, seconds, title, artist, true));
        EXPECT_NEAR (seconds, 5.0, 0.01);
    }
}

TEST_F (AnalyserTest, OneResultUpdatesEveryRowOfTheFile)
{
    const auto file = support.music.getChildFile ("twice.wav");
    writeBeatWav (file, 5.0);
    Library library;
    int changes = 0;
    library.onChange = [&] { ++changes; };
    library.scanned ({ row (file), row (file) });
    // The count is per row, not per file, so the same file twice makes 2.
    EXPECT_EQ (library.toAnalyse.load(), 2);
    ASSERT_TRUE (pumpUntil ([&] { return library.entries[0].analysed; }, 60000));
    EXPECT_TRUE (library.entries[1].analysed);
    EXPECT_NEAR (library.entries[1].seconds, 5.0, 0.01);
    pumpFor (1200);   // the second copy finds the cache and posts nothing
    EXPECT_EQ (changes, 2);   // the scan result and one analysis
}

TEST_F (AnalyserTest, UndecodableFilesAreSkippedSilently)
{
    const auto bad = support.music.getChildFile ("bad.wav");
    bad.replaceWithText ("RIFF but not really");
    const auto good = support.music.getChildFile ("good.wav");
    writeBeatWav (good, 5.0);
    Library library;
    // The bad file goes first, so a result for the good one shows that the queue moved past the
    // failure.
    library.scanned ({ row (bad), row (good) });
    ASSERT_TRUE (pumpUntil ([&] { return library.entries[1].analysed; }, 60000));
    EXPECT_FALSE (library.entries[0].analysed);
    EXPECT_FALSE (libfiles::cacheJson (bad).exists());
}

TEST_F (AnalyserTest, AnEmptyScanEmptiesTheQueue)
{
    const auto file = support.music.getChildFile ("never.wav");
    writeBeatWav (file, 5.0);
    Library library;
    library.scanned ({ row (file) });
    // The second scan replaces the first, including work still queued or running.
    library.scanned ({});
    EXPECT_EQ (library.toAnalyse.load(), 0);
    EXPECT_TRUE (library.entries.empty());
}

TEST_F (AnalyserTest, ShutdownDuringAnalysisWritesNoHalfAnalysis)
{
    const auto file = support.music.getChildFile ("long.wav");
    writeBeatWav (file, 240.0);
    // Declared outside the block because onChange holds a reference to it. The Library is
    // destroyed at the end of the block, while the long file may still be in work.
    bool installed = false;
    {
        Library library;
        library.onChange = [&] { installed = library.entries.size() == 1 && library.entries[0].analysed; };
        library.scanned ({ row (file) });
        juce::Thread::sleep (400);   // decoding or analysing by now
    }
    // Lets a message posted before the shutdown arrive, so a late result would be noticed.
    pumpFor (300);
    EXPECT_FALSE (installed);
    Analysis a;
    TrackMemory m;
    double seconds = 0;
    juce::String title, artist;
    // Either it finished before the stop (then the cache is whole) or nothing
    // was written.
    if (Library::readCache (file, a, m, seconds, title, artist, true))
        EXPECT_NEAR (seconds, 240.0, 0.01);
    else
        EXPECT_FALSE (libfiles::cacheJson (file).exists());
}

TEST_F (AnalyserTest, ScanNowAnalysesNewFilesBeforeItReturns)
{
    const auto file = support.music.getChildFile ("Now - Song.wav");
    writeBeatWav (file, 12.5);   // above the 2 MiB a track needs
    // Large enough to be listed as a row but with no audio in it, so it must appear and stay
    // unanalysed.
    const auto big = support.music.getChildFile ("junk.mp3");
    makeSparse (big, kTrackBytes);
    Library library;
    library.folders = { support.music.getFullPathName() };
    library.scanNow();
    ASSERT_EQ (library.entries.size(), 2u);
    for (const auto& e : library.entries)
        EXPECT_EQ (e.analysed, e.file == file) << e.file.getFileName();
    // The failed junk.mp3 must not remain counted as waiting.
    EXPECT_EQ (library.toAnalyse.load(), 0);

    Library again;
    again.folders = library.folders;
    again.scanNow();
    for (const auto& e : again.entries)
        if (e.file == file)
            EXPECT_TRUE (e.analysed) << "the second run finds the cache";
}
