#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{

float largestMagnitude (const float* left, const float* right, int n)
{
    float peak = 0;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    return peak;
}

void writeOutput (float* out, const float* source, int n)
{
    if (source != nullptr)
        std::copy (source, source + n, out);
    else
        std::fill (out, out + n, 0.0f);
}

void writeMono (float* out, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = (a[i] + b[i]) * 0.5f;
}

// A deck is on air while its channel is switched on and both its fader and
// its crossfader side are open past a hair.
constexpr float kOnAirLevel = 0.03f;

bool onAir (const MixerParams::Channel& ch, const Mixer::SideGains& sides)
{
    return ch.on.load() && ch.fader.load() > kOnAirLevel && sides.forSide (ch.side.load()) > kOnAirLevel;
}

} // namespace

// One chunk of at most blockSize samples: decks, strips, master bus,
// headphones, preview, recorder, outputs.
void Engine::renderBlock (float* const* outputs, int numOutputs, int offset, int n)
{
    // On air before any deck renders: sync reads it while handling a chunk.
    const auto sides = Mixer::crossfader (params);
    for (int d = 0; d < 4; ++d)
    {
        const auto& ch = params.channels[d];
        decks[(size_t) d].onAir = onAir (ch, sides);
    }

    rebuildLeads();
    for (int d = 0; d < 4; ++d)
    {
        auto& deck = decks[(size_t) d];
        const Lead& lead = leadFor (d);
        deck.render (channelL[d].data(), channelR[d].data(), n, lead);
        const double tempo = deck.tempo();
        params.channels[d].bpm.store (tempo > 1 ? (float) tempo : 120.0f);
    }

    std::fill (mixer.cueL.begin(), mixer.cueL.begin() + n, 0.0f);
    std::fill (mixer.cueR.begin(), mixer.cueR.begin() + n, 0.0f);
    const float* stripL[4];
    const float* stripR[4];
    for (int c = 0; c < 4; ++c)
    {
        mixer.processStrip (c, channelL[c].data(), channelR[c].data(), n);
        params.peak[c].store (largestMagnitude (channelL[c].data(), channelR[c].data(), n));
        stripL[c] = channelL[c].data();
        stripR[c] = channelR[c].data();
    }

    if (! mixer.restMaster (masterL.data(), masterR.data(), phonesL.data(), phonesR.data(), n))
    {
        mixer.sumChannels (stripL, stripR, masterL.data(), masterR.data(), n);
        mixer.colour (masterL.data(), masterR.data(), n);
        mixer.limitAndPhones (masterL.data(), masterR.data(), phonesL.data(), phonesR.data(), n);
    }
    renderPreview (n);
    recordChunk (n);

    routeOutputs (outputs, numOutputs, offset, n);
}

// Two outputs with SPLIT carry mono master and mono headphones; otherwise
// master on 1-2 and headphones on 3-4, anything further silent.
void Engine::routeOutputs (float* const* outputs, int numOutputs, int offset, int n)
{
    outputLayout.store (numOutputs >= 4 ? 4 : 2);
    const bool split = numOutputs < 4 && params.split.load();
    for (int ch = 0; ch < numOutputs; ++ch)
    {
        if (outputs[ch] == nullptr)
            continue;
        float* out = outputs[ch] + offset;
        if (split)
        {
            if (ch == 0)
                writeMono (out, masterL.data(), masterR.data(), n);
            else if (ch == 1)
                writeMono (out, phonesL.data(), phonesR.data(), n);
            else
                writeOutput (out, nullptr, n);
            continue;
        }
        const float* bus[4] = { masterL.data(), masterR.data(), phonesL.data(), phonesR.data() };
        writeOutput (out, ch < 4 ? bus[ch] : nullptr, n);
    }
}

} // namespace corandel
