/*
 * Checks the SKELM step sequencer without processing audio: parameter values go in and engine
 * fields are read back. startStep is given a step number and a lag and sets the lane positions and
 * filter targets. clockFor and runClock work from a position in beats instead, and settle which
 * step is due, whether it is skipped and when a strike fires. The engine remembers its walk, its
 * last step and its strike time between calls, so runs that are compared with each other use
 * separate engines. Beat positions rest on the default rate of 0.25 beat per step.
 */
#include "fx/SkelmFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corandel::test::skelm;

namespace
{
// The edge lane's positions over steps 0..count-1.
std::vector<int> edgeLane (const Params& live, int count, int64_t first = 0)
{
    // A new engine for each call, because the DRUNK order walks on from the position the engine
    // holds. Two calls with the same values therefore give the same list.
    Engine e;
    std::vector<int> steps;
    for (int64_t q = first; q < first + count; ++q)
    {
        // The step number is passed in directly, so a list can begin at a negative step without a
        // matching beat position.
        e.startStep (live, q, 0);
        steps.push_back (e.laneStep[0]);
    }
    return steps;
}

Params withLane (int direction, int edgeLength)
{
    // Directions as the orders below show them: 0 counts up, 1 counts down, 2 goes back and forth,
    // 3 is RANDOM and 4 is DRUNK. The pedal keeps its default, so a test that needs SHIFT has to
    // switch it on.
    auto live = defaults();
    live[kDirection] = (float) direction;
    live[kEdgeLength] = (float) edgeLength;
    return live;
}
} // namespace

TEST (SkelmTable, RowsDefaultsAndStepContours)
{
    // Both sides of the table's end are checked: the last row has a name, and the row after it
    // comes back empty.
    EXPECT_EQ (getParamSpec (kParamCount - 1).id, "engine");
    EXPECT_EQ (getParamSpec (kParamCount - 1).max, 1.0f);
    EXPECT_TRUE (getParamSpec (kParamCount).id.isEmpty());

    const float e[16] = { 0.35f, 0.65f, 0.45f, 0.8f, 0.3f, 0.7f, 0.5f, 0.95f,
                          0.25f, 0.6f, 0.4f, 0.75f, 0.45f, 0.85f, 0.55f, 0.65f };
    const float b[16] = { 1, 0.6f, 0.8f, 0.6f, 1, 0.6f, 0.8f, 0.7f, 1, 0.6f, 0.8f, 0.6f, 1, 0.6f, 0.9f, 0.7f };
    // The 16 defaults repeat four times along a lane of 64, so n = 16 expects e[0] = 0.35 again.
    // Rows count from 0 but ids from 1: row kEdgeSteps + 16 is "edge17".
    for (int n = 0; n < 64; ++n)
    {
        const auto& edge = getParamSpec (kEdgeSteps + n);
        EXPECT_EQ (edge.id, "edge" + juce::String (n + 1));
        EXPECT_EQ (edge.defaultValue, e[n % 16]) << n;
        EXPECT_EQ (getParamSpec (kBiteSteps + n).defaultValue, b[n % 16]) << n;
        EXPECT_EQ (getParamSpec (kBiteSteps + n).id, "bite" + juce::String (n + 1));
        EXPECT_EQ (getParamSpec (kShapeSteps + n).defaultValue, (float) kBlade);
        EXPECT_EQ (getParamSpec (kShapeSteps + n).choices.size(), 10);
        EXPECT_EQ (getParamSpec (kStrikesSteps + n).id, "strikes" + juce::String (n + 1));
        EXPECT_EQ (getParamSpec (kStrikesSteps + n).kind, ParamSpec::kInteger);
    }

    struct Row
    {
        int row;
        const char* id;
        int kind;
        float min, max, value;
    };
    // Row numbers are written out instead of using the constants, so a row inserted or moved in
    // the table fails here even if the constants move with it.
    for (const auto& r : { Row { 0, "rate", 3, 0, 12, 4 }, Row { 2, "swing", 0, 0, 0.75f, 0 },
                           Row { 4, "edge", 0, 60, 12000, 1800 }, Row { 10, "edgeLength", 1, 1, 64, 16 },
                           Row { 13, "strikesLength", 1, 1, 64, 16 }, Row { 270, "followOn", 2, 0, 1, 0 },
                           Row { 277, "fineLag", 1, 0, 15, 2 }, Row { 279, "voiceOn", 2, 0, 1, 1 },
                           Row { 286, "shift", 1, 0, 63, 0 }, Row { 287, "restart", 3, 0, 4, 0 },
                           Row { 297, "mix", 0, 0, 1, 1 }, Row { 298, "dryOn", 2, 0, 1, 1 },
                           Row { 301, "keep", 0, 20, 500, 120 }, Row { 307, "output", 0, -24, 12, 0 },
                           Row { 335, "engine", 3, 0, 1, 0 } })
    {
        const auto& spec = getParamSpec (r.row);
        EXPECT_EQ (spec.id, r.id);
        EXPECT_EQ (spec.kind, r.kind) << r.id;
        EXPECT_EQ (spec.min, r.min) << r.id;
        EXPECT_EQ (spec.max, r.max) << r.id;
        EXPECT_EQ (spec.defaultValue, r.value) << r.id;
    }
    EXPECT_EQ (getParamSpec (kEdge).unit, "Hz");

    // 4 is also the default of "rate" above, which is where the 0.25 beat per step in the clock
    // tests comes from.
    EXPECT_EQ (getRateBeats (4), 0.25);
    EXPECT_EQ (getRateBeats (12), 4.0);
    EXPECT_DOUBLE_EQ (getRateBeats (1), 1.0 / 12);
    EXPECT_EQ (getRestartBeats (0), 0.0);
    EXPECT_EQ (getRestartBeats (1), 4.0);
    EXPECT_EQ (getRestartBeats (4), 32.0);
    EXPECT_EQ (getFormants (2).hz[1], 2290.0f);
    EXPECT_EQ (getFormants (4).gain[2], 0.1f);
}

TEST (SkelmSequencer, RandomDrawsArePinned)
{
    // worked out by hand from the SplitMix64 mixing steps
    EXPECT_EQ (stepRandom (0, 0), 0.0f);
    // Each draw is a whole number below 2^24 divided by 2^24. A float holds such a fraction
    // exactly, so plain equality is right here and no tolerance hides a changed bit.
    EXPECT_EQ (stepRandom (0, stream::kChance), 16731873.0f / 16777216.0f);
    EXPECT_EQ (stepRandom (1, stream::kChance), 5553453.0f / 16777216.0f);
    EXPECT_EQ (stepRandom (7, stream::kJitter), 9026032.0f / 16777216.0f);
    EXPECT_EQ (stepRandom (-1, stream::kRandom[0]), 10064855.0f / 16777216.0f);
    EXPECT_EQ (stepRandom (12345, stream::kDrunk[0]), 2458141.0f / 16777216.0f);
}

TEST (SkelmSequencer, LaneOrders)
{
    EXPECT_EQ (edgeLane (withLane (0, 4), 6), (std::vector<int> { 0, 1, 2, 3, 0, 1 }));
    EXPECT_EQ (edgeLane (withLane (1, 4), 6), (std::vector<int> { 3, 2, 1, 0, 3, 2 }));
    // The two end steps are not doubled at the turns, so four steps repeat after 2 * 4 - 2 = 6 and
    // position 6 is back at 0.
    EXPECT_EQ (edgeLane (withLane (2, 4), 8), (std::vector<int> { 0, 1, 2, 3, 2, 1, 0, 1 }));
    EXPECT_EQ (edgeLane (withLane (1, 4), 2, -1), (std::vector<int> { 0, 3 })); // negative counters wrap

    // a lane of length 1 stays on its first step in every order
    for (int direction = 0; direction < 5; ++direction)
        EXPECT_EQ (edgeLane (withLane (direction, 1), 12), std::vector<int> (12, 0)) << direction;

    // RANDOM and DRUNK stay inside the lane; the walker moves one step at a time
    const auto random = edgeLane (withLane (3, 5), 200);
    const auto drunk = edgeLane (withLane (4, 5), 200);
    int prev = 0;
    for (size_t i = 0; i < 200; ++i)
    {
        ASSERT_TRUE (random[i] >= 0 && random[i] < 5);
        // The difference is taken modulo 5, so going from 4 to 0 counts as one step up and from 0
        // to 4 as one step down. prev starts at 0 because the first started step already moves the
        // walker away from 0.
        ASSERT_TRUE ((drunk[i] - prev + 5) % 5 == 1 || (drunk[i] - prev + 5) % 5 == 4) << i;
        prev = drunk[i];
    }
    // An order stuck on one step would pass the range check above; this rules it out.
    EXPECT_NE (random, std::vector<int> (200, random[0]));

    // lanes keep their own lengths
    const auto live = withLane (0, 3); // the bite lane keeps its 16
    Engine e;
    for (int64_t q = 0; q < 5; ++q)
        e.startStep (live, q, 0);
    // After step 4 the edge lane of 3 stands on 4 % 3 = 1, while the bite lane has not wrapped
    // yet.
    EXPECT_EQ (e.laneStep[0], 1);
    EXPECT_EQ (e.laneStep[1], 4);
}

TEST (SkelmSequencer, ShiftMovesOrdersButNotTheDrunkWalk)
{
    auto forward = withLane (0, 16);
    forward[kPedalOn] = 1;
    forward[kShift] = 5;
    EXPECT_EQ (edgeLane (forward, 3), (std::vector<int> { 5, 6, 7 }));
    forward[kPedalOn] = 0; // SHIFT belongs to the pedal
    EXPECT_EQ (edgeLane (forward, 3), (std::vector<int> { 0, 1, 2 }));

    auto drunk = withLane (4, 16);
    drunk[kPedalOn] = 1;
    // The reference walk, with SHIFT at its default of 0. Both walks start in a new engine, so
    // only SHIFT could make them differ.
    const auto still = edgeLane (drunk, 20);
    drunk[kShift] = 9;
    EXPECT_EQ (edgeLane (drunk, 20), still);
}

TEST (SkelmSequencer, SwingLengthensTheFirstStepOfEveryPairUpTo075)
{
    auto live = defaults();
    for (float swing : { 0.75f, 0.9f })
    {
        // A pair of steps keeps its total of 0.5 beat: 0.75 gives 0.4375 and 0.0625. A swing of
        // 0.9 must give the same lengths, as it is held to 0.75.
        live[kSwing] = swing;
        const auto c = Engine::clockFor (live, 120);
        EXPECT_DOUBLE_EQ (c.first, 1.75 * 0.25);
        EXPECT_DOUBLE_EQ (c.second, 0.25 * 0.25);

        Engine e;
        // 0.43 and 0.44 lie on either side of the swung boundary at 0.4375. The third step starts
        // on the straight grid, at 0.5.
        e.runClock (live, c, 0.43);
        EXPECT_EQ (e.lastStep, 0);
        e.runClock (live, c, 0.44);
        EXPECT_EQ (e.lastStep, 1);
        e.runClock (live, c, 0.5);
        EXPECT_EQ (e.lastStep, 2);
    }
}

TEST (SkelmSequencer, ChanceSkipsStepsOnlyWithThePedal)
{
    auto live = defaults();
    live[kChance] = 0;
    const auto clock = Engine::clockFor (live, 120);
    Engine e;
    e.runClock (live, clock, 0.0);
    EXPECT_FALSE (e.skipped); // no pedal: every step plays
    EXPECT_EQ (e.strikeTime, 0.0);

    live[kPedalOn] = 1;
    Engine skipping;
    // Set by hand to a position other than 0, so that holding the lanes can be told apart from
    // starting step 0.
    skipping.laneStep = { 3, 3, 3, 3 };
    for (double pos = 0; pos < 4; pos += 0.25)
    {
        // A strike sets strikeTime to 0, so a 5 that survives the call shows that none fired. The
        // 0.01 below keeps the position clear of the step boundary.
        skipping.strikeTime = 5;
        skipping.runClock (live, clock, pos + 0.01);
        ASSERT_TRUE (skipping.skipped);
        ASSERT_EQ (skipping.laneStep[0], 3); // the lanes hold
        ASSERT_EQ (skipping.strikeTime, 5.0); // and no strike fires
    }

    live[kChance] = 1;
    Engine always;
    for (double pos = 0; pos < 4; pos += 0.25)
    {
        always.runClock (live, clock, pos + 0.01);
        ASSERT_FALSE (always.skipped);
        ASSERT_EQ (always.laneStep[0], (int) (pos * 4));
    }
}

TEST (SkelmSequencer, RestartReturnsToStepZeroEveryBarWithThePedal)
{
    auto live = defaults();
    live[kRestart] = 1;
    Engine free;
    // Without the pedal the counter runs on past the bar: 4.1 / 0.25 = 16.4, so step 16.
    free.runClock (live, Engine::clockFor (live, 120), 4.1);
    EXPECT_EQ (free.lastStep, 16);

    live[kPedalOn] = 1;
    const auto clock = Engine::clockFor (live, 120);
    EXPECT_EQ (clock.restartBeats, 4.0);
    Engine e;
    // The expected steps are 15, 0, 15, 0. One engine takes all four positions, so it must also
    // accept a step number that falls.
    for (double pos : { 3.9, 4.1, 7.9, 8.05 })
    {
        e.runClock (live, clock, pos);
        EXPECT_EQ (e.lastStep, (int64_t) (std::fmod (pos, 4.0) * 4)) << pos;
    }
}

TEST (SkelmSequencer, StrikesSplitAStepIntoEqualPulses)
{
    auto live = defaults();
    live[kStrikesSteps] = 3;
    const auto clock = Engine::clockFor (live, 120);
    Engine e;
    std::vector<int> fired;
    const int stepSamples = 6000; // a 16th at 120 bpm and 48 kHz
    for (int n = 0; n < stepSamples; ++n)
    {
        // Moved away from 0 before each sample, so a 0 afterwards marks a strike fired by this
        // very call.
        e.strikeTime = 1;
        // Sample number to beats. The last sample, 5999, is still just short of 0.25 beat, so the
        // next step and its strike stay out of the count.
        e.runClock (live, clock, n * 120.0 / 60 / 48000);
        if (e.strikeTime == 0)
            fired.push_back (n);
    }
    ASSERT_EQ (fired.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (fired[i], 2000 * (int) i, 1) << i; // at phase 0, 1/3 and 2/3
    EXPECT_DOUBLE_EQ (e.strikeSeconds, 0.125 / 3);

    for (float count : { 0.0f, 9.0f }) // held to 1..4
    {
        live[kStrikesSteps] = count;
        Engine held;
        held.runClock (live, clock, 0);
        // 0 plays as one strike over the whole step of 0.125 s, 9 as four strikes of 0.03125 s.
        EXPECT_DOUBLE_EQ (held.strikeSeconds, count < 1 ? 0.125 : 0.125 / 4) << count;
    }
}

TEST (SkelmSequencer, FineStonePlaysTheLanesOfLagStepsAgo)
{
    auto live = defaults();
    // The default offset puts the fine stone an octave above the main one; at 0 the two cutoffs
    // can be compared directly.
    live[kFineOffset] = 0;
    for (int lag : { 0, 2 })
    {
        Engine e;
        std::vector<float> main;
        for (int64_t q = 0; q < 8; ++q)
        {
            e.startStep (live, q, lag);
            main.push_back (e.skelmTarget[0].cutoff);
            // With lag 2, step 5 of the fine stone must equal main[3]. The first lag steps have no
            // step that far back, so the comparison takes effect from q = lag on.
            const float fine = main[(size_t) std::max<int64_t> (q - lag, 0)];
            ASSERT_EQ (e.skelmTarget[1].cutoff, q >= lag ? fine : e.skelmTarget[1].cutoff) << lag << " " << q;
            if (lag == 0)
                ASSERT_EQ (e.glassTarget[1].cutoff, e.glassTarget[0].cutoff);
        }
    }
}

TEST (SkelmSequencer, FrenoHoldsTheStepAndReleasesToTheCurrentOne)
{
    auto live = defaults();
    const auto clock = Engine::clockFor (live, 120);
    Engine e;
    e.runClock (live, clock, 0.3);
    EXPECT_EQ (e.lastStep, 1);
    live[kFreno] = 1;
    e.strikeTime = 2;
    // The position is now in step 4, but the held engine stays on 1.
    e.runClock (live, clock, 1.1);
    EXPECT_EQ (e.lastStep, 1);
    EXPECT_EQ (e.strikeTime, 2.0); // no strikes while held
    live[kFreno] = 0;
    // 1.6 * 4 = 6.4, so the release lands on step 6 and not on 2, the one after the held step.
    e.runClock (live, clock, 1.6);
    EXPECT_EQ (e.lastStep, 6);
    EXPECT_EQ (e.laneStep[0], 6);
}

TEST (SkelmSequencer, TargetsFollowTheLanesAndJitter)
{
    auto live = defaults();
    Engine e;
    e.startStep (live, 3, 0);
    // SKELM centred on EDGE, GLASS sweeping up from it; bite scaled by the lane
    EXPECT_FLOAT_EQ (e.skelmTarget[0].cutoff, std::log2 (1800.0f) + 3 * (0.8f - 0.5f));
    // Cutoffs are in octaves, as log2 of Hz, so lane values add instead of multiplying. Step 3 has
    // edge 0.8: SKELM moves up 3 * 0.3 = 0.9 octave to about 3360 Hz, GLASS 2.4 octaves to about
    // 9500 Hz.
    EXPECT_FLOAT_EQ (e.glassTarget[0].cutoff, std::log2 (1800.0f) + 3 * 0.8f);
    EXPECT_FLOAT_EQ (e.skelmTarget[0].bite, 0.5f * 0.6f);
    EXPECT_FLOAT_EQ (e.glassTarget[0].bite, 0.5f + 0.5f * 0.6f);
    EXPECT_EQ (e.skelmTarget[0].shape[kBlade], 1.0f);
    EXPECT_EQ (e.glassTarget[0].high, 1.0f);
    EXPECT_FLOAT_EQ (e.skelmTarget[1].cutoff - e.skelmTarget[0].cutoff, 1.0f); // the fine offset

    live[kPedalOn] = 1;
    live[kJitter] = 1;
    for (int64_t q = 0; q < 50; ++q)
    {
        e.startStep (live, q, 0);
        // The draw lies from 0 up to just below 1, so full jitter spans from -2 to almost +2
        // octaves.
        ASSERT_FLOAT_EQ (e.jitterOctaves, (2 * stepRandom (q, stream::kJitter) - 1) * 2);
    }

    // a vowel with the voice off plays POINT; with it on, the formants of A
    live = defaults();
    live[kShapeSteps] = 5;
    live[kVoiceOn] = 0;
    e.startStep (live, 0, 0);
    EXPECT_EQ (e.skelmTarget[0].shape[kPoint], 1.0f);
    EXPECT_EQ (e.skelmTarget[0].voiceMix, 0.0f);
    live[kVoiceOn] = 1;
    // This is engine state, which assigning the defaults to live does not touch. The formant
    // expected below has no jitter term.
    e.jitterOctaves = 0;
    e.startStep (live, 0, 0);
    EXPECT_EQ (e.skelmTarget[0].voiceMix, 1.0f);
    EXPECT_EQ (e.glassTarget[0].band, 1.0f);
    // A formant follows only 0.15 of the edge lane's movement: 3 * -0.15 * 0.15 = -0.0675 octave,
    // which takes 1090 Hz to about 1040 Hz.
    EXPECT_FLOAT_EQ (e.skelmTarget[0].formant[1], std::log2 (1090.0f) + 3 * (0.35f - 0.5f) * 0.15f);
    EXPECT_EQ (e.skelmTarget[0].formantGain[2], 0.25f);
    // Comes to 1.0 * 2.5 * 6 = 15.
    EXPECT_FLOAT_EQ (e.glassTarget[0].formantQ[0], (1.2f * 0.5f + 0.4f) * (1.5f * 1.0f + 1) * 6);
}
