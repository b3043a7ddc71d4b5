#include "engine/Deck.h"

#include <algorithm>

namespace corandel
{

// Until the deck transport lands a deck renders silence and still publishes.
void Deck::render (float* left, float* right, int n, const Lead&)
{
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
    increment = 0;
    peak = 0;
    publish();
}

void Deck::renderKeyLock (int, double, double)
{
}

} // namespace corandel
