/*
 * Checks the TOLVERIA engine's ledges, heat and scree at three depths: the free functions for
 * places and ratios, the setup the engine derives for a block, and the audio it puts out. Setup
 * checks run one silent block and read the result; audio checks let the engine overwrite a buffer,
 * then look for peaks, single frequencies or levels in it. The scree tests also read stones and
 * the random state, which starts the same in a new engine, so draws repeat from run to run.
 */
#include "fx/TolveriaRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace tarn::tolveria;
using corandel::test::TolveriaRig;

namespace
{
// The setup is brought up to date inside process, so a block has to run before changed parameters
// show in it. Each call also moves the engine on by 32 samples. The setup is returned by value, so
// later calls leave it alone.
BlockSetup setupOf (TolveriaRig& rig)
{
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    rig.engine.process (rig.params, block, { rig.bpm, 0 });
    return rig.engine.setup;
}
} // namespace

TEST (TolveriaLedges, CountsPlacesGainsAndPans)
{
    TolveriaRig rig;
    EXPECT_EQ (setupOf (rig).ledgeCount, 0); // off by default
    rig.params[kLedgesOn] = 1;
    EXPECT_EQ (setupOf (rig).ledgeCount, 3);
    // Counts outside the range go to the nearest limit: 0 gives one ledge, 12 gives eight. A
    // single even ledge sits at 1 / (1 + 1) = 0.5.
    rig.params[kLedgeCount] = 0;
    auto one = setupOf (rig);
    ASSERT_EQ (one.ledgeCount, 1);
    EXPECT_FLOAT_EQ (one.ledgePlace[0], 0.5f);
    rig.params[kLedgeCount] = 12;
    EXPECT_EQ (setupOf (rig).ledgeCount, 8);

    struct Case
    {
        int pattern;
        float places[3];
    };
    // Even places are x = 0.25, 0.5 and 0.75, and some patterns bend those: RUSH turns 0.25 into 1
    // - 0.75^1.8 = 0.404, SWING delays the middle ledge by 0.33 of the 0.25 spacing. GOLDEN and
    // SCATTER don't rise, so a ledge's index doesn't give its order in time.
    const Case cases[] = {
        { 0, { 0.25f, 0.5f, 0.75f } },              // EVEN
        { 1, { 0.404187f, 0.712825f, 0.917531f } }, // RUSH: 1 - (1 - x)^1.8
        { 2, { 0.082469f, 0.287175f, 0.595813f } }, // SLOW: x^1.8
        { 3, { 0.603870f, 0.267740f, 0.811610f } }, // GOLDEN
        { 4, { 0.25f, 0.5825f, 0.75f } },           // SWING: odd ledges late
        { 5, { 0.13f, 0.71f, 0.29f } },             // SCATTER
    };
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (getLedgePlace (i, 3, c.pattern), c.places[i], 1e-5f) << c.pattern << " " << i;
    EXPECT_FLOAT_EQ (getLedgePlace (7, 8, 5), 0.37f);
    EXPECT_FLOAT_EQ (getLedgePlace (0, 60, 0), 0.02f); // kept inside 0.02..0.97
    EXPECT_FLOAT_EQ (getLedgePlace (59, 60, 0), 0.97f);

    rig.params[kLedgeCount] = 3;
    rig.params[kLedgeSlope] = 0;
    // Slope 0 isn't level: the gain still drops in a straight line, from 0.591 at place 0.25 to
    // 0.272 at 0.75. Dividing by the root of the count keeps the summed power from growing with
    // more ledges.
    const auto flat = setupOf (rig);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (flat.ledgeGain[i], (1 - 0.85f * flat.ledgePlace[i]) * 1.3f / std::sqrt (3.0f), 1e-6f);
    rig.params[kLedgeSlope] = 0.8f;
    const auto falling = setupOf (rig);
    EXPECT_GT (falling.ledgeGain[0], falling.ledgeGain[1]);
    EXPECT_GT (falling.ledgeGain[1], falling.ledgeGain[2]);
    rig.params[kLedgeSlope] = -0.8f;
    const auto rising = setupOf (rig);
    EXPECT_LT (rising.ledgeGain[0], rising.ledgeGain[1]);
    EXPECT_LT (rising.ledgeGain[1], rising.ledgeGain[2]);
    EXPECT_NEAR (rising.ledgeGain[2], std::pow (0.15f + 0.85f * 0.75f, 3.4f) * 1.3f / std::sqrt (3.0f), 1e-6f);

    // even ledges lean left, odd ones right, further out the later they are
    const float pan0 = (0.35f + 0.65f * 0.25f) * -0.7f;
    EXPECT_NEAR (rising.ledgeLeft[0], std::sqrt ((1 - pan0) / 2), 1e-6f);
    EXPECT_GT (rising.ledgeLeft[0], rising.ledgeRight[0]);
    EXPECT_LT (rising.ledgeLeft[1], rising.ledgeRight[1]);
}

TEST (TolveriaLedges, TapsInsideTheEchoTime)
{
    TolveriaRig rig;
    rig.params[kSync] = 10; // 1/4 at 120 bpm: 24000 samples
    rig.params[kLedgesOn] = 1;
    rig.params[kLedgeSpread] = 0;
    rig.params[kEchoLevel] = 0; // only the ledges are heard
    rig.params[kWalls] = 0;
    std::vector<float> left (30000, 0.0f);
    left[100] = 0.5f;
    auto right = left;
    rig.run (left, right);
    // Three even ledges in 24000 samples fall 6000 apart, and the click starts at 100, so the
    // first peak is due at 6100. Its search span, 5800 to 6400, holds no other tap. Samples 8000
    // to 10000 lie between two taps and give the background level.
    for (const int at : { 6000, 12000, 18000 })
    {
        int peak = at - 200;
        for (int i = at - 200; i < at + 400; ++i)
            if (std::abs (left[(size_t) i]) > std::abs (left[(size_t) peak]))
                peak = i;
        EXPECT_NEAR (peak, 100 + at, 2) << at;
        EXPECT_GT (std::abs (left[(size_t) peak]), 20 * corandel::test::rms (left, 8000, 10000)) << at;
    }
    EXPECT_LT (corandel::test::rms (left, 24200, 30000), 1e-3); // the main echo is muted
}

TEST (TolveriaHeat, RatiosOfThePitches)
{
    // By index, the intervals are +12, +7, +5, -5, -7 and -12 semitones, then a detune of 0.15.
    // Index 7 is the one where the second voice differs: up an octave in the first, down in the
    // second.
    const double first[8] = { 2, std::exp2 (7 / 12.0), std::exp2 (5 / 12.0), std::exp2 (-5 / 12.0),
                              std::exp2 (-7 / 12.0), 0.5, std::exp2 (0.15 / 12), 2 };
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_NEAR (getHeatRatio (j, 0), first[j], 1e-12) << j;
        EXPECT_NEAR (getHeatRatio (j, 1), j == 7 ? 0.5 : first[j], 1e-12) << j;
    }

    TolveriaRig rig;
    rig.params[kHeatOn] = 1;
    rig.params[kHeatPitch] = 7;
    const auto s = setupOf (rig);
    EXPECT_TRUE (s.heatSecond);
    EXPECT_FLOAT_EQ (s.heatWindow, 2880); // 60 ms
    // The step is (1 - ratio) / window. At ratio 2 the read point gains one sample on the input
    // per sample, -1 / 2880 of the window; at ratio 0.5 it falls back half a sample, 0.5 / 2880.
    EXPECT_NEAR (s.heatStep[0], -1.0f / 2880, 1e-9f);
    EXPECT_NEAR (s.heatStep[1], 0.5f / 2880, 1e-9f);
    EXPECT_FLOAT_EQ (s.heatAmount, 0.5f);
    rig.params[kHeatOn] = 0;
    EXPECT_EQ (setupOf (rig).heatAmount, 0.0f);
}

TEST (TolveriaHeat, EachRepeatClimbsOrFallsByTheInterval)
{
    const int d = 48000; // 1/2 at 120 bpm
    // A new rig for each call keeps echoes of one pitch out of the next measurement. The stretch
    // measured is the second repeat, at 2 * d, where the tone has been shifted once: 1000 Hz is
    // expected at 2000, not 4000. It avoids the burst's faded ends.
    auto repeatAt = [&] (int pitch, double hz) {
        TolveriaRig rig;
        rig.params[kSync] = 13;
        rig.params[kWalls] = 1;
        rig.params[kHeatOn] = 1;
        rig.params[kHeatAmount] = 1;
        rig.params[kHeatTone] = 1;
        rig.params[kHeatPitch] = (float) pitch;
        auto left = corandel::test::burst (2 * d + 20000, 0, 19200, 1000, 0.1f);
        for (int i = 2000; i < 17200; ++i) // a steady tone inside the burst
            left[(size_t) i] = 0.1f * (float) std::sin (2 * M_PI * 1000 * i / 48000.0);
        auto right = left;
        rig.run (left, right);
        return corandel::test::amplitudeAt (left, 2 * d + 4000, 2 * d + 15000, hz);
    };
    const double up = repeatAt (0, 2000), down = repeatAt (5, 500);
    EXPECT_GT (up, 0.05);
    EXPECT_GT (down, 0.05);
    EXPECT_LT (repeatAt (0, 1000), 0.1 * up); // the original pitch is gone from the repeat

    // +12 / -12: both octaves at half level each
    EXPECT_NEAR (repeatAt (7, 2000) / up, 0.5, 0.05);
    // Dividing by the single-octave run cancels what the loop does to a tone of this frequency and
    // leaves the octave's share.
    EXPECT_NEAR (repeatAt (7, 500) / down, 0.5, 0.05);
    EXPECT_LT (repeatAt (7, 1000), 0.1 * up);
}

TEST (TolveriaScree, StoneSizes)
{
    Engine engine;
    auto p = corandel::test::stillTolveria();
    const int reach = (int) (2.9 * 48000);
    Stone stone;

    p[kScreeSize] = 5; // 240 samples x 0.7..1.3
    int shortest = 1 << 30, longest = 0;
    for (int i = 0; i < 400; ++i)
    {
        engine.spawnStone (stone, p, reach);
        shortest = std::min (shortest, stone.length);
        longest = std::max (longest, stone.length);
        ASSERT_TRUE (stone.active);
        ASSERT_EQ (stone.rate, 1.0);
        ASSERT_GE (stone.position, stone.length + 64);
        ASSERT_LT (stone.position, reach);
    }
    EXPECT_GE (shortest, 168);
    EXPECT_LE (longest, 312);
    EXPECT_GT (longest - shortest, 120);

    p[kScreeSize] = 0.4f; // 13..24 samples: those below 17 become 16
    std::set<int> lengths;
    for (int i = 0; i < 400; ++i)
    {
        engine.spawnStone (stone, p, reach);
        lengths.insert (stone.length);
    }
    EXPECT_EQ (*lengths.begin(), 16);
    EXPECT_EQ (lengths.count (15) + lengths.count (13), 0u);
    EXPECT_GE (*lengths.upper_bound (16), 17);
}

TEST (TolveriaScree, StartsKeepEveryStoneInsideTheCapture)
{
    Engine engine;
    auto p = corandel::test::stillTolveria();
    const int reach = (int) (2.9 * 48000);
    Stone stone;
    std::set<double> fifths;
    int backwards = 0;
    for (const int pitch : { 1, 2, 3, 4, 5 })
    {
        p[kScreePitch] = (float) pitch;
        for (int i = 0; i < 400; ++i)
        {
            engine.spawnStone (stone, p, reach);
            const double speed = std::abs (stone.rate);
            // A position is a distance behind the newest sample and changes by 1 - rate per output
            // sample. Rate 2 closes in by one sample each time, so it needs room in front. Rate -1
            // moves away by two, so it may start as near as 64 but needs twice its length free
            // before the reach ends.
            if (stone.rate >= 0)
            {
                // faster than real time never reaches the newest sample
                ASSERT_GE (stone.position, std::max (stone.rate, 1.0) * stone.length + 64) << pitch;
                ASSERT_LT (stone.position, reach);
            }
            else
            {
                ASSERT_GE (stone.position, 64) << pitch;
                ASSERT_LT (stone.position + (speed + 1) * stone.length, reach) << pitch;
            }
            if (pitch == 1)
                ASSERT_EQ (stone.rate, 2.0);
            if (pitch == 2)
                ASSERT_EQ (stone.rate, 0.5);
            if (pitch == 3)
                fifths.insert (stone.rate);
            if (pitch == 4)
                ASSERT_EQ (stone.rate, -1.0);
            if (pitch == 5)
            {
                ASSERT_GE (speed, 0.5);
                ASSERT_LE (speed, 2.0);
                backwards += stone.rate < 0;
            }
        }
    }
    EXPECT_EQ (fifths, (std::set<double> { 0.75, 1.0, 1.5, 2.0 }));
    EXPECT_GT (backwards, 60); // about a quarter
    EXPECT_LT (backwards, 140);

    // a REVERSE stone drifts two samples further back per sample
    TolveriaRig rig;
    rig.params[kScreePitch] = 4;
    rig.params[kScreeSize] = 80;
    // Spawning draws from the random state, so that state is saved afterwards. A size of 80 gives
    // at least 3840 * 0.7 = 2688 samples, so the stone can't end within the ten run here.
    rig.engine.spawnStone (rig.engine.stones[3], rig.params, reach);
    const double start = rig.engine.stones[3].position;
    const auto random = rig.engine.random;
    std::vector<float> left (10, 0.0f), right (10, 0.0f);
    rig.run (left, right);
    EXPECT_DOUBLE_EQ (rig.engine.stones[3].position, start + 20);
    EXPECT_EQ (rig.engine.stones[3].age, 10);
    EXPECT_EQ (rig.engine.random, random); // the scree is off: the stone plays out, nothing is drawn
}

TEST (TolveriaScree, OffDrawsNothingAndOnIsHeard)
{
    // Returns the random state after one second of sound; 11 is the untouched start value, so any
    // other result means a draw was made. The input falls silent at 24000, so sound in the second
    // half comes from stored echoes.
    auto after = [] (float screeOn, float density, std::vector<float>* heard = nullptr) {
        TolveriaRig rig; // no wind, so no drift either
        rig.params[kScreeOn] = screeOn;
        rig.params[kScreeDensity] = density;
        rig.params[kScreeSize] = 5;
        rig.params[kEchoLevel] = 0;
        auto left = corandel::test::noise (48000, 1, 24000), right = left;
        rig.run (left, right);
        if (heard != nullptr)
            *heard = left;
        return rig.engine.random;
    };
    std::vector<float> out;
    EXPECT_EQ (after (0, 1, &out), 11u);
    EXPECT_EQ (corandel::test::rms (out, 0, 48000), 0.0); // no echo level, no scree: silence
    EXPECT_EQ (after (1, 0), 11u);                          // no chance, no draw
    EXPECT_NE (after (1, 1, &out), 11u);
    EXPECT_GT (corandel::test::rms (out, 24000, 48000), 0.01); // stones cut from the echoes
    EXPECT_EQ (after (1, 1), after (1, 1));
}

TEST (TolveriaScree, StonesPlayOutWhenTheScreeStops)
{
    TolveriaRig rig;
    rig.params[kScreeOn] = 1;
    rig.params[kScreeDensity] = 1;
    rig.params[kScreeSize] = 400;
    auto left = corandel::test::noise (24000), right = left;
    rig.run (left, right);
    int active = 0;
    for (const auto& stone : rig.engine.stones)
        active += stone.active;
    ASSERT_GT (active, 0);

    rig.params[kScreeOn] = 0;
    const auto random = rig.engine.random;
    std::vector<float> l2 (32, 0.0f), r2 (32, 0.0f);
    rig.run (l2, r2);
    EXPECT_EQ (rig.engine.screeFeed, 0.0f); // the feed stops at once
    // The longest stone lasts 19200 * 1.3 = 24960 samples, so this run outlasts each one still
    // playing.
    std::vector<float> l3 (48000, 0.0f), r3 (48000, 0.0f);
    rig.run (l3, r3);
    for (const auto& stone : rig.engine.stones)
        EXPECT_FALSE (stone.active);
    EXPECT_EQ (rig.engine.random, random);
}
