/*
 * Checks which deck the engine makes tempo master and how the other decks follow it. The tests
 * load tracks into a Rig, send commands, run audio and then read the engine's atomics and the
 * status of the decks. masterPick holds the deck asked for by command and masterDeck the one that
 * has the role; -1 stands for none in both. Some tests also store into those atomics or call
 * applyCommand, pickMaster and rebuildLeads themselves, to see one step without the rest of a
 * callback.
 */
#include "DeckTestRig.h"

#include <gtest/gtest.h>

#include <limits>

namespace corandel
{
namespace
{
using test::Rig;

std::shared_ptr<const Track> track (double bpm)
{
    return test::rampTrack (20, 44100, bpm);
}
} // namespace

TEST (MasterPick, NothingLoadedHasNoMasterAndEmptyLeads)
{
    Rig rig;
    rig.run (1024);
    EXPECT_EQ (rig.engine->masterDeck.load(), -1);
    for (int d = 0; d < 4; ++d)
    {
        EXPECT_EQ (rig.engine->leadSource[d].load(), -1);
        EXPECT_FALSE (rig.status (d).isMaster.load());
        EXPECT_EQ (rig.status (d).follows.load(), -1);
    }
    // Without a master the lead has tempo 0, which marks that there is nothing to follow, while
    // its sample rate stays a usable non-zero number.
    EXPECT_EQ (rig.engine->leadFor (2).bpm, 0.0);
    EXPECT_EQ (rig.engine->leadFor (2).sampleRate, 48000.0);
}

TEST (MasterPick, AutoPrefersAPlayingDeckThatDoesNotFollow)
{
    Rig rig;
    rig.load (1, track (124));
    rig.load (2, track (128));
    EXPECT_EQ (rig.engine->masterDeck.load(), 1); // nothing plays: the first with a tempo
    // Sync on deck 1 does not cost it the role. A master that plays is kept before the pick looks
    // at who follows whom.
    rig.send (Cmd::syncOn, 1);
    rig.send (Cmd::play, 1);
    rig.act (Cmd::play, 2);
    EXPECT_EQ (rig.engine->masterDeck.load(), 1); // a master that plays keeps its role

    rig.act (Cmd::pause, 1);
    rig.act (Cmd::play, 1);
    EXPECT_EQ (rig.engine->masterDeck.load(), 2); // it stopped while deck 2 played
    EXPECT_TRUE (rig.status (2).isMaster.load());
    // Sync is still on for deck 1, so once deck 2 has the role deck 1 follows it, and the master
    // itself follows nobody.
    EXPECT_EQ (rig.status (1).follows.load(), 2);
    EXPECT_EQ (rig.status (2).follows.load(), -1);
    EXPECT_EQ (rig.engine->leadSource[1].load(), 2);
    EXPECT_EQ (rig.engine->leadSource[2].load(), -1);

    Rig fresh;
    fresh.load (1, track (124));
    fresh.load (2, track (128));
    fresh.send (Cmd::syncOn, 1);
    fresh.send (Cmd::play, 1);
    fresh.send (Cmd::play, 2);
    fresh.run (512);
    fresh.engine->masterDeck.store (-1); // no master yet: the pick starts afresh
    // A callback of zero samples still drains the commands and picks the master, but renders no
    // audio.
    fresh.engine->process (fresh.out.getArrayOfWritePointers(), 4, 0);
    EXPECT_EQ (fresh.engine->masterDeck.load(), 2); // deck 1 syncs, deck 2 does not
}

TEST (MasterPick, PickOfAnEmptyDeckWaitsUntilSomethingPlays)
{
    Rig rig;
    rig.load (0, track (120));
    // Deck 3 holds no track, so the pick is remembered while deck 0, the one with a tempo, keeps
    // the role. The first deck to play then cancels the waiting pick.
    rig.act (Cmd::master, 3);
    EXPECT_EQ (rig.engine->masterPick.load(), 3);
    EXPECT_EQ (rig.engine->masterDeck.load(), 0);
    rig.act (Cmd::play, 0);
    EXPECT_EQ (rig.engine->masterPick.load(), -1);
    EXPECT_EQ (rig.engine->masterDeck.load(), 0);
}

TEST (MasterPick, PickOfAStoppedDeckWhileAnotherPlaysFallsBackToAuto)
{
    Rig rig;
    rig.load (0, track (120));
    rig.load (1, track (126));
    rig.act (Cmd::play, 0);
    rig.send (Cmd::master, 1);
    rig.engine->process (rig.out.getArrayOfWritePointers(), 4, 0);
    // the command takes it at once; the pick after the drain gives it back
    EXPECT_EQ (rig.engine->masterPick.load(), -1);
    EXPECT_EQ (rig.engine->masterDeck.load(), 0);

    rig.act (Cmd::play, 1);
    // The same pick holds this time, because deck 1 is playing when it arrives.
    rig.act (Cmd::master, 1);
    EXPECT_EQ (rig.engine->masterPick.load(), 1);
    EXPECT_EQ (rig.engine->masterDeck.load(), 1);
    EXPECT_TRUE (rig.status (1).isMaster.load());

    // A value of -1 asks for the automatic choice and clears the pick. The -0.5 below does not
    // reach that far and picks deck 0.
    rig.act (Cmd::master, 0, -1);
    EXPECT_EQ (rig.engine->masterPick.load(), -1);
    rig.act (Cmd::master, 0, -0.5);
    EXPECT_EQ (rig.engine->masterPick.load(), 0);
    // Deck 7 is clamped to 3, the last deck. Going straight to applyCommand shows the state before
    // pickMaster has dropped the pick again.
    rig.engine->applyCommand (Command::make (Cmd::master, 7));
    EXPECT_EQ (rig.engine->masterPick.load(), 3);
    EXPECT_EQ (rig.engine->masterDeck.load(), 0); // deck 3 has no tempo: the master stays
    rig.engine->pickMaster();
    EXPECT_EQ (rig.engine->masterPick.load(), -1);
}

TEST (MasterPick, NonFiniteMasterAndTempoCommandsAreDropped)
{
    Rig rig;
    rig.load (0, track (128));
    rig.load (1, track (124));
    rig.act (Cmd::play, 0);
    rig.act (Cmd::syncOn, 1);
    // Neither value converts to a deck number or a fader position, so both commands have to leave
    // the state as it was.
    for (double bad : { std::nan (""), std::numeric_limits<double>::infinity() })
    {
        rig.act (Cmd::master, 1, bad);
        EXPECT_EQ (rig.engine->masterPick.load(), -1);
        rig.act (Cmd::tempo, 1, bad); // a follower's fader would move the master
        EXPECT_EQ (rig.deck (0).fader, 0.0);
    }
}

TEST (MasterPick, FollowerTempoFaderMovesTheMaster)
{
    Rig rig;
    rig.load (0, track (128));
    rig.load (1, track (124));
    rig.act (Cmd::play, 0);
    rig.act (Cmd::syncOn, 1);
    ASSERT_EQ (rig.engine->masterDeck.load(), 0);
    rig.act (Cmd::tempo, 1, 0.5);
    // The follower asks for 1.04 x 124 = 128.96 BPM. That is 1.0075 times the master's 128, and
    // with a fader range of 8 % the master's fader goes to 0.0075 / 0.08 = 0.09375.
    const double expected = ((0.04 + 1) * 124 / 128 - 1) / 0.08;
    EXPECT_NEAR (rig.deck (0).fader, expected, 1e-12);
    EXPECT_EQ (rig.deck (1).fader, 0.0);
    // the follower takes the master's new tempo from the next chunk's lead on
    rig.run (512);
    EXPECT_NEAR (rig.deck (1).rate * 124, 128 * (1 + expected * 0.08), 1e-9);

    // a master that syncs itself gets the rate straight
    rig.act (Cmd::syncOn, 0);
    rig.act (Cmd::tempo, 1, -0.25);
    // The follower wants 0.98 x 124 = 121.52 BPM, which is 0.949375 of deck 0's own 128. The fader
    // of deck 0 keeps its earlier place.
    EXPECT_NEAR (rig.deck (0).rate, (1 - 0.02) * 124 / 128, 1e-12);
    EXPECT_NEAR (rig.deck (0).fader, expected, 1e-12);
}

TEST (MasterPick, FollowerTempoWithoutAMasterGridIsDropped)
{
    Rig rig;
    rig.load (0, track (128));
    rig.load (1, track (124));
    rig.act (Cmd::syncOn, 1);
    rig.engine->process (rig.out.getArrayOfWritePointers(), 4, 0);
    rig.engine->masterDeck.store (0);
    rig.deck (0).status.gridBpm.store (0); // as if its grid had gone
    // Applied directly, so that no new pick can replace the master between the stores above and
    // the command.
    rig.engine->applyCommand (Command::make (Cmd::tempo, 1, 0.5));
    EXPECT_EQ (rig.deck (0).fader, 0.0);
    EXPECT_EQ (rig.deck (1).fader, 0.0);
}

TEST (MasterPick, LeadsCarryTheBeatClock)
{
    Rig rig;
    rig.load (0, test::rampTrack (20, 44100, 120, 0.25));
    rig.act (Cmd::seek, 0, 1.5);
    rig.act (Cmd::tempo, 0, 0.5);
    rig.engine->rebuildLeads();
    const Lead& lead = rig.engine->leads[0];
    EXPECT_DOUBLE_EQ (lead.bpm, 124.8);
    // Beats count in track time at the track's own 120 BPM, from the first beat at 0.25 s: (1.5 -
    // 0.25) x 2 = 2.5. The fader's 4 % raises bpm to 124.8 but does not move the beat position.
    EXPECT_DOUBLE_EQ (lead.beats, 2.5);
    EXPECT_DOUBLE_EQ (lead.phase, 0.5);
    EXPECT_FALSE (lead.playing);
    EXPECT_FALSE (lead.running);
    rig.act (Cmd::play, 0);
    rig.engine->rebuildLeads();
    EXPECT_TRUE (rig.engine->leads[0].playing);
    EXPECT_TRUE (rig.engine->leads[0].running);
}

} // namespace corandel
