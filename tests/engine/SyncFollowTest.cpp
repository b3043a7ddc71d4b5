/*
 * Checks how a synced deck takes over its master's tempo and beat phase. Test tracks with known
 * beat grids or clicks are loaded into a rig, commands start and sync the decks, and the result is
 * read in two ways: from deck state such as rate, rampLeft and phaseOffset, and from the distance
 * between clicks in the rendered audio. Tempo is settled first, at once or over a ramp; the phase
 * error then alters the speed slightly until the beats meet. Several tests set deck positions
 * directly, which works because rendering happens on the test's own thread between those changes.
 */
#include "DeckTestRig.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{
using test::Rig;

// The tracks run at 44100 Hz and the output at 48000, so positions count track samples while
// capture lengths count output samples. At 120 BPM a beat is 22050 track samples.
constexpr double kRate = 44100;

std::shared_ptr<const Track> grid (double bpm, double firstBeat = 0)
{
    return test::rampTrack (60, kRate, bpm, firstBeat);
}

// The follower's beat-phase error against its master, in follower beats.
double phaseError (Rig& rig, int master, int follower)
{
    // Leads are rebuilt first so that the master's beat count fits its present position. The
    // result is negative when the follower is ahead: master on beat 10 and follower at 10.05 give
    // -0.05.
    rig.engine->rebuildLeads();
    const Lead& lead = rig.engine->leads[master];
    Deck& f = rig.deck (follower);
    const double masterPhase = f.multiple * lead.beats - std::floor (f.multiple * lead.beats);
    return Deck::wrapped (masterPhase - f.beatPhase (f.position));
}

// Onsets of the clicks in one rendered channel: the first loud sample after
// at least 10 ms of quiet.
std::vector<double> onsets (const std::vector<float>& x, size_t from)
{
    std::vector<double> found;
    size_t quiet = 0;
    for (size_t i = from; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > 0.05f)
        {
            // 480 samples are 10 ms at 48 kHz. Zero crossings inside a click are shorter than that
            // and do not count as a new onset. A click within the first 480 samples after from is
            // skipped, since the quiet before it was not seen.
            if (quiet >= 480)
                found.push_back ((double) i);
            quiet = 0;
        }
        else
            ++quiet;
    }
    return found;
}

// The largest distance from a follower click to the nearest master click.
double worstOffset (const std::vector<double>& master, const std::vector<double>& follower)
{
    // Without follower clicks the result is 0, a perfect score, so callers first assert that
    // enough were found. Without master clicks it is 1e12.
    double worst = 0;
    for (double f : follower)
    {
        double best = 1e12;
        for (double m : master)
            best = std::min (best, std::abs (f - m));
        worst = std::max (worst, best);
    }
    return worst;
}

// Master on deck 0 and a stopped follower on deck 1, both synthetic grids.
struct Pair : Rig
{
    Pair (double masterBpm, double followerBpm, double masterFirst = 0, double followerFirst = 0)
    {
        load (0, grid (masterBpm, masterFirst));
        load (1, grid (followerBpm, followerFirst));
    }
};
} // namespace

TEST (SyncFollow, TakesTheMastersTempoThroughTheMultiple)
{
    struct Case { double master, follower, multiple, rate; };
    // The rate is master tempo times multiple over own tempo: 126 / 128 = 0.984375. For 140
    // against 70 the multiple 0.5 makes the target 70, so the deck keeps its own speed.
    for (Case c : { Case { 126, 128, 1, 0.984375 }, Case { 140, 70, 0.5, 1 }, Case { 87, 174, 2, 1 } })
    {
        Pair rig (c.master, c.follower);
        rig.act (Cmd::play, 0);
        rig.act (Cmd::syncOn, 1);
        EXPECT_EQ (rig.deck (1).multiple, c.multiple) << c.master;
        EXPECT_DOUBLE_EQ (rig.deck (1).rate, c.rate) << c.master;
        EXPECT_DOUBLE_EQ (rig.status (1).bpm.load(), c.master * c.multiple);
        EXPECT_EQ (rig.status (1).follows.load(), 0);
    }
}

TEST (SyncFollow, RampGlidesOverAThirdOfASecond)
{
    Rig rig (48000, 495); // 15840 samples of ramp are 32 blocks
    rig.load (0, grid (120));
    rig.load (1, grid (128));
    rig.act (Cmd::play, 0);
    rig.act (Cmd::play, 1);
    rig.act (Cmd::syncOn, 1); // block 0 of the ramp
    EXPECT_DOUBLE_EQ (rig.deck (1).rampLeft, 15840 - 495);
    const double from = 1, to = 120.0 / 128;
    struct Step { int blocks; double share; };
    // The shares follow 3t^2 - 2t^3: a quarter of the way gives 0.1875 - 0.03125 = 0.15625. Block
    // 0 was rendered at t = 0, so eight more blocks end with the one at t = 8/32.
    for (Step s : { Step { 8, 0.15625 }, Step { 8, 0.5 }, Step { 8, 0.84375 } })
    {
        rig.run (s.blocks * 495);
        EXPECT_NEAR (rig.deck (1).rate, from + (to - from) * s.share, 1e-12);
    }
    rig.run (8 * 495);
    EXPECT_DOUBLE_EQ (rig.deck (1).rate, to);
    EXPECT_EQ (rig.deck (1).rampLeft, 0.0);
    // The beats drifted apart while the tempo was gliding, so the deck leaves the ramp with the
    // stronger correction switched on.
    EXPECT_TRUE (rig.deck (1).catchUp);
}

TEST (SyncFollow, CorrectionGrowsWithTheErrorAndIsLimited)
{
    Pair rig (120, 120);
    rig.send (Cmd::syncOn, 1);
    rig.send (Cmd::cuePlay, 0);
    rig.act (Cmd::cuePlay, 1); // cuePlay asks for no alignment jump
    rig.run (2048);
    ASSERT_NEAR (phaseError (rig, 0, 1), 0.0, 1e-9);

    struct Case { double ahead; bool catchUp; double speed; };
    // Normally the correction is 0.3 times the error, at most 2 %: 0.05 gives 0.015, while 0.1
    // would give 0.03 and is cut to 0.02. Catching up uses 2.5 times the error, at most 4 %: 0.01
    // gives 0.025 and 0.02 is cut to 0.04.
    const Case cases[] = {
        { 0.05, false, 0.985 }, { 0.1, false, 0.98 }, { -0.05, false, 1.015 },
        { 0.5, false, 0.98 },   // exactly half a beat reads as -0.5: slow down
        { 0.01, true, 0.975 }, { -0.02, true, 1.04 }, { 0.002, true, 0.995 },
    };
    for (const Case& c : cases)
    {
        // on whole beats, so that half a beat is exactly half a beat
        Deck& f = rig.deck (1);
        rig.deck (0).position = 10 * 22050;
        f.position = 10 * 22050 + c.ahead * 22050;
        f.catchUp = c.catchUp;
        rig.capture (512);
        EXPECT_NEAR (rig.status (1).speed.load(), c.speed, 1e-9) << c.ahead;
        // An error of 0.002 beats is small enough to end catching up, though this block still gets
        // the strong correction, 2.5 * 0.002. At 0.01 it goes on.
        if (c.ahead == 0.002)
            EXPECT_FALSE (f.catchUp);
        else
            EXPECT_EQ (f.catchUp, c.catchUp) << c.ahead;
    }
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, AStoppedMasterLendsItsTempoButNoPhase)
{
    Pair rig (120, 125);
    // Half of the tempo control raises the master from 120 to 124.8 BPM, and a stopped deck passes
    // that on as well.
    rig.act (Cmd::tempo, 0, 0.5);
    rig.act (Cmd::syncOn, 1);
    rig.act (Cmd::cuePlay, 1);
    // At 125 BPM a beat is 44100 * 60 / 125 = 21168 track samples, so this is a fifth of a beat.
    // Any phase correction would make speed differ from rate below.
    rig.deck (1).position += 0.2 * 21168; // well off the master's phase
    rig.capture (4096);
    EXPECT_NEAR (rig.deck (1).rate, 124.8 / 125, 1e-12);
    EXPECT_NEAR (rig.status (1).speed.load(), 124.8 / 125, 1e-12);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, FollowerStartedSyncedLandsOnTheMastersBeats)
{
    Rig rig;
    rig.load (0, test::clickTrack (30, kRate, 120, 0.1));
    rig.load (1, test::clickTrack (30, kRate, 124, 0.35));
    rig.act (Cmd::play, 0);
    rig.runSeconds (1.3);
    rig.act (Cmd::syncOn, 1);
    // Two seconds is about 3.4 beats after the first one at 0.35 s, so the start has to be moved
    // to meet the master.
    rig.act (Cmd::seek, 1, 2.0);
    rig.send (Cmd::playPause, 1); // phase-aligned start at full speed
    // The first second is left out of the comparison, which leaves room for about six clicks at
    // 120 BPM.
    rig.capture (48000 * 4);
    const auto master = onsets (rig.heardL[0], 48000);
    const auto follower = onsets (rig.heardL[1], 48000);
    ASSERT_GE (follower.size(), 5u);
    EXPECT_LT (worstOffset (master, follower), 48.0); // 1 ms
    EXPECT_NEAR (rig.status (1).bpm.load(), 120.0, 1e-9);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, FollowerSyncedWhilePlayingCatchesUpWithoutAJump)
{
    Rig rig;
    rig.load (0, test::clickTrack (40, kRate, 120, 0.1));
    rig.load (1, test::clickTrack (40, kRate, 124, 0.35));
    rig.act (Cmd::play, 0);
    rig.runSeconds (0.77);
    rig.act (Cmd::play, 1); // free at its own 124 BPM
    rig.runSeconds (3.0);
    const double before = phaseError (rig, 0, 1);
    rig.send (Cmd::syncOn, 1);

    bool jumped = false;
    double last = rig.deck (1).position;
    rig.capture (48000 * 16, [&] (int, int n) {
        const double moved = rig.deck (1).position - last;
        // A block counts as a jump if the position moved more than half a block away from what the
        // increment explains. The tempo change of about 3 % and the correction of at most 4 % stay
        // far below that.
        jumped |= std::abs (moved - n * rig.deck (1).increment) > 0.5 * n * rig.deck (1).increment;
        last = rig.deck (1).position;
    });
    EXPECT_FALSE (jumped);
    // Makes sure there was an error to remove; two decks that met by chance would prove nothing.
    EXPECT_GT (std::abs (before), 0.05);
    EXPECT_FALSE (rig.deck (1).catchUp);
    const auto master = onsets (rig.heardL[0], 48000 * 14);
    const auto follower = onsets (rig.heardL[1], 48000 * 14);
    ASSERT_GE (follower.size(), 3u);
    EXPECT_LT (worstOffset (master, follower), 48.0);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, SyncOnADeckNotHeardJumpsOntoTheBeatAtOnce)
{
    Pair rig (120, 124, 0.1, 0.35);
    rig.act (Cmd::play, 0);
    rig.act (Cmd::play, 1);
    rig.runSeconds (1.1);
    rig.engine->params.channels[1].fader.store (0); // off air
    // One block is rendered with the fader closed before sync is switched on, so the engine
    // already sees the deck as off air. A deck that can be heard would get the ramp instead.
    rig.run (512);
    rig.act (Cmd::syncOn, 1);
    EXPECT_DOUBLE_EQ (rig.deck (1).rate, 120.0 / 124);
    EXPECT_EQ (rig.deck (1).rampLeft, 0.0);
    // what is left is the glide from the old speed within the block
    EXPECT_NEAR (phaseError (rig, 0, 1), 0.0, 1e-3);
}

TEST (SyncFollow, TempoModeKeepsTheTempoAndNotThePhase)
{
    Pair rig (120, 124);
    rig.act (Cmd::syncMode, 1, 1);
    rig.act (Cmd::syncOn, 1);
    rig.act (Cmd::play, 0);
    rig.act (Cmd::playPause, 1);
    const double start = phaseError (rig, 0, 1);
    rig.capture (48000 * 5);
    EXPECT_DOUBLE_EQ (rig.deck (1).rate, 120.0 / 124);
    // The error must stay as it was, neither corrected nor drifting: over 5 s even a slightly
    // wrong tempo would exceed 1e-6 beats. The check on start shows that there was something to
    // correct.
    EXPECT_NEAR (phaseError (rig, 0, 1), start, 1e-6);
    EXPECT_GT (std::abs (start), 0.01);
    EXPECT_FALSE (rig.deck (1).alignPending);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, MasterChangeHandsOverWithoutAJump)
{
    Rig rig;
    rig.load (0, test::clickTrack (40, kRate, 120, 0.1));
    rig.load (1, test::clickTrack (40, kRate, 124, 0.35));
    rig.load (2, test::clickTrack (40, kRate, 126, 0.2));
    rig.act (Cmd::play, 0);
    rig.act (Cmd::syncOn, 1);
    rig.act (Cmd::playPause, 1);
    rig.runSeconds (0.4);
    rig.act (Cmd::play, 2); // plays free; deck 0 stays the master
    rig.runSeconds (1.0);
    EXPECT_EQ (rig.engine->masterDeck.load(), 0);

    // Pausing the master passes the role to deck 2, the other playing deck. The follower then has
    // to go from 120 to 126 BPM and to a different phase while it is heard.
    rig.send (Cmd::pause, 0);
    bool jumped = false;
    double last = rig.deck (1).position;
    rig.capture (48000 * 10, [&] (int, int n) {
        const double moved = rig.deck (1).position - last;
        jumped |= std::abs (moved - n * rig.deck (1).increment) > 0.5 * n * rig.deck (1).increment;
        last = rig.deck (1).position;
    });
    EXPECT_EQ (rig.engine->masterDeck.load(), 2);
    EXPECT_EQ (rig.status (1).follows.load(), 2);
    EXPECT_FALSE (jumped);
    EXPECT_DOUBLE_EQ (rig.deck (1).rate, 126.0 / 124);
    // Only the last two of the ten seconds are compared, after the ramp and the catching up have
    // had time to finish.
    const auto master = onsets (rig.heardL[2], 48000 * 8);
    const auto follower = onsets (rig.heardL[1], 48000 * 8);
    ASSERT_GE (follower.size(), 3u);
    EXPECT_LT (worstOffset (master, follower), 48.0);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, ReleasedNudgeKeepsTheOffsetItMade)
{
    Pair rig (120, 120);
    rig.send (Cmd::syncOn, 1);
    rig.send (Cmd::play, 0);
    rig.act (Cmd::playPause, 1);
    rig.run (4096);
    ASSERT_NEAR (phaseError (rig, 0, 1), 0.0, 1e-6);
    rig.act (Cmd::nudge, 1, 0.1);
    rig.run (48000 / 2);
    rig.act (Cmd::nudge, 1, 0);
    // Positive means ahead of the master, the opposite sign to phaseError, hence the minus below.
    const double offset = rig.deck (1).phaseOffset;
    EXPECT_GT (offset, 0.05); // the follower ran ahead of the master
    rig.capture (48000 * 3);
    // Three seconds are 6 beats. If the nudge were treated as an error, an offset of 0.05 would
    // shrink to about 0.008 in that time, far outside the tolerance.
    EXPECT_NEAR (phaseError (rig, 0, 1), -offset, 1e-3);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (SyncFollow, ScratchReleaseKeepsTheOffsetTheHandLeft)
{
    Pair rig (120, 120);
    rig.send (Cmd::syncOn, 1);
    rig.send (Cmd::play, 0);
    rig.act (Cmd::playPause, 1);
    rig.run (4096);
    ASSERT_NEAR (phaseError (rig, 0, 1), 0.0, 1e-6);

    rig.act (Cmd::jogTouch, 1, 1);
    for (int i = 0; i < 20; ++i)
        rig.act (Cmd::jogScratch, 1, 4); // a little slower than the record turns
    rig.send (Cmd::jogTouch, 1, 0);
    // Rendering zero frames takes in the release without moving the decks, so the pending flag and
    // the error can be read before the next real block settles them.
    rig.engine->process (rig.out.getArrayOfWritePointers(), 4, 0);
    EXPECT_TRUE (rig.deck (1).alignPending);
    const double left = phaseError (rig, 0, 1);
    rig.capture (512);
    EXPECT_FALSE (rig.deck (1).alignPending);
    // The block that clears the flag stores the error as the new offset instead of jumping back
    // onto the beat. It also moves the decks, hence the wider tolerance.
    EXPECT_NEAR (rig.deck (1).phaseOffset, -left, 2e-3);
    rig.capture (48000 * 2);
    EXPECT_NEAR (phaseError (rig, 0, 1), left, 3e-3); // held, not pulled back
    EXPECT_GT (std::abs (left), 0.02);
    EXPECT_EQ (rig.allocations, 0u);
}

} // namespace corandel
