#include "engine/Deck.h"

namespace corandel
{

// Commands arrive here from the engine's drain. Each kind's effect is filled
// in with the deck transport.
void Deck::handle (const Command&, const Lead&)
{
}

} // namespace corandel
