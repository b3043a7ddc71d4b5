#include "engine/Engine.h"

#include <algorithm>

namespace corandel
{

// One chunk of at most blockSize samples. Until the mixer lands, the decks are
// summed straight into the master and the headphones stay silent.
void Engine::renderBlock (float* const* outputs, int numOutputs, int offset, int n)
{
    std::fill (masterL.begin(), masterL.begin() + n, 0.0f);
    std::fill (masterR.begin(), masterR.begin() + n, 0.0f);
    for (int d = 0; d < 4; ++d)
    {
        decks[(size_t) d].render (channelL[d].data(), channelR[d].data(), n, Lead {});
        for (int i = 0; i < n; ++i)
        {
            masterL[(size_t) i] += channelL[d][(size_t) i];
            masterR[(size_t) i] += channelR[d][(size_t) i];
        }
    }

    for (int ch = 0; ch < numOutputs; ++ch)
    {
        if (outputs[ch] == nullptr)
            continue;
        const float* source = ch == 0 ? masterL.data() : ch == 1 ? masterR.data() : nullptr;
        if (source != nullptr)
            std::copy (source, source + n, outputs[ch] + offset);
        else
            std::fill (outputs[ch] + offset, outputs[ch] + offset + n, 0.0f);
    }
}

} // namespace corandel
