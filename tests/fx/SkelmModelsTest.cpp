/*
 * Tests the filter models below the level of the engine's process call. A test sets a target tone
 * on a modelBench engine, lets prepareCoef or prepareGlassCoef turn it into coefficients and runs
 * samples through runBlade or runGlassBlade, which keep their state in a Blade. The bench's glide
 * factors of 1 make the current tone reach its target in one call, so results can be compared with
 * closed formulas. Gains are measured with quiet sines to stay clear of saturation.
 */
#include "fx/SkelmFixture.h"
#include "fx/quisparo/QuisparoFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corandel::test::skelm;

namespace
{
// The cutoff is stored as log2 of the frequency, so 1024 Hz is 10 and a change of 1 is an octave.
// One shape gets full weight.
SkelmTone skelmShape (int shape, float hz, float bite)
{
    SkelmTone t;
    t.cutoff = std::log2 (hz);
    t.bite = bite;
    t.shape[shape] = 1;
    return t;
}

// One SKELM stone at fixed settings as a function of its input.
std::function<float (float)> skelmStone (Engine& e, const SkelmTone& tone)
{
    // The tone is written into the engine, not into the returned function. Two stones made from
    // one engine would share the last tone set, and the engine must outlive the function. The
    // filter state belongs to the function itself.
    e.skelmTarget[0] = tone;
    return [&e, blade = Engine::Blade {}] (float x) mutable {
        Coef c;
        e.prepareCoef (0, 0, 0, c);
        return runBlade (blade, c, x);
    };
}
} // namespace

TEST (SkelmModels, AtBiteZeroHonePointAndNickPassTheInput)
{
    for (int shape : { kHone, kPoint, kNick })
        for (float hz : { 80.0f, 1000.0f, 9000.0f })
        {
            auto e = modelBench (0, 0.663f);
            auto stone = skelmStone (e, skelmShape (shape, hz, 0));
            for (int i = 0; i < 4800; ++i)
            {
                // a sweep from 20 Hz to 20 kHz
                const double f = 20.0 * std::pow (1000.0, i / 4800.0);
                const float x = 0.1f * (float) std::sin (2 * 3.141592653589793 * f * i / 48000.0);
                // Comparing sample by sample catches phase shifts as well as level changes, which
                // an RMS gain would not show.
                ASSERT_NEAR (stone (x), x, 2e-4f) << "shape " << shape << " cutoff " << hz << " sample " << i;
            }
        }
}

TEST (SkelmModels, AtBiteZeroBladeIsAUnityPeakBandPassAndStropALowPass)
{
    for (float k : { 0.25f, 0.663f, 2.2f })
    {
        auto e = modelBench (0, k);
        const auto blade = [&] (double hz) { return gainAt (hz, skelmStone (e, skelmShape (kBlade, 1000, 0))); };
        // The band-pass peak is 1 whatever the damping k. The two checks after it lie three
        // octaves either side of the centre.
        EXPECT_NEAR (blade (1000), 1.0f, 0.01f) << k;
        EXPECT_LT (blade (1000 / 8.0), 0.8f * blade (1000)) << k;
        EXPECT_LT (blade (8000), 0.8f * blade (1000)) << k;
        for (double hz : { 300.0, 700.0, 1400.0, 3000.0 })
            EXPECT_LT (blade (hz), 1.0f) << k << " " << hz;

        const auto strop = [&] (double hz) { return gainAt (hz, skelmStone (e, skelmShape (kStrop, 1000, 0))); };
        EXPECT_NEAR (strop (60), 1.0f, 0.01f) << k;
        // At its cutoff a two-pole low-pass has gain 1/k: 4 for k = 0.25 and about 0.45 for k =
        // 2.2. The tolerance scales along with it.
        EXPECT_NEAR (strop (1000), 1.0f / k, 0.02f / k) << k; // the resonance of a plain low-pass
        // Three octaves above the cutoff a two-pole slope leaves about 1/64, or 0.016, so 0.03
        // allows some margin.
        EXPECT_LT (strop (8000), 0.03f) << k;
    }
}

TEST (SkelmModels, BiteRaisesTheBladePeakTo18dBOnSoftAnd9dBOnHardStones)
{
    auto soft = modelBench (0, 0.663f);
    // 18 dB is a factor of 10^(18/20), about 7.94, measured at the centre frequency.
    EXPECT_NEAR (gainAt (1000, skelmStone (soft, skelmShape (kBlade, 1000, 1))), std::pow (10.0f, 18 / 20.0f), 0.1f);
    auto hard = modelBench (1, 0.663f);
    Coef c;
    hard.skelmTarget[0] = skelmShape (kBlade, 1000, 1);
    hard.prepareCoef (0, 0, 0, c);
    EXPECT_EQ (c.stages, 2);
    // On the hard stone the coefficients are read directly: a band gain of 10^(9/20), about 2.82,
    // and a damping reduced to 0.7 × 0.663, about 0.464.
    EXPECT_NEAR (c.band, std::pow (10.0f, 9 / 20.0f), 1e-4f);
    EXPECT_NEAR (c.k, 0.663f * 0.7f, 1e-6f);
}

TEST (SkelmModels, CutoffsHeldAtTheirFloorsAndTheTop)
{
    struct Case
    {
        double rate;
        float octaves, skelmHz, glassHz;
    };
    // Two octaves means 4 Hz, which is raised to a floor of 30 Hz for SKELM and 16 Hz for GLASS.
    // Sixteen means 65536 Hz, which is lowered to the top: 20000 Hz at 48 kHz, but 0.45 × 32000 =
    // 14400 Hz at 32 kHz. Ten is 1024 Hz and passes unchanged.
    for (const auto& c : { Case { 48000, 2, 30, 16 }, Case { 48000, 16, 20000, 20000 },
                           Case { 32000, 16, 14400, 14400 }, Case { 48000, 10, 1024, 1024 } })
    {
        auto e = modelBench();
        e.sampleRate = c.rate;
        // The bench fixes maxF for 48 kHz, so a case with another rate has to set it again.
        e.block.maxF = (float) std::min (0.45 * c.rate, 20000.0);
        e.skelmTarget[0].cutoff = e.glassTarget[0].cutoff = c.octaves;
        Coef coef;
        GlassCoef glass;
        EXPECT_FLOAT_EQ (e.prepareCoef (0, 0, 0, coef), c.skelmHz) << c.octaves;
        EXPECT_FLOAT_EQ (e.prepareGlassCoef (0, 0, glass), c.glassHz) << c.octaves;
        EXPECT_NEAR (coef.g, std::tan (3.14159265f * c.skelmHz / (float) c.rate), 1e-5f);
        EXPECT_NEAR (glass.g, std::tan (3.14159265f * c.glassHz / (float) c.rate), 1e-5f);
    }
    auto e = modelBench();
    e.skelmTarget[0].cutoff = 10;
    Coef coef;
    // An offset of -8 octaves takes 1024 Hz down to 4 Hz. The floor has to apply after the offset
    // is added, not before.
    EXPECT_FLOAT_EQ (e.prepareCoef (0, -8, 0, coef), 30.0f); // the follow and kick offset is clamped too
}

TEST (SkelmModels, FullScaleSquareAtMaximumBiteKeepsStatesInsideTheirLevels)
{
    for (int stone : { 0, 1, 2 })
        for (float hz : { 60.0f, 900.0f, 12000.0f })
            for (int shape = 0; shape < 5; ++shape)
            {
                // The damping is 1 / 4.05, about 0.247. Low damping with full bite gives the
                // strongest resonance, the hardest case for the states.
                auto e = modelBench (stone, 1.0f / (0.45f * 9.0f)); // the sharpest damping
                e.skelmTarget[0] = skelmShape (shape, hz, 1);
                e.glassTarget[0].cutoff = std::log2 (hz);
                e.glassTarget[0].bite = 1;
                e.glassTarget[0].band = 1;
                e.glassTarget[0].low = shape == 0 ? 1.0f : 0.0f;
                Engine::Blade skelm, glass;
                float most[4] = {};
                for (int i = 0; i < 20000; ++i)
                {
                    // The sign flips every 40 samples, which makes a 600 Hz square wave at 48 kHz.
                    const float x = (i / 40) % 2 == 0 ? 1.0f : -1.0f;
                    Coef c;
                    GlassCoef g;
                    e.prepareCoef (0, 0, 1, c); // bite beyond 1 is held at 1
                    e.prepareGlassCoef (0, 0, g);
                    ASSERT_TRUE (std::isfinite (runBlade (skelm, c, x)));
                    ASSERT_TRUE (std::isfinite (runGlassBlade (glass, g, x)));
                    // The stored states are bounded, not just the output, because a growing state
                    // could stay hidden behind an output that still looks normal.
                    most[0] = std::max ({ most[0], std::abs (skelm.s1), std::abs (skelm.s2) });
                    most[1] = std::max ({ most[1], std::abs (skelm.s3), std::abs (skelm.s4) });
                    most[2] = std::max ({ most[2], std::abs (glass.s1), std::abs (glass.s2), std::abs (glass.s3),
                                          std::abs (glass.s4) });
                }
                EXPECT_LE (most[0], 6.0f) << stone << " " << hz << " " << shape;
                // Stone 2 holds the second pair of states to a much tighter level than the other
                // two stones do.
                EXPECT_LE (most[1], stone == 2 ? 1.2f : 6.0f) << stone << " " << hz << " " << shape;
                EXPECT_LE (most[2], stone == 2 ? 2.5f : 4.0f) << stone << " " << hz << " " << shape;
            }
}

TEST (SkelmModels, GlassAtFullVoiceMixIsTheFormantBankAlone)
{
    GlassTone vowel;
    vowel.cutoff = std::log2 (1000.0f);
    vowel.bite = 0.5f;
    vowel.voiceMix = 1;
    for (int i = 0; i < 3; ++i)
    {
        vowel.formant[i] = std::log2 (getFormants (0).hz[i]);
        vowel.formantGain[i] = getFormants (0).gain[i];
        vowel.formantQ[i] = 6.0f * (float) (i + 1);
    }
    // The two tones differ just in their low and high weights. At full voice mix the filter is
    // bypassed, so both must give identical samples.
    auto lowPass = vowel, highPass = vowel;
    lowPass.low = 1;
    highPass.high = 1;

    auto e = modelBench (1);
    Engine::Blade a, b;
    // b starts from zero, so the exact match below also shows that these leftovers do not leak
    // into a's output.
    a.s1 = a.s2 = a.s3 = a.s4 = 0.5f; // left over from before: cleared
    float energy = 0;
    for (int i = 0; i < 4800; ++i)
    {
        const float x = 0.3f * (float) std::sin (2 * 3.141592653589793 * 730 * i / 48000.0);
        GlassCoef ca, cb;
        e.glassTarget[0] = lowPass;
        e.prepareGlassCoef (0, 0, ca);
        e.glassTarget[0] = highPass;
        e.prepareGlassCoef (0, 0, cb);
        ASSERT_FALSE (ca.filterOn);
        const float ya = runGlassBlade (a, ca, x), yb = runGlassBlade (b, cb, x);
        ASSERT_EQ (ya, yb) << i; // the filter's weights play no part
        energy += ya * ya;
    }
    EXPECT_EQ (a.s1, 0.0f);
    EXPECT_EQ (a.s4, 0.0f);
    // at the first formant the bank gives about twice its unity peak
    EXPECT_NEAR (std::sqrt (energy / 4800) / (0.3f / std::sqrt (2.0f)), 2.0f, 0.25f);

    GlassCoef almost;
    // The target still holds the high-pass tone from the loop. A mix of 0.998 must keep the filter
    // running, so the bypass is limited to mixes closer to 1.
    e.glassTarget[0].voiceMix = 0.998f;
    e.prepareGlassCoef (0, 0, almost);
    EXPECT_TRUE (almost.filterOn);
}

TEST (SkelmModels, FormantQOfHalfOrLessUsesDamping2)
{
    auto e = modelBench();
    e.skelmTarget[0].voiceMix = e.glassTarget[0].voiceMix = 1;
    // The damping is 1/Q but no more than 2: a Q of 0.3 would give 3.33 and is held at 2, 0.5
    // gives exactly 2, and 0.6 gives 1.667.
    const float qs[3] = { 0.3f, 0.5f, 0.6f };
    for (int i = 0; i < 3; ++i)
        e.skelmTarget[0].formantQ[i] = e.glassTarget[0].formantQ[i] = qs[i];
    Coef c;
    GlassCoef g;
    e.prepareCoef (0, 0, 0, c);
    e.prepareGlassCoef (0, 0, g);
    for (const float* k : { c.formantK, g.formantK })
    {
        EXPECT_EQ (k[0], 2.0f);
        EXPECT_EQ (k[1], 2.0f);
        EXPECT_FLOAT_EQ (k[2], 1.0f / 0.6f);
    }
    EXPECT_TRUE (c.voiceOn);

    // voice off clears the formant states
    Engine::Blade blade;
    // A leftover state would sound again when the voice is switched back on, so one run with the
    // voice off must clear it.
    blade.formant[1][0] = 0.7f;
    e.skelmTarget[0].voiceMix = 0;
    e.prepareCoef (0, 0, 0, c);
    runBlade (blade, c, 0.1f);
    EXPECT_EQ (blade.formant[1][0], 0.0f);
}

TEST (SkelmModels, TonesGlideByTheirOwnFactors)
{
    auto e = modelBench();
    // The two factors differ so that a value gliding by the wrong one is caught. From a tone at
    // zero, the cutoff covers half of the way to 10 and the bite half of the way to 1, while the
    // shape weight covers a quarter.
    e.block.glideCut = 0.5f;
    e.block.glideShape = 0.25f;
    e.skelmNow[0] = SkelmTone {};
    e.skelmTarget[0] = skelmShape (kBlade, 1024, 1);
    Coef c;
    e.prepareCoef (0, 0, 0, c);
    EXPECT_FLOAT_EQ (e.skelmNow[0].cutoff, 5.0f);
    EXPECT_FLOAT_EQ (e.skelmNow[0].bite, 0.5f);
    EXPECT_FLOAT_EQ (e.skelmNow[0].shape[kBlade], 0.25f);
}

TEST (SkelmModels, FilterMathMatchesTheLibrary)
{
    for (int i = 0; i <= 2000; ++i)
    {
        // The end value is 0.45π. The tangent climbs to about 6.3 there, so the tolerance is
        // relative, with 1e-9 added because the relative part vanishes at zero.
        const float x = 1.41372f * (float) i / 2000.0f; // every corner up to 0.45 of the rate
        ASSERT_NEAR (tarn::quisparo::svf::tan (x), std::tan (x), 2e-6f * std::tan (x) + 1e-9f) << x;
        const float y = -6.0f + 12.0f * (float) i / 2000.0f;
        ASSERT_NEAR (tarn::quisparo::svf::tanh (y), std::tanh (y), 3e-7f) << y;
    }
    // Far outside the tested range the approximation must settle at exactly ±1 and not overshoot.
    EXPECT_EQ (tarn::quisparo::svf::tanh (20.0f), 1.0f);
    EXPECT_EQ (tarn::quisparo::svf::tanh (-20.0f), -1.0f);
}
