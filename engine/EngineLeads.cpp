/*
 * Decides which deck leads and describes each deck's tempo and beat position for those that
 * follow. The choice is stored in masterDeck, and leadFor reads it to hand out an entry of leads,
 * so pickMaster and rebuildLeads must both have run for that entry to be current. The master
 * itself gets the empty lead, which keeps it from following itself.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
const Lead kNoLead {};

bool hasTempo (const Deck& deck)
{
    return deck.tempo() > 0;
}

bool playsWithTempo (const Deck& deck)
{
    return hasTempo (deck) && deck.playing;
}

Lead leadOf (const Deck& deck)
{
    Lead lead;
    lead.sampleRate = deck.outputRate;
    lead.playing = deck.playing;
    lead.running = deck.playing && deck.envelope > 0.999;
    if (deck.gridBpm > 1)
    {
        lead.bpm = deck.tempo();
        if (deck.trackRate > 0)
        {
            // Beats are counted on the track's own grid, whatever the tempo. At 10 s, with the
            // first beat at 0.25 s and a grid of 120, that is 9.75 / 0.5 = 19.5 beats, phase 0.5.
            // Before the first beat the count is negative, but floor still keeps the phase in
            // 0..1.
            lead.beats = (deck.position / deck.trackRate - deck.firstBeat) / (60.0 / deck.gridBpm);
            lead.phase = lead.beats - std::floor (lead.beats);
        }
    }
    return lead;
}
} // namespace

// Chooses the master deck: the MASTER pick while it can lead, else the deck
// that leads already, else the first playing deck (preferring one that does
// not follow), so the master never jumps when a second deck starts.
void Engine::pickMaster()
{
    const int current = masterDeck.load();
    const int pick = masterPick.load();
    const bool anythingPlays = std::any_of (decks.begin(), decks.end(), playsWithTempo);
    auto deckAt = [this] (int d) -> const Deck& { return decks[(size_t) d]; };
    auto usable = [&] (int d) {
        return d >= 0 && d < 4 && hasTempo (deckAt (d)) && (! anythingPlays || deckAt (d).playing);
    };

    int result = -1;
    if (usable (pick))
    {
        result = pick;
    }
    else
    {
        // A pick that cannot lead is dropped only while some deck plays; with all decks stopped it
        // is kept and may still take effect later.
        if (anythingPlays && pick != -1)
            masterPick.store (-1);

        if (usable (current))
        {
            result = current;
        }
        else
        {
            auto first = [&] (auto&& test) {
                for (int d = 0; d < 4; ++d)
                    if (test (deckAt (d)))
                        return d;
                return -1;
            };
            if (anythingPlays)
            {
                // If decks 0 and 2 play and only deck 0 is synced, deck 2 leads; if both are
                // synced, the second search gives deck 0.
                result = first ([] (const Deck& k) { return playsWithTempo (k) && ! k.sync; });
                if (result < 0)
                    result = first (playsWithTempo);
            }
            else
            {
                result = first ([] (const Deck& k) { return hasTempo (k) && ! k.sync; });
                if (result < 0)
                    result = first (hasTempo);
            }
        }
    }

    masterDeck.store (result);
    for (int d = 0; d < 4; ++d)
    {
        auto& status = decks[(size_t) d].status;
        status.isMaster.store (result == d);
        status.follows.store (decks[(size_t) d].sync && result >= 0 && result != d ? result : -1);
    }
}

void Engine::rebuildLeads()
{
    // Taking all four together lets followers see the master at the same moment, whether it
    // renders before or after them.
    for (int d = 0; d < 4; ++d)
        leads[d] = leadOf (decks[(size_t) d]);
}

const Lead& Engine::leadFor (int deck)
{
    const int d = clampDeck (deck);
    const int master = masterDeck.load();
    const int source = master == d || master < 0 || master > 3 ? -1 : master;
    leadSource[d].store (source);
    return source < 0 ? kNoLead : leads[source];
}

} // namespace corandel
