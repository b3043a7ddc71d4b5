/*
 * Carries commands from other threads to the decks through a fixed ring of slots. Senders take
 * turns under a lock, while the audio thread drains without one and applies commands in the order
 * sent. Most reach the addressed deck with its current lead, but a master pick stays in the engine
 * and a synced deck's tempo is turned into a change on its master.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace corandel
{

void Engine::send (const Command& command)
{
    const juce::SpinLock::ScopedLockType lock (commandLock);
    // The scope closes before the lock is released, so the slot is published before the next
    // sender enters. Both block sizes are zero when the queue is full.
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commandBuffer[(size_t) scope.startIndex1] = command;
    else if (scope.blockSize2 > 0)
        commandBuffer[(size_t) scope.startIndex2] = command;
}

void Engine::drainCommands()
{
    // Only what is ready now; commands sent meanwhile wait for the next callback.
    const int ready = commandFifo.getNumReady();
    if (ready <= 0)
        return;
    int start1, size1, start2, size2;
    commandFifo.prepareToRead (ready, start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        applyCommand (commandBuffer[(size_t) (start1 + i)]);
    for (int i = 0; i < size2; ++i)
        applyCommand (commandBuffer[(size_t) (start2 + i)]);
    // Slots are handed back only after their commands ran, so no sender can overwrite one still
    // being read.
    commandFifo.finishedRead (size1 + size2);
}

void Engine::applyCommand (const Command& command)
{
    // Like the deck, the engine drops a value that is not a finite number.
    if (! std::isfinite (command.value))
        return;

    const int d = clampDeck (command.deck);
    auto& deck = decks[(size_t) d];

    if (command.kind == Cmd::master)
    {
        if (command.value < -0.5)
        {
            masterPick.store (-1);
            return;
        }
        masterPick.store (d);
        if (deck.tempo() > 0)
            masterDeck.store (d);
        return;
    }

    const int master = masterDeck.load();
    if (command.kind == Cmd::tempo && deck.sync && master >= 0 && master <= 3 && master != d)
    {
        // A follower's tempo fader moves its master instead.
        auto& leader = decks[(size_t) master];
        const double followerGrid = deck.status.gridBpm.load();
        const double leaderGrid = leader.status.gridBpm.load();
        if (! (followerGrid > 1) || ! (leaderGrid > 1))
            return;
        // The leader must reach the tempo asked of the follower. With range 0.08, fader 0.5 and
        // grids of 120 and 125, the rate is 1.04 * 120 / 125 = 0.9984, and both play at 124.8 BPM.
        const double rate = (deck.status.tempoRange.load() * command.value + 1) * followerGrid / leaderGrid;
        if (leader.sync)
            leader.handle (Command::make (Cmd::syncRate, master, rate), Lead {});
        else
        {
            const double range = std::max (leader.status.tempoRange.load(), 0.01);
            leader.handle (Command::make (Cmd::tempo, master, std::clamp ((rate - 1) / range, -1.0, 1.0)), Lead {});
        }
        return;
    }

    rebuildLeads();
    deck.handle (command, leadFor (d));
}

} // namespace corandel
