/*
 * Checks the curves that turn one knob value into effect calls, the mapping of those calls onto
 * engine rows, the level ramp and the per-channel effect step. The curve tests compare mixFxCalls
 * with tables of worked values, and the engine test feeds the resulting controls to the suite
 * mappers. The step tests drive a Channel, which calls mixFxBegin once per run and then takes one
 * level value per sample, processing the sample while that value is above zero. Its slots, level
 * and last pick persist between runs, so the order of the runs matters.
 */
#include "fx/FxProbe.h"
#include "fx/MixFxKnob.h"
#include "fx/SuiteMappers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

using corandel::MixFxCall;
using corandel::mixFxCalls;

namespace
{
// The knob value m is there just to label a failure. controlB gets a wider tolerance because a
// table entry is rounded: 0.68333 stands for 0.683333, which is 3.3e-6 off and would fail at 1e-6.
void expectCall (const MixFxCall& call, int type, float a, float b, float amount, float c, float m)
{
    EXPECT_EQ (call.type, type) << "m " << m;
    EXPECT_NEAR (call.controlA, a, 1e-6f) << "controlA at m " << m;
    EXPECT_NEAR (call.controlB, b, 1e-5f) << "controlB at m " << m;
    EXPECT_NEAR (call.amount, amount, 1e-6f) << "amount at m " << m;
    EXPECT_NEAR (call.controlC, c, 1e-6f) << "controlC at m " << m;
}
} // namespace

TEST (MixFxKnob, KivoCurve)
{
    struct Row { float m, a, b, amount, c; };
    // The rows fit a = 0.45 + 0.45m, b = 0.25 + 0.7m, amount = 1.2m capped at 0.75, and c = 2.4(m
    // - 0.75) from 0.75 upwards. The rows at 0.625 and 0.75 sit on the two corners: the amount
    // tops out at the first and c starts from zero at the second.
    const Row rows[] = { { 0.01f, 0.4545f, 0.257f, 0.012f, 0 },   { 0.5f, 0.675f, 0.6f, 0.6f, 0 },
                         { 0.625f, 0.73125f, 0.6875f, 0.75f, 0 }, { 0.75f, 0.7875f, 0.775f, 0.75f, 0 },
                         { 0.9f, 0.855f, 0.88f, 0.75f, 0.36f },  { 1.0f, 0.9f, 0.95f, 0.75f, 0.6f } };
    for (const auto& r : rows)
    {
        const auto calls = mixFxCalls ((int) corandel::MixFx::kKivo, r.m);
        expectCall (calls.first, tarn::kSuiteKivo, r.a, r.b, r.amount, r.c, r.m);
        EXPECT_FALSE (calls.hasSecond);
    }
}

TEST (MixFxKnob, TolveriaCurve)
{
    struct Row { float m, b, amount; };
    // Here b = 0.25 + 0.65m and the amount is 1.05m capped at 0.7, which it reaches exactly at m =
    // 2/3. controlA and controlC stay at 0.45 and 0.2 in all four rows.
    const Row rows[] = { { 0.1f, 0.315f, 0.105f }, { 0.5f, 0.575f, 0.525f }, { 2.0f / 3.0f, 0.68333f, 0.7f },
                         { 1.0f, 0.9f, 0.7f } };
    for (const auto& r : rows)
        expectCall (mixFxCalls (1, r.m).first, tarn::kSuiteTolveria, 0.45f, r.b, r.amount, 0.2f, r.m);
}

TEST (MixFxKnob, OrnellCurveCrusherThenStutter)
{
    struct Row { float m, crushA, crushB, crushAmount, sliceA, stutterAmount; };
    // The crusher rows fit A = 0.55m, B = 0.5m² and amount 3m capped at 1. The stutter stays at
    // slice 1 and amount 0 up to m = 0.5. Above that the slice falls as 1 - 2(m - 0.5) and the
    // amount rises as 2.5(m - 0.5), so m = 0.7 gives 0.6 and 0.5.
    const Row rows[] = { { 0.2f, 0.11f, 0.02f, 0.6f, 1, 0 },       { 0.5f, 0.275f, 0.125f, 1, 1, 0 },
                         { 0.7f, 0.385f, 0.245f, 1, 0.6f, 0.5f },  { 0.9f, 0.495f, 0.405f, 1, 0.2f, 1 },
                         { 1.0f, 0.55f, 0.5f, 1, 0, 1 } };
    for (const auto& r : rows)
    {
        const auto calls = mixFxCalls (2, r.m);
        expectCall (calls.first, tarn::kCrusher, r.crushA, r.crushB, r.crushAmount, 0, r.m);
        ASSERT_TRUE (calls.hasSecond);
        expectCall (calls.second, tarn::kStutter, r.sliceA, 0.6f, r.stutterAmount, 0, r.m);
    }
}

TEST (MixFxKnob, SkelmCurve)
{
    struct Row { float m, a, b, amount, c; };
    // Control A falls as the knob rises, a = 1 - 0.8m, while b = 0.25 + 0.55m and c = 0.5m. The
    // amount is 12.5m capped at 1, so the effect is fully in from m = 0.08.
    const Row rows[] = { { 0.02f, 0.984f, 0.261f, 0.25f, 0.01f }, { 0.08f, 0.936f, 0.294f, 1, 0.04f },
                         { 0.5f, 0.6f, 0.525f, 1, 0.25f },       { 1.0f, 0.2f, 0.8f, 1, 0.5f } };
    for (const auto& r : rows)
        expectCall (mixFxCalls (3, r.m).first, tarn::kSuiteQuisparo, r.a, r.b, r.amount, r.c, r.m);
}

TEST (MixFxKnob, PicksAndNames)
{
    EXPECT_STREQ (corandel::mixFxName (0), "KIVO");
    EXPECT_STREQ (corandel::mixFxName (1), "TOLVERIA");
    EXPECT_STREQ (corandel::mixFxName (2), "ORNELL");
    EXPECT_STREQ (corandel::mixFxName (3), "SKELM");
    // Picks outside 0 to 3 are held at the nearer end, for the names and for the calls alike.
    EXPECT_STREQ (corandel::mixFxName (-4), "KIVO");
    EXPECT_STREQ (corandel::mixFxName (12), "SKELM");
    EXPECT_EQ (mixFxCalls (-1, 0.5f).first.type, tarn::kSuiteKivo);
    EXPECT_EQ (mixFxCalls (9, 0.5f).first.type, tarn::kSuiteQuisparo);
}

TEST (MixFxKnob, EngineRowsFollowTheKnob)
{
    // Follows the path from knob to engine row: the curve gives the controls and the mapper writes
    // them into live. The amount is left out because the mapper takes no such argument.
    auto through = [] (int pick, float m, auto& live, auto mapper) {
        const auto c = mixFxCalls (pick, m).first;
        mapper (live, c.controlA, c.controlB, c.controlC);
    };

    tarn::kivo::Params kivo {};
    through (0, 1.0f, kivo, tarn::kivo::mapKnob);
    EXPECT_NEAR (kivo[tarn::kivo::kSize], 0.9f, 1e-5f);
    EXPECT_NEAR (kivo[tarn::kivo::kDecay], 35.57f, 0.005f);
    EXPECT_EQ (kivo[tarn::kivo::kLightOn], 1.0f);
    EXPECT_NEAR (kivo[tarn::kivo::kLightAmount], 0.6f, 1e-5f);
    // The same params are reused after the knob was at 1, so this also proves that the mapper
    // writes LIGHT back to off and does not merely switch it on.
    through (0, 1e-4f, kivo, tarn::kivo::mapKnob);
    EXPECT_NEAR (kivo[tarn::kivo::kDecay], 5.43f, 0.005f);
    EXPECT_EQ (kivo[tarn::kivo::kLightOn], 0.0f);
    through (0, 0.758f, kivo, tarn::kivo::mapKnob); // LIGHT switches on just above 0.758
    EXPECT_EQ (kivo[tarn::kivo::kLightOn], 0.0f);
    // controlC is 2.4 × 0.008 = 0.0192 at 0.758 and 2.4 × 0.009 = 0.0216 at 0.759, so the switch
    // lies between those two values.
    through (0, 0.759f, kivo, tarn::kivo::mapKnob);
    EXPECT_EQ (kivo[tarn::kivo::kLightOn], 1.0f);

    tarn::tolveria::Params tolveria {};
    for (float m : { 0.01f, 0.5f, 1.0f })
    {
        through (1, m, tolveria, tarn::tolveria::mapKnob);
        // controlA is 0.45 at any of these knob values. Over a range of 1 to 16 that is 1 + 15 ×
        // 0.45 = 7.75, which rounds to 8.
        EXPECT_EQ (tolveria[tarn::tolveria::kSync], 8.0f); // always 1/8D
        EXPECT_EQ (tolveria[tarn::tolveria::kWindOn], 1.0f);
        EXPECT_NEAR (tolveria[tarn::tolveria::kWindDepth], 0.2f, 1e-6f);
    }
    through (1, 0.5f, tolveria, tarn::tolveria::mapKnob);
    EXPECT_NEAR (tolveria[tarn::tolveria::kWalls], 0.601f, 0.0005f);
    // the sync choice over the whole of controlA: never FREE
    tarn::tolveria::mapKnob (tolveria, 0.0f, 0, 0);
    EXPECT_EQ (tolveria[tarn::tolveria::kSync], 1.0f);
    tarn::tolveria::mapKnob (tolveria, 1.0f, 0, 0);
    EXPECT_EQ (tolveria[tarn::tolveria::kSync], 16.0f);
    tarn::tolveria::mapKnob (tolveria, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    EXPECT_EQ (tolveria[tarn::tolveria::kSync], 1.0f); // a broken control counts as 0

    tarn::quisparo::Params skelm {};
    through (3, 0.5f, skelm, tarn::quisparo::mapKnob);
    EXPECT_NEAR (skelm[tarn::quisparo::kEdge], 7224.0f, 0.05f);
    EXPECT_NEAR (skelm[tarn::quisparo::kBite], 0.525f, 1e-6f);
    EXPECT_EQ (skelm[tarn::quisparo::kSparksOn], 1.0f);
    EXPECT_NEAR (skelm[tarn::quisparo::kSpin], 0.25f, 1e-6f);
    through (3, 1.0f, skelm, tarn::quisparo::mapKnob);
    EXPECT_NEAR (skelm[tarn::quisparo::kEdge], 2448.0f, 0.05f);
    through (3, 0.04f, skelm, tarn::quisparo::mapKnob); // sparks need the knob above 0.04
    EXPECT_EQ (skelm[tarn::quisparo::kSparksOn], 0.0f);
    through (3, 0.045f, skelm, tarn::quisparo::mapKnob);
    EXPECT_EQ (skelm[tarn::quisparo::kSparksOn], 1.0f);
}

TEST (MixFxKnob, RangeRowsRoundWholeKinds)
{
    tarn::ParamSpec row;
    row.min = 1;
    row.max = 8;
    row.kind = tarn::ParamSpec::kInteger;
    // Half of the range from 1 to 8 is 4.5. Rounding halves to even would give 4 and fail here.
    EXPECT_EQ (tarn::knob::rangeValue (row, 0.5f), 5.0f); // 4.5 rounds away from zero
    EXPECT_EQ (tarn::knob::rangeValue (row, 2.0f), 8.0f);
    EXPECT_EQ (tarn::knob::rangeValue (row, -1.0f), 1.0f);
    row.kind = tarn::ParamSpec::kReal;
    EXPECT_EQ (tarn::knob::rangeValue (row, 0.5f), 4.5f);
    // NaN has to end at the row's minimum; an ordinary comparison-based clamp can let it through.
    EXPECT_EQ (tarn::knob::rangeValue (row, std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST (MixFxKnob, BeatLengthFromTheDeckTempo)
{
    // The length is rate × 60 / tempo: 48000 × 60 / 128 = 22500. Tempos 0 and 1 give the length
    // for 120 bpm, 20 is raised to 40 bpm (72000) and 500 is lowered to 300 bpm (9600).
    EXPECT_DOUBLE_EQ (corandel::mixFxSamplesPerBeat (128, 48000), 22500);
    EXPECT_DOUBLE_EQ (corandel::mixFxSamplesPerBeat (0, 48000), 24000);
    EXPECT_DOUBLE_EQ (corandel::mixFxSamplesPerBeat (1, 48000), 24000);
    EXPECT_DOUBLE_EQ (corandel::mixFxSamplesPerBeat (20, 48000), 72000);
    EXPECT_DOUBLE_EQ (corandel::mixFxSamplesPerBeat (500, 48000), 9600);
}

TEST (MixFxKnob, TargetNeedsBothSwitches)
{
    EXPECT_EQ (corandel::mixFxTarget (0.5f, true, true), 0.5f);
    EXPECT_EQ (corandel::mixFxTarget (0.5f, false, true), 0.0f);
    EXPECT_EQ (corandel::mixFxTarget (0.5f, true, false), 0.0f);
    // A knob below 0.01 counts as zero, while exactly 0.01 passes unchanged. Values above 1 are
    // held at 1.
    EXPECT_EQ (corandel::mixFxTarget (0.009f, true, true), 0.0f);
    EXPECT_EQ (corandel::mixFxTarget (0.01f, true, true), 0.01f);
    EXPECT_EQ (corandel::mixFxTarget (3.0f, true, true), 1.0f);
    EXPECT_EQ (corandel::mixFxTarget (std::numeric_limits<float>::quiet_NaN(), true, true), 0.0f);
}

// ---- the 30 ms level ramp ---------------------------------------------------------

TEST (MixFxLevel, RampsOver30Milliseconds)
{
    corandel::MixFxLevel level;
    level.prepare (48000);
    // 30 ms at 48 kHz is 0.03 × 48000 = 1440 samples, and at 44.1 kHz it is 1323.
    EXPECT_EQ (level.rampLength, 1440);
    EXPECT_EQ (level.next(), 0.0f);

    level.setTarget (1.0f);
    float previous = 0;
    for (int i = 1; i <= 1440; ++i)
    {
        const float m = level.next();
        ASSERT_NEAR (m, (float) i / 1440.0f, 1e-4f) << i;
        ASSERT_GT (m, previous);
        // The ramp may not arrive early: sample 1439 is still below 1, and sample 1440 must be
        // exactly 1, without leftover rounding error.
        if (i < 1440)
            ASSERT_LT (m, 1.0f);
        previous = m;
    }
    EXPECT_EQ (previous, 1.0f);
    EXPECT_EQ (level.next(), 1.0f);

    level.prepare (44100);
    EXPECT_EQ (level.rampLength, 1323);
    // Preparing again drops the level and its target to zero, even though the ramp had finished at
    // 1.
    EXPECT_EQ (level.current, 0.0f);
    EXPECT_EQ (level.target, 0.0f);
}

TEST (MixFxLevel, SameTargetDoesNotRestartTheRamp)
{
    corandel::MixFxLevel level;
    level.prepare (48000);
    level.setTarget (0.5f);
    for (int i = 0; i < 700; ++i)
        level.next();
    level.setTarget (0.5f + 1e-8f); // within float precision: the same target
    // 1440 - 700 = 740 samples remain. A restart would show 1440 here, and repeating an unchanged
    // knob value at each block would then keep stretching the ramp.
    EXPECT_EQ (level.samplesLeft, 740);
    level.setTarget (0.25f); // a real change starts a new 30 ms ramp from here
    EXPECT_EQ (level.samplesLeft, 1440);
    for (int i = 0; i < 1440; ++i)
        level.next();
    EXPECT_EQ (level.current, 0.25f);

    corandel::MixFxLevel instant;
    // A ramp length of zero makes the next value the target itself, with no steps between. The
    // step tests below use this to make knob moves immediate.
    instant.setRampLength (0);
    instant.setTarget (0.7f);
    EXPECT_EQ (instant.next(), 0.7f);
}

TEST (MixFxLevel, Comparison)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Near zero the tolerance is as small as FLT_MIN, so 1e-30 already counts as different. Near 1
    // a difference of one FLT_EPSILON is accepted and four are not.
    EXPECT_TRUE (corandel::mixFxSame (0.0f, FLT_MIN));
    EXPECT_FALSE (corandel::mixFxSame (0.0f, 1e-30f));
    EXPECT_TRUE (corandel::mixFxSame (1.0f, 1.0f + FLT_EPSILON));
    EXPECT_FALSE (corandel::mixFxSame (1.0f, 1.0f + 4 * FLT_EPSILON));
    // Infinity minus infinity is NaN, so a test on the difference alone would call two equal
    // infinities different.
    EXPECT_TRUE (corandel::mixFxSame (inf, inf));
    EXPECT_FALSE (corandel::mixFxSame (inf, 1.0f));
    EXPECT_FALSE (corandel::mixFxSame (nan, nan));
}

// ---- the strip's effect step over a whole channel -----------------------------------

namespace
{
// The effect step as a channel strip runs it: once per call the begin step,
// then one level value and one mixFxProcess per sample.
struct Channel
{
    Channel()
    {
        fx1.prepare (48000);
        fx2.prepare (48000);
        level.prepare (48000);
    }

    std::vector<float> run (int n, float knob, int pick, bool fxOn = true, int offset = 0)
    {
        const auto block = corandel::mixFxBegin (level, lastFx, &fx1, &fx2, knob, true, fxOn, pick, 128, 48000);
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            // The offset continues the sine across runs, so a later run can be compared with the
            // input at its absolute position.
            float l = input (offset + i), r = l;
            const float m = level.next();
            // At level zero the slots are skipped altogether, which leaves the input bit for bit
            // as it was.
            if (m > 0)
                corandel::mixFxProcess (&fx1, &fx2, block.pick, m, block.samplesPerBeat, l, r);
            out.push_back (l);
        }
        return out;
    }

    static float input (int i) { return 0.4f * (float) std::sin (0.05 * i); }

    tarn::InsertFx fx1, fx2;
    corandel::MixFxLevel level;
    // -1 matches none of the picks 0 to 3.
    int lastFx = -1;
};
} // namespace

TEST (MixFxStep, KnobDownRampsOutThenPassesDryWithoutDelay)
{
    Channel ch;
    // With a gain of zero the probe silences the wet part, so effect output is easy to tell from
    // the dry input.
    corandel::test::installProbe (ch.fx1, 0)->gain = 0.0f;
    ch.run (2000, 1.0f, 0);
    const auto out = ch.run (2000, 1.0f, 0, false, 2000); // mixer effect switched off
    EXPECT_EQ (ch.level.target, 0.0f);
    for (int i = 1440; i < 2000; ++i)
        ASSERT_EQ (out[(size_t) i], Channel::input (2000 + i)) << i;
    // Index 1438 is the 1439th step down, where the level is still about 1/1440. The next step
    // reaches zero and processing stops.
    EXPECT_NE (out[1438], Channel::input (3438)); // still in the effect during the ramp
}

TEST (MixFxStep, PickChangeResetsTheSlotsButEnginesKeepTheirTails)
{
    Channel ch;
    auto* kivo = corandel::test::installProbe (ch.fx1, 0);
    auto* tolveria = corandel::test::installProbe (ch.fx1, 1);
    ch.level.setRampLength (0); // knob steps at once

    ch.run (100, 1.0f, 0);
    // The engine works in blocks of 32 samples: 100 samples fill three of them and leave 4 over.
    EXPECT_EQ (kivo->blocks, 3);
    for (int pick : { 1, 0 })
    {
        const auto out = ch.run (64, 1.0f, pick, true, 100);
        // A freshly reset slot has no finished block to play yet, so its first 32 samples are
        // silent, the dry share included.
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << "pick " << pick << " sample " << i;
        ASSERT_NE (out[40], 0.0f);
    }
    // Three blocks from the first run plus two from the 64 samples after the return to pick 0.
    EXPECT_EQ (kivo->blocks, 5); // carried on where it stopped, never reset
    EXPECT_EQ (tolveria->blocks, 2);
    EXPECT_EQ (kivo->resets + tolveria->resets, 0);
}

TEST (MixFxStep, OrnellStutterWaitsUntilHalfWay)
{
    Channel ch;
    ch.level.setRampLength (0);
    ch.run (5000, 0.5f, 2);
    // At exactly 0.5 the stutter amount is zero, and 5000 samples must not move its position or
    // start a cycle.
    EXPECT_EQ (ch.fx2.stutterPos, 0); // only the crusher sounds
    EXPECT_EQ (ch.fx2.cycleLength, 0);
    ch.run (100, 0.7f, 2);
    // One beat is 22500 samples at 128 bpm, and a quarter of it is 5625.
    EXPECT_EQ (ch.fx2.sliceLength, 5625); // a quarter beat at 128 bpm
    EXPECT_EQ (ch.fx2.stutterPos, 100);
}
