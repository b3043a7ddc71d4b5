/*
 * Checks the Kivo reverb engine by its derived numbers, its internal state and its sound. Tests
 * start from the parameter array of kivoStored, change a few rows, then either read one block's
 * targets from derive or send numbered samples through runKivo. Engine state carries over between
 * runKivo calls, and the last argument gives the sample number to go on from, so several calls act
 * as one stream. Values that two routes must compute alike are compared exactly; figures worked
 * out by hand get a tolerance.
 */
#include "fx/KivoRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using corandel::test::kivoStored;
using corandel::test::noiseAt;
using corandel::test::runKivo;
using tarn::kivo::Engine;
namespace k = tarn::kivo;

namespace
{
// The value depends only on the sample number, so two engines run over the same range hear
// identical input. The 7777 offset gives the right channel different samples from the left.
void noise (long i, float& l, float& r)
{
    l = noiseAt (i);
    r = noiseAt (i + 7777);
}

bool powerOfTwo (size_t n)
{
    // Subtracting 1 clears the lowest set bit and sets those below it: 65536 & 65535 is 0, but 6 &
    // 5 is 4. Zero would pass the mask test, so it is excluded first.
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

TEST (KivoEngine, RingsArePowersOfTwoSizedForTheRate)
{
    struct Case
    {
        double rate;
        size_t floats, line, early;
    };
    // Doubling the rate from 48000 doubles every figure. Going down to 44100 leaves the first line
    // at 65536 but halves the early ring to 16384; two early rings shrinking by 16384 each account
    // for the whole drop of 32768 floats.
    for (const auto& c : { Case { 44100, 1592320, 65536, 16384 }, Case { 48000, 1625088, 65536, 32768 },
                           Case { 96000, 3250176, 131072, 65536 } })
    {
        Engine engine;
        engine.prepare (c.rate, 32);
        EXPECT_EQ (engine.bufferFloats(), c.floats) << c.rate;
        EXPECT_EQ (engine.lines[0].buffer.size(), c.line) << c.rate;
        EXPECT_EQ (engine.earlyL.buffer.size(), c.early) << c.rate;
        for (const auto& line : engine.lines)
        {
            // A mask of size - 1 can wrap an index with a bitwise AND only when the size is a
            // power of two, so size and mask have to change together.
            EXPECT_TRUE (powerOfTwo (line.buffer.size()) && powerOfTwo (line.diffuser.size()));
            EXPECT_EQ (line.mask + 1, (int) line.buffer.size());
        }
        const tarn::kivo::DelayRing* rings[] = { &engine.preL, &engine.earlyR, &engine.shimmerA, &engine.rainR };
        for (const auto* ring : rings)
            EXPECT_TRUE (powerOfTwo (ring->buffer.size()) && ring->mask + 1 == (int) ring->buffer.size());
        for (const auto& side : engine.allpasses)
            for (const auto& a : side)
                EXPECT_TRUE (powerOfTwo (a.buffer.size()));
    }
    // A negative rate falls back to 48000, and the total must then equal the 48000 row above.
    Engine broken;
    broken.prepare (-5, 32);
    EXPECT_EQ (broken.sampleRate, 48000);
    EXPECT_EQ (broken.bufferFloats(), 1625088u);
}

TEST (KivoEngine, PrepareAgainZeroesEveryRing)
{
    Engine engine;
    auto p = kivoStored();
    // Rain and light are switched on so their parts of the engine run too before the second
    // prepare has to clear the rings.
    p[k::kRainOn] = 1;
    p[k::kLightOn] = 1;
    runKivo (engine, p, 9600, noise);
    engine.prepare (48000, 32);
    auto zero = [] (const std::vector<float>& v) {
        return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
    };
    for (const auto& line : engine.lines)
        EXPECT_TRUE (zero (line.buffer) && zero (line.diffuser));
    const tarn::kivo::DelayRing* rings[] = { &engine.preL, &engine.earlyL, &engine.shimmerA, &engine.rainL };
    for (const auto* ring : rings)
        EXPECT_TRUE (zero (ring->buffer));
    EXPECT_TRUE (engine.fresh);
}

TEST (KivoEngine, LineTargetsForSize)
{
    Engine engine;
    auto p = kivoStored();
    struct Case
    {
        float size, first, last;
    };
    // The length grows exponentially with size: each half step multiplies it by about 8.66, from
    // 275.1 to 2382.1 to 20629.4 samples. The last line stays about 1.97 times the first, and its
    // longest value, 40688.6, still fits the 65536-sample ring.
    for (const auto& c : { Case { 0, 275.1f, 542.5f }, Case { 0.5f, 2382.1f, 4698.3f }, Case { 1, 20629.4f, 40688.6f } })
    {
        p[k::kSize] = c.size;
        const auto b = engine.derive (p, {});
        EXPECT_NEAR (b.targets[0], c.first, 0.06) << c.size;
        EXPECT_NEAR (b.targets[15], c.last, 0.06) << c.size;
        // derive stores the line targets in the engine as well as returning them, and both copies
        // must agree.
        EXPECT_EQ (engine.targets[15], b.targets[15]);
    }

    // outside 0..1 the diffusion and early taps still follow; the lines do not
    p[k::kSize] = 1;
    const auto inside = engine.derive (p, {});
    p[k::kSize] = 1.4f;
    const auto outside = engine.derive (p, {});
    for (int i = 0; i < Engine::kLines; ++i)
        EXPECT_EQ (outside.targets[i], inside.targets[i]);
    EXPECT_GT (outside.allpassLength[0][0], inside.allpassLength[0][0]);
    EXPECT_GT (outside.tapDelay[3], inside.tapDelay[3]);
    EXPECT_GT (outside.lineDiffuser[5], inside.lineDiffuser[5]);
}

TEST (KivoEngine, DecayPreDelayAndOutputNumbers)
{
    // The gain makes a loop fall by 60 dB over the decay time: 1000 samples last 20.8 ms, which is
    // 0.446 dB of a 2.8 s decay, or a factor of 0.9499.
    EXPECT_NEAR (k::loopGain (1000, 2.8, 48000), 0.9499, 5e-5);
    EXPECT_EQ (k::loopGain (10, 1e6, 48000), 0.99995f); // capped below 1

    Engine engine;
    auto p = kivoStored();
    p[k::kPreDelay] = 2000;
    EXPECT_EQ (engine.derive (p, {}).preDelay, 48000.0f); // capped at one second
    p[k::kPreDelay] = -5;
    EXPECT_EQ (engine.derive (p, {}).preDelay, 0.0f);
    // A sync choice takes over from the milliseconds, which are still -5 here. At 120 bpm a beat
    // is 24000 samples, so choice 6 gives 48000 and choice 3 gives 6000.
    p[k::kPreSync] = 6;
    EXPECT_EQ (engine.derive (p, { 120, 0 }).preDelay, 48000.0f); // two beats at 120 bpm
    p[k::kPreSync] = 9;                                           // counts as 6
    EXPECT_EQ (engine.derive (p, { 120, 0 }).preDelay, 48000.0f);
    p[k::kPreSync] = 3;
    EXPECT_EQ (engine.derive (p, { 0, 0 }).preDelay, 6000.0f); // a quarter beat at the fallback 120 bpm

    struct Gains
    {
        float mix, dryOn, output, wet, dry;
    };
    // Wet follows twice the mix and dry twice its remainder, each capped at 1, so both are full at
    // 0.5 and a mix of 0.25 gives wet 0.5. The output level in dB scales both: -20 gives 0.1. At
    // -100 a plain conversion would give 0.00001, outside the tolerance, so that setting has to
    // mean true silence.
    for (const auto& g : { Gains { 0.5f, 1, 0, 1, 1 }, Gains { 1, 1, 0, 1, 0 }, Gains { 0.25f, 1, 0, 0.5f, 1 },
                           Gains { 0.5f, 0, 0, 1, 0 }, Gains { 0.5f, 1, -100, 0, 0 },
                           Gains { 0.5f, 1, -20, 0.1f, 0.1f } })
    {
        auto q = kivoStored();
        q[k::kMix] = g.mix;
        q[k::kDryOn] = g.dryOn;
        q[k::kOutput] = g.output;
        const auto b = engine.derive (q, {});
        EXPECT_NEAR (b.wetTarget, g.wet, 1e-6) << g.mix << " " << g.output;
        EXPECT_NEAR (b.dryTarget, g.dry, 1e-6) << g.mix << " " << g.output;
    }

    // Above 2 the excess bends through tanh towards 4: an input of 3 is 1 over, giving 2 + 2 *
    // tanh(0.5). A huge input can round to exactly 4, hence the inclusive bound below.
    EXPECT_NEAR (k::limitOutput (3), 2 + 2 * std::tanh (0.5), 1e-6);
    EXPECT_NEAR (k::limitOutput (3), 2.924, 5e-4);
    EXPECT_EQ (k::limitOutput (-3), -k::limitOutput (3));
    EXPECT_EQ (k::limitOutput (1.5f), 1.5f);
    EXPECT_LE (k::limitOutput (1e30f), 4.0f);
}

TEST (KivoEngine, NoOutputSampleBeyondFour)
{
    Engine engine;
    auto p = kivoStored();
    p[k::kOutput] = 12;
    p[k::kMix] = 0.5f;
    p[k::kDryOn] = 1;
    // Noise scaled by 50 and raised by another 12 dB, with wet and dry both at full gain, drives
    // the output far past the limiter's knee.
    const auto out = runKivo (engine, p, 24000, [] (long i, float& l, float& r) { l = r = 50 * noiseAt (i); });
    for (size_t i = 0; i < out.l.size(); ++i)
        ASSERT_TRUE (std::abs (out.l[i]) <= 4 && std::abs (out.r[i]) <= 4) << i;
}

TEST (KivoEngine, FirstBlockAfterResetHasNoGlide)
{
    Engine engine;
    auto p = kivoStored();
    p[k::kSize] = 0.2f;
    runKivo (engine, p, 4800, noise);
    p[k::kSize] = 0.8f;
    p[k::kOutput] = -6;
    // Only 32 samples follow the change, too few for lengths and gains to arrive. Without this
    // check, the equalities after the reset could pass with no jump having happened.
    runKivo (engine, p, 32, noise, 4800);
    EXPECT_NE (engine.lines[3].length, engine.targets[3]); // still gliding
    EXPECT_NE (engine.wetGain, engine.derive (p, {}).wetTarget);

    // The reset marks the engine fresh, which makes the next block take its targets at once. Phase
    // and seed are read after the reset but before that block, so the last two checks see what the
    // block itself changed.
    engine.reset();
    const double phase = engine.windPhase;
    const auto seed = engine.seed;
    runKivo (engine, p, 32, noise, 4832);
    const auto b = engine.derive (p, {});
    for (int i = 0; i < Engine::kLines; ++i)
        EXPECT_EQ (engine.lines[(size_t) i].length, b.targets[i]) << i;
    EXPECT_EQ (engine.wetGain, b.wetTarget);
    EXPECT_EQ (engine.dryGain, b.dryTarget);
    EXPECT_EQ (engine.norm, b.normTarget);
    EXPECT_FALSE (engine.fresh);
    EXPECT_NE (engine.windPhase, phase); // kept across the reset, and running on
    EXPECT_NE (engine.seed, seed);       // not rewound: the drift drew from it
}

TEST (KivoEngine, ResetKeepsRateLengthsRandomStateAndPhases)
{
    Engine engine;
    runKivo (engine, kivoStored(), 4800, noise);
    const auto seed = engine.seed;
    const float phase = engine.windPhase, length = engine.lines[7].length;
    // Set by hand to a recognisable value, so the check after the reset can tell a kept phase from
    // a restarted one.
    engine.thunder.phase = 0.3;
    engine.reset();
    EXPECT_EQ (engine.seed, seed);
    EXPECT_EQ (engine.windPhase, phase);
    EXPECT_EQ (engine.lines[7].length, length);
    EXPECT_EQ (engine.thunder.phase, 0.3);
    EXPECT_EQ (engine.thunder.sign, 1.0f);
    EXPECT_EQ (engine.silence, 48000);
    EXPECT_EQ (engine.bloom, 1.0f);
    // The gains go back to dry only, while line lengths stay where they were; the fresh flag lets
    // the next block replace both with its targets.
    EXPECT_EQ (engine.wetGain, 0.0f);
    EXPECT_EQ (engine.dryGain, 1.0f);
    EXPECT_TRUE (engine.fresh);
}

TEST (KivoEngine, MonoAndMultichannelBuffers)
{
    auto p = kivoStored();
    p[k::kMix] = 0.7f;
    p[k::kDryOn] = 1;
    Engine mono, stereo, wide;
    juce::AudioBuffer<float> one (1, 32), two (2, 32), four (4, 32);
    for (int block = 0; block < 300; ++block)
    {
        // process writes its result into the buffer, so the input is refilled for each block.
        // Channels 2 and 3 get a ramp unlike the signal, which would reveal any write to them.
        for (int i = 0; i < 32; ++i)
        {
            const float x = noiseAt (block * 32 + i);
            one.setSample (0, i, x);
            for (int c = 0; c < 2; ++c)
                two.setSample (c, i, x);
            for (int c = 0; c < 4; ++c)
                four.setSample (c, i, c < 2 ? x : 0.1f * (float) (c + i));
        }
        // Each layout has its own engine because the state advances with every block; sharing one
        // would feed it three times per step.
        mono.process (p, one, {});
        stereo.process (p, two, {});
        wide.process (p, four, {});
        for (int i = 0; i < 32; ++i)
        {
            // the mono channel is the average of the two outputs
            ASSERT_FLOAT_EQ (one.getSample (0, i), 0.5f * (two.getSample (0, i) + two.getSample (1, i)));
            ASSERT_EQ (four.getSample (0, i), two.getSample (0, i));
            ASSERT_EQ (four.getSample (1, i), two.getSample (1, i));
            ASSERT_EQ (four.getSample (2, i), 0.1f * (float) (2 + i)); // untouched
            ASSERT_EQ (four.getSample (3, i), 0.1f * (float) (3 + i));
        }
    }
}

TEST (KivoEngine, RowsFortyToFiftyOneHaveNoEffect)
{
    auto p = kivoStored();
    p[k::kRainOn] = 1;
    p[k::kLightOn] = 1;
    auto q = p;
    // The loop relies on the enum order: any row placed between these two names is overwritten as
    // well. The values run from 14.8 at row 40 to 18.87 at row 51, well away from an ordinary 0 or
    // 1 switch.
    for (int i = k::kVaivenOn; i <= k::kMixLock; ++i)
        q[(size_t) i] = 0.37f * (float) i;
    Engine a, b;
    const auto outA = runKivo (a, p, 24000, noise);
    const auto outB = runKivo (b, q, 24000, noise);
    EXPECT_EQ (outA.l, outB.l);
    EXPECT_EQ (outA.r, outB.r);
}

TEST (KivoEngine, TwoEnginesFedAlikeAreBitIdentical)
{
    const auto p = corandel::test::kivoEverythingOn();
    Engine a, b;
    const auto outA = runKivo (a, p, 48000, noise);
    const auto outB = runKivo (b, p, 48000, noise);
    EXPECT_EQ (outA.l, outB.l);
    EXPECT_EQ (outA.r, outB.r);
    // Equal seeds show that both random sequences also ended at the same point, which matching
    // audio alone would not prove.
    EXPECT_EQ (a.seed, b.seed);
    EXPECT_NE (a.seed, 7u);
}

TEST (KivoEngine, NonFiniteInputReadsAsSilence)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    auto p = kivoStored();
    p[k::kMix] = 0.5f;
    p[k::kDryOn] = 1; // the dry path sees the same cleaned input
    Engine poisoned, clean;
    // Left is spoiled at samples 3, 503, 1003 and so on, right at 5, 705, 1405, each cycling
    // through NaN, plus and minus infinity. The clean run puts 0 in the same channel at the same
    // places, so exact equality means only the bad sample was replaced.
    const auto a = runKivo (poisoned, p, 9600, [&] (long i, float& l, float& r) {
        noise (i, l, r);
        if (i % 500 == 3)
            l = bad[(i / 500) % 3];
        if (i % 700 == 5)
            r = bad[(i / 700) % 3];
    });
    const auto b = runKivo (clean, p, 9600, [&] (long i, float& l, float& r) {
        noise (i, l, r);
        if (i % 500 == 3)
            l = 0;
        if (i % 700 == 5)
            r = 0;
    });
    for (size_t i = 0; i < a.l.size(); ++i)
        ASSERT_TRUE (std::isfinite (a.l[i]) && std::isfinite (a.r[i])) << i;
    EXPECT_EQ (a.l, b.l);
    EXPECT_EQ (a.r, b.r);
}

TEST (KivoEngine, ANetworkGoneNonFiniteResetsAtTheBlockEnd)
{
    Engine engine;
    auto p = kivoStored();
    runKivo (engine, p, 3200, noise);
    EXPECT_FALSE (engine.fresh);
    auto broken = p;
    // The NaN comes in through a parameter, so cleaning the input samples cannot stop it from
    // reaching the network.
    broken[k::kCold] = std::numeric_limits<float>::quiet_NaN();
    // The run stops after 32 samples because a later healthy block would clear the fresh flag
    // again.
    runKivo (engine, broken, 32, noise, 3200);
    EXPECT_TRUE (engine.fresh); // the guard ran
    EXPECT_EQ (engine.lines[0].damp, 0.0f);
    const auto after = runKivo (engine, p, 3200, noise, 3232);
    for (size_t i = 0; i < after.l.size(); ++i)
        ASSERT_TRUE (std::isfinite (after.l[i]) && std::isfinite (after.r[i])) << i;
}

TEST (KivoEngine, FastSineMatchesTheLibrary)
{
    double worst = 0;
    for (int i = -200000; i <= 200000; ++i)
    {
        // Both functions receive the same rounded x, so rounding in the step does not count as
        // error. The range covers about three turns each way, which tests the angle reduction for
        // both signs.
        const float x = (float) i * 1e-4f; // -20..20 radians, past every angle the engine uses
        worst = std::max (worst, (double) std::abs (k::fastSin (x) - std::sin (x)));
    }
    EXPECT_LT (worst, 5e-6); // about two steps of a float near 20
}
