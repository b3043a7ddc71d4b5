#pragma once

#include "fx/MixFxKnob.h"
#include "fx/SuiteMappers.h"
#include "fx/SuiteWrapped.h"
#include "fx/quisparo/QuisparoEngine.h"

#include <cmath>
#include <functional>

namespace corandel::test::skelm
{
using namespace tarn::quisparo;

// Every row at its table default.
inline Params defaults()
{
    Params p {};
    for (int k = 0; k < kParamCount; ++k)
        p[(size_t) k] = getParamSpec (k).defaultValue;
    return p;
}

// What the program hands the engine: the stored values with the knob mapping
// of a smoothed FX knob m.
inline Params factoryLive (float m)
{
    auto live = tarn::suite::storedValues<Params> (getParamSpec, kMix, kDryOn);
    const auto call = corandel::mixFxCalls (3, m).first;
    mapKnob (live, call.controlA, call.controlB, call.controlC);
    return live;
}

// An engine whose coefficient builders reach their targets at once.
inline Engine modelBench (int stone = 0, float sharpK = 1.0f)
{
    Engine e;
    e.prepare (48000, 32);
    e.block.glideCut = e.block.glideShape = 1;
    e.block.maxF = 20000;
    e.block.stone = stone;
    e.block.sharpK = sharpK;
    return e;
}

// Gain of a filter at a frequency: RMS of the output over the RMS of a quiet
// sine (the saturated states stay linear), once the filter has settled.
inline float gainAt (double hz, const std::function<float (float)>& filter, double rate = 48000)
{
    const int settle = 9600, measure = 9600;
    double in = 0, out = 0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const float x = 0.01f * (float) std::sin (2 * 3.141592653589793 * hz * i / rate);
        const float y = filter (x);
        if (i >= settle)
            in += (double) x * x, out += (double) y * y;
    }
    return (float) std::sqrt (out / in);
}

// A stereo sine block of 32 samples starting at sample `start`.
inline void fillTone (juce::AudioBuffer<float>& b, int start, double hz, float level = 0.3f)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, level * (float) std::sin (2 * 3.141592653589793 * hz * (start + i) / 48000.0 + ch));
}

} // namespace corandel::test::skelm
