#include "engine/Engine.h"

namespace corandel
{

// The master pick and the command routing; the full rules come with the deck
// transport.
void Engine::pickMaster()
{
}

void Engine::applyCommand (const Command& command)
{
    const int d = clampDeck (command.deck);
    leadSource[d].store (-1);
    decks[(size_t) d].handle (command, Lead {});
}

} // namespace corandel
