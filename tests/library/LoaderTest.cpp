/*
 * Runs Library's track loading end to end on generated WAV files, with the cache in a temporary
 * support folder. A typical test writes a track, often plants a cache for it, loads it, and then
 * compares the delivered track and cue points with what is on disk. Results arrive through the
 * message loop, so nothing is delivered until a test pumps it. The later tests use that gap to
 * destroy the library, or to queue competing requests, before any answer can come.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryFiles.h"

using namespace corandel;
using namespace corandel::test;

namespace
{
// What one load handed to its callback. The defaults describe a load that has not answered, so
// after a timeout the track is null.
struct Loaded
{
    bool done = false;
    std::shared_ptr<const Track> track;
    TrackMemory memory;
    juce::String error;
    // Recorded inside the callback, because a check made after the load returns could not tell
    // whether the row was updated before it or after it.
    bool rowAnalysedAtCallback = false;
};

// GoogleTest builds a new fixture for each test, so no cache carries over from one to the next.
// The message manager is declared first so that it exists before the folders and outlives them.
struct LoaderTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;

    // Makes the asynchronous load look synchronous by pumping messages until the callback has run.
    // The library is captured by reference and must outlive the call.
    Loaded load (Library& library, const juce::File& file)
    {
        // Shared with the callback, so that an answer arriving after the timeout still writes to
        // live memory and not to a finished stack frame.
        auto result = std::make_shared<Loaded>();
        library.load (file, [result, &library, file] (std::shared_ptr<const Track> track, TrackMemory memory, juce::String error)
        {
            result->done = true;
            result->track = std::move (track);
            result->memory = memory;
            result->error = error;
            // A file without a row leaves the flag false.
            for (const auto& entry : library.entries)
                if (entry.file == file)
                    result->rowAnalysedAtCallback = entry.analysed;
        });
        EXPECT_TRUE (pumpUntil ([&] { return result->done; }));
        return *result;
    }

    static std::vector<Entry> rowsFor (std::initializer_list<juce::File> files)
    {
        std::vector<Entry> rows;
        for (const auto& f : files)
        {
            Entry e;
            e.file = f;
            e.analysed = true;   // keep the analyser out of these tests
            rows.push_back (e);
        }
        return rows;
    }
};
}

TEST_F (LoaderTest, MissingFileGivesNoTrackAndAnError)
{
    Library library;
    const auto result = load (library, support.music.getChildFile ("gone.wav"));
    EXPECT_EQ (result.track, nullptr);
    EXPECT_TRUE (result.error.isNotEmpty());
    EXPECT_EQ (result.memory.cue, 0);
    // -1 marks an unset hot cue, which keeps 0 free as a real position at the start of the track.
    for (double h : result.memory.hot)
        EXPECT_EQ (h, -1);
    // A failed load must not leave a cache entry behind.
    EXPECT_FALSE (libfiles::cacheJson (support.music.getChildFile ("gone.wav")).exists());
}

TEST_F (LoaderTest, FreshFileIsAnalysedCachedAndItsRowUpdatedBeforeTheCallback)
{
    // The name also supplies the tags: the part before " - " is expected as the artist and the
    // part after it as the title.
    const auto file = support.music.getChildFile ("Beat - Fresh.wav");
    writeBeatWav (file, 8.0);
    Library library;
    auto rows = rowsFor ({ file });
    // Undoes the helper's default, so that a true flag in the callback comes from this load and
    // not from the setup.
    rows[0].analysed = false;
    library.entries = rows;

    const auto result = load (library, file);
    ASSERT_NE (result.track, nullptr) << result.error;
    EXPECT_TRUE (result.rowAnalysedAtCallback);
    EXPECT_FALSE (result.track->analysis.wave.empty());
    EXPECT_NEAR (library.entries[0].seconds, 8.0, 0.01);

    Analysis a;
    TrackMemory m;
    double seconds = 0;
    juce::String title, artist;
    ASSERT_TRUE (Library::readCache (file, a, m, seconds, title, artist, true));
    EXPECT_EQ (a.wave.size(), result.track->analysis.wave.size());
    EXPECT_EQ (a.bpm, result.track->analysis.bpm);
    EXPECT_EQ (title, "Fresh");
    EXPECT_EQ (artist, "Beat");
}

TEST_F (LoaderTest, AnalysedFileLoadsFromTheCacheAndWritesNothing)
{
    // No tempo (nothing to refit), and a grid already fitted to the kicks.
    struct Case { double bpm; bool snap; };
    // The tempo goes into the file name, which gives each case its own track and cache.
    for (const auto& c : { Case { 0, false }, Case { 120, true } })
    {
        const auto file = support.music.getChildFile ("cached" + juce::String (c.bpm) + ".wav");
        writeBeatWav (file, 6.0);
        Analysis cached;
        cached.bpm = c.bpm;
        // The thumps start at 0.25 s, so 0.24 is slightly wrong on purpose: an unwanted refit
        // would move it, and the exact comparison below would fail.
        cached.firstBeat = c.bpm > 0 ? 0.24 : 0.0;
        cached.snap = c.snap;
        cached.key = "F# maj";
        // 900 identical bins serve as a marker; a waveform computed from the audio would not be
        // expected to match their count.
        cached.wave.assign (900, WaveBin { 9, 9, 9 });
        TrackMemory memory;
        memory.cue = 2.5;
        memory.hot[4] = 4.75;
        Library::writeCache (file, cached, memory, 6.0, "T", "A");
        const auto json = libfiles::cacheJson (file);
        const auto wave = libfiles::cacheWave (file);
        const auto stamp = json.getLastModificationTime();
        const auto waveStamp = wave.getLastModificationTime();
        // Keeping the text as well as the time exposes a rewrite with other contents even if it
        // falls within the resolution of the file time.
        const auto text = json.loadFileAsString();
        juce::Thread::sleep (20);

        Library library;
        const auto result = load (library, file);
        ASSERT_NE (result.track, nullptr) << c.bpm;
        EXPECT_EQ (result.track->analysis.key, "F# maj") << c.bpm;
        EXPECT_EQ (result.track->analysis.bpm, c.bpm);
        EXPECT_EQ (result.track->analysis.firstBeat, cached.firstBeat);
        EXPECT_EQ (result.track->analysis.wave.size(), 900u) << c.bpm;
        EXPECT_EQ (result.memory.cue, 2.5) << c.bpm;
        EXPECT_EQ (result.memory.hot[4], 4.75) << c.bpm;
        EXPECT_EQ (json.getLastModificationTime(), stamp) << c.bpm;
        EXPECT_EQ (wave.getLastModificationTime(), waveStamp) << c.bpm;
        EXPECT_EQ (json.loadFileAsString(), text) << c.bpm;
    }
}

TEST_F (LoaderTest, BrokenCacheIsIgnoredAndRebuilt)
{
    const auto file = support.music.getChildFile ("broken.wav");
    writeBeatWav (file, 6.0);
    // Nothing has written a cache yet in this test, so the folder has to be made before the broken
    // files go in.
    Library::cacheFolder().createDirectory();
    // An object cut short, bytes that are not JSON, and arrays that are never closed.
    const juce::String broken[] = { "{\"analysis\": {\"bpm\": 1", "\x7f\x45\x4c\x46", "[[[[[[[[[[[[[" };
    for (const auto& text : broken)
    {
        libfiles::cacheJson (file).replaceWithText (text);
        // The previous round rebuilt the waveform for this same track. It has to go, or the later
        // rounds would start with a good one.
        libfiles::cacheWave (file).deleteFile();
        Library library;
        const auto result = load (library, file);
        ASSERT_NE (result.track, nullptr);
        EXPECT_FALSE (result.track->analysis.wave.empty());
        Analysis a;
        TrackMemory m;
        double seconds = 0;
        juce::String title, artist;
        EXPECT_TRUE (Library::readCache (file, a, m, seconds, title, artist, true));
    }
}

TEST_F (LoaderTest, CueFromACacheWithoutWaveformComesBack)
{
    const auto file = support.music.getChildFile ("nowave.wav");
    writeBeatWav (file, 6.0);
    Analysis a;
    a.wave.assign (10, {});
    TrackMemory memory;
    memory.cue = 1.25;
    memory.hot[1] = 3.5;
    Library::writeCache (file, a, memory, 6.0, {}, {});
    // Removes only the waveform. It can be computed again from the audio, but the cue points in
    // the JSON cannot, so the load has to carry them over.
    libfiles::cacheWave (file).deleteFile();

    Library library;
    const auto result = load (library, file);
    ASSERT_NE (result.track, nullptr);
    EXPECT_EQ (result.memory.cue, 1.25);
    EXPECT_EQ (result.memory.hot[1], 3.5);
    TrackMemory back;
    double seconds = 0;
    juce::String title, artist;
    // The rebuilt cache must hold the hot cue too, or it would be lost at the next load.
    ASSERT_TRUE (Library::readCache (file, a, back, seconds, title, artist, true));
    EXPECT_EQ (back.hot[1], 3.5);
}

TEST_F (LoaderTest, OldGridIsRefittedOnceWithItsCuePoints)
{
    const auto file = support.music.getChildFile ("refit.wav");
    writeBeatWav (file, 10.0, 120.0);
    Analysis old;
    // The grid equals what was heard, so the user has not moved it, and snap is false, so it has
    // not been fitted yet. Together these let the load replace it.
    old.bpm = 120;
    old.firstBeat = 0.24;      // the kicks start at 0.25
    old.heardBpm = 120;
    old.heardFirst = 0.24;
    old.snap = false;
    old.wave.assign (1500, {});
    TrackMemory memory;
    memory.cue = 0.24 + 2 * 0.5 + 0.001;   // on line 2
    memory.hot[0] = 0.24 + 4 * 0.5 + 0.002; // off every line
    Library::writeCache (file, old, memory, 10, {}, {});

    Library library;
    const auto result = load (library, file);
    ASSERT_NE (result.track, nullptr);
    const auto& grid = result.track->analysis;
    EXPECT_TRUE (grid.snap);
    EXPECT_EQ (grid.heardBpm, grid.bpm);
    EXPECT_EQ (grid.heardFirst, grid.firstBeat);
    EXPECT_NEAR (result.memory.cue, grid.firstBeat + 2 * 60.0 / grid.bpm, 1e-9);
    EXPECT_EQ (result.memory.hot[0], memory.hot[0]);

    Analysis a;
    TrackMemory m;
    double seconds = 0;
    juce::String title, artist;
    // The fitted grid and the moved cue must be in the cache with snap set, so that a later load
    // finds the work done.
    ASSERT_TRUE (Library::readCache (file, a, m, seconds, title, artist, false));
    EXPECT_TRUE (a.snap);
    EXPECT_EQ (a.heardBpm, grid.bpm);
    EXPECT_EQ (a.firstBeat, grid.firstBeat);
    EXPECT_EQ (m.cue, result.memory.cue);
}

TEST_F (LoaderTest, CuePointsOnTheOldGridLandOnTheNearestNewLine)
{
    // The kicks start at 0.25 s; the old grids sit just after 0, so the refit
    // moves them by less than half a beat (100 BPM) or by more (150 BPM).
    struct Case { double bpm, oldFirst, cue, hot; int cueLine, hotLine; bool beyondHalfBeat; };
    const Case cases[] = {
        { 100, 0.001, 0.0, 0.001 + 3 * 0.6, 0, 3, false },   // a cue at 0 s lies on line 0
        { 150, 0.01, 0.01, 0.01 + 5 * 0.4, -1, 4, true },    // back to the line nearest, never below 0
    };
    for (const auto& c : cases)
    {
        const auto file = support.music.getChildFile ("shift" + juce::String (c.bpm) + ".wav");
        writeBeatWav (file, 10.0, c.bpm);
        Analysis old;
        old.bpm = c.bpm;
        old.firstBeat = c.oldFirst;
        old.heardBpm = c.bpm;
        old.heardFirst = c.oldFirst;
        old.wave.assign (1500, {});
        TrackMemory memory;
        memory.cue = c.cue;
        memory.hot[0] = c.hot;
        Library::writeCache (file, old, memory, 10, {}, {});

        Library library;
        const auto result = load (library, file);
        ASSERT_NE (result.track, nullptr);
        const auto& grid = result.track->analysis;
        const double beat = 60.0 / grid.bpm;
        // Confirms with the fitted tempo that the case really is on the side of half a beat it was
        // written for; otherwise the expected lines below would mean nothing.
        ASSERT_EQ (std::abs (grid.firstBeat - c.oldFirst) > beat / 2, c.beyondHalfBeat) << c.bpm;
        EXPECT_NEAR (result.memory.cue, std::max (0.0, grid.firstBeat + c.cueLine * beat), 1e-9) << c.bpm;
        EXPECT_NEAR (result.memory.hot[0], grid.firstBeat + c.hotLine * beat, 1e-9) << c.bpm;
        // An unset hot cue must not be taken for a position and moved along with the grid.
        EXPECT_EQ (result.memory.hot[1], -1) << c.bpm;
    }
}

TEST_F (LoaderTest, MovedGridKeepsItsPlaceButLearnsTheFit)
{
    const auto file = support.music.getChildFile ("moved.wav");
    writeBeatWav (file, 10.0, 120.0);
    Analysis old;
    // 120.5 differs from the heard 120, and that difference is what marks the grid as the user's
    // own. The load then leaves tempo, first beat and cue alone and updates only the heard values
    // and snap.
    old.bpm = 120.5;            // the user moved it away from what was heard
    old.firstBeat = 0.24;
    old.heardBpm = 120;
    old.heardFirst = 0.24;
    old.wave.assign (1500, {});
    TrackMemory memory;
    memory.cue = 1.241;
    Library::writeCache (file, old, memory, 10, {}, {});

    Library library;
    const auto result = load (library, file);
    ASSERT_NE (result.track, nullptr);
    EXPECT_EQ (result.track->analysis.bpm, 120.5);
    EXPECT_EQ (result.track->analysis.firstBeat, 0.24);
    EXPECT_EQ (result.memory.cue, 1.241);
    EXPECT_TRUE (result.track->analysis.snap);
    EXPECT_GT (result.track->analysis.heardBpm, 1);
}

TEST_F (LoaderTest, DestroyedLibraryNeverDeliversALoad)
{
    const auto file = support.music.getChildFile ("late.wav");
    // Twenty seconds of audio make it likely that the job is still busy when the library is
    // destroyed.
    writeBeatWav (file, 20.0);
    bool called = false;
    {
        Library library;
        library.load (file, [&called] (auto, auto, auto) { called = true; });
        juce::Thread::sleep (30);   // let the job start
    }
    // The loop has not run since the load was requested, so a message the job had already posted
    // would be delivered here.
    pumpFor (1500);
    EXPECT_FALSE (called);
}

TEST_F (LoaderTest, QueuedResultsAreDroppedWithTheLibrary)
{
    bool changed = false;
    {
        Library library;
        library.onChange = [&changed] { changed = true; };
        // An analysis result posted the way the workers post them.
        auto* owner = &library;
        // The flag is copied into the message, so it can still be read once the library is gone.
        // The raw owner pointer may be used only while the flag is true.
        juce::MessageManager::callAsync ([owner, flag = library.alive]
        {
            if (flag->load())
                owner->analysedOne (juce::File ("/x.wav"), {}, 1);
        });
    }
    // The message is delivered only now, after the library's destruction, and must find the flag
    // cleared.
    pumpFor (200);
    EXPECT_FALSE (changed);
}

TEST_F (LoaderTest, ShutdownWithoutAnyScanEndsPromptly)
{
    const auto started = juce::Time::getMillisecondCounter();
    {
        Library library;
        // No scanner exists until something asks for a scan, so the destructor has none to stop.
        EXPECT_EQ (library.scanner, nullptr);
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
}

// One loader thread, held while the requests queue up: the older preview is
// dropped unheard, the deck load queued after the newer preview goes first.
TEST_F (LoaderTest, SupersededPreviewsAreDroppedAndDeckLoadsGoFirst)
{
    const auto older = support.music.getChildFile ("Older.wav");
    const auto newer = support.music.getChildFile ("Newer.wav");
    const auto deck = support.music.getChildFile ("Deck.wav");
    for (const auto& f : { older, newer, deck })
        writeBeatWav (f, 2.0);
    Library library;
    library.entries = rowsFor ({ older, newer, deck });
    // The original pool is emptied before it is replaced by one with a single thread. With more
    // threads the requests could run side by side and the order of answers would prove nothing.
    library.loader->removeAllJobs (true, 2000);
    library.loader = std::make_unique<juce::ThreadPool> (1);
    juce::WaitableEvent hold;
    // Occupies the only thread until the signal, so that all three requests are waiting together
    // when it becomes free.
    library.loader->addJob ([&hold] { hold.wait (10000); });

    std::vector<juce::String> answered;
    // Makes a callback that records its name, adding " failed" when no track came, so a dropped
    // preview that answered with an error would show up as well.
    const auto note = [&answered] (const juce::String& name) {
        return [&answered, name] (std::shared_ptr<const Track> track, TrackMemory, juce::String) {
            answered.push_back (name + (track != nullptr ? "" : " failed"));
        };
    };
    library.loadPreview (older, note ("older"));
    library.loadPreview (newer, note ("newer"));
    library.load (deck, note ("deck"));
    hold.signal();
    ASSERT_TRUE (pumpUntil ([&] { return answered.size() >= 2; }));
    // Two answers end the wait above; this extra time lets an unwanted third one arrive before the
    // list is compared.
    pumpFor (100);
    EXPECT_EQ (answered, (std::vector<juce::String> { "deck", "newer" }));

    // a preview dropped by DIG closing never decodes either
    library.loader->addJob ([&hold] { hold.wait (10000); });
    hold.reset();
    library.loadPreview (older, note ("late"));
    // The thread is still held, so the preview is dropped while it waits in the queue, before any
    // decoding.
    library.dropPreviews();
    hold.signal();
    library.load (deck, note ("deck again"));
    ASSERT_TRUE (pumpUntil ([&] { return answered.size() >= 3; }));
    pumpFor (100);
    EXPECT_EQ (answered.back(), "deck again");
    // Exactly three answers in all: the dropped preview reported neither a track nor a failure.
    EXPECT_EQ (answered.size(), 3u);
}
