/*
 * Drives the echo engine with known signals and compares its output, and in places its own fields,
 * with values worked out by hand. A rig couples a parameter array with an engine that runs at
 * 48000 here. Tests write parameters first, then send audio through run, which replaces the
 * buffers it is given with the result, through echoesOf, which returns the echoes of one input and
 * calls a hook with the sample index, or straight through process. Rings, smoothed lengths and the
 * random sequence carry over between calls on one rig, so settings to be compared get a rig each.
 */
#include "fx/TolveriaRig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using namespace tarn::tolveria;
using corandel::test::TolveriaRig;

namespace
{
// The lengths the engine works out for a block at a tempo.
BlockSetup setupFor (TolveriaRig& rig, double bpm)
{
    // Processing one silent block is enough, because the lengths are worked out from the
    // parameters and tempo, not from the audio.
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    rig.engine.process (rig.params, block, { bpm, 0 });
    return rig.engine.setup;
}

std::vector<float> silence (int samples)
{
    return std::vector<float> ((size_t) samples, 0.0f);
}
} // namespace

TEST (TolveriaEngine, RingSizesFollowTheRate)
{
    struct Case
    {
        double rate;
        int line, heat, capture;
    };
    // The sizes are powers of two: 44100 and 48000 share one set and 96000 doubles it. At 48000 a
    // line of 524288 samples holds about 10.9 seconds, well over the 288000 that line B can ask
    // for.
    for (const auto& c : { Case { 44100, 524288, 16384, 262144 }, Case { 48000, 524288, 16384, 262144 },
                           Case { 96000, 1048576, 32768, 524288 } })
    {
        Engine engine;
        engine.prepare (c.rate, 32);
        size_t floats = 0;
        for (const auto* line : { &engine.lineA, &engine.lineB })
        {
            EXPECT_EQ (line->ring.length(), c.line) << c.rate;
            EXPECT_EQ ((int) line->ring.data.size(), c.line);
            floats += line->ring.data.size();
            for (const auto& voice : line->heat)
            {
                EXPECT_EQ (voice.ring.length(), c.heat) << c.rate;
                floats += voice.ring.data.size();
            }
        }
        EXPECT_EQ (engine.captureA.length(), c.capture) << c.rate;
        EXPECT_EQ (engine.captureB.length(), c.capture) << c.rate;
        floats += engine.captureA.data.size() + engine.captureB.data.size();
        // The total is two lines of 524288, two captures of 262144 and four heat rings of 16384,
        // two to a line: 1048576 + 524288 + 65536 = 1638400. A further voice or a larger ring
        // shows up here as extra memory.
        if (c.rate == 48000)
            EXPECT_EQ (floats, 1638400u);
    }

    Engine broken;
    broken.prepare (-1, 32); // a rate not above 0 counts as 48000
    EXPECT_EQ (broken.sampleRate, 48000);
    // This is the starting value of the random sequence; a later test compares against the same 11
    // to show that the sequence has moved on.
    EXPECT_EQ (broken.random, 11u);
}

TEST (TolveriaEngine, EchoLengthsFromDivisionTempoAndDistance)
{
    TolveriaRig rig;
    auto s = setupFor (rig, 120);
    EXPECT_DOUBLE_EQ (s.d1, 18000); // 1/8D at 120 bpm: 375 ms
    EXPECT_DOUBLE_EQ (s.d2, 18000);

    struct Case
    {
        float sync, distance, split, path;
        double bpm, d1, d2;
    };
    // A length is beats * 60 / bpm * 48000, held to its limits. Two bars are 8 beats, so at 100
    // bpm they last 4.8 s, or 230400 samples, and are cut to 192000. One beat at 20 bpm is 3 s, or
    // 144000. A split of -0.5 makes line B 18000 * 0.5 = 9000.
    const Case cases[] = {
        { 0, 1, 0, kStereo, 120, 48, 48 },                    // FREE 1 ms
        { 0, 0.001f, 0, kStereo, 120, 1, 1 },                 // never below one sample
        { 16, 375, 0, kStereo, 100, 192000, 192000 },         // 2 BARS at 100 bpm held at 4 s
        { 8, 375, 0, kStereo, 0, 18000, 18000 },              // no tempo counts as 120
        { 10, 375, 0, kStereo, 10, 144000, 144000 },          // below 20 bpm counts as 20
        { 10, 375, 0, kStereo, 5000, 48000.0 * 60 / 999, 48000.0 * 60 / 999 }, // above 999 as 999
        { 8, 375, 0.5f, kStereo, 120, 18000, 27000 },         // line B (1 + split) longer
        { 8, 375, -0.5f, kPingPong, 120, 18000, 9000 },
        { 8, 375, 0.5f, kMono, 120, 18000, 18000 },           // no split on MONO
        { 16, 375, 0.5f, kStereo, 20, 192000, 288000 },       // line B held at 6 s
        { 99, 375, 0, kStereo, 120, 192000, 192000 },         // an index beyond the table: 2 BARS
    };
    for (const auto& c : cases)
    {
        TolveriaRig r;
        r.params[kSync] = c.sync;
        r.params[kDistance] = c.distance;
        r.params[kSplit] = c.split;
        r.params[kPath] = c.path;
        const auto got = setupFor (r, c.bpm);
        EXPECT_NEAR (got.d1, c.d1, 1e-6) << c.sync << " at " << c.bpm;
        EXPECT_NEAR (got.d2, c.d2, 1e-6) << c.sync << " at " << c.bpm;
        // the first block starts the lines at their lengths without a glide
        EXPECT_NEAR (r.engine.lineA.smoothed, std::min (c.d1, 524288.0 - 16), 1e-6);
    }

    TolveriaRig digital;
    digital.params[kEchoType] = kDigital;
    // 1920 samples are 40 ms at 48000; the crossfade test below builds its sin and cos curves on
    // this length.
    EXPECT_EQ (setupFor (digital, 120).crossfade, 1920);
}

TEST (TolveriaEngine, ImpulseEchoesSitOnMultiplesOfTheDivisionEachLowerByTheWalls)
{
    const int d = 6000; // 1/16 at 120 bpm
    {
        TolveriaRig rig;
        rig.params[kSync] = 4;
        rig.params[kWalls] = 0.5f;
        // The same buffers carry the input in and the echoes out. The impulse at sample 0 must not
        // come back, so the silence check further down also shows that no dry signal is mixed in.
        auto left = silence (5 * d), right = silence (5 * d);
        left[0] = right[0] = 0.5f;
        rig.run (left, right);
        for (int k = 1; k <= 4; ++k)
        {
            int peak = k * d - 300;
            // The strict comparison keeps the earliest of equal peaks. The search covers 300
            // samples on both sides of the expected place, but the peak has to land within 2 of
            // it.
            for (int i = k * d - 300; i < k * d + 300; ++i)
                if (std::abs (left[(size_t) i]) > std::abs (left[(size_t) peak]))
                    peak = i;
            EXPECT_NEAR (peak, k * d, 2) << "echo " << k;
            EXPECT_EQ (left[(size_t) peak], right[(size_t) peak]);
        }
        EXPECT_LT (corandel::test::rms (left, 0, d - 300), 1e-6); // nothing before the first echo
    }

    for (const float walls : { 0.3f, 0.5f, 0.8f })
    {
        TolveriaRig rig;
        rig.params[kSync] = 4;
        rig.params[kWalls] = walls;
        auto left = corandel::test::burst (6 * d, 0, 960, 1000, 0.1f), right = left;
        rig.run (left, right);
        for (int k = 1; k < 5; ++k)
        {
            // Neighbouring windows lie one division apart, so their ratio is the gain of a single
            // trip round the loop. With walls at 0.5 it must fall between 0.485 and 0.515. The
            // last window ends at 31200, inside the 36000 samples rendered.
            const double ratio = corandel::test::rms (left, (k + 1) * d, (k + 1) * d + 1200)
                                 / corandel::test::rms (left, k * d, k * d + 1200);
            EXPECT_NEAR (ratio, walls, 0.03 * walls) << "walls " << walls << " repeat " << k;
        }
    }
}

TEST (TolveriaEngine, PingPongAlternatesSides)
{
    const int d = 6000;
    TolveriaRig rig;
    rig.params[kSync] = 4;
    rig.params[kPath] = kPingPong;
    rig.params[kWalls] = 0.7f;
    auto left = corandel::test::burst (6 * d, 0, 960, 1000, 0.2f), right = left;
    rig.run (left, right);
    for (int k = 1; k <= 5; ++k)
    {
        const double l = corandel::test::rms (left, k * d, k * d + 1200);
        const double r = corandel::test::rms (right, k * d, k * d + 1200);
        // Both sides get the same input, yet odd echoes belong to the left and even ones to the
        // right. The floor on the heard side keeps the 1 per cent limit on the other from being
        // met by plain silence.
        const double heard = k % 2 == 1 ? l : r, quiet = k % 2 == 1 ? r : l;
        EXPECT_GT (heard, 0.005) << "echo " << k;
        EXPECT_LT (quiet, 0.01 * heard) << "echo " << k << (k % 2 == 1 ? " should be left" : " should be right");
    }
}

TEST (TolveriaEngine, FreezeHoldsTheEchoesAndShutsTheInput)
{
    const int d = 6000;
    TolveriaRig rig;
    rig.params[kSync] = 4;
    auto left = corandel::test::burst (40 * d, 0, 960, 1000, 0.2f);
    // a second burst arrives while frozen, half a division off the first
    const auto late = corandel::test::burst (40 * d, 10 * d + d / 2, 960, 3000, 0.2f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] += late[i];
    auto right = left;
    // The freeze waits until 8000 samples have gone by, so the first echo, at 6000 to 7200, has
    // already sounded and been fed back before the loop is closed.
    rig.run (left, right, 512, [&] (int at) { rig.params[kFreeze] = at >= d + 2000 ? 1.0f : 0.0f; });

    const double early = corandel::test::rms (left, 10 * d, 10 * d + 1200);
    EXPECT_GT (early, 0.01);
    // The looser tolerance at the fifth echo leaves room for the feedback to settle on its way to
    // 1; from the tenth on the level must hold to 1 part in 100000.
    EXPECT_NEAR (corandel::test::rms (left, 5 * d, 5 * d + 1200) / early, 1.0, 0.001);
    for (const int k : { 20, 39 }) // no fading at all once the freeze is full
        EXPECT_NEAR (corandel::test::rms (left, k * d, k * d + 1200) / early, 1.0, 1e-5) << "echo " << k;
    EXPECT_EQ ((float) rig.engine.feedback, 1.0f);
    // The late burst went in at 10.5 divisions, so had it entered the loop it would return at
    // every half division after that. This window sits on such a place, between the held echoes.
    EXPECT_LT (corandel::test::rms (left, 20 * d + d / 2, 20 * d + d / 2 + 1200), 0.001 * early);
}

TEST (TolveriaEngine, DigitalCrossfadesANewDivisionWithoutGlide)
{
    TolveriaRig rig;
    rig.params[kEchoType] = kDigital;
    rig.params[kWalls] = 0; // the lines hold the input alone
    const auto input = corandel::test::noise (30000);
    // The second change comes at 26000, inside the crossfade that runs from 25000 to 26920, so it
    // has to wait its turn.
    const int change = 25000, again = change + 1000;
    const auto echoes = rig.echoesOf (input, [&] (int i) {
        rig.params[kSync] = i < change ? 8.0f : i < again ? 10.0f : 13.0f; // 1/8D, 1/4, then 1/2
    });
    // Reads before the start of the input count as 0, as the lines are empty then. No index here
    // reaches 48000, so the half-note echo is silent throughout and the second crossfade is a
    // plain fade-out.
    auto x = [&] (int i) { return i >= 0 ? input[(size_t) i] : 0.0f; };

    for (int i = change - 2000; i < change; ++i)
        ASSERT_EQ (echoes[(size_t) i], x (i - 18000)) << i;
    for (int j = 0; j < 1920; ++j) // equal power: sin and cos of a quarter turn
    {
        const int i = change + j;
        // The angle runs from 0 to just under a quarter turn. Halfway, at j = 960, it is pi / 4
        // and both lengths sound at about 0.707, which keeps the power of unrelated signals level.
        const double angle = j * M_PI / 3840;
        const double expected = x (i - 24000) * std::sin (angle) + x (i - 18000) * std::cos (angle);
        ASSERT_NEAR (echoes[(size_t) i], expected, 1e-5) << j;
    }
    // the change made during the crossfade starts when it ends
    const int second = change + 1920;
    // At the first sample of the second crossfade sin is 0 and cos is 1, so the output is still
    // exactly the 24000-sample echo: sample 26920 gives input 2920.
    ASSERT_EQ (echoes[(size_t) second], x (second - 24000));
    for (int j = 1; j < 1920; ++j)
    {
        const int i = second + j;
        const double angle = j * M_PI / 3840;
        ASSERT_NEAR (echoes[(size_t) i], x (i - 48000) * std::sin (angle) + x (i - 24000) * std::cos (angle), 1e-5);
    }
    for (int i = second + 1920; i < 30000; ++i)
        ASSERT_EQ (echoes[(size_t) i], x (i - 48000)) << i;
    EXPECT_EQ (rig.engine.lineA.smoothed, 48000);

    // TAPE glides instead, bending the pitch on the way
    TolveriaRig tape;
    tape.params[kWalls] = 0;
    // The target moves from 18000 to 24000 after 50 samples and only 50 more follow. The glide
    // must have begun but covered less than 2 per cent of the 6000, which puts the length between
    // 18000 and 18120.
    tape.echoesOf (corandel::test::noise (100), [&] (int i) { tape.params[kSync] = i < 50 ? 8.0f : 10.0f; });
    EXPECT_GT (tape.engine.lineA.smoothed, 18000);
    EXPECT_LT (tape.engine.lineA.smoothed, 18000 + 0.02 * 6000);
}

TEST (TolveriaEngine, ReversePlaysTheRecentPastBackwards)
{
    TolveriaRig rig;
    rig.params[kEchoType] = kReverse;
    rig.params[kSync] = 4; // stretches of 6000 samples
    rig.params[kWalls] = 0;
    const auto input = corandel::test::noise (18000);
    const auto echoes = rig.echoesOf (input, [] (int) {});

    // Divides the summed products by the signals' own energies, so the result lies between -1 and
    // 1 and the window's gain drops out. That is why the reversed reading can be tested without
    // knowing the exact window shape.
    auto correlation = [&] (auto source) {
        double xy = 0, xx = 0, yy = 0;
        // The 1200 samples are centred on 15000, the middle of the stretch from 12000 to 18000.
        // There the head reads input 8999, and it moves back by one for each sample that goes by.
        for (int i = 14400; i < 15600; ++i) // where the first head is near the top of its window
        {
            const double a = echoes[(size_t) i], b = source (i);
            xy += a * b, xx += a * a, yy += b * b;
        }
        return xy / std::sqrt (xx * yy);
    };
    // the head's stretch started at 12000: sample i reads 24000 - i - 1
    EXPECT_GT (correlation ([&] (int i) { return input[(size_t) (24000 - i - 1)]; }), 0.9);
    EXPECT_LT (std::abs (correlation ([&] (int i) { return input[(size_t) (i - 6000)]; })), 0.1);
}

TEST (TolveriaEngine, WallsAbove1StayWithinFour)
{
    for (int type = 0; type < 4; ++type)
    {
        TolveriaRig rig;
        rig.params[kEchoType] = (float) type;
        rig.params[kPath] = kPingPong; // line B then holds nothing but line A's feedback
        // At 1.1 a loop without a limit would grow by about 4.6 times over the 16 divisions in
        // 96000 samples. Input stops halfway, so the second half shows the loop feeding on itself.
        rig.params[kWalls] = 1.1f;
        rig.params[kSync] = 4;
        auto left = corandel::test::noise (96000, 1, 48000), right = left;
        rig.run (left, right);
        float most = 0;
        for (const float v : rig.engine.lineB.ring.data)
            most = std::max (most, std::abs (v));
        EXPECT_LE (most, 4.0f) << "type " << type;
        EXPECT_GT (most, 0.5f) << "type " << type; // the loop did not die
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::abs (left[i]) < 4 && std::abs (right[i]) < 4) << "type " << type << " " << i;
    }
}

TEST (TolveriaEngine, NonFiniteInputCountsAsSilence)
{
    TolveriaRig broken, clean;
    corandel::test::wakeEveryVoice (broken.params);
    corandel::test::wakeEveryVoice (clean.params);
    auto l1 = corandel::test::noise (48000), r1 = l1;
    auto l2 = l1, r2 = r1;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // Steps of 7 move i % 3 on by one each time, so NaN and both infinities take turns. The right
    // side is hit one sample after the left, so each side has to be cleaned by itself. The last i
    // is 47998, which keeps i + 1 inside the buffer.
    for (int i = 1000; i < 48000; i += 7)
    {
        l1[(size_t) i] = bad[i % 3];
        r1[(size_t) i + 1] = bad[(i + 1) % 3];
        l2[(size_t) i] = 0;
        r2[(size_t) i + 1] = 0;
    }
    broken.run (l1, r1);
    clean.run (l2, r2);
    for (size_t i = 0; i < l1.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (l1[i]) && std::isfinite (r1[i])) << i;
        // The match has to be exact: a bad sample must act just like a 0 in the same place and
        // leave no trace in later output.
        ASSERT_EQ (l1[i], l2[i]) << i;
        ASSERT_EQ (r1[i], r2[i]) << i;
    }
    EXPECT_TRUE (std::isfinite (broken.engine.feedback));
    EXPECT_TRUE (std::isfinite (broken.engine.lineA.floorState));
}

TEST (TolveriaEngine, ALoopGoneNonFiniteStartsAgainEmpty)
{
    TolveriaRig rig;
    auto left = corandel::test::noise (4096), right = left;
    rig.run (left, right);
    // Poisons the state of one line by hand, since bad input is already turned into silence before
    // it can reach the loop.
    rig.engine.lineB.dustState = std::numeric_limits<float>::quiet_NaN();
    // A single block matters here: a second one would run after the reset and clear firstBlock
    // before it could be seen.
    rig.run (left, right, 4096); // one block
    EXPECT_TRUE (rig.engine.firstBlock); // reset at the end of the block
    EXPECT_EQ (rig.engine.lineA.smoothed, 0);
    EXPECT_EQ (rig.engine.lineA.ring.write, 0);

    auto quiet = silence (1024);
    auto quietRight = quiet;
    rig.run (quiet, quietRight);
    for (const float v : quiet)
        ASSERT_EQ (v, 0.0f); // empty lines, so silence gives silence
}

TEST (TolveriaEngine, EqualInputGivesEqualOutputAndResetKeepsTheSequence)
{
    TolveriaRig a, b;
    corandel::test::wakeEveryVoice (a.params);
    corandel::test::wakeEveryVoice (b.params);
    auto la = corandel::test::noise (96000), ra = corandel::test::noise (96000, 7);
    auto lb = la, rb = ra;
    a.run (la, ra, 512);
    b.run (lb, rb, 512);
    // Comparing bytes is stricter than comparing floats, as it also tells 0 from -0. All voices
    // are awake so that the random sequence takes part, which the check against 11 confirms.
    EXPECT_EQ (std::memcmp (la.data(), lb.data(), la.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (ra.data(), rb.data(), ra.size() * sizeof (float)), 0);
    EXPECT_EQ (a.engine.random, b.engine.random);
    EXPECT_NE (a.engine.random, 11u);

    const auto before = a.engine.random;
    a.engine.reset();
    // A reset clears the sound but not the random value, so a render after a reset does not repeat
    // the one before it.
    EXPECT_EQ (a.engine.random, before); // the sequence runs on
    EXPECT_FALSE (a.engine.stones[0].active);
    EXPECT_EQ (a.engine.swellGain, 1.0f);
    EXPECT_EQ (a.engine.silence, 48000);
}

TEST (TolveriaEngine, MonoBufferGetsTheAverageOfBothSides)
{
    TolveriaRig stereo, mono;
    for (auto* r : { &stereo, &mono })
    {
        r->params[kSync] = 4;
        r->params[kSplit] = 0.3f; // the two sides differ
    }
    auto left = corandel::test::noise (8192), right = left;
    stereo.run (left, right);

    const auto input = corandel::test::noise (8192);
    juce::AudioBuffer<float> one (1, 512);
    // One channel goes through process in place, 16 blocks of 512. The stereo rig had the same
    // noise on both sides, so half the sum of its outputs is what the single channel must hold.
    for (int at = 0; at < 8192; at += 512)
    {
        one.copyFrom (0, 0, input.data() + at, 512);
        mono.engine.process (mono.params, one, { 120, 0 });
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (one.getSample (0, i), 0.5f * (left[(size_t) (at + i)] + right[(size_t) (at + i)]), 1e-6f);
    }

    juce::AudioBuffer<float> empty (2, 0);
    const auto state = mono.engine.random;
    mono.engine.process (mono.params, empty, { 120, 0 }); // nothing to do: nothing changes
    EXPECT_EQ (mono.engine.random, state);
}

TEST (TolveriaEngine, AVeryLongQuietStillSwellsTheNextPhraseIn)
{
    // the silence counter stops at its top instead of overflowing after
    // about 12 hours of quiet, and a phrase after it still swells in
    TolveriaRig rig;
    rig.params[kShapeOn] = 1;
    rig.params[kSwell] = 1;
    // Starts 10 below the top, so the 512 quiet samples would pass it by 502 if the count did not
    // stop there.
    rig.engine.silence = INT_MAX - 10;
    auto quiet = silence (512), quietRight = quiet;
    rig.run (quiet, quietRight);
    EXPECT_EQ (rig.engine.silence, INT_MAX);
    std::vector<float> loud (512, 0.5f), loudRight = loud;
    rig.run (loud, loudRight);
    EXPECT_EQ (rig.engine.silence, 0);
    // 0.35 s is 16800 samples, so a straight rise would reach only about 0.03 after these 512.
    EXPECT_LT (rig.engine.swellGain, 0.05f); // it was 1: restarted from 0, rising over 0.35 s
}

TEST (TolveriaEngine, DuckAndGateShapeTheEchoesAroundTheInput)
{
    const int d = 6000; // 1/16 at 120 bpm
    // Shaping is switched on in all three renders, so they differ in duck and gate alone. The
    // input stops at 24000 of 120000 samples.
    auto render = [&] (float duck, float gateOn) {
        TolveriaRig rig;
        rig.params[kSync] = 4;
        rig.params[kWalls] = 0.8f;
        rig.params[kShapeOn] = 1;
        rig.params[kDuck] = duck;
        rig.params[kGateOn] = gateOn;
        rig.params[kGateLength] = 0; // held a sixteenth (6000 samples) after the input stops
        auto left = corandel::test::noise (20 * d, 3, 4 * d), right = left;
        for (auto* side : { &left, &right })
            for (auto& v : *side)
                v *= 0.3f;
        rig.run (left, right);
        return left;
    };
    const auto plain = render (0, 0), ducked = render (1, 0), gated = render (0, 1);

    // under the input the ducked echoes are far lower; once it has long stopped they come back
    EXPECT_LT (corandel::test::rms (ducked, 2 * d, 4 * d), 0.2 * corandel::test::rms (plain, 2 * d, 4 * d));
    EXPECT_NEAR (corandel::test::rms (ducked, 18 * d, 20 * d) / corandel::test::rms (plain, 18 * d, 20 * d), 1.0, 0.05);

    // the gate passes the echoes while the input plays and for its hold, then shuts
    EXPECT_NEAR (corandel::test::rms (gated, 2 * d, 4 * d) / corandel::test::rms (plain, 2 * d, 4 * d), 1.0, 0.02);
    // The hold counts from the end of the input, so the window begins just after 24000. Silence is
    // asked for only from 42000 on, which leaves the gate time to close in between.
    EXPECT_NEAR (corandel::test::rms (gated, 4 * d + 1000, 4 * d + 8000)
                     / corandel::test::rms (plain, 4 * d + 1000, 4 * d + 8000), 1.0, 0.05);
    // The plain render must still have audible echoes this late, or the comparison on the next
    // line would show nothing.
    EXPECT_GT (corandel::test::rms (plain, 7 * d, 20 * d), 0.01);
    EXPECT_LT (corandel::test::rms (gated, 7 * d, 20 * d), 0.001 * corandel::test::rms (plain, 7 * d, 20 * d));
}
