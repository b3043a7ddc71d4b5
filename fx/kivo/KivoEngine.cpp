/*
 * Holds the reverb engine's memory handling and its block loop. prepare sizes the rings for the
 * sample rate and ends with reset, which only clears. process derives the block's values, takes
 * them over at once on the first block after a reset, then sends each frame through sample and
 * limits the output. Because prepare reallocates the rings, it must not run at the same time as
 * process.
 */
#include "fx/kivo/KivoShared.h"

#include <algorithm>
#include <cmath>

namespace tarn::kivo
{
namespace
{
using namespace shared;

int powerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

void allocateRing (std::vector<float>& buffer, int& mask, int& write, int requested)
{
    const int size = powerOfTwoAtLeast (requested);
    buffer.assign ((size_t) size, 0.0f);
    // With a power-of-two size, a position wraps by a bitwise AND with size - 1. A request for
    // 54496 floats gets 65536 and the mask 65535.
    mask = size - 1;
    write = 0;
}

float clean (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

void DelayRing::allocate (int requested)
{
    allocateRing (buffer, mask, write, requested);
}

void DelayRing::clear()
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

float DelayRing::behind (double delay) const
{
    // Stopping at mask - 2 keeps the second sample, j + 1, inside the ring; a negative or NaN
    // delay counts as 0. A delay of 10.25 mixes three quarters of sample 10 with one quarter of
    // sample 11.
    const double d = delay > 0 ? std::min (delay, (double) (mask - 2)) : 0.0;
    const int j = (int) d;
    const float t = (float) (d - j);
    const float a = older (j), b = older (j + 1);
    return a + (b - a) * t;
}

float limitOutput (float v)
{
    return softLimit (v, 2.0f);
}

Engine::Engine()
{
    // Gives the rings valid sizes from the start, so masks and buffers agree even before the owner
    // calls prepare with its own rate.
    prepare (48000, 32);
}

void Engine::prepare (double rate, int blockSize)
{
    juce::ignoreUnused (blockSize);
    sampleRate = rate > 0 ? rate : 48000.0;
    const double sr = sampleRate;
    for (auto& line : lines)
    {
        allocateRing (line.buffer, line.mask, line.write, (int) std::ceil (1.05 * sr) + 4096);
        allocateRing (line.diffuser, line.diffuserMask, line.diffuserWrite, (int) (0.02 * sr) + 8);
    }
    // derive limits the pre-delay to one second, so 1.05 s holds it at any sample rate.
    preL.allocate ((int) (1.05 * sr) + 8);
    preR.allocate ((int) (1.05 * sr) + 8);
    earlyL.allocate ((int) (0.35 * sr) + 8);
    earlyR.allocate ((int) (0.35 * sr) + 8);
    for (auto& side : allpasses)
        for (auto& a : side)
            allocateRing (a.buffer, a.mask, a.write, (int) (0.13 * sr) + 8);
    for (auto& a : earlyDiffusers)
        allocateRing (a.buffer, a.mask, a.write, (int) (0.01 * sr) + 8);
    shimmerA.allocate ((int) (0.25 * sr) + 8);
    shimmerB.allocate ((int) (0.25 * sr) + 8);
    rainL.allocate ((int) (2.6 * sr) + 8);
    rainR.allocate ((int) (2.6 * sr) + 8);
    reset();
}

void Engine::reset()
{
    // Clears about 6 MiB at 48 kHz; rare, and it never allocates.
    for (auto& line : lines)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        std::fill (line.diffuser.begin(), line.diffuser.end(), 0.0f);
        line.write = line.diffuserWrite = 0;
        line.low = line.damp = line.drift = line.driftTarget = line.driftStep = 0;
        line.driftLeft = 0;
        line.chirpIn = line.chirpOut = 0;
    }
    // Makes the next process call adopt its line lengths, norm and output gains directly instead
    // of moving there from the values before the reset.
    fresh = true;
    for (auto* ring : { &preL, &preR, &earlyL, &earlyR, &rainL, &rainR })
        ring->clear();
    for (auto& side : allpasses)
        for (auto& a : side)
            std::fill (a.buffer.begin(), a.buffer.end(), 0.0f), a.write = 0;
    for (auto& a : earlyDiffusers)
        std::fill (a.buffer.begin(), a.buffer.end(), 0.0f), a.write = 0;
    std::fill (&spring[0][0], &spring[0][0] + 4 * kSpringStages, 0.0f);
    for (auto* s : { &shimmerA, &shimmerB })
        s->clear(), s->phase = 0;
    for (auto& d : drops)
        d.active = false;
    // The list holds pointers to the member arrays, not copies, so these writes clear the filters'
    // real state.
    for (auto* state : { highPass, lowPass })
        state[0][0] = state[0][1] = state[1][0] = state[1][1] = 0;
    lightTone[0] = lightTone[1] = 0;
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0;
    // The phase outlives the reset; every other thunder field returns to its initial value.
    const double thunderPhase = thunder.phase;
    thunder = Thunder {};
    thunder.phase = thunderPhase;
    freezeAmount = 0, bloom = 1, duckGain = 1, gateGain = 1;
    inputEnv = duckEnv = gateEnv = 0;
    norm = 1;
    // One second is already beyond derive's quietLimit of 0.3 s, as if the input had long been
    // silent.
    silence = (int) sampleRate;
    gateHold = 0;
    prevWet[0] = prevWet[1] = 0;
    rainSend = 0;
    shimmerEnv = 0;
    dryGain = 1, wetGain = 0;
}

size_t Engine::bufferFloats() const
{
    // Counts floats, not bytes. A ring added to prepare must be added here as well, or the total
    // falls short.
    size_t n = 0;
    for (const auto& line : lines)
        n += line.buffer.size() + line.diffuser.size();
    for (const auto* ring : { &preL, &preR, &earlyL, &earlyR, &rainL, &rainR })
        n += ring->buffer.size();
    for (const auto& side : allpasses)
        for (const auto& a : side)
            n += a.buffer.size();
    for (const auto& a : earlyDiffusers)
        n += a.buffer.size();
    return n + shimmerA.buffer.size() + shimmerB.buffer.size();
}

// ---- the random generator -------------------------------------------------------

void Engine::step()
{
    // Unsigned overflow wraps by definition, and the mask keeps 48 bits, so a given seed yields
    // the same sequence on each platform. reset leaves the seed alone, so the sequence carries on
    // across resets.
    seed = (seed * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
}

uint32_t Engine::nextBits()
{
    step();
    // Takes the upper 32 of the 48 bits, because the lowest bits of this kind of generator repeat
    // after short periods.
    return (uint32_t) (seed >> 16);
}

float Engine::nextUniform()
{
    constexpr double kTop = 1.0 - 1.0 / 8388608.0; // 1 - 2^-23
    // The largest inputs would round up to 1.0f in the conversion, so the cap keeps the result in
    // 0 <= x < 1.
    return (float) std::min ((double) nextBits() * (1.0 / 4294967296.0), kTop);
}

void Engine::process (const Params& params, juce::AudioBuffer<float>& buffer, const Transport& transport) noexcept
{
    const juce::ScopedNoDenormals noDenormals; // tails would otherwise settle into slow subnormals
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels <= 0 || samples <= 0)
        return;

    const Block b = derive (params, transport);
    // norm holds still while frozen, so the held tail keeps its level. Otherwise it covers a
    // quarter of the gap per block: from 1 towards 0.4 it first moves to 0.85. This must come
    // before `fresh` is cleared, since the first block takes the whole step.
    if (! b.frozen)
        norm += (b.normTarget - norm) * (fresh ? 1.0f : 0.25f);
    if (fresh)
    {
        for (int i = 0; i < kLines; ++i)
            lines[(size_t) i].length = b.targets[i];
        dryGain = b.dryTarget;
        wetGain = b.wetTarget;
        fresh = false;
    }

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < samples; ++i)
    {
        // a NaN or infinity in the source counts as silence
        float l = clean (left[i]);
        // A mono source feeds both sides, and the two results are averaged back into its one
        // channel below.
        float r = right != nullptr ? clean (right[i]) : l;
        sample (b, params, l, r);
        if (right != nullptr)
        {
            left[i] = limitOutput (l);
            right[i] = limitOutput (r);
        }
        else
        {
            left[i] = limitOutput (0.5f * (l + r));
        }
    }

    // The input is already cleaned, so this catches values that overflow inside the feedback
    // network. Left alone they would keep circulating; the reset cuts the tail, and the next block
    // starts fresh.
    if (! networkFinite())
        reset();
}

bool Engine::networkFinite() const noexcept
{
    // Testing two filter states per line instead of whole rings keeps the check cheap enough to
    // run after every block.
    for (const auto& line : lines)
        if (! std::isfinite (line.low) || ! std::isfinite (line.damp))
            return false;
    return true;
}

} // namespace tarn::kivo
