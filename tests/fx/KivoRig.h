#pragma once

#include "fx/SuiteWrapped.h"
#include "fx/kivo/KivoEngine.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace corandel::test
{

// The parameters a KIVO engine gets from the slot: every default, fully wet,
// its own dry path off.
inline tarn::kivo::Params kivoStored()
{
    return tarn::suite::storedValues<tarn::kivo::Params> (tarn::kivo::getParamSpec, tarn::kivo::kMix,
                                                         tarn::kivo::kDryOn);
}

// The stored parameters with every texture and stage switched on: RAIN with
// random pitches, both LIGHT voices, STORM, bloom, duck and gate, the spring
// voice and a synced pre-delay.
inline tarn::kivo::Params kivoEverythingOn()
{
    namespace k = tarn::kivo;
    auto p = kivoStored();
    for (int row : { k::kRainOn, k::kLightOn, k::kStormOn, k::kShapeOn, k::kGateOn })
        p[(size_t) row] = 1;
    p[k::kRainDensity] = 1;
    p[k::kRainPitch] = 5;
    p[k::kLightPitch] = 7;
    p[k::kBloom] = 1;
    p[k::kDuck] = 0.5f;
    p[k::kSpaceType] = 3;
    p[k::kPreSync] = 3;
    return p;
}

struct Stereo
{
    std::vector<float> l, r;
};

// Runs an engine in 32-sample blocks, as the slot does, over `samples` of a
// signal (left, right from the sample index).
inline Stereo runKivo (tarn::kivo::Engine& engine, const tarn::kivo::Params& params, long samples,
                       const std::function<void (long, float&, float&)>& signal, long offset = 0,
                       double bpm = 120)
{
    Stereo out;
    juce::AudioBuffer<float> block (2, 32);
    for (long start = 0; start < samples; start += 32)
    {
        for (int i = 0; i < 32; ++i)
        {
            float l = 0, r = 0;
            signal (offset + start + i, l, r);
            block.setSample (0, i, l);
            block.setSample (1, i, r);
        }
        engine.process (params, block, { bpm, 0 });
        for (int i = 0; i < 32 && start + i < samples; ++i)
        {
            out.l.push_back (block.getSample (0, i));
            out.r.push_back (block.getSample (1, i));
        }
    }
    return out;
}

// White noise from a fixed LCG, -amp..amp.
inline float noiseAt (long i, float amp = 0.5f)
{
    uint32_t x = (uint32_t) i * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return amp * ((float) (x & 0xffffff) / 8388608.0f - 1.0f);
}

// RMS level in dB of a stretch of samples.
inline double rmsDb (const std::vector<float>& v, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count && i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return 10.0 * std::log10 (sum / (double) count + 1e-30);
}

// Magnitude of one frequency in a stretch of samples (Goertzel), normalised.
inline double toneLevel (const std::vector<float>& v, size_t from, size_t count, double hz, double rate)
{
    const double w = 2 * 3.141592653589793 * hz / rate;
    const double c = 2 * std::cos (w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count; ++i)
    {
        const double s0 = v[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - c * s1 * s2) / (double) count;
}

} // namespace corandel::test
