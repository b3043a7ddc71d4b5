#include "BlockShare.h"
#include "fx/SuiteMappers.h"
#include "fx/TolveriaRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Four TOLVERIA engines, one per channel, each taking a 512-sample block at
// 48 kHz in the slot's 32-sample pieces, reported as a share of the block's
// real-time length (10.67 ms; the budget is 10 %). Argument 0: as the mixer
// runs it (the stored values with the knob's rows); 1: every voice on
// (ledges, HEAT with both octaves, scree, storm, shape), the worst case.
void fourTolveriaChannels (benchmark::State& state)
{
    using namespace tarn::tolveria;
    const bool everything = state.range (0) == 1;
    auto params = tarn::suite::storedValues<Params> (getParamSpec, kMix, kDryOn);
    mapKnob (params, 0.45f, 0.25f + 0.65f * 0.8f, 0.2f); // the knob at 0.8
    if (everything)
        corandel::test::wakeEveryVoice (params);

    std::vector<std::unique_ptr<Engine>> engines;
    std::vector<float> input (512);
    for (int i = 0; i < 512; ++i)
        input[(size_t) i] = 0.4f * std::sin (0.013f * (float) i);
    for (int c = 0; c < 4; ++c)
    {
        engines.push_back (std::make_unique<Engine>());
        engines.back()->prepare (48000, 32);
    }
    juce::AudioBuffer<float> piece (2, 32);

    auto renderBlock = [&] {
        for (auto& engine : engines)
            for (int at = 0; at < 512; at += 32)
            {
                piece.copyFrom (0, 0, input.data() + at, 32);
                piece.copyFrom (1, 0, input.data() + at, 32);
                engine->process (params, piece, { 126, 0 });
            }
    };
    for (int i = 0; i < 200; ++i) // fill the lines and start the stones
        renderBlock();

    const double share = corandel::bench::measureBlockShare (state, [&] {
        renderBlock();
        benchmark::DoNotOptimize (piece.getReadPointer (0));
    });
    state.SetLabel (std::string (everything ? "every voice on" : "as the mixer runs it")
                    + ": four channels take " + std::to_string (100.0 * share)
                    + " % of the 10.67 ms block (budget 10 %)");
}

} // namespace

BENCHMARK (fourTolveriaChannels)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
