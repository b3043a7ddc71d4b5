#include "fx/SuiteMappers.h"
#include "fx/SuiteWrapped.h"
#include "fx/quisparo/QuisparoEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace tarn::quisparo;

// The SKELM engine's dearest settings: both stones, vowels on half the steps,
// follower, strikes with kick, sparks and crush; the argument picks the model.
Params everythingOn (int model)
{
    auto live = tarn::suite::storedValues<Params> (getParamSpec, kMix, kDryOn);
    mapKnob (live, 0.3f, 0.8f, 0.45f);
    for (int row : { kFineOn, kFollowOn, kStrikeOn, kPedalOn, kSparksOn })
        live[(size_t) row] = 1;
    live[kCrush] = 0.3f;
    live[kKick] = 0.5f;
    live[kFineMode] = 1;
    live[kStone] = 2;
    live[kEngineModel] = (float) model;
    for (int n = 0; n < kSteps; ++n)
    {
        live[(size_t) (kShapeSteps + n)] = (float) (n % 10);
        live[(size_t) (kStrikesSteps + n)] = (float) (1 + n % 4);
    }
    return live;
}

// Four channels of the SKELM engine alone, one 512-sample block at 48 kHz in
// 32-sample engine blocks, as a share of the block's 10.67 ms.
void fourSkelmEnginesEverythingOn (benchmark::State& state)
{
    const auto live = everythingOn ((int) state.range (0));
    std::vector<Engine> engines (4);
    juce::AudioBuffer<float> block (2, 32);
    for (auto& e : engines)
        e.prepare (48000, 32);
    double beat = 0, seconds = 0;

    auto renderBlock = [&] {
        for (size_t c = 0; c < engines.size(); ++c)
            for (int part = 0; part < 16; ++part)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 32; ++i)
                        block.setSample (ch, i, 0.4f * std::sin (0.013f * (float) (i + 32 * part + 100 * (int) c + ch)));
                engines[c].process (live, block, { 126, beat + part * 32 * 126.0 / 60 / 48000 });
            }
        beat += 512 * 126.0 / 60 / 48000;
    };
    renderBlock();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        renderBlock();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const double share = seconds / (double) state.iterations() / (512.0 / 48000.0);
    state.counters["realtime_share_pct"] = 100.0 * share;
    state.SetLabel (std::string (state.range (0) == 0 ? "SKELM" : "GLASS")
                    + " model, everything on: share of the 10.67 ms block: " + std::to_string (100.0 * share) + " %");
}

} // namespace

BENCHMARK (fourSkelmEnginesEverythingOn)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
