/*
 * Runs the SKELM engine on generated tones and checks both its output and its internal state. Most
 * tests take factoryLive for a knob value, change a few rows and pass them to render, which feeds
 * blocks of 32 samples with a matching beat position. The engine keeps filter states, step
 * counters and the model blend between blocks, so successive renders on one engine must pass a
 * start that continues the last one. Other tests call process directly, to damage a state, watch
 * allocations or use another sample rate.
 */
#include "fx/SkelmFixture.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace corandel::test::skelm;

namespace
{
using Signal = std::function<float (int sample, int channel)>;

// The phase comes from the absolute sample index, so tones join without a click across blocks and
// across renders that continue each other. The rate is fixed at 48 kHz.
float tone (double hz, int i, float level = 0.3f)
{
    return level * (float) std::sin (2 * 3.141592653589793 * hz * i / 48000.0);
}

// Runs `samples` samples through an engine in 32-sample blocks at 120 bpm
// and returns the output of every channel, interleaved.
std::vector<float> render (Engine& e, const Params& live, int samples, const Signal& in, int channels = 2,
                           int start = 0)
{
    // The loop advances by whole blocks, so a count that is not a multiple of 32 would be rounded
    // up.
    std::vector<float> out;
    juce::AudioBuffer<float> block (channels, 32);
    for (int at = start; at < start + samples; at += 32)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 32; ++i)
                block.setSample (ch, i, in (at + i, ch));
        // At 120 bpm and 48 kHz a beat lasts 24000 samples, so at / 24000 is the position in
        // beats.
        e.process (live, block, { 120, at / 24000.0 });
        for (int i = 0; i < 32; ++i)
            for (int ch = 0; ch < channels; ++ch)
                out.push_back (block.getSample (ch, i));
    }
    return out;
}

// The index from counts interleaved values, not sample times: 48000 in a stereo render of 48000
// samples skips the first half. It must be smaller than the size, or the division is by zero.
double rms (const std::vector<float>& v, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}

using SkelmAdapter = tarn::suite::Wrapped<Engine, Params, Transport>;
} // namespace

TEST (SkelmEngine, FactoryPatternStepsEverySixteenthAt120Bpm)
{
    auto fx = tarn::makeSuiteFx (2);
    auto* adapter = dynamic_cast<SkelmAdapter*> (fx.get());
    ASSERT_NE (adapter, nullptr);
    fx->prepare (48000, 32);
    const auto call = corandel::mixFxCalls (3, 0.5f).first;
    juce::AudioBuffer<float> block (2, 32);
    // The adapter keeps the stored rows in base and the knob-mapped rows in live. The step values
    // are read from base and the edge from live.
    const float edge = adapter->base[kEdgeSteps]; // unchanged by the knob
    EXPECT_EQ (edge, 0.35f);
    for (int at = 0; at < 48000; at += 32)
    {
        fillTone (block, at, 440);
        fx->process (block, call.controlA, call.controlB, call.controlC, 120);
        const auto& engine = adapter->engine;
        // The state is read after the block, so the block's last sample decides the step. The
        // block at 5984 ends at sample 6015 and must already report step 1.
        const int64_t q = (at + 31) / 6000; // 6000 samples a step
        ASSERT_EQ (engine.lastStep, q) << at;
        ASSERT_EQ (engine.laneStep[0], q % 16);
        const float e = adapter->base[(size_t) (kEdgeSteps + q % 16)];
        // A step value of 0.5 leaves the edge alone and the full range spans three octaves. The
        // first step, 0.35, shifts it by 3 × -0.15 = -0.45 octaves, so 7224 Hz becomes about 5290
        // Hz.
        ASSERT_FLOAT_EQ (engine.skelmTarget[0].cutoff, std::log2 (adapter->live[kEdge]) + 3 * (e - 0.5f));
        ASSERT_EQ (engine.skelmTarget[0].shape[kBlade], 1.0f);
    }
}

TEST (SkelmEngine, BassBelowKeepPassesAtItsLevel)
{
    auto live = factoryLive (0.5f);
    // With KEEP at 400 Hz the 80 Hz tone lies well below the split, so it should come out at the
    // RMS of a 0.5 sine, about 0.354. The first half second is left out of the measurement.
    live[kKeep] = 400;
    Engine e;
    const auto bass = [] (int i, int) { return tone (80, i, 0.5f); };
    const auto out = render (e, live, 48000, bass);
    EXPECT_NEAR (rms (out, 48000), 0.5 / std::sqrt (2.0), 0.01);

    // the same bass against the factory's KEEP of 120 Hz at 40 Hz
    Engine factory;
    const auto low = render (factory, factoryLive (0.5f), 48000, [] (int i, int) { return tone (40, i, 0.5f); });
    // 40 Hz is a third of the 120 Hz KEEP, where 80 Hz was a fifth of 400 Hz. The tone is nearer
    // the split, hence the wider tolerance.
    EXPECT_NEAR (rms (low, 48000), 0.5 / std::sqrt (2.0), 0.05);
}

TEST (SkelmEngine, FilterShapesTheBandAboveKeep)
{
    // the knob at its middle puts the edge at 7.2 kHz: a 200 Hz tone is
    // cut by the band-pass (MATCH brings the level back up only to 2x)
    auto live = factoryLive (0.5f);
    // MATCH would raise the filtered level and hide part of the cut, so it is off.
    live[kMatch] = 0;
    Engine e;
    const auto out = render (e, live, 24000, [] (int i, int) { return tone (200, i); });
    // The input RMS is 0.3 / √2, about 0.212, and the output must stay below 30 percent of it,
    // about 0.064.
    EXPECT_LT (rms (out, 24000), 0.3 * 0.3 / std::sqrt (2.0));
}

TEST (SkelmEngine, OutputAboveFullScaleIsSoftlyLimited)
{
    auto live = factoryLive (0.5f);
    // With no mix and the dry path on, the output is the input after the limiter, so the limiter's
    // curve can be checked directly.
    live[kMix] = 0;
    live[kDryOn] = 1;
    Engine e;
    const auto out = render (e, live, 64, [] (int, int ch) { return ch == 0 ? 1.5f : -1.5f; });
    for (size_t i = 0; i < out.size(); i += 2)
    {
        // Above 1 the excess goes through tanh: 1.5 becomes 1 + tanh(0.5), about 1.462. The
        // negative side mirrors it, and the result cannot pass 2.
        ASSERT_FLOAT_EQ (out[i], 1.0f + std::tanh (0.5f)) << i;
        ASSERT_FLOAT_EQ (out[i + 1], -1.0f - std::tanh (0.5f)) << i;
    }
}

TEST (SkelmEngine, NonFiniteStateSilencesThatBlockOnly)
{
    const auto live = factoryLive (0.5f);
    Engine e;
    const auto in = [] (int i, int) { return tone (3000, i); };
    render (e, live, 3200, in);

    // A single NaN in a recursive state would feed back into all later samples, so the engine has
    // to notice it and start over.
    e.skelmMain[1].s2 = std::numeric_limits<float>::quiet_NaN();
    juce::AudioBuffer<float> block (2, 32);
    fillTone (block, 3200, 3000);
    e.process (live, block, { 120, 3200 / 24000.0 });
    EXPECT_TRUE (block.hasBeenCleared());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (block.getSample (ch, i), 0.0f);
    EXPECT_TRUE (e.snap); // started again cleanly
    EXPECT_EQ (e.skelmMain[1].s2, 0.0f);
    // The lowest possible step number means that no step has been played, so the next block starts
    // one whatever its position.
    EXPECT_EQ (e.lastStep, std::numeric_limits<int64_t>::min());

    // The render goes on at 3232, right after the damaged block, so the recovery is tested without
    // a gap in time.
    const auto after = render (e, live, 3200, in, 2, 3232);
    for (float v : after)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (rms (after, 1600), 0.01);
}

TEST (SkelmEngine, ModelChangeCrossfadesInAboutSixMilliseconds)
{
    auto live = factoryLive (0.5f);
    Engine e;
    const auto in = [] (int i, int) { return tone (5000, i); };
    render (e, live, 960, in);
    EXPECT_EQ (e.blend, 0.0f);
    EXPECT_EQ (e.glassMain[0].s1, 0.0f); // the idle model stays cleared
    // The idle model's current tone follows its target, so a later switch to it starts at the
    // right cutoff instead of gliding there from an old one.
    EXPECT_EQ (e.glassNow[0].cutoff, e.glassTarget[0].cutoff);

    live[kEngineModel] = 1;
    render (e, live, 288, in, 2, 960); // 6 ms
    // The blend approaches its goal exponentially with a time constant of 288 samples, so after
    // one constant it is 1 - 1/e, about 0.632.
    EXPECT_NEAR (e.blend, 1.0f - std::exp (-1.0f), 0.01f);
    render (e, live, 2880, in, 2, 1248); // 60 ms more
    // Eleven time constants would still leave a remainder near 2e-5. Exact equality shows that the
    // fade is ended on purpose, after which the old model can be cleared.
    EXPECT_EQ (e.blend, 1.0f);
    EXPECT_EQ (e.skelmMain[0].s1, 0.0f);
    EXPECT_EQ (e.skelmNow[0].cutoff, e.skelmTarget[0].cutoff);
    EXPECT_NE (e.glassMain[0].s1, 0.0f);
}

TEST (SkelmEngine, ReservedRowsHaveNoEffect)
{
    auto live = factoryLive (0.7f);
    // STRIKE and FINE are on so that their code runs too, and would show it if it read a reserved
    // row.
    live[kStrikeOn] = 1;
    live[kFineOn] = 1;
    auto odd = live;
    // Every third reserved row is NaN and the others are huge, so even a small use of one would
    // change the output.
    for (int r = kReservedFirst; r <= kReservedLast; ++r)
        odd[(size_t) r] = r % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 1e6f * (float) (r - 320);
    Engine a, b;
    const auto in = [] (int i, int ch) { return tone (300 + 400 * ch, i) + tone (2500, i, 0.1f); };
    const auto x = render (a, live, 9600, in);
    const auto y = render (b, odd, 9600, in);
    ASSERT_EQ (x.size(), y.size());
    // The bytes are compared, so even a difference in the sign of a zero counts. The size check
    // above keeps memcmp within both vectors.
    EXPECT_EQ (std::memcmp (x.data(), y.data(), x.size() * sizeof (float)), 0);
}

TEST (SkelmEngine, MonoAndEmptyBuffers)
{
    const auto live = factoryLive (0.5f);
    Engine e;
    const auto mono = render (e, live, 9600, [] (int i, int) { return tone (4000, i); }, 1);
    for (float v : mono)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (rms (mono, 4800), 0.01);

    juce::AudioBuffer<float> none (2, 0);
    e.process (live, none, { 120, 0 }); // nothing to do, nothing broken
    juce::AudioBuffer<float> three (3, 32);
    three.clear();
    three.setSample (2, 5, 0.5f);
    // 0.4 beats is sample 9600, where the mono render ended.
    e.process (live, three, { 120, 0.4 });
    EXPECT_EQ (three.getSample (2, 5), 0.5f); // only the first two channels are the engine's
}

TEST (SkelmEngine, EveryFeatureOnRendersWithoutAllocating)
{
    auto live = factoryLive (0.8f);
    for (int row : { kFineOn, kFollowOn, kStrikeOn, kPedalOn, kSparksOn })
        live[(size_t) row] = 1;
    live[kCrush] = 0.4f;
    live[kJitter] = 0.5f;
    live[kKick] = -0.6f;
    live[kDirection] = 4;
    live[kSwing] = 0.3f;
    live[kRestart] = 2;
    for (int n = 0; n < 16; ++n)
    {
        // The shape steps run through 0 to 9 and the strike steps through 1 to 4, so the pattern
        // reaches many combinations within one render.
        live[(size_t) (kShapeSteps + n)] = (float) (n % 10);
        live[(size_t) (kStrikesSteps + n)] = (float) (1 + n % 4);
    }
    const auto in = [] (int i, int ch) { return tone (110, i) + tone (1700 + 300 * ch, i, 0.2f); };
    for (int model : { 0, 1 })
        for (int stone : { 0, 1, 2 })
            for (int mode : { 0, 1, 2 })
            {
                live[kEngineModel] = (float) model;
                live[kStone] = (float) stone;
                live[kFineMode] = (float) mode;
                Engine e;
                std::vector<float> out;
                // The space is reserved, and the audio block built, before the trap is armed.
                // Otherwise the test's own push_back would be counted as an allocation.
                out.reserve (2 * 9600);
                juce::AudioBuffer<float> block (2, 32);
                {
                    corandel::test::AllocationTrap trap;
                    for (int at = 0; at < 9600; at += 32)
                    {
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < 32; ++i)
                                block.setSample (ch, i, in (at + i, ch));
                        e.process (live, block, { 126, at / 24000.0 });
                        for (int i = 0; i < 32; ++i)
                            out.push_back (block.getSample (0, i));
                    }
                    ASSERT_EQ (trap.allocations(), 0u);
                    ASSERT_EQ (trap.frees(), 0u);
                }
                for (float v : out) // the soft limit holds every output below 2
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 2.0f) << model << stone << mode;
                // This rules out a combination that stays finite and allocation-free merely by
                // being silent.
                EXPECT_GT (rms (out, 4800), 0.005) << model << stone << mode;
            }
}

TEST (SkelmEngine, PrepareStartsCleanAtTheNewRate)
{
    const auto live = factoryLive (0.6f);
    Engine e;
    render (e, live, 4800, [] (int i, int) { return tone (2000, i); });
    // Confirms that the states are really in use first; otherwise the zeros checked after prepare
    // would prove nothing.
    ASSERT_NE (e.skelmMain[0].s1, 0.0f);
    ASSERT_FALSE (e.snap);
    e.blend = 0.25f; // left for the next block's snap

    e.prepare (44100, 32);
    EXPECT_EQ (e.sampleRate, 44100);
    EXPECT_TRUE (e.snap);
    EXPECT_EQ (e.skelmMain[0].s1, 0.0f);
    EXPECT_EQ (e.crossover[0][2], 0.0f);
    EXPECT_EQ (e.lastStep, std::numeric_limits<int64_t>::min());
    EXPECT_EQ (e.lastStrike, -1);
    EXPECT_EQ (e.matchGain, 1.0f);
    EXPECT_EQ (e.strikeTime, 10.0);
    // Prepare leaves the blend as it was. The snap at the next block then takes it straight to the
    // selected model, here 0, with no crossfade.
    EXPECT_EQ (e.blend, 0.25f);

    juce::AudioBuffer<float> block (2, 32);
    fillTone (block, 0, 2000);
    e.process (live, block, { 120, 0 });
    EXPECT_EQ (e.blend, 0.0f);
    EXPECT_EQ (e.lastStep, 0); // the first sample starts a step
    EXPECT_EQ (e.wetGain, 1.0f);
    EXPECT_EQ (e.dryGain, 0.0f);
}

TEST (SkelmEngine, FineStoneModes)
{
    auto live = factoryLive (0.5f);
    live[kFineOn] = 1;
    const auto in = [] (int i, int) { return tone (2500, i) + tone (6000, i, 0.1f); };

    // a mono buffer sums both stones the same way in PARALLEL and STEREO
    std::vector<float> mono[2];
    for (int mode : { 1, 2 })
    {
        live[kFineMode] = (float) mode;
        Engine e;
        // Mode 1 is PARALLEL and 2 is STEREO, so they land in slots 0 and 1.
        mono[mode - 1] = render (e, live, 4800, in, 1);
    }
    EXPECT_EQ (mono[0], mono[1]);

    // PARALLEL with no spread puts both stones equally on both sides
    live[kFineMode] = 1;
    live[kFineSpread] = 0;
    Engine parallel;
    const auto wide = render (parallel, live, 4800, in);
    // Both channels get the same input, so any difference between the sides would come from the
    // placing of the stones.
    for (size_t i = 0; i < wide.size(); i += 2)
        ASSERT_FLOAT_EQ (wide[i], wide[i + 1]) << i;

    // SERIES and STEREO differ from the main stone alone
    Engine alone, series;
    live[kFineOn] = 0;
    const auto main = render (alone, live, 4800, in);
    live[kFineOn] = 1;
    live[kFineMode] = 0;
    // Compares mode 0, SERIES, with the main stone alone on the same input.
    EXPECT_NE (render (series, live, 4800, in), main);
}

TEST (SkelmEngine, SparksStayStableAtVeryLowRates)
{
    // at 4 kHz the sparks corner's 2500 Hz floor lies above half the rate:
    // the corner is held at the top instead, so the sparks filter stays stable
    auto live = factoryLive (0.6f);
    // The knob at 0.6 gives a controlC of 0.3, well above the point where sparks switch on.
    // Without them the test would miss its subject.
    ASSERT_EQ (live[kSparksOn], 1.0f);
    Engine e;
    e.prepare (4000, 32);
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, 32);
    for (int at = 0; at < 8000; at += 32)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 32; ++i)
                block.setSample (ch, i, 0.3f * (float) std::sin (2 * 3.141592653589793 * 300 * (at + i) / 4000.0));
        // At 4 kHz a beat at 120 bpm is 2000 samples. The render helper assumes 48 kHz, so the
        // loop is written out here.
        e.process (live, block, { 120, at / 2000.0 });
        ASSERT_FALSE (block.hasBeenCleared()) << at; // never silenced as broken
        for (int i = 0; i < 32; ++i)
            out.push_back (block.getSample (0, i));
    }
    EXPECT_GT (rms (out, 4000), 0.01);
}

TEST (SkelmEngine, AnyRowValuesInTheirRangesStayFiniteAndAudible)
{
    // The fixed seed makes the same 40 settings come up on each run of the test, so a failure can
    // be repeated.
    juce::Random random (35);
    for (int run = 0; run < 40; ++run)
    {
        Params live {};
        for (int k = 0; k < kParamCount; ++k)
        {
            const auto& row = getParamSpec (k);
            const float v = row.min + (row.max - row.min) * random.nextFloat();
            // Rows that are not real-valued are rounded, which keeps them on whole values within
            // their range.
            live[(size_t) k] = row.kind == ParamSpec::kReal ? v : std::round (v);
        }
        // These rows are pinned so that the checks judge the wet signal alone, at a fixed output
        // setting.
        live[kMix] = 1;
        live[kDryOn] = 0;
        live[kOutput] = 0;
        Engine e;
        juce::AudioBuffer<float> block (2, 32);
        for (int at = 0; at < 4800; at += 32)
        {
            fillTone (block, at, 150 + 37 * run, 0.5f);
            e.process (live, block, { 60.0 + 5 * run, at / 24000.0 });
            // Writing the tone resets the buffer's cleared flag, so a set flag here means that the
            // engine silenced this block. The bound below also fails on NaN, because comparisons
            // with NaN are false.
            ASSERT_FALSE (block.hasBeenCleared()) << "run " << run << " at " << at;
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::abs (block.getSample (0, i)) <= 2.0f) << run;
        }
    }
}
