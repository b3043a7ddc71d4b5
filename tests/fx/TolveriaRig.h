#pragma once

#include "fx/SuiteWrapped.h"
#include "fx/tolveria/TolveriaEngine.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace corandel::test
{

// The values a running TOLVERIA starts from (every default, fully wet, its dry
// path off) with the wind stilled, so echoes sit exactly on their lengths.
inline tarn::tolveria::Params stillTolveria()
{
    using namespace tarn::tolveria;
    auto p = tarn::suite::storedValues<Params> (getParamSpec, kMix, kDryOn);
    p[kWindOn] = 0;
    return p;
}

// Every voice awake: wind and drift, eight ledges, HEAT in both octaves,
// dense scree in every direction, drive and grit, swell, duck and gate.
inline void wakeEveryVoice (tarn::tolveria::Params& p)
{
    using namespace tarn::tolveria;
    for (const int row : { kWindOn, kLedgesOn, kHeatOn, kScreeOn, kStormOn, kShapeOn, kGateOn })
        p[(size_t) row] = 1;
    p[kDrift] = 0.8f;
    p[kLedgeCount] = 8;
    p[kHeatPitch] = 7;
    p[kScreeDensity] = 1;
    p[kScreePitch] = 5;
    p[kGrit] = 0.3f;
    p[kSwell] = 0.5f;
    p[kDuck] = 0.3f;
}

// A repeatable noise in -1..1, silent from `quietFrom` on.
inline std::vector<float> noise (int samples, std::uint32_t seed = 1, int quietFrom = -1)
{
    std::vector<float> out ((size_t) samples);
    for (int i = 0; i < samples; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        out[(size_t) i] = quietFrom >= 0 && i >= quietFrom ? 0.0f : (float) ((double) seed / 2147483648.0 - 1.0);
    }
    return out;
}

// A Hann-shaped sine burst starting at `at`, inside a signal of `samples`.
inline std::vector<float> burst (int samples, int at, int length, double hz, float level, double rate = 48000)
{
    std::vector<float> out ((size_t) samples, 0.0f);
    for (int i = 0; i < length && at + i < samples; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2 * M_PI * i / length);
        out[(size_t) (at + i)] = (float) (level * w * std::sin (2 * M_PI * hz * i / rate));
    }
    return out;
}

inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / std::max (1, to - from));
}

// Amplitude of one frequency in a stretch of signal (a single DFT bin).
inline double amplitudeAt (const std::vector<float>& x, int from, int to, double hz, double rate = 48000)
{
    double re = 0, im = 0;
    for (int i = from; i < to; ++i)
    {
        const double phase = 2 * M_PI * hz * i / rate;
        re += x[(size_t) i] * std::cos (phase);
        im += x[(size_t) i] * std::sin (phase);
    }
    return 2 * std::sqrt (re * re + im * im) / (to - from);
}

// One engine with its parameter array, run over a stereo signal in blocks.
struct TolveriaRig
{
    explicit TolveriaRig (double rate = 48000) : params (stillTolveria()) { engine.prepare (rate, 32); }

    // Processes the signal in place, `block` samples at a time; `each` runs
    // before every block (to change parameters on the way).
    template <typename Each>
    void run (std::vector<float>& left, std::vector<float>& right, int block, Each each)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int at = 0; at < (int) left.size(); at += block)
        {
            const int n = std::min (block, (int) left.size() - at);
            each (at);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, left.data() + at, n);
            buffer.copyFrom (1, 0, right.data() + at, n);
            engine.process (params, buffer, { bpm, 0 });
            std::copy_n (buffer.getReadPointer (0), n, left.data() + at);
            std::copy_n (buffer.getReadPointer (1), n, right.data() + at);
        }
    }
    void run (std::vector<float>& left, std::vector<float>& right, int block = 512)
    {
        run (left, right, block, [] (int) {});
    }

    // One-sample blocks over a mono input; gives line A's echo output (as it
    // goes to the output, before the output stage) for every sample.
    template <typename Each>
    std::vector<float> echoesOf (const std::vector<float>& input, Each each)
    {
        std::vector<float> echoes;
        juce::AudioBuffer<float> one (2, 1);
        for (int i = 0; i < (int) input.size(); ++i)
        {
            each (i);
            one.setSample (0, 0, input[(size_t) i]);
            one.setSample (1, 0, input[(size_t) i]);
            engine.process (params, one, { bpm, 0 });
            echoes.push_back (engine.lineA.lastEcho);
        }
        return echoes;
    }

    tarn::tolveria::Engine engine;
    tarn::tolveria::Params params;
    double bpm = 120;
};

} // namespace corandel::test
