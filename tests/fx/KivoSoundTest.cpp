/*
 * Feeds synthetic noise and sines through the KIVO engine and checks the sound that comes out or
 * the state it leaves behind: tail length, frozen level, added pitches, drop timing, swell and
 * gate. Several tests change a few rows of kivoStored and play a signal with runKivo, while others
 * call derive or spawnDrop directly and read the engine's members. An engine keeps its state
 * between runKivo calls, so the order of those calls is part of each test. Their sample counts are
 * multiples of 32, because runKivo processes whole blocks.
 */
#include "fx/KivoRig.h"
#include "fx/MixFxKnob.h"
#include "fx/SuiteFx.h"
#include "fx/SuiteMappers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

using corandel::test::kivoStored;
using corandel::test::noiseAt;
using corandel::test::rmsDb;
using corandel::test::runKivo;
using corandel::test::toneLevel;
using tarn::kivo::Engine;
namespace k = tarn::kivo;

namespace
{
constexpr double kRate = 48000;
constexpr double kTwoPi = 6.283185307179586;

void silence (long, float& l, float& r)
{
    l = r = 0;
}

// Seconds for the level to fall by 60 dB, from a straight-line fit of the
// level in 50 ms windows between two times.
double t60 (const std::vector<float>& v, double from, double to)
{
    // 50 ms at 48 kHz. Stamping each window with its start instead of its middle shifts the line
    // sideways and leaves the slope alone.
    const size_t window = 2400;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (size_t start = (size_t) (from * kRate); start + window <= (size_t) (to * kRate); start += window)
    {
        const double t = (double) start / kRate, y = rmsDb (v, start, window);
        sx += t, sy += y, sxx += t * t, sxy += t * y, ++n;
    }
    // Least-squares slope in dB per second: -12 would give -60 / -12 = 5 s. The range must hold at
    // least two windows or the divisor is zero; 0.6 to 3.5 s holds 58.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope;
}
} // namespace

TEST (KivoSound, TailDecaysAtTheMappedDecay)
{
    // the knob near its bottom: decay 5.43 s, size 0.45
    auto fx = tarn::makeSuiteFx (0);
    fx->prepare (kRate, 32);
    // The same three controls go to mapKnob and to fx->process below, so the expected and the
    // measured decay belong to one knob position.
    const auto call = corandel::mixFxCalls (0, 1e-4f).first;
    tarn::kivo::Params mapped = kivoStored();
    k::mapKnob (mapped, call.controlA, call.controlB, call.controlC);
    ASSERT_NEAR (mapped[k::kDecay], 5.43, 0.01);

    std::vector<float> out;
    juce::AudioBuffer<float> block (2, 32);
    for (long start = 0; start < (long) (3.5 * kRate); start += 32)
    {
        for (int i = 0; i < 32; ++i)
        {
            const float x = start + i < (long) (0.3 * kRate) ? noiseAt (start + i) : 0.0f;
            block.setSample (0, i, x);
            block.setSample (1, i, noiseAt (start + i + 99) * (x != 0 ? 1.0f : 0.0f));
        }
        fx->process (block, call.controlA, call.controlB, call.controlC, 120);
        for (int i = 0; i < 32; ++i)
            out.push_back (0.5f * (block.getSample (0, i) + block.getSample (1, i)));
    }
    const double measured = t60 (out, 0.6, 3.5);
    // Twenty per cent of 5.43 s accepts about 4.3 to 6.5 s.
    EXPECT_NEAR (measured, mapped[k::kDecay], 0.2 * mapped[k::kDecay]);
}

TEST (KivoSound, FreezeHoldsTheTail)
{
    Engine engine;
    auto p = kivoStored();
    // noise with the falling top end of music (a one-pole low-pass at 2 kHz)
    float lowL = 0, lowR = 0;
    const float a = (float) (1 - std::exp (-kTwoPi * 2000 / kRate));
    // The filter state is captured by reference and carries over from the first run to the second,
    // so the samples have to be asked for once each and in order.
    const auto noise = [&] (long i, float& l, float& r) {
        lowL += (noiseAt (i) - lowL) * a;
        lowR += (noiseAt (i + 313) - lowR) * a;
        l = 2 * lowL, r = 2 * lowR;
    };
    runKivo (engine, p, (long) kRate, noise);
    p[k::kFreeze] = 1;
    // The offset continues the noise where the first run stopped. A level that neither falls nor
    // builds up shows that the tail is held and that new input doesn't pile onto it.
    const auto frozen = runKivo (engine, p, (long) (5.5 * kRate), noise, (long) kRate); // input keeps coming
    const size_t window = (size_t) (0.25 * kRate);
    const double first = rmsDb (frozen.l, (size_t) (0.5 * kRate), window);
    // Without this floor a silent output would pass, since silent windows also lie within 1 dB of
    // each other.
    EXPECT_GT (first, -40.0);
    for (size_t start = (size_t) (0.5 * kRate); start + window <= frozen.l.size(); start += window)
        EXPECT_NEAR (rmsDb (frozen.l, start, window), first, 1.0) << "at " << (double) start / kRate << " s";
    EXPECT_EQ (engine.derive (p, {}).frozen, true);
}

TEST (KivoLight, RatioTableAndVoices)
{
    // The fifth and fourth are equal-tempered: 1.4983 is 2^(7/12) and 1.3348 is 2^(5/12). Entry 7
    // is the two-voice setting, an octave up in the first voice and an octave down in the second.
    const double ratios[8] = { 2, 1.4983, 1.3348, 2.9966, 4, 0.5, 0.25, 2 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (k::getLightRatio (i, false), ratios[i], 1e-4) << i;
        EXPECT_EQ (k::getLightRatio (i, true), i == 7 ? 0.5 : k::getLightRatio (i, false)) << i;
    }
    // Indexes outside the table are clamped to its ends: -3 reads entry 0 and 12 reads entry 7.
    EXPECT_EQ (k::getLightRatio (-3, false), 2.0);
    EXPECT_EQ (k::getLightRatio (12, true), 0.5);

    Engine engine;
    auto p = kivoStored();
    p[k::kLightOn] = 1;
    for (int i = 0; i < 8; ++i)
    {
        p[k::kLightPitch] = (float) i;
        EXPECT_EQ (engine.derive (p, {}).twoVoices, i == 7) << i;
    }
    p[k::kLightPitch] = 99;
    EXPECT_TRUE (engine.derive (p, {}).twoVoices); // clamped to 7
    EXPECT_EQ (engine.derive (p, {}).window, 3360.0f);
    EXPECT_NEAR (k::shimmerDuck (1.25f), 1.0f / 7.0f, 1e-7);
    EXPECT_EQ (k::shimmerDuck (0.2f), 1.0f);

    // LIGHT off: silent except in voice 4, which shimmers an octave up at 0.35
    auto off = kivoStored();
    // Pitch 5 would mean a ratio of 0.5, so the 2.0 expected below shows that voice 4 overrides
    // the stored pitch.
    off[k::kLightPitch] = 5;
    EXPECT_EQ (engine.derive (off, {}).lightAmount, 0.0f);
    off[k::kSpaceType] = 4;
    const auto halo = engine.derive (off, {});
    EXPECT_EQ (halo.lightAmount, 0.35f);
    EXPECT_EQ (halo.ratioA, 2.0);
    EXPECT_FALSE (halo.twoVoices);
    EXPECT_NEAR (halo.aTone, 1 - std::exp (-kTwoPi * 7800 / kRate), 1e-6);
}

TEST (KivoLight, ShimmerAddsTheOctaveOfItsInput)
{
    const auto sine = [] (long i, float& l, float& r) { l = r = 0.3f * (float) std::sin (kTwoPi * 440 * (double) i / kRate); };
    auto p = kivoStored();
    p[k::kLightAmount] = 1;
    auto levels = [&] (float lightOn, float pitch) {
        auto q = p;
        q[k::kLightOn] = lightOn;
        q[k::kLightPitch] = pitch;
        Engine engine;
        const auto out = runKivo (engine, q, (long) (1.5 * kRate), sine);
        // Measures the last half second, after one second of build-up. 220, 440 and 880 Hz
        // complete 110, 220 and 440 whole cycles in it, so the steady 440 Hz tone doesn't leak
        // into the other two readings.
        const size_t from = (size_t) kRate, count = (size_t) (0.5 * kRate);
        struct Levels
        {
            double at220, at440, at880;
            bool secondVoice;
        };
        return Levels { toneLevel (out.l, from, count, 220, kRate), toneLevel (out.l, from, count, 440, kRate),
                        toneLevel (out.l, from, count, 880, kRate), engine.shimmerB.phase != 0 };
    };
    const auto dark = levels (0, 0), up = levels (1, 0), both = levels (1, 7);
    EXPECT_GT (up.at880, 4 * dark.at880);
    // If the dark run has almost nothing at 880 Hz, four times that is still tiny, so the octave
    // must also reach a twentieth of the 440 Hz level.
    EXPECT_GT (up.at880, 0.05 * up.at440);
    EXPECT_FALSE (up.secondVoice);
    EXPECT_GT (both.at880, 4 * dark.at880);
    EXPECT_GT (both.at220, 4 * dark.at220); // and an octave down
    EXPECT_TRUE (both.secondVoice);
}

TEST (KivoRain, DropRatesLengthsPansAndEnvelope)
{
    Engine engine;
    auto p = kivoStored();
    EXPECT_EQ (engine.derive (p, {}).dropChance, 0.0f); // RAIN off
    p[k::kRainOn] = 1;
    p[k::kRainDensity] = 1;
    EXPECT_FLOAT_EQ (engine.derive (p, {}).dropChance, 70.0f / 48000.0f);

    struct Case
    {
        float sizeMs;
        int shortest, longest;
    };
    // Lengths range from 0.7 to 1.3 times the nominal size: 5 ms is 240 samples, giving 168 to
    // 312, and 60 ms is 2880, giving 2016 to 3744.
    for (const auto& c : { Case { 5, 168, 312 }, Case { 60, 2016, 3744 } })
    {
        p[k::kRainSize] = c.sizeMs;
        int lo = 1 << 30, hi = 0;
        for (int i = 0; i < 3000; ++i)
        {
            // A direct call overwrites slot 0 each time, so 3000 drops can be sampled without
            // playing them.
            engine.spawnDrop (p, 0);
            const auto& d = engine.drops[0];
            lo = std::min (lo, d.length), hi = std::max (hi, d.length);
            ASSERT_GE (d.position, std::ceil (d.length) + 64.0);
            ASSERT_LE (d.position, 2.4 * kRate);
            ASSERT_TRUE (d.active);
            ASSERT_EQ (d.age, 0);
        }
        EXPECT_GE (lo, c.shortest);
        EXPECT_LE (hi, c.longest);
        // The draws must also come within 3 samples of both limits, which catches a range that is
        // too narrow.
        EXPECT_LE (lo, c.shortest + 3);
        EXPECT_GE (hi, c.longest - 3);
    }
    // 0.1 ms is 4.8 samples, so the 16-sample minimum applies.
    p[k::kRainSize] = 0.1f;
    engine.spawnDrop (p, 1);
    EXPECT_EQ (engine.drops[1].length, 16);

    // No spread puts the drop in the centre, where the squared gains add up to 1.
    p[k::kRainSpread] = 0;
    engine.spawnDrop (p, 2);
    EXPECT_FLOAT_EQ (engine.drops[2].gainL, std::sqrt (0.5f));
    EXPECT_FLOAT_EQ (engine.drops[2].gainR, std::sqrt (0.5f));

    // The attack takes 8 samples, so age 7 gives 7/8 and age 8 full level; the drop's last sample
    // is close to zero.
    EXPECT_FLOAT_EQ (k::dropEnvelope (7, 100), 0.875f);
    EXPECT_FLOAT_EQ (k::dropEnvelope (8, 100), 1.0f);
    EXPECT_NEAR (k::dropEnvelope (99, 100), 0.0001, 2e-5);
}

TEST (KivoRain, PitchModesAndTheirDraws)
{
    auto p = kivoStored();
    struct Case
    {
        float pitch;
        std::vector<double> ratios; // empty: anywhere from 0.5 to 2
        // Generator steps taken by one spawn; the modes that choose a ratio at random take a
        // fourth.
        int draws;
    };
    const std::vector<double> scale = { 1, 1.1892, 1.3348, 1.4983, 1.7818, 2, 2.3784 };
    // The pitch is cut to a whole number, so 1.9 acts as 1, while 6 and -2 lie outside the modes
    // and give ratio 1.
    const Case cases[] = { { 0, { 1 }, 3 },  { 1, { 2 }, 3 }, { 2, { 0.5 }, 3 }, { 3, { 1, 1.5, 2, 0.75 }, 4 },
                           { 4, scale, 4 }, { 5, {}, 4 },    { 6, { 1 }, 3 },   { -2, { 1 }, 3 },
                           { 1.9f, { 2 }, 3 } };
    for (const auto& c : cases)
    {
        p[k::kRainPitch] = c.pitch;
        // Both start from the same seed. The reference only steps the generator, so equal seeds
        // after each spawn confirm how many values spawnDrop drew.
        Engine engine, reference;
        std::set<double> seen;
        for (int i = 0; i < 400; ++i)
        {
            engine.spawnDrop (p, 5);
            for (int d = 0; d < c.draws; ++d)
                reference.step();
            ASSERT_EQ (engine.seed, reference.seed) << "pitch " << c.pitch;
            const double r = engine.drops[5].ratio;
            if (c.ratios.empty())
            {
                ASSERT_TRUE (r >= 0.5 && r <= 2) << r;
            }
            else
            {
                const bool known = std::any_of (c.ratios.begin(), c.ratios.end(),
                                                [r] (double x) { return std::abs (x - r) < 1e-4; });
                ASSERT_TRUE (known) << "pitch " << c.pitch << " ratio " << r;
                seen.insert (std::round (r * 1e4));
            }
        }
        if (! c.ratios.empty())
            EXPECT_EQ (seen.size(), c.ratios.size()) << "pitch " << c.pitch; // every choice comes up
    }
}

TEST (KivoRain, BusyDropsSkipSpawnsAndOffDropsPlayOut)
{
    Engine engine;
    auto p = kivoStored();
    p[k::kRainOn] = 1;
    p[k::kRainDensity] = 1;
    // Fills every slot with a drop of about a billion samples, so a spawn finds none free. A
    // restarted drop would have lost its age.
    for (auto& d : engine.drops)
        d = { true, 1000, 1, 0, 1 << 30, 0.5f, 0.5f };
    runKivo (engine, p, 48000, silence);
    for (const auto& d : engine.drops)
        EXPECT_EQ (d.age, 48000); // none was restarted

    // RAIN switched off: a playing drop plays to its end and feeds nothing back
    Engine off;
    auto q = kivoStored();
    off.drops[3] = { true, 2000, 1, 0, 100, 0.7f, 0.7f };
    // Fresh engines share one starting seed, so this value, taken before any processing, also
    // serves for the last engine in this test.
    const auto seed = off.seed;
    runKivo (off, q, 64, silence);
    EXPECT_EQ (off.drops[3].age, 64);
    EXPECT_EQ (off.rainSend, 0.0f);
    // The 100-sample drop ends inside this second run, and its age stops at 100 instead of
    // reaching 128.
    runKivo (off, q, 64, silence);
    EXPECT_FALSE (off.drops[3].active);
    EXPECT_EQ (off.drops[3].age, 100);
    q[k::kWindOn] = 0; // no drift draws either: the generator stands still
    Engine still;
    still.drops[0] = { true, 2000, 1, 0, 100, 0.7f, 0.7f };
    runKivo (still, q, 256, silence);
    EXPECT_EQ (still.seed, seed);
}

TEST (KivoStorm, ThunderOnlyWithStormAndAnAmount)
{
    const auto low = [] (long i, float& l, float& r) { l = r = 0.4f * (float) std::sin (kTwoPi * 120 * (double) i / kRate); };
    // Storm off with full thunder, then storm on with none: either setting alone must leave the
    // thunder state at its starting values.
    for (const auto& [storm, amount] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        Engine engine;
        auto p = kivoStored();
        p[k::kStormOn] = storm;
        p[k::kThunder] = amount;
        runKivo (engine, p, 9600, low);
        EXPECT_EQ (engine.thunder.rumble[1], 0.0f);
        EXPECT_EQ (engine.thunder.level, 0.0f);
        EXPECT_EQ (engine.thunder.phase, 0.0);
        EXPECT_EQ (engine.thunder.sign, 1.0f);
    }

    // the rumble an octave below the cloud
    auto sub = [&] (float amount) {
        Engine engine;
        auto p = kivoStored();
        p[k::kStormOn] = 1;
        p[k::kThunder] = amount;
        // The default low cut of 80 Hz would weaken the 60 Hz rumble being measured.
        p[k::kLowCut] = 20;
        const auto out = runKivo (engine, p, (long) (2 * kRate), low);
        return std::pair { toneLevel (out.l, (size_t) kRate, (size_t) kRate, 60, kRate), engine.thunder.phase };
    };
    const auto [quiet, still] = sub (0);
    const auto [loud, moved] = sub (1);
    EXPECT_GT (loud, 4 * quiet);
    EXPECT_EQ (still, 0.0);
    // The phase moves 0.23 per second, so 0.46 after two seconds.
    EXPECT_NEAR (moved, 2 * kRate * 0.23 / kRate, 1e-6);
}

TEST (KivoShape, BloomSwellsInAfterQuietOnly)
{
    Engine engine;
    auto p = kivoStored();
    p[k::kShapeOn] = 1;
    p[k::kBloom] = 2; // a 0.7 s swell
    const auto burst = [] (long i, float& l, float& r) { l = r = noiseAt (i, 0.25f); };
    EXPECT_NEAR (engine.derive (p, {}).aBloom, 1 - std::exp (-1 / (0.7 * kRate)), 1e-9);

    // after a reset the quiet counts as a full second: the first sound swells from 0
    runKivo (engine, p, 32, burst);
    // 32 samples are about a thousandth of the 33600-sample time constant, so the swell has barely
    // begun.
    EXPECT_LT (engine.bloom, 0.01f);
    runKivo (engine, p, (long) (0.7 * kRate) - 32, burst, 32);
    EXPECT_NEAR (engine.bloom, 1 - std::exp (-1.0), 0.01);

    runKivo (engine, p, (long) kRate, burst);
    runKivo (engine, p, (long) (1.2 * kRate), silence); // the level falls under the threshold only briefly
    runKivo (engine, p, 32, burst);
    // A swell restarted by the short gap would stand near 0 after these 32 samples.
    EXPECT_GT (engine.bloom, 0.7f);

    runKivo (engine, p, (long) (2.5 * kRate), silence); // well over 0.3 s of quiet
    runKivo (engine, p, 32, burst);
    EXPECT_LT (engine.bloom, 0.01f);
}

TEST (KivoShape, GateHoldsForItsBeatsThenCloses)
{
    Engine engine;
    auto p = kivoStored();
    p[k::kShapeOn] = 1;
    p[k::kGateOn] = 1;
    p[k::kGateLength] = 2; // one beat
    // At 120 bpm a beat is 0.5 s, or 24000 samples.
    EXPECT_EQ (engine.derive (p, { 120, 0 }).gateHold, 24000);
    const auto burst = [] (long i, float& l, float& r) { l = r = i < 4800 ? noiseAt (i, 0.25f) : 0.0f; };
    runKivo (engine, p, 4800, burst);
    // Sound was still arriving when this run ended, so the hold stands at its full length and
    // hasn't begun to count down.
    EXPECT_EQ (engine.gateHold, 24000);
    EXPECT_GT (engine.gateGain, 0.99f);
    // Runs up to 0.6 s, which is 0.1 s of burst plus the 0.5 s hold.
    runKivo (engine, p, (long) (0.6 * kRate) - 4800, burst, 4800);
    EXPECT_GT (engine.gateGain, 0.99f); // still held
    runKivo (engine, p, (long) (0.2 * kRate), burst, (long) (0.6 * kRate));
    EXPECT_EQ (engine.gateHold, 0);
    EXPECT_LT (engine.gateGain, 0.01f);
}
