/*
 * Owns the echo's memory and runs the block: process works out the set-up, renders sample by
 * sample through the limiter and then checks that the feedback state is still finite. prepare
 * sizes the rings for the sample rate and ends in reset, while reset clears the state without
 * allocating, so process can call it too. The two beat tables serve the set-up.
 */
#include "fx/tolveria/TolveriaEngine.h"

#include "fx/tolveria/TolveriaMath.h"

#include <algorithm>
#include <cmath>

namespace tarn::tolveria
{

double getSyncBeats (int index)
{
    // indices 15 and 16 (1 BAR, 2 BARS) are answered below
    static const double beats[16] = { 0,       0.0625,  0.125, 1.0 / 6, 0.25,    0.375, 1.0 / 3, 0.5,
                                      0.75,    2.0 / 3, 1,     1.5,     4.0 / 3, 2,     3,       0 };
    if (index == 15)
        return 4;
    if (index >= 16)
        return 8;
    // Zero and negative indices give 0, which the set-up takes as no sync.
    return beats[std::max (index, 0)];
}

double getGateBeats (int index)
{
    static const double beats[4] = { 0.25, 0.5, 1, 2 };
    if (index >= 4)
        return 4;
    return beats[std::max (index, 0)];
}

void Ring::allocate (int atLeast)
{
    const int length = juce::nextPowerOfTwo (std::max (atLeast, 8));
    data.assign ((size_t) length, 0.0f);
    mask = length - 1;
    write = 0;
}

void Ring::clear()
{
    std::fill (data.begin(), data.end(), 0.0f);
    write = 0;
}

// Gives the rings a usable size before the real rate is known.
Engine::Engine()
{
    prepare (48000, 0);
}

void Engine::prepare (double rate, int blockSize)
{
    juce::ignoreUnused (blockSize);
    // The comparison is false for NaN too, so a bad rate falls back to 48000.
    sampleRate = rate > 0 ? rate : 48000.0;
    const int lineLength = (int) (8.5 * sampleRate) + 64;
    const int heatLength = (int) (0.25 * sampleRate) + 8;
    const int captureLength = (int) (3.1 * sampleRate) + 8;
    for (auto* line : { &lineA, &lineB })
    {
        line->ring.allocate (lineLength);
        for (auto& voice : line->heat)
            voice.ring.allocate (heatLength);
    }
    captureA.allocate (captureLength);
    captureB.allocate (captureLength);
    reset();
}

// The random state is not touched, so its sequence runs on.
void Engine::reset()
{
    for (auto* line : { &lineA, &lineB })
    {
        auto& l = *line;
        l.ring.clear();
        l.smoothed = 0;
        l.taps[0] = l.taps[1] = 0;
        l.activeTap = 0;
        l.countdown = 0;
        l.reversePhase = 0;
        l.floorState = l.dustState = l.dust2State = l.heatTone = 0;
        l.driftValue = l.driftTarget = l.driftStep = 0;
        l.driftCountdown = 0;
        l.gritHeld = 0;
        l.gritCounter = 0;
        l.lastEcho = 0;
        for (auto& voice : l.heat)
        {
            voice.ring.clear();
            voice.phase = 0;
        }
    }
    captureA.clear();
    captureB.clear();
    for (auto& stone : stones)
        stone.active = false;
    for (auto& f : outFilter)
        f = OutputFilter {};
    freezeAmount = 0;
    swellGain = duckGain = gateGain = 1;
    inputEnvelope = duckEnvelope = gateEnvelope = 0;
    silence = (int) sampleRate;
    gateHold = 0;
    screeFeed = 0;
    dryGain = 1;
    wetGain = 0;
    feedback = 0;
    // Makes the next set-up replace the delays and gains set here with its targets.
    firstBlock = true;
}

std::uint32_t Engine::nextBits()
{
    // A 48-bit linear congruential step. The upper 32 bits are returned because the low ones
    // repeat after short periods.
    random = (random * 0x5DEECE66Dull + 0xBull) & ((1ull << 48) - 1);
    return (std::uint32_t) (random >> 16);
}

float Engine::uniform()
{
    // Rounding to float can turn the largest values into 1, so the result is capped just below it.
    return std::min ((float) (nextBits() * 0x1p-32), 1.0f - 0x1p-23f);
}

void Engine::process (const Params& p, juce::AudioBuffer<float>& buffer, const Transport& transport)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n < 1 || channels < 1)
        return;
    juce::ScopedNoDenormals noDenormals;

    // Points at the caller's parameters, so it is valid during this call only.
    blockParams = &p;
    setUpBlock (p, transport.bpm);

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        // A NaN let into the feedback loop would stay there, so bad input becomes silence.
        const float inL = math::finiteOrZero (left[i]);
        // A mono buffer feeds both sides and gets their average back.
        const float inR = right != nullptr ? math::finiteOrZero (right[i]) : inL;
        float outL, outR;
        renderSample (inL, inR, outL, outR);
        if (right != nullptr)
        {
            left[i] = math::softLimit (outL);
            right[i] = math::softLimit (outR);
        }
        else
        {
            left[i] = math::softLimit (0.5f * (outL + outR));
        }
    }

    // a loop gone non-finite starts again from empty lines
    if (! stateIsFinite())
        reset();
}

// Looks at the values that feed back into themselves; run once per block, it costs little.
bool Engine::stateIsFinite() const
{
    auto fine = [] (const EchoLine& l) {
        return std::isfinite (l.floorState) && std::isfinite (l.dustState) && std::isfinite (l.heatTone)
               && std::isfinite (l.lastEcho);
    };
    return std::isfinite (feedback) && fine (lineA) && fine (lineB);
}

} // namespace tarn::tolveria
