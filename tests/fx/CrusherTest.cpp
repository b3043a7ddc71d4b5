#include "fx/InsertFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using tarn::InsertFx;

namespace
{
float crushOnce (InsertFx& slot, float x, float controlA, float controlB = 0, float amount = 1)
{
    float l = x, r = x;
    slot.process (l, r, tarn::kCrusher, controlA, controlB, amount, 24000, 0);
    return l;
}

// Length of every run of equal outputs for a steadily rising input.
std::vector<int> holdRuns (double rate, float controlB, int samples)
{
    InsertFx slot;
    slot.prepare (rate);
    std::vector<int> runs;
    float last = NAN;
    for (int i = 0; i < samples; ++i)
    {
        const float y = crushOnce (slot, 0.1f + 0.8f * (float) i / (float) samples, 0.0f, controlB);
        if (y != last)
            runs.push_back (1);
        else
            ++runs.back();
        last = y;
    }
    runs.pop_back(); // the last run is cut short
    return runs;
}
} // namespace

TEST (Crusher, SampleHoldLengthFollowsControlBAndRate)
{
    struct Case { double rate; float controlB; int run; };
    const Case cases[] = { { 44100, 0.0f, 1 },    { 44100, 1.0f, 64 },  { 48000, 1.0f, 69 },
                           { 48000, 0.125f, 4 }, { 48000, 0.32f, 13 }, { 48000, 0.5f, 25 } };
    for (const auto& c : cases)
    {
        const int expected = c.run;
        const auto runs = holdRuns (c.rate, c.controlB, 20000);
        ASSERT_GT (runs.size(), 10u);
        for (size_t i = 1; i < runs.size(); ++i) // the first value is taken at once
            ASSERT_EQ (runs[i], expected) << "rate " << c.rate << " controlB " << c.controlB;
    }
}

TEST (Crusher, TwoBitsQuantisesBetweenLevels)
{
    struct Case { float in, out; };
    const Case cases[] = { { 0.0001f, 0.25f }, { 0.3f, 0.25f }, { 0.4999f, 0.25f }, { 0.5f, 0.75f },
                           { 0.99f, 0.75f }, { 1.0f, 1.0f }, { -0.2f, -0.25f }, { -0.5f, -0.25f }, { -0.5001f, -0.75f },
                           { -0.9f, -0.75f } };
    for (const auto& c : cases)
    {
        InsertFx slot;
        slot.prepare (48000);
        crushOnce (slot, 0.5f, 1.0f); // the envelope is up, so the gate is open
        EXPECT_FLOAT_EQ (crushOnce (slot, c.in, 1.0f), c.out) << "input " << c.in;
    }
}

TEST (Crusher, SilenceStaysSilentAtLowDepth)
{
    InsertFx slot;
    slot.prepare (48000);
    EXPECT_EQ (crushOnce (slot, 0.0f, 1.0f), 0.0f);

    // a decaying tail is gated down instead of sticking at half a step
    crushOnce (slot, 0.8f, 1.0f);
    float y = 1;
    for (int i = 0; i < 96000; ++i)
        y = crushOnce (slot, 0.0f, 1.0f);
    EXPECT_EQ (y, 0.0f);
}

TEST (Crusher, BitDepthSetsTheNumberOfLevels)
{
    // controlA of 1 - sqrt(0.5) gives 9 bits: 256 steps per unit, 513 values over -1..1
    InsertFx slot;
    slot.prepare (44100);
    const float controlA = 1.0f - std::sqrt (0.5f);
    std::set<float> values;
    for (int i = -20000; i <= 20000; ++i)
    {
        const float x = (float) i / 20000.0f;
        const float y = crushOnce (slot, x, controlA);
        EXPECT_LE (std::abs (y - x), 0.5f / 256.0f + 1e-6f);
        values.insert (y);
    }
    EXPECT_EQ (values.size(), 513u);

    // 16 bits at controlA 0: every output is a multiple of 1/32768
    InsertFx fine;
    fine.prepare (44100);
    for (float x : { 0.123456f, -0.7654321f, 0.5f, 1.0f })
    {
        const float y = crushOnce (fine, x, 0.0f);
        EXPECT_FLOAT_EQ (y * 32768.0f, std::round (y * 32768.0f));
        EXPECT_NEAR (y, x, 0.5f / 32768.0f);
    }
}

TEST (Crusher, AmountBlendsAndZeroLeavesEverythingAlone)
{
    InsertFx slot;
    slot.prepare (48000);
    EXPECT_FLOAT_EQ (crushOnce (slot, 0.3f, 1.0f, 0.0f, 0.5f), 0.3f + (0.25f - 0.3f) * 0.5f);

    crushOnce (slot, 0.3f, 1.0f, 1.0f); // starts a hold of 68
    const int holdBefore = slot.holdLeft;
    const float envelopeBefore = slot.envelope[0];
    float l = 0.9f, r = -0.9f;
    slot.process (l, r, tarn::kCrusher, 1.0f, 1.0f, 0.0f, 24000, 0);
    EXPECT_EQ (l, 0.9f);
    EXPECT_EQ (r, -0.9f);
    EXPECT_EQ (slot.holdLeft, holdBefore);
    EXPECT_EQ (slot.envelope[0], envelopeBefore);
}

TEST (Crusher, UnpreparedSlotPassesSamples)
{
    InsertFx slot;
    float l = 0.3f, r = -0.2f;
    slot.process (l, r, tarn::kCrusher, 1, 1, 1, 24000, 0);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);
}

TEST (Crusher, BelowSixBitsStepsSitBetweenLevels)
{
    // from 6 bits up the quantiser rounds (0 stays 0); below, it floors to mid-step
    InsertFx rounding, flooring;
    rounding.prepare (48000);
    flooring.prepare (48000);
    crushOnce (rounding, 0.5f, 0.46f); // 6.08 bits
    crushOnce (flooring, 0.5f, 0.47f); // 5.93 bits
    EXPECT_EQ (crushOnce (rounding, 0.0f, 0.46f), 0.0f);
    const float levels = std::exp2 (1.0f + 14.0f * 0.53f * 0.53f);
    EXPECT_FLOAT_EQ (crushOnce (flooring, 0.0f, 0.47f), 0.5f / levels);
}
