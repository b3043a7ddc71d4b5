/*
 * Checks the stutter effect of InsertFx sample by sample. A cycle first passes one slice through
 * while recording it, then plays that slice back a number of times with faded edges, and then
 * records again. controlA picks the slice as a part of the beat and controlB the number of
 * repeats; both are taken when a cycle starts. The slot carries its place in the cycle from call
 * to call, so a test that runs in several parts has to pass an offset that continues the signal.
 */
#include "fx/InsertFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tarn::InsertFx;

namespace
{
// A signal whose every sample differs, so a repeat is recognisable.
float signalAt (int i)
{
    return 0.5f * (float) std::sin (0.0123 * i) + 0.3f * (float) std::sin (0.000917 * i);
}

std::vector<float> runStutter (InsertFx& slot, int samples, float controlA, float controlB,
                               double samplesPerBeat, int offset = 0)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
    {
        // The right channel is the left one negated, so the check after the call shows that both
        // get the same slice, position and fade.
        float l = signalAt (offset + i), r = -l;
        slot.process (l, r, tarn::kStutter, controlA, controlB, 1.0f, samplesPerBeat, 0);
        EXPECT_EQ (r, -l);
        out.push_back (l);
    }
    return out;
}

double samplesPerBeat (double bpm, double rate)
{
    return rate * 60.0 / bpm;
}
} // namespace

TEST (Stutter, SliceIsTheBeatDivisionAtTheTempo)
{
    // controlA in quarters goes from 1/16 of a beat up to a whole one, doubling each time: at 120
    // bpm a beat has 24000 samples, so 0 gives 1500 and 1 gives 24000.
    struct Case { double bpm, rate; float controlA; int slice; };
    const Case cases[] = {
        { 120, 48000, 0.0f, 1500 },  { 120, 48000, 0.25f, 3000 }, { 120, 48000, 0.5f, 6000 },
        { 120, 48000, 0.75f, 12000 }, { 120, 48000, 1.0f, 24000 }, { 128, 48000, 1.0f, 22500 },
        { 174, 44100, 0.5f, 3802 },  // 15206.9 / 4 = 3801.7
        { 40, 48000, 1.0f, 36004 },  // a whole beat is cut to the 0.75 s buffer
        { 300, 48000, 0.0f, 600 },
    };
    for (const auto& c : cases)
    {
        InsertFx slot;
        slot.prepare (c.rate);
        // One sample is enough, because the slice is set as the cycle starts. At 40 bpm a beat has
        // 72000 samples, but the buffer holds 36000 + 8 and a slice stays 4 below that: 36004.
        runStutter (slot, 1, c.controlA, 0.0f, samplesPerBeat (c.bpm, c.rate));
        EXPECT_EQ (slot.sliceLength, c.slice) << c.bpm << " bpm, controlA " << c.controlA;
    }

    InsertFx tiny; // slices below 32 samples become 32
    tiny.prepare (48000);
    runStutter (tiny, 1, 0.0f, 0.0f, 100);
    EXPECT_EQ (tiny.sliceLength, 32);
}

TEST (Stutter, SliceNeverOutgrowsTheBuffer)
{
    // at a rate this low even the 32-sample minimum is longer than the buffer
    InsertFx slot;
    slot.prepare (10);
    ASSERT_EQ (slot.loopL.size(), 16u); // ceil(7.5) + 8
    const auto out = runStutter (slot, 200, 0.0f, 1.0f, 5);
    // The same 4 samples are kept free here: 16 - 4 = 12, which overrides the minimum of 32.
    EXPECT_EQ (slot.sliceLength, 12);
    // controlB at 1 gives 8 repeats, plus the recorded pass.
    EXPECT_EQ (slot.cycleLength, 9 * 12);
    for (float y : out)
        ASSERT_TRUE (std::isfinite (y));
}

TEST (Stutter, RecordsOneSliceThenRepeatsIt)
{
    // 120 bpm at 48 kHz, a sixteenth and 4 repeats: 1500 samples recorded, five played
    InsertFx slot;
    slot.prepare (48000);
    const auto out = runStutter (slot, 12000, 0.0f, 0.6f, 24000);
    EXPECT_EQ (slot.sliceLength, 1500);
    EXPECT_EQ (slot.cycleLength, 9000);

    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ (out[(size_t) i], signalAt (i)) << i;
    for (int pass = 1; pass <= 5; ++pass)
        for (int k = 64; k <= 1500 - 64; ++k) // outside the fades the slice is repeated exactly
            ASSERT_NEAR (out[(size_t) (pass * 1500 + k)], signalAt (k), 1e-6f) << "pass " << pass << " k " << k;

    // the next cycle records afresh
    for (int i = 9000; i < 10500; ++i)
        ASSERT_EQ (out[(size_t) i], signalAt (i)) << i;
    for (int k = 64; k <= 1500 - 64; ++k)
        ASSERT_NEAR (out[(size_t) (10500 + k)], signalAt (9000 + k), 1e-6f);
}

TEST (Stutter, RepeatsAreFadedAtBothEnds)
{
    // a slice of 32 has fades of 8: position 0 is silent, 25..31 fall as 7/8 .. 1/8
    InsertFx slot;
    slot.prepare (48000);
    // 512 / 16 = 32 samples per slice, and controlB at 0 gives a single repeat, so the 64 samples
    // are exactly one cycle.
    const auto out = runStutter (slot, 64, 0.0f, 0.0f, 512);
    ASSERT_EQ (slot.sliceLength, 32);
    ASSERT_EQ (slot.cycleLength, 64);
    for (int k = 0; k < 32; ++k)
    {
        float g = 1;
        if (k > 24)
            g = (32.0f - (float) k) / 8.0f;
        if (k < 8)
            g = (float) k / 8.0f;
        EXPECT_NEAR (out[(size_t) (32 + k)], signalAt (k) * g, 1e-6f) << k;
    }
    EXPECT_EQ (out[32], 0.0f);
}

TEST (Stutter, ControlsAreReadOnlyWhenACycleStarts)
{
    InsertFx slot;
    slot.prepare (48000);
    runStutter (slot, 100, 0.0f, 0.0f, 24000); // cycle of 2 x 1500
    runStutter (slot, 100, 1.0f, 1.0f, 24000, 100);
    EXPECT_EQ (slot.sliceLength, 1500);
    // 200 samples of the 3000 are used up. 2800 more finish the cycle, and the last of the 2801
    // starts the next one, which takes the new controls.
    runStutter (slot, 2801, 1.0f, 1.0f, 24000, 200); // the cycle ends, a one-beat slice arms
    EXPECT_EQ (slot.sliceLength, 24000);
    EXPECT_EQ (slot.cycleLength, 9 * 24000);
}

TEST (Stutter, ZeroAmountPausesTheCycle)
{
    InsertFx paused, straight;
    paused.prepare (48000);
    straight.prepare (48000);
    const auto a = runStutter (straight, 3000, 0.0f, 0.6f, 24000);

    // The 1000 samples stop inside the recording, so the pause must neither write 0.7 into the
    // slice nor move the position. The second part crosses into the repeats, where a damaged slice
    // would show.
    auto b = runStutter (paused, 1000, 0.0f, 0.6f, 24000);
    const int pos = paused.stutterPos;
    for (int i = 0; i < 500; ++i)
    {
        float l = 0.7f, r = 0.7f;
        paused.process (l, r, tarn::kStutter, 0.0f, 0.6f, 0.0f, 24000, 0);
        ASSERT_EQ (l, 0.7f);
    }
    EXPECT_EQ (paused.stutterPos, pos);
    const auto rest = runStutter (paused, 2000, 0.0f, 0.6f, 24000, 1000);
    b.insert (b.end(), rest.begin(), rest.end());
    EXPECT_EQ (a, b);
}

TEST (Stutter, ResetStartsANewRecording)
{
    InsertFx slot;
    slot.prepare (48000);
    runStutter (slot, 2000, 0.0f, 0.6f, 24000);
    slot.reset();
    EXPECT_EQ (slot.stutterPos, 0);
    // The 2000 samples before the reset had reached the first repeat. Hearing the new input at
    // once shows that the slot is recording again.
    const auto out = runStutter (slot, 10, 0.0f, 0.6f, 24000, 5000);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (out[(size_t) i], signalAt (5000 + i));
}
