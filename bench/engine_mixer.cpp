/*
 * Times the mixer on synthetic input, with no engine or decks around it, and reports the cost as a
 * share of a 512-sample block at 48 kHz. The first benchmark takes noise through the whole chain:
 * strips in place, then their sum, the colour stage, and the limiter with the phones. The second
 * runs the strips alone, and its order matters: tone, long silence and measured blocks all pass
 * through one mixer, so the effect tails carry over from each step to the next.
 */
#include "BlockShare.h"
#include "engine/Mixer.h"
#include "fx/MixFxKnob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

// Four channel strips (EQ moved, filters swept, cue on) and the master bus in
// TUBO with its 2x oversampled drive stage, one 512-sample chunk at 48 kHz,
// reported as a share of the chunk's real-time length.
void mixerFourStripsTubo (benchmark::State& state)
{
    constexpr int n = 512;
    constexpr double rate = 48000;
    corandel::MixerParams params;
    // Holds a pointer to params, which is declared first and so outlives the mixer.
    corandel::Mixer mixer (&params);
    mixer.prepare (rate, n);

    params.mixerType = (int) corandel::MixerType::tubo;
    params.drive = 0.7f;
    for (int c = 0; c < 4; ++c)
    {
        params.channels[c].hi = 0.3f + 0.1f * (float) c;
        params.channels[c].filter = c % 2 == 0 ? -0.3f : 0.4f;
        params.channels[c].cue = c == 1;
    }

    // A fixed seed gives every run the same noise, so that timings can be compared.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.4f, 0.4f);
    std::vector<float> source (n);
    for (auto& v : source)
        v = noise (random);
    std::vector<float> left[4], right[4];
    for (int c = 0; c < 4; ++c)
    {
        left[c] = source;
        right[c] = source;
    }
    std::vector<float> masterL (n), masterR (n), phonesL (n), phonesR (n);
    // These stay valid in the loop because the refill copies into the vectors without resizing
    // them.
    const float* stripL[4] = { left[0].data(), left[1].data(), left[2].data(), left[3].data() };
    const float* stripR[4] = { right[0].data(), right[1].data(), right[2].data(), right[3].data() };

    double seconds = 0;
    for (auto _ : state)
    {
        // The strips overwrite their input, so each pass starts from the source again; otherwise
        // it would process its own output. The copy comes before the clock starts and is not
        // counted.
        for (int c = 0; c < 4; ++c)
        {
            std::copy (source.begin(), source.end(), left[c].begin());
            std::copy (source.begin(), source.end(), right[c].begin());
        }
        const auto start = std::chrono::steady_clock::now();
        std::fill (mixer.cueL.begin(), mixer.cueL.end(), 0.0f);
        std::fill (mixer.cueR.begin(), mixer.cueR.end(), 0.0f);
        for (int c = 0; c < 4; ++c)
            mixer.processStrip (c, left[c].data(), right[c].data(), n);
        mixer.sumChannels (stripL, stripR, masterL.data(), masterR.data(), n);
        mixer.colour (masterL.data(), masterR.data(), n);
        mixer.limitAndPhones (masterL.data(), masterR.data(), phonesL.data(), phonesR.data(), n);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (masterL.data());
        benchmark::DoNotOptimize (phonesL.data());
    }
    // Mean seconds per pass over the chunk's length: 0.32 ms of 10.67 ms gives 0.03, shown as 3 %.
    const double share = seconds / (double) state.iterations() / (n / rate);
    state.counters["realtime_share_pct"] = 100.0 * share;
    state.SetLabel ("share of the 10.67 ms chunk: " + std::to_string (100.0 * share) + " %");
}

} // namespace

// The time column covers the whole loop body, refill included; the share counter covers only the
// stopwatch's span.
BENCHMARK (mixerFourStripsTubo)->Unit (benchmark::kMicrosecond);

namespace
{

// A tone through the four strips with the mixer effect up, then silence until
// the effect tails have died away (about 20 s); measured are the silent blocks
// after the tail, as a share of a 512-sample block at 48 kHz. Arguments: the
// pick (0 KIVO, 1 TOLVERIA, 2 ORNELL, 3 SKELM) and flush-to-zero on (1, as
// the engine renders) or off (0: tails that sink into subnormal numbers).
void mixerSilenceTail (benchmark::State& state)
{
    constexpr int n = 512;
    constexpr double rate = 48000;
    const int pick = (int) state.range (0);
    const bool flush = state.range (1) != 0;

    corandel::MixerParams params;
    corandel::Mixer mixer (&params);
    mixer.prepare (rate, n);
    params.fxType = pick;
    for (auto& ch : params.channels)
        ch.fx = 0.8f;

    std::vector<float> left[4], right[4];
    for (int c = 0; c < 4; ++c)
    {
        left[c].assign (n, 0.0f);
        right[c].assign (n, 0.0f);
    }
    long long sample = 0;
    auto renderBlock = [&] (bool tone) {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i)
            {
                // About 440 Hz on the first strip and its multiples on the others, the right side
                // inverted. The modulo bounds the float phase, and its wrap falls outside the
                // tone, which ends at 187 x 512 = 95744 samples.
                const float x = tone ? 0.4f * std::sin (0.0575f * (float) ((sample + i) % 100000) * (1 + c)) : 0.0f;
                left[c][(size_t) i] = x;
                right[c][(size_t) i] = -x;
            }
        sample += n;
        std::fill (mixer.cueL.begin(), mixer.cueL.end(), 0.0f);
        std::fill (mixer.cueR.begin(), mixer.cueR.end(), 0.0f);
        for (int c = 0; c < 4; ++c)
            mixer.processStrip (c, left[c].data(), right[c].data(), n);
    };
    auto render = [&] (bool tone) {
        if (flush)
        {
            // Restores the thread's previous mode at the end of this scope, so it must enclose the
            // render call.
            const juce::ScopedNoDenormals noDenormals;
            renderBlock (tone);
        }
        else
        {
            renderBlock (tone);
        }
    };

    constexpr int toneBlocks = (int) (2 * rate / n);
    // 960000 / 512 = 1875 blocks, rendered before measuring starts.
    constexpr int tailBlocks = (int) (20 * rate / n);
    const auto toneStart = std::chrono::steady_clock::now();
    for (int b = 0; b < toneBlocks; ++b)
        render (true);
    const double toneShare = std::chrono::duration<double> (std::chrono::steady_clock::now() - toneStart).count()
                             / toneBlocks / corandel::bench::kBlockSeconds;
    for (int b = 0; b < tailBlocks; ++b)
        render (false);

    // Refilling the buffers with zeros is part of the measured time here.
    const double share = corandel::bench::measureBlockShare (state, [&] {
        render (false);
        benchmark::DoNotOptimize (left[0].data());
    });
    state.SetLabel (std::string (corandel::mixFxName (pick)) + (flush ? ", flush to zero" : ", no flush")
                    + ": share of the block after the tail: " + std::to_string (100.0 * share)
                    + " % (with the tone: " + std::to_string (100.0 * toneShare) + " %)");
}

} // namespace

// Four picks times two modes give eight runs, each building its own mixer and tail.
BENCHMARK (mixerSilenceTail)->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 0 } })->Unit (benchmark::kMicrosecond);
