/*
 * Measures how much of one block's real-time length four mixer channels need for the effect chosen
 * by the benchmark argument. Each channel owns two effect slots, a level and its stereo buffers,
 * all set up before timing starts. For every block, mixFxBegin runs once per channel, and the pick
 * and beat length it returns are then used for each sample passed to mixFxProcess. The measured
 * share is a fraction, turned into percent for the label.
 */
#include "BlockShare.h"
#include "fx/MixFxKnob.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Four channels, each with its effect slots, running one 512-sample block at
// 48 kHz with the knob up; reported as a share of the block's real-time
// length (10.67 ms). The argument is the pick: 0 KIVO, 1 TOLVERIA, 2 ORNELL,
// 3 SKELM.
void fourChannelSlots (benchmark::State& state)
{
    const int pick = (int) state.range (0);
    struct Channel
    {
        tarn::InsertFx fx1, fx2;
        corandel::MixFxLevel level;
        int lastFx = -1;
        std::vector<float> left, right;
    };
    std::vector<Channel> channels (4);
    for (size_t c = 0; c < channels.size(); ++c)
    {
        auto& ch = channels[c];
        ch.fx1.prepare (48000);
        ch.fx2.prepare (48000);
        // All three types are readied for every pick, so the set-up is the same whichever argument
        // runs and stays outside the timing.
        for (int type : { tarn::kSuiteKivo, tarn::kSuiteTolveria, tarn::kSuiteQuisparo })
            ch.fx1.ensureTimeEffects (type);
        ch.level.prepare (48000);
        ch.level.setRampLength (0);
        ch.left.resize (512);
        ch.right.resize (512);
        for (int i = 0; i < 512; ++i)
        {
            // The 100-sample offset gives each channel its own phase: channel 2 starts at 0.013 *
            // 200 = 2.6 radians. The right side is the left negated, so the two sum to zero.
            ch.left[(size_t) i] = 0.4f * std::sin (0.013f * (float) (i + 100 * (int) c));
            ch.right[(size_t) i] = -ch.left[(size_t) i];
        }
    }

    auto renderBlock = [&] {
        for (auto& ch : channels)
        {
            // lastFx lives in the channel, so it lasts from block to block; its first value, -1,
            // matches none of the picks 0 to 3.
            const auto begin = corandel::mixFxBegin (ch.level, ch.lastFx, &ch.fx1, &ch.fx2, 0.8f, true, true,
                                                     pick, 126.0f, 48000);
            for (int i = 0; i < 512; ++i)
            {
                const float m = ch.level.next();
                // A level of zero skips the effect, so the figure only means something while the
                // level stays above zero.
                if (m > 0)
                    corandel::mixFxProcess (&ch.fx1, &ch.fx2, begin.pick, m, begin.samplesPerBeat,
                                            ch.left[(size_t) i], ch.right[(size_t) i]);
            }
        }
    };
    renderBlock();

    const double share = corandel::bench::measureBlockShare (state, [&] {
        renderBlock();
        benchmark::DoNotOptimize (channels[0].left.data());
    });
    state.SetLabel (std::string (corandel::mixFxName (pick)) + ": share of the 10.67 ms block: "
                    + std::to_string (100.0 * share) + " %");
}

} // namespace

BENCHMARK (fourChannelSlots)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
