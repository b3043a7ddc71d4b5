/*
 * Drives single decks through the engine's commands and checks the state each one leaves behind,
 * both in the Deck fields and in the published status. Through the rig, act sends one command and
 * then renders a 512-sample block at 48 kHz, so a playing deck has already moved about 470 track
 * samples when it is checked, while a standing deck can be compared exactly. Seek and cue commands
 * take seconds and loop and jump commands take beats, but Deck positions are in track samples.
 * Several tests write Deck fields between blocks to reach a state directly, so the order of those
 * writes and the next act matters.
 */
#include "DeckTestRig.h"

#include <gtest/gtest.h>

#include <limits>

namespace corandel
{
namespace
{
using test::Rig;

// The track rate differs from the 48000 Hz output on purpose: one output sample at normal speed is
// 0.91875 track samples, so a mix-up of the two rates shows up in the expected positions.
constexpr double kRate = 44100;
constexpr double kBeat = 22050; // track samples per beat at 120 BPM

// A stopped 120 BPM deck with its grid on 0, the playhead at `seconds`.
struct Stopped : Rig
{
    // The track lasts 30 s, so its last sample is 1322999. The default start needs no seek,
    // because a freshly loaded deck without a remembered cue stands on 0.
    explicit Stopped (double seconds = 0, double bpm = 120, double firstBeat = 0)
    {
        load (0, test::rampTrack (30, kRate, bpm, firstBeat));
        if (seconds != 0)
            act (Cmd::seek, 0, seconds);
    }
    Deck& d() { return deck (0); }
};
} // namespace

TEST (DeckPlay, QueuedStartWaitsForTheTrackAndASecondPressCancelsIt)
{
    // Without a track there is nothing to start, so the press is only remembered; the load then
    // uses it up, which is why playQueued is false again afterwards.
    Rig rig;
    rig.act (Cmd::playPause, 0);
    EXPECT_TRUE (rig.status (0).playQueued.load());
    TrackMemory memory;
    memory.cue = 2.0;
    rig.load (0, test::rampTrack (10, kRate), memory);
    EXPECT_TRUE (rig.status (0).audible.load());
    EXPECT_FALSE (rig.status (0).playQueued.load());
    // Strictly greater: the deck starts from the remembered cue and has already rendered past it.
    EXPECT_GT (rig.status (0).position.load(), 2.0);

    // A separate rig, so that nothing queued or loaded above can influence the cancelled start.
    Rig other;
    other.act (Cmd::playPause, 1);
    other.act (Cmd::playPause, 1);
    other.load (1, test::rampTrack (10, kRate));
    EXPECT_FALSE (other.status (1).audible.load());
}

TEST (DeckPlay, PauseAndPlayWithAndWithoutTrack)
{
    Rig rig;
    // Unlike playPause these two commands do not toggle, so pause must also withdraw a start that
    // is still waiting for a track.
    rig.act (Cmd::play, 2);
    EXPECT_TRUE (rig.status (2).playQueued.load());
    rig.act (Cmd::pause, 2);
    EXPECT_FALSE (rig.status (2).playQueued.load());

    Stopped deck;
    deck.act (Cmd::play, 0);
    EXPECT_TRUE (deck.d().playing);
    deck.act (Cmd::pause, 0);
    EXPECT_FALSE (deck.d().playing);
}

TEST (DeckCue, PreviewWhileHeldAndBackOnRelease)
{
    Stopped deck;
    deck.act (Cmd::cuePress, 0);
    EXPECT_TRUE (deck.d().cuePreview);
    EXPECT_TRUE (deck.status (0).audible.load());
    // 4800 output samples are 0.1 s or 4410 track samples; the bound stays below that to leave
    // room for the speed ramp at the start.
    deck.run (4800);
    EXPECT_GT (deck.d().position, 4000.0);

    deck.act (Cmd::cueRelease, 0);
    EXPECT_FALSE (deck.d().cuePreview);
    EXPECT_FALSE (deck.status (0).cueHeld.load());
    EXPECT_DOUBLE_EQ (deck.d().position, 0.0);
    EXPECT_NEAR (deck.status (0).speed.load(), 0.0, 1e-12); // stops at once, no run-down
}

TEST (DeckCue, PlayDuringPreviewLatchesAndReleaseOnlyLetsGo)
{
    Stopped deck;
    deck.act (Cmd::cuePress, 0);
    // Play turns the preview into real playback. The later release must then find no preview to
    // end, or it would throw the playhead back to the cue.
    deck.act (Cmd::playPause, 0);
    EXPECT_TRUE (deck.d().playing);
    EXPECT_FALSE (deck.d().cuePreview);
    deck.act (Cmd::cueRelease, 0);
    EXPECT_TRUE (deck.d().playing);
    EXPECT_FALSE (deck.d().cueHeld);
    // Three blocks have played, the first one slower while the speed ramps up. A return to the cue
    // would have left the position near 0.
    EXPECT_GT (deck.d().position, 1000.0);
}

TEST (DeckCue, AwayFromTheCueSetsASnappedCueThenPreviews)
{
    Stopped deck (1.1); // 1.1 s: nearest beat is 1.0 s
    deck.act (Cmd::cuePress, 0);
    // Beats lie at 44100 and 66150 and the playhead was at 48510, so both the cue and the playhead
    // move to 44100. The press does not preview yet; only the next one finds the playhead on the
    // cue.
    EXPECT_DOUBLE_EQ (deck.d().cue, 44100.0);
    EXPECT_DOUBLE_EQ (deck.d().position, 44100.0);
    EXPECT_FALSE (deck.d().cuePreview);
    deck.act (Cmd::cueRelease, 0);
    deck.act (Cmd::cuePress, 0);
    EXPECT_TRUE (deck.d().cuePreview);
}

TEST (DeckCue, NearestBeatBeforeTheStartGivesANegativeCue)
{
    Stopped deck (0, 120, 0.3); // beats at -0.2 s and 0.3 s; 0 is nearer -0.2 s
    // Moves the cue away from 0, so that the press below sets a new cue instead of previewing the
    // old one.
    deck.act (Cmd::cueSet, 0, 0.5);
    deck.act (Cmd::seek, 0, 0);
    deck.act (Cmd::cuePress, 0);
    // The cue keeps its true beat at -8820 samples while the playhead is held at 0. The two
    // therefore never meet, and a second press sets the same cue again rather than starting a
    // preview.
    EXPECT_NEAR (deck.d().cue, -0.2 * kRate, 1e-6);
    EXPECT_DOUBLE_EQ (deck.d().position, 0.0);
    deck.act (Cmd::cueRelease, 0);
    deck.act (Cmd::cuePress, 0);
    EXPECT_FALSE (deck.d().cuePreview);
    EXPECT_NEAR (deck.d().cue, -0.2 * kRate, 1e-6);
}

TEST (DeckCue, PressWhilePlayingStopsAtOnceOnTheCue)
{
    Stopped deck;
    deck.act (Cmd::cueSet, 0, 1.0);
    deck.act (Cmd::cuePlay, 0);
    EXPECT_TRUE (deck.d().playing);
    EXPECT_GT (deck.d().position, 44100.0);
    // The position is compared exactly although a block is rendered after the press, so any
    // run-down would carry the playhead off the cue and fail here.
    deck.act (Cmd::cuePress, 0);
    EXPECT_FALSE (deck.d().playing);
    EXPECT_DOUBLE_EQ (deck.d().position, 44100.0);
    deck.act (Cmd::toStart, 0);
    EXPECT_DOUBLE_EQ (deck.d().position, 0.0);
}

TEST (DeckHotCue, PlayingJumpKeepsThePlaceInTheBeat)
{
    Stopped deck;
    deck.act (Cmd::hotCueSet, 0, 4.0, 2);
    deck.act (Cmd::seek, 0, 2.0);
    deck.act (Cmd::play, 0);
    // Written directly, because a seek on a playing deck keeps the place in the beat and would not
    // land on 10.3 beats. The pad at 4 s is beat 8, so the jump must land on beat 8.3: 176400 +
    // 6615 = 183015.
    deck.d().position = 10 * kBeat + 0.3 * kBeat; // 0.3 beat into a beat, between blocks
    deck.act (Cmd::hotCuePress, 0, 0, 2);
    // the block after the press moves on by its own increment
    const double played = deck.d().increment * 512;
    EXPECT_NEAR (deck.d().position, 4.0 * kRate + 0.3 * kBeat + played, 1.0);
}

TEST (DeckHotCue, StoppedPadPreviewsUntilItsOwnRelease)
{
    Stopped deck (1.0);
    deck.act (Cmd::hotCuePress, 0, 0, 5); // empty: set here, no jump
    EXPECT_DOUBLE_EQ (deck.d().hot[5], 44100.0);
    deck.act (Cmd::seek, 0, 3.0);
    deck.act (Cmd::hotCuePress, 0, 0, 5);
    EXPECT_TRUE (deck.d().hotPreview);
    // Pad 4 is not the one being previewed, so letting it go must not end the preview of pad 5.
    deck.act (Cmd::hotCueRelease, 0, 0, 4);
    EXPECT_TRUE (deck.d().hotPreview);
    deck.run (2048);
    EXPECT_GT (deck.d().position, 44100.0 + 1000);
    deck.act (Cmd::hotCueRelease, 0, 0, 5);
    EXPECT_FALSE (deck.d().hotPreview);
    EXPECT_DOUBLE_EQ (deck.d().position, 44100.0);
    EXPECT_EQ (deck.d().hotPreviewIndex, -1);
}

TEST (DeckHotCue, IndexesOutsideTheEightAreIgnored)
{
    Stopped deck (1.0);
    // One below the range, the first index above it and one far above it; all three pad commands
    // must leave every slot alone.
    for (int index : { -1, 8, 100 })
    {
        deck.act (Cmd::hotCuePress, 0, 0, index);
        deck.act (Cmd::hotCueSet, 0, 2.0, index);
        deck.act (Cmd::hotCueClear, 0, 0, index);
    }
    // -1 marks an empty slot.
    for (double h : deck.d().hot)
        EXPECT_EQ (h, -1.0);
    deck.act (Cmd::hotCueSet, 0, 99.0, 7); // beyond the end: not clamped
    EXPECT_DOUBLE_EQ (deck.d().hot[7], 99.0 * kRate);
    // The slot held 99 s before, so a negative time empties it: the result is the mark -1 itself,
    // not -1 s converted to -44100 samples.
    deck.act (Cmd::hotCueSet, 0, -1.0, 7);
    EXPECT_EQ (deck.d().hot[7], -1.0);
}

TEST (DeckLoop, ManualLoopPoints)
{
    Stopped deck (1.0);
    deck.act (Cmd::loopIn, 0);
    deck.act (Cmd::loopIn, 0);
    EXPECT_EQ (deck.d().loopIn, -1.0); // pressed twice: cancelled

    deck.act (Cmd::loopIn, 0);
    // 1.005 s is 5 ms after the in point. The refused out press leaves that in point waiting, so
    // it has to be cancelled before the cases below.
    deck.act (Cmd::seek, 0, 1.005);
    deck.act (Cmd::loopOut, 0); // within 10 ms: ignored
    EXPECT_EQ (deck.d().loopOut, -1.0);

    deck.act (Cmd::loopIn, 0); // cancels the waiting in point
    struct Case { double beatsAfter; double loopBeats; };
    // The length is rounded to whole beats but never below one: 0.4 would round to 0 and becomes
    // 1, 2.6 becomes 3. The out points are thus 66150 and 110250.
    for (Case c : { Case { 0.4, 1 }, Case { 2.6, 3 } })
    {
        deck.act (Cmd::loopIn, 0);
        deck.d().position = 44100.0 + c.beatsAfter * kBeat;
        deck.act (Cmd::loopOut, 0);
        EXPECT_DOUBLE_EQ (deck.d().loopIn, 44100.0);
        EXPECT_DOUBLE_EQ (deck.d().loopOut, 44100.0 + c.loopBeats * kBeat) << c.beatsAfter;
        EXPECT_TRUE (deck.d().loopActive);
        deck.act (Cmd::loopOut, 0); // leaves the loop, keeps the points
        EXPECT_FALSE (deck.d().loopActive);
        // Back to 1 s so that the next case sets the same in point. The finished loop kept from
        // this pass does not make that press a cancel; it starts a new loop.
        deck.d().position = 44100.0;
    }
}

TEST (DeckLoop, AutoLoopTogglesAndReplaces)
{
    Stopped deck (2.3);
    // The in point is the beat at or before the playhead, not the nearest: 2.3 s is beat 4.6,
    // which gives beat 4 at 2.0 s rather than beat 5 at 2.5 s.
    deck.act (Cmd::loopAuto, 0, 4);
    EXPECT_DOUBLE_EQ (deck.d().loopIn, 2.0 * kRate);
    EXPECT_DOUBLE_EQ (deck.d().loopOut, 2.0 * kRate + 4 * kBeat);
    EXPECT_TRUE (deck.d().loopActive);
    deck.act (Cmd::loopAuto, 0, 4);
    EXPECT_FALSE (deck.d().loopActive);
    // 3.7 s is beat 7.4, so the new loop starts on beat 7 at 3.5 s. Its size differs from the
    // stored one and both points are replaced.
    deck.d().position = 3.7 * kRate;
    deck.act (Cmd::loopAuto, 0, 8);
    EXPECT_DOUBLE_EQ (deck.d().loopIn, 3.5 * kRate);
    EXPECT_DOUBLE_EQ (deck.d().loopOut, 3.5 * kRate + 8 * kBeat);
    EXPECT_TRUE (deck.d().loopActive);
}

TEST (DeckLoop, HalveAndDoubleRefuseTooShortAndPastTheEnd)
{
    Stopped deck (29.0);
    deck.act (Cmd::loopAuto, 0, 1.0 / 64); // 0.0078 s: still 344 samples
    const double in = deck.d().loopIn, out = deck.d().loopOut;
    deck.act (Cmd::loopHalf, 0); // 172 samples, 3.9 ms: refused
    EXPECT_DOUBLE_EQ (deck.d().loopOut, out);

    deck.act (Cmd::loopExit, 0);
    // Two beats from 29 s end exactly on the 30 s track end, which is still allowed.
    deck.act (Cmd::loopAuto, 0, 2);
    EXPECT_TRUE (deck.d().loopActive);
    deck.act (Cmd::loopDouble, 0); // 29 s + 2 s lies past the 30 s end
    EXPECT_DOUBLE_EQ (deck.d().loopOut - deck.d().loopIn, 2 * kBeat);
    deck.act (Cmd::loopHalf, 0);
    EXPECT_DOUBLE_EQ (deck.d().loopOut - deck.d().loopIn, kBeat);
    EXPECT_GE (deck.d().loopIn, in);
}

TEST (DeckLoop, HalvingUnderThePlayheadBringsItIntoTheLoop)
{
    Stopped deck (2.0);
    deck.act (Cmd::loopAuto, 0, 4);
    // The playhead is 3.5 beats into a loop that shrinks from 4 beats to 2. It moves back by the
    // new length, to 1.5 beats, and so keeps its place in the beat.
    deck.d().position = 2.0 * kRate + 3.5 * kBeat;
    deck.act (Cmd::loopHalf, 0);
    EXPECT_DOUBLE_EQ (deck.d().position, 2.0 * kRate + 1.5 * kBeat);
}

TEST (DeckLoop, ReloopEntersAtThePlaceInTheBeat)
{
    Stopped deck (2.0);
    deck.act (Cmd::loopAuto, 0, 2);
    // The loop is active here, so reloop leaves it; the same command below enters it again from
    // outside.
    deck.act (Cmd::reloop, 0);
    EXPECT_FALSE (deck.d().loopActive);
    // The playhead is a quarter beat past a beat, so entry is a quarter beat after the in point:
    // 88200 + 5512.5 = 93712.5.
    deck.d().position = 10 * kBeat + 0.25 * kBeat;
    deck.act (Cmd::reloop, 0);
    EXPECT_TRUE (deck.d().loopActive);
    EXPECT_DOUBLE_EQ (deck.d().position, 2.0 * kRate + 0.25 * kBeat);

    Stopped none;
    none.act (Cmd::reloop, 0); // no loop: nothing
    EXPECT_FALSE (none.d().loopActive);
}

TEST (DeckLoop, BeatJumpCarriesTheLoopAlongBeyondTheEnds)
{
    Stopped deck (1.0);
    deck.act (Cmd::loopAuto, 0, 1);
    deck.act (Cmd::beatJump, 0, -8); // 4 s back
    // The loop points move by the full 8 beats to -132300 and -110250 and may lie before the
    // track, while the playhead is held at 0. Clamping the points would change the loop's length
    // or its place on the grid.
    EXPECT_DOUBLE_EQ (deck.d().loopIn, 44100.0 - 8 * kBeat);
    EXPECT_DOUBLE_EQ (deck.d().loopOut, 44100.0 - 7 * kBeat);
    EXPECT_DOUBLE_EQ (deck.d().position, 0.0);
    deck.act (Cmd::loopExit, 0);
    // With the loop left, a jump moves only the playhead; the stored points stay where they were.
    deck.act (Cmd::beatJump, 0, 4);
    EXPECT_DOUBLE_EQ (deck.d().position, 4 * kBeat);
    EXPECT_DOUBLE_EQ (deck.d().loopIn, 44100.0 - 8 * kBeat);
}

TEST (DeckRoll, ReturnsWhereTheTrackWouldBe)
{
    Stopped deck (2.0);
    deck.act (Cmd::play, 0);
    deck.run (48000);
    deck.act (Cmd::rollStart, 0, 0.25);
    const double started = deck.d().rollReturn;
    EXPECT_TRUE (deck.d().rolling);
    deck.act (Cmd::rollStart, 0, 0.125); // a second roll keeps the first return point
    deck.run (48000);
    const double expected = deck.d().rollReturn;
    // The return point runs on at normal speed while the roll repeats. The second rollStart's
    // block and the run make 48512 output samples, or about 44570 track samples, within the
    // tolerance around 44100.
    EXPECT_NEAR (expected - started, kRate, 1500);
    deck.act (Cmd::rollEnd, 0);
    EXPECT_FALSE (deck.d().loopActive);
    EXPECT_FALSE (deck.d().rolling);
    // Release puts the playhead on the return point, and the block rendered by the same act plays
    // about 470 samples on from there.
    EXPECT_NEAR (deck.d().position, expected + 512 * kRate / 48000, 1.0);
    EXPECT_EQ (deck.status (0).rollReturn.load(), -1.0);
}

TEST (DeckTempo, FaderRangeAndNudgeAreClamped)
{
    Stopped deck;
    deck.act (Cmd::tempo, 0, 3);
    EXPECT_EQ (deck.d().fader, 1.0);
    // The range has a lower limit of 0.02. The fader stays at its clamped 1.0, so the next range
    // of 0.5 gives a rate of 1 + 1.0 * 0.5 = 1.5, or 180 BPM.
    deck.act (Cmd::tempoRange, 0, 0.001);
    EXPECT_EQ (deck.d().tempoRange, 0.02);
    deck.act (Cmd::tempoRange, 0, 0.5);
    EXPECT_DOUBLE_EQ (deck.d().rate, 1.5);
    EXPECT_DOUBLE_EQ (deck.status (0).bpm.load(), 180.0);
    EXPECT_DOUBLE_EQ (deck.status (0).tempoPercent.load(), 50.0);
    deck.act (Cmd::nudge, 0, -0.7);
    EXPECT_EQ (deck.d().nudge, -0.2);
}

TEST (DeckTempo, NudgePlaysFasterAndGridEditsKeepTheirRules)
{
    Stopped deck;
    deck.act (Cmd::play, 0);
    deck.act (Cmd::nudge, 0, 0.04);
    deck.run (1024);
    EXPECT_NEAR (deck.status (0).speed.load(), 1.04, 1e-9);

    // The version counts accepted grid edits, so an unchanged number proves that both taps outside
    // the limits were dropped rather than clamped.
    const int version = deck.status (0).gridVersion.load();
    deck.act (Cmd::tapTempo, 0, 39.9);
    deck.act (Cmd::tapTempo, 0, 250.1);
    EXPECT_EQ (deck.status (0).gridVersion.load(), version);
    // 120 * 2.333 would be 280 BPM. Scaling clamps to 250 and counts as an edit, where a tap
    // beyond the limit is refused.
    deck.act (Cmd::gridScale, 0, 140.0 / 120 * 2);
    EXPECT_DOUBLE_EQ (deck.d().gridBpm, 250.0);
    deck.act (Cmd::gridShift, 0, 0.01);
    EXPECT_DOUBLE_EQ (deck.d().firstBeat, 0.01);
    EXPECT_EQ (deck.status (0).gridVersion.load(), version + 2);

    // The deck must come to a full stop first: the tap puts a beat under the playhead, and a
    // moving playhead would have left it by the time the phase is checked.
    deck.act (Cmd::pause, 0);
    deck.run (4096);
    deck.act (Cmd::tapTempo, 0, 100);
    EXPECT_EQ (deck.d().gridBpm, 100.0);
    EXPECT_NEAR (Deck::wrapped (deck.d().beatPhase (deck.d().position)), 0.0, 1e-9);
    EXPECT_EQ (deck.status (0).gridVersion.load(), version + 3);

    // With no track there is no grid to scale, so neither the tempo nor the version may change.
    Rig empty;
    empty.act (Cmd::gridScale, 0, 2);
    EXPECT_EQ (empty.status (0).gridVersion.load(), 0);
    EXPECT_EQ (empty.deck (0).gridBpm, 0.0);
}

TEST (DeckSeek, ClampsToTheTrackAndClearsTheEnd)
{
    Stopped deck;
    deck.act (Cmd::seek, 0, 100);
    EXPECT_DOUBLE_EQ (deck.d().position, 30 * kRate - 1);
    deck.act (Cmd::play, 0);
    // Playing from the last sample reaches the end within this block and stops the deck, so the
    // exact positions below are those of a standing deck.
    deck.run (512);
    EXPECT_TRUE (deck.status (0).endReached.load());
    deck.act (Cmd::seek, 0, -3);
    EXPECT_DOUBLE_EQ (deck.d().position, 0.0);
    EXPECT_FALSE (deck.status (0).endReached.load());

    deck.act (Cmd::seekFraction, 0, 0.5);
    EXPECT_DOUBLE_EQ (deck.d().position, 15 * kRate);
    // Fractions above 1 count as the end, which is the last sample and not the track length.
    deck.act (Cmd::seekFraction, 0, 7);
    EXPECT_DOUBLE_EQ (deck.d().position, 30 * kRate - 1);
    // Ten units of jog search move 0.8 s, or 35280 samples, backwards.
    deck.act (Cmd::jogSearch, 0, -10);
    EXPECT_DOUBLE_EQ (deck.d().position, 30 * kRate - 1 - 0.8 * kRate);
}

TEST (DeckSeek, FractionWhilePlayingKeepsThePlaceInTheBeat)
{
    Stopped deck;
    deck.act (Cmd::play, 0);
    deck.d().position = 4 * kBeat + 0.4 * kBeat;
    deck.send (Cmd::seekFraction, 0, 0.5); // 15 s lies on a beat
    // A block of no samples applies the queued command without moving the playhead. The landing
    // point can so be checked closely: 15 s is beat 30, and the 0.4 beat is kept.
    deck.engine->process (deck.out.getArrayOfWritePointers(), 4, 0);
    EXPECT_NEAR (deck.d().position, 15 * kRate + 0.4 * kBeat, 1e-6);
}

TEST (DeckSync, OffKeepsTheTempoOnTheFader)
{
    Stopped deck;
    // Sync and the rate are set by hand to stand for a deck that follows another tempo, without
    // needing a second deck.
    deck.d().sync = true;
    deck.d().rate = 1.04;
    deck.act (Cmd::syncOff, 0);
    // With the default range of 8 %, a rate of 1.04 is (1.04 - 1) / 0.08 = 0.5 on the fader.
    EXPECT_DOUBLE_EQ (deck.d().fader, 0.5);
    EXPECT_NEAR (deck.d().rate, 1.04, 1e-12);

    deck.d().sync = true;
    deck.d().rate = 1.2;
    deck.act (Cmd::syncOff, 0);
    // 1.2 would need a fader of 2.5. The fader stops at 1.0, and the rate drops to the 1.08 it can
    // reach.
    EXPECT_EQ (deck.d().fader, 1.0);
    EXPECT_DOUBLE_EQ (deck.d().rate, 1.08);
}

TEST (DeckSync, OnWithoutAMasterShowsOnAndKeepsTheRate)
{
    Stopped deck;
    deck.act (Cmd::tempo, 0, 0.5);
    deck.act (Cmd::syncOn, 0); // deck 0 is its own master: empty lead
    EXPECT_TRUE (deck.status (0).sync.load());
    EXPECT_DOUBLE_EQ (deck.d().rate, 1.04);
}

TEST (DeckCommand, FlagsAndRefusalsWithoutATrack)
{
    Rig rig;
    Deck& d = rig.deck (1);
    // The same value goes to every kind, whatever its unit, because none of them may change an
    // empty deck.
    for (Cmd kind : { Cmd::toStart, Cmd::cuePlay, Cmd::cuePress, Cmd::loopIn, Cmd::loopOut, Cmd::reloop,
                      Cmd::rollStart, Cmd::beatJump, Cmd::jogSearch, Cmd::seek, Cmd::seekFraction })
        rig.act (kind, 1, 1.0);
    rig.act (Cmd::loopAuto, 1, 4);
    rig.act (Cmd::hotCueSet, 1, 1.0, 0);
    rig.act (Cmd::tapTempo, 1, 120);
    EXPECT_FALSE (d.playing);
    EXPECT_FALSE (d.cueHeld);
    EXPECT_EQ (d.loopIn, -1.0);
    EXPECT_FALSE (d.rolling);
    EXPECT_EQ (d.hot[0], -1.0);
    EXPECT_EQ (d.gridBpm, 0.0);

    // These switches belong to the deck and not to the track, so they take effect with nothing
    // loaded.
    rig.act (Cmd::quantize, 1, 0);
    rig.act (Cmd::vinylMode, 1, 0);
    rig.act (Cmd::keyLock, 1, 1);
    rig.act (Cmd::syncMode, 1, 1);
    EXPECT_FALSE (rig.status (1).quantize.load());
    EXPECT_FALSE (rig.status (1).vinyl.load());
    EXPECT_TRUE (rig.status (1).keyLock.load());
    EXPECT_TRUE (rig.status (1).tempoOnly.load());
    rig.act (Cmd::syncRate, 1, 2); // not synced: ignored
    EXPECT_EQ (d.rate, 1.0);
    rig.act (static_cast<Cmd> (42), 1, 1); // past the vocabulary
    rig.act (static_cast<Cmd> (255), 1, 1);
    // Holds for everything sent above: cuePlay does not queue a start on an empty deck, and
    // neither do the unknown commands.
    EXPECT_FALSE (d.playQueued);
}

TEST (DeckCommand, DeckSevenActsOnDeckThreeAndNonFiniteValuesAreDropped)
{
    Rig rig;
    rig.load (3, test::rampTrack (10, kRate));
    rig.act (Cmd::seek, 7, 2.0);
    EXPECT_DOUBLE_EQ (rig.deck (3).position, 2.0 * kRate);
    // These must be dropped before use. Clamping would turn infinity into a fader of 1.0, and a
    // NaN in the position would spread through all later arithmetic.
    rig.act (Cmd::seek, 3, std::nan (""));
    rig.act (Cmd::tempo, 3, std::numeric_limits<double>::infinity());
    rig.act (Cmd::jogBend, 3, std::nan (""));
    EXPECT_DOUBLE_EQ (rig.deck (3).position, 2.0 * kRate);
    EXPECT_EQ (rig.deck (3).fader, 0.0);
    EXPECT_EQ (rig.deck (3).bend, 0.0);
}

} // namespace corandel
