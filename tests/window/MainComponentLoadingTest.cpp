/*
 * Follows a request to load a track until a deck holds it, checking the status text, the deck's
 * loading text, the undo step and the engine's track. The first group of tests answers recorded
 * requests by hand, in the order a case needs, so slow, failed and overtaken loads can be staged
 * without decoding. The second group runs the library's own loader on small WAV files and pumps
 * the message loop until the loading text is empty. In both, an audio block has to be rendered by
 * hand before the deck's status shows what was loaded or commanded.
 */
#include "DeckLoadFixture.h"
#include "library/LibraryFiles.h"

namespace corandel
{
namespace
{

using test::DeckLoadTest;

// A deck that held nothing has nothing to go back to, so steps() stays empty after the request and
// after the completion alike.
TEST_F (DeckLoadTest, EmptyDeckLoadsWithItsTextsAndNoStep)
{
    library.entries.resize (3);
    library.entries[0].file = a;
    library.entries[1].file = b;
    library.entries[2].file = a;   // the same file twice in the library
    const auto changes = library.changes;

    // Decks count from 0 in calls and from 1 in texts, so deck 0 reads "deck 1".
    main->loadTrack (a, 0, true, -1.0);
    EXPECT_EQ (main->statusText(), "loading A on deck 1...");
    EXPECT_EQ (main->decks[0]->loading, "A");
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0].file, a);
    EXPECT_TRUE (steps().isEmpty());

    // The number is an index into loads, not a deck.
    complete (0);
    EXPECT_EQ (main->decks[0]->loading, "");
    EXPECT_EQ (main->statusText(), "deck 1:  A title   120.0 BPM   A min");
    EXPECT_EQ (engine.trackOf (0)->file, a);
    // The played mark goes by file, not by row: rows 0 and 2 both hold A, so both get it.
    EXPECT_TRUE (library.entries[0].played && library.entries[2].played);
    EXPECT_FALSE (library.entries[1].played);
    EXPECT_GT (library.changes, changes);
    block();
    EXPECT_TRUE (status (0).loaded.load());
    EXPECT_TRUE (steps().isEmpty());
}

TEST_F (DeckLoadTest, EveryLoadActionEndsInLoadTrack)
{
    // A deck's own callback takes no deck number because it loads onto itself; the two browsers
    // name the target deck.
    main->decks[1]->onLoad (a, true);
    EXPECT_EQ (main->decks[1]->loading, "A");
    main->digBrowser.onLoad (b, 3, true);
    EXPECT_EQ (main->decks[3]->loading, "B");
    main->browser.onLoad (c, 0, false);
    EXPECT_EQ (main->decks[0]->loading, "C");
    EXPECT_EQ (loads.size(), 3u);
}

TEST_F (DeckLoadTest, TheSameFileAgainReloadsWithoutAStep)
{
    loadNow (a, 1);
    // The file is built afresh from its path, so the match with the loaded track is by path.
    main->loadTrack (juce::File ("/music/A.wav"), 1, true, -1.0);
    EXPECT_EQ (main->statusText(), "loading A on deck 2...");
    EXPECT_EQ (loads.size(), 2u);
    EXPECT_TRUE (steps().isEmpty());
    // a path that differs in letter case names another file here
    main->loadTrack (juce::File ("/music/a.wav"), 1, true, -1.0);
    // The step is there as soon as another file is requested; this load was never completed.
    EXPECT_EQ (steps(), juce::StringArray ("deck 2"));
}

TEST_F (DeckLoadTest, AThenBWithUndoAndRedo)
{
    loadNow (a, 0);
    // A leaves its start so that going back has a place to restore. The block must run before B is
    // requested, or the status would not show 3.0 yet.
    engine.send (Command::make (Cmd::seek, 0, 3.0));
    block();
    loadNow (b, 0);
    EXPECT_EQ (steps(), juce::StringArray ("deck 1"));
    EXPECT_EQ (engine.trackOf (0)->file, b);

    // Going back is an ordinary load: it records a third request for A, which then has to be
    // completed like the others.
    main->takeBack();
    EXPECT_EQ (main->statusText(), "back: deck 1");
    ASSERT_EQ (loads.size(), 3u);
    EXPECT_EQ (loads[2].file, a);
    complete (2);
    block();
    EXPECT_EQ (engine.trackOf (0)->file, a);
    EXPECT_NEAR (status (0).position.load(), 3.0, 0.05);   // where A was when B replaced it
    EXPECT_TRUE (steps().isEmpty());
    EXPECT_TRUE (main->undoManager.canRedo());

    main->applyAgain();
    ASSERT_EQ (loads.size(), 4u);
    EXPECT_EQ (loads[3].file, b);
    complete (3);
    block();
    EXPECT_EQ (engine.trackOf (0)->file, b);
    EXPECT_NEAR (status (0).position.load(), 0.0, 0.05);    // at its remembered cue
    EXPECT_EQ (steps(), juce::StringArray ("deck 1"));       // neither made a further step
    EXPECT_FALSE (main->undoManager.canRedo());
}

TEST_F (DeckLoadTest, AnAudibleDeckRefusesAndKeepsItsTrack)
{
    loadNow (a, 0);
    // The refusal goes by the audible status, which the play command changes only once a block is
    // rendered.
    engine.send (Command::make (Cmd::play, 0));
    block();
    ASSERT_TRUE (status (0).audible.load());

    main->loadTrack (b, 0, true, -1.0);
    EXPECT_EQ (main->statusText(), "deck 1 is playing: stop it first to load another track there");
    EXPECT_EQ (loads.size(), 1u);
    EXPECT_TRUE (steps().isEmpty());
    EXPECT_EQ (main->decks[0]->loading, "");
}

// Audibility is checked at the request and again at the completion. Here the deck is silent for
// the first check and playing at the second, so the request is accepted but its result is dropped.
TEST_F (DeckLoadTest, ADeckMadeAudibleBeforeTheCompletionKeepsItsTrack)
{
    loadNow (a, 0);
    main->loadTrack (b, 0, true, -1.0);
    engine.send (Command::make (Cmd::play, 0));
    block();
    complete (1);
    EXPECT_EQ (main->statusText(), "deck 1 is playing: B was not loaded");
    EXPECT_EQ (main->decks[0]->loading, "");
    EXPECT_EQ (engine.trackOf (0)->file, a);
    block();
    EXPECT_TRUE (status (0).audible.load());
}

// Requests 0 and 1 are A and B for deck index 2, request 2 is C for index 3. Completing 1 applies
// B, completing 0 afterwards changes nothing, and 2 still counts because its deck has had no newer
// request.
TEST_F (DeckLoadTest, OnlyTheNewestLoadOfADeckIsApplied)
{
    main->loadTrack (a, 2, true, -1.0);   // slow
    main->loadTrack (b, 2, true, -1.0);   // fast
    main->loadTrack (c, 3, true, -1.0);   // another deck's load is its own
    complete (1);
    EXPECT_EQ (main->decks[2]->loading, "");
    EXPECT_EQ (main->statusText(), "deck 3:  B title   120.0 BPM   A min");
    complete (0);
    EXPECT_EQ (engine.trackOf (2)->file, b);
    EXPECT_EQ (main->statusText(), "deck 3:  B title   120.0 BPM   A min");
    EXPECT_EQ (main->decks[3]->loading, "C");
    complete (2);
    EXPECT_EQ (engine.trackOf (3)->file, c);

    // an older load's failure is not news either
    main->loadTrack (a, 2, true, -1.0);
    main->loadTrack (c, 2, true, -1.0);
    // Request 3 was overtaken by request 4 on the same deck, so its error must not clear the
    // loading text, which now belongs to C.
    loads[3].done (nullptr, {}, "can't read A.wav");
    EXPECT_EQ (main->decks[2]->loading, "C");
}

TEST_F (DeckLoadTest, AFailedDecodeSaysTheLibrarysTextAndKeepsTheDeck)
{
    loadNow (a, 0);
    main->loadTrack (b, 0, true, -1.0);
    // A failure arrives as a null track with a text, and that text is shown unchanged.
    loads[1].done (nullptr, {}, "can't read B.wav");
    EXPECT_EQ (main->statusText(), "can't read B.wav");
    EXPECT_EQ (main->decks[0]->loading, "");
    EXPECT_EQ (engine.trackOf (0)->file, a);
    EXPECT_EQ (steps(), juce::StringArray ("deck 1"));   // the step exists from the request on
}

TEST_F (DeckLoadTest, StartAtMovesThePlayhead)
{
    // 0.0 is a real place and not "none": with a cue at 1.0 the deck must still start at 0.0.
    for (double at : { 0.0, 2.5 })
    {
        main->loadTrack (a, 1, false, at);
        TrackMemory memory;
        memory.cue = 1.0;
        complete (loads.size() - 1, memory);
        block();
        EXPECT_NEAR (status (1).position.load(), at, 0.02) << at;
    }
    // With no start place given, the remembered cue decides, so the deck opens at 1.0.
    loadNow (b, 1, [] { TrackMemory m; m.cue = 1.0; return m; }());
    EXPECT_NEAR (status (1).position.load(), 1.0, 0.02);
}

TEST_F (DeckLoadTest, DeckLineTexts)
{
    // The tempo is rounded to one decimal, so 128.04 reads 128.0 and 99.95 reads 100.0. Both 1.0
    // and 0.0 read as no beat, and an empty key leaves out its part together with the spaces
    // before it.
    struct Case { double bpm; const char* key; const char* line; };
    for (const auto& t : { Case { 128.04, "F# maj", "deck 2:  A title   128.0 BPM   F# maj" },
                           Case { 1.0, "A min", "deck 2:  A title   no beat found   A min" },
                           Case { 0.0, "", "deck 2:  A title   no beat found" },
                           Case { 99.95, "", "deck 2:  A title   100.0 BPM" } })
    {
        main->loadTrack (a, 1, true, -1.0);
        loads.back().done (trackFor (a, t.bpm, t.key), {}, {});
        EXPECT_EQ (main->statusText(), t.line);
    }
}

TEST_F (DeckLoadTest, ACompletionAfterTheWindowWentIsDropped)
{
    main->loadTrack (a, 0, true, -1.0);
    // The window goes while its load is pending. The engine outlives it and can show that the late
    // answer loaded nothing.
    main = nullptr;
    complete (0);
    EXPECT_EQ (engine.trackOf (0), nullptr);
}

} // namespace
} // namespace corandel

namespace corandel
{
namespace
{

// The library's own loader, its completions arriving through the message loop.
class LibraryLoadTest : public test::MainWindowTest
{
protected:
    LibraryLoadTest()
    {
        engine.prepare (48000, 512);
        open();
        // With the timer stopped, the window's periodic work can't run between a test's steps
        // while messages are pumped.
        main->stopTimer();
        test::writeBeatWav (a, 4.0, 120.0);
        test::writeBeatWav (b, 4.0, 126.0);
    }

    // The loading text empties after a failure too, so callers check the engine's track
    // themselves. A failed ASSERT leaves only this helper, not the test.
    void loadAndWait (const juce::File& file, int deck)
    {
        main->loadTrack (file, deck, true, -1.0);
        ASSERT_TRUE (test::pumpUntil ([&] { return main->decks[(size_t) deck]->loading.isEmpty(); }));
    }

    TrackMemory cachedMemory (const juce::File& file)
    {
        Analysis analysis;
        TrackMemory memory;
        double seconds = 0;
        juce::String title, artist;
        library.flushWrites();   // kept cue points are written on the library's writer
        EXPECT_TRUE (Library::readCache (file, analysis, memory, seconds, title, artist, false));
        return memory;
    }

    // Renders one stereo block of 512 frames, which lets the engine take up waiting loads and
    // commands.
    void block() { engine.process (out.getArrayOfWritePointers(), 2, 512); }

    juce::AudioBuffer<float> out { 2, 512 };
    juce::File a = support.music.getChildFile ("Alpha.wav"), b = support.music.getChildFile ("Bravo.wav");
};

TEST_F (LibraryLoadTest, LoadsADecodedFileOntoTheDeck)
{
    loadAndWait (a, 0);
    ASSERT_NE (engine.trackOf (0), nullptr);
    EXPECT_EQ (engine.trackOf (0)->file, a);
    EXPECT_TRUE (main->statusText().startsWith ("deck 1:  Alpha   ")) << main->statusText();
    block();

    loadAndWait (b, 0);
    EXPECT_EQ (engine.trackOf (0)->file, b);
    block();
    main->takeBack();
    EXPECT_EQ (main->statusText(), "back: deck 1");
    // The loading text names Alpha at once, while the engine gets the track only after the wait
    // below.
    EXPECT_EQ (main->decks[0]->loading, "Alpha");
    ASSERT_TRUE (test::pumpUntil ([&] { return main->decks[0]->loading.isEmpty(); }));
    EXPECT_EQ (engine.trackOf (0)->file, a) << main->statusText();
    main->applyAgain();
    ASSERT_TRUE (test::pumpUntil ([&] { return main->decks[0]->loading.isEmpty(); }));
    EXPECT_EQ (engine.trackOf (0)->file, b);
    EXPECT_EQ (main->undoManager.getUndoDescriptions(), juce::StringArray ("deck 1"));

    const auto missing = support.music.getChildFile ("Gone.wav");
    main->loadTrack (missing, 0, true, -1.0);
    ASSERT_TRUE (test::pumpUntil ([&] { return main->decks[0]->loading.isEmpty(); }));
    EXPECT_TRUE (main->statusText().contains ("Gone")) << main->statusText();
    EXPECT_EQ (engine.trackOf (0)->file, b);
}

// With no sound card nothing installs a load, so the deck's status keeps
// showing the track before: its cue points must never go to the new track.
TEST_F (LibraryLoadTest, CuesShownForTheOldTrackNeverGoToTheNewOne)
{
    loadAndWait (a, 0);
    block();
    engine.send (Command::make (Cmd::hotCueSet, 0, 1.5, 2));
    block();
    ASSERT_NEAR (engine.decks[0].status.hot[2].load(), 1.5, 0.001);

    loadAndWait (b, 0);   // A's cues are kept; B waits for an audio block that never comes
    EXPECT_EQ (engine.trackOf (0)->file, b);
    main->keepCues (0);   // what saving the state does
    // The status still shows A's cues while the engine holds B, so replacing B must not store them
    // for B either.
    loadAndWait (a, 0);

    EXPECT_NEAR (cachedMemory (a).hot[2], 1.5, 0.001);
    // -1.0 marks a hot cue that isn't set.
    EXPECT_EQ (cachedMemory (b).hot[2], -1.0);
}

// The state is saved every few seconds: a deck's cues are written (and
// synced) again only when the file holds other ones.
TEST_F (LibraryLoadTest, KeptCuesAreWrittenAgainOnlyWhenTheFileHoldsOthers)
{
    loadAndWait (a, 0);
    block();
    engine.send (Command::make (Cmd::hotCueSet, 0, 1.5, 2));
    block();
    main->keepCues (0);
    ASSERT_NEAR (cachedMemory (a).hot[2], 1.5, 0.001);

    // the same cues again: the file is left as it was
    const auto cache = libfiles::cacheJson (a);
    // One minute back, so a rewrite would show even where file times are coarse.
    const juce::Time before (cache.getLastModificationTime().toMilliseconds() - 60000);
    ASSERT_TRUE (cache.setLastModificationTime (before));
    main->keepCues (0);
    library.flushWrites();
    EXPECT_EQ (cache.getLastModificationTime(), before) << "unchanged cues are not written again";

    // another writer put other cues in the file: the deck's go in again
    TrackMemory other;
    other.hot[2] = 3.0;
    // This write goes past the window, so keepCues has to compare with the file and not with what
    // it last wrote: the file says 3.0, the deck 1.5, and 1.5 wins.
    ASSERT_TRUE (Library::writeMemory (a, other));
    main->keepCues (0);
    EXPECT_NEAR (cachedMemory (a).hot[2], 1.5, 0.001);

    // a moved cue is written
    engine.send (Command::make (Cmd::hotCueSet, 0, 2.5, 2));
    block();
    main->keepCues (0);
    EXPECT_NEAR (cachedMemory (a).hot[2], 2.5, 0.001);
}

TEST_F (LibraryLoadTest, KeepGridWithAndWithoutACacheFile)
{
    loadAndWait (a, 0);
    block();
    auto& status = engine.decks[0].status;
    // The grid is read from the deck after a block, so the test holds for whatever tempo the
    // analysis found.
    const double bpm = status.gridBpm.load(), first = status.firstBeat.load();
    library.entries.resize (1);
    library.entries[0].file = a;

    main->decks[0]->onGridChanged (bpm, first);
    EXPECT_EQ (main->statusText(), "deck 1: the grid is " + juce::String (bpm, 2) + " BPM, kept for this track");
    EXPECT_EQ (library.entries[0].bpm, bpm);

    // a report about a grid the deck no longer shows is skipped
    main->say ("before");
    // The reported tempo is 3 BPM off the one the deck shows, so neither text nor grid may change.
    main->keepGrid (0, bpm + 3, first);
    EXPECT_EQ (main->statusText(), "before");

    // Without the analysis file there is nowhere to keep the grid, and the text has to say so.
    Library::cacheFolder().deleteRecursively();
    main->keepGrid (0, bpm, first);
    EXPECT_EQ (main->statusText(),
               "deck 1: the grid is " + juce::String (bpm, 2) + " BPM, not kept: the track has no analysis file yet");
}

} // namespace
} // namespace corandel
