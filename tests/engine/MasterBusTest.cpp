/*
 * Checks the mixer's master section from the crossfader and channel sum to the colour stage, the
 * limiter and the headphone mix. Tests write settings into a MixerParams that the mixer reads
 * through a pointer, run blocks, then look at the samples and at the meters the mixer publishes
 * back into the same object. The rig prepares the mixer first, then sends each chunk through
 * colour before the limiter, both working in place on its buffers. Its sample clock runs on across
 * chunks, so signals stay continuous. Gains are ramped, so many tests run a few blocks before
 * measuring.
 */
#include "engine/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace corandel
{
namespace
{

constexpr double kRate = 48000;
constexpr int kBlock = 512;
constexpr double kTwoPi = 6.283185307179586;

struct BusRig
{
    BusRig()
    {
        mixer.sampleRate = kRate;
        mixer.prepareMaster (kRate, kBlock);
        l.assign (kBlock, 0.0f);
        r.assign (kBlock, 0.0f);
        pl.assign (kBlock, 0.0f);
        pr.assign (kBlock, 0.0f);
    }

    // Runs one chunk of the given master signal through the colour stage
    // and the limiter, leaving the result in l/r and the headphones in pl/pr.
    void chunk (const std::function<float (long, int)>& signal, int n = kBlock)
    {
        // n must not exceed kBlock, the size of the buffers. With n = 0 no sample is written, but
        // both stages still run.
        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = signal (clock + i, 0);
            r[(size_t) i] = signal (clock + i, 1);
        }
        clock += n;
        mixer.colour (l.data(), r.data(), n);
        mixer.limitAndPhones (l.data(), r.data(), pl.data(), pr.data(), n);
    }

    // Declared before the mixer, so it is built before the mixer gets its address and outlives it.
    MixerParams params;
    Mixer mixer { &params };
    std::vector<float> l, r, pl, pr;
    long clock = 0;
};

// Computed from the absolute index instead of an accumulated phase, so the same index gives the
// same bits each time. The exact comparison in the colour test relies on that.
float sine (long i, double hz, float amplitude)
{
    return amplitude * (float) std::sin (kTwoPi * hz * (double) i / kRate);
}

// Level of one frequency in a run of samples (Goertzel), as an amplitude.
double toneAmplitude (const std::vector<float>& x, double hz)
{
    // The recurrence below resonates at w, so only two state values are needed instead of a full
    // transform.
    const double w = kTwoPi * hz / kRate, coeff = 2 * std::cos (w);
    double s1 = 0, s2 = 0;
    for (float v : x)
    {
        const double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A over N samples gives a magnitude of A * N / 2, hence the factor 2 / N.
    // That is exact for whole cycles; otherwise some energy leaks. Rounding can push a near-zero
    // power below 0, which the clamp keeps from becoming NaN. x must not be empty.
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (double) x.size();
}

} // namespace

TEST (MasterBus, CrossfaderCurves)
{
    struct Case { int type; bool sharp; float x; float a, b; };
    // The smooth values fit a quarter cosine over each half: at 0.75 side A is at cos(pi / 4) =
    // 0.70711. The sharp ones fit a straight cut over the last 5 percent: at 0.97, 0.03 / 0.05 =
    // 0.6. A position of 1.7 acts like 1.
    const Case cases[] = {
        { 0, false, 0.5f, 1, 1 }, { 0, false, 0.75f, 0.70711f, 1 }, { 0, false, 1.0f, 0, 1 },
        { 0, false, 0.0f, 1, 0 }, { 0, false, 0.25f, 1, 0.70711f }, { 0, false, 1.7f, 0, 1 },
        { 0, true, 0.97f, 0.6f, 1 }, { 0, true, 0.03f, 1, 0.6f }, { 0, true, 0.9f, 1, 1 }, { 0, true, 1.0f, 0, 1 },
        { 2, false, 1.0f, 0, 1 },                     // TUBO keeps the crossfader
        { 1, false, 1.0f, 1, 1 }, { 1, true, 0.0f, 1, 1 }, // ROTARY ignores it
    };
    for (const auto& c : cases)
    {
        MixerParams p;
        p.mixerType = c.type;
        p.sharp = c.sharp;
        p.xfader = c.x;
        const auto g = Mixer::crossfader (p);
        EXPECT_NEAR (g.a, c.a, 1e-4) << c.x << (c.sharp ? " sharp" : " smooth");
        EXPECT_NEAR (g.b, c.b, 1e-4) << c.x << (c.sharp ? " sharp" : " smooth");
        // Side 0 stays at unity wherever the fader stands and whichever mixer type is set.
        EXPECT_EQ (g.forSide (0), 1.0f);
    }

    // The far end is exact silence (not a tiny inverted leak), and no position
    // of either curve lifts a side above unity.
    struct End { bool sharp; float x; float a, b; };
    for (const auto& e : { End { false, 1.0f, 0, 1 }, End { false, 0.0f, 1, 0 }, End { true, 1.0f, 0, 1 },
                           End { true, 0.0f, 1, 0 } })
    {
        MixerParams p;
        p.sharp = e.sharp;
        p.xfader = e.x;
        const auto g = Mixer::crossfader (p);
        // Compared exactly, because a float cosine at pi / 2 is about -4e-8: a tolerance would
        // accept that inverted leak.
        EXPECT_EQ (g.a, e.a) << e.x << (e.sharp ? " sharp" : " smooth");
        EXPECT_EQ (g.b, e.b) << e.x << (e.sharp ? " sharp" : " smooth");
    }
    for (bool sharp : { false, true })
        for (int i = 0; i <= 2000; ++i)
        {
            MixerParams p;
            p.sharp = sharp;
            p.xfader = (float) i / 2000.0f;
            const auto g = Mixer::crossfader (p);
            // Stops at the first bad position, so a broken curve does not report thousands of
            // failures.
            ASSERT_TRUE (g.a >= 0.0f && g.a <= 1.0f && g.b >= 0.0f && g.b <= 1.0f) << i << " " << sharp;
        }
}

// The values fit (x / 0.8) squared with x held to 0..1: 0.8 is unity, 0.4 gives 0.25 and 1 gives
// 1.25 * 1.25 = 1.5625.
TEST (MasterBus, MasterLevelLaw)
{
    EXPECT_FLOAT_EQ (Mixer::masterLaw (0.8f), 1.0f);
    EXPECT_FLOAT_EQ (Mixer::masterLaw (1.0f), 1.5625f);
    EXPECT_FLOAT_EQ (Mixer::masterLaw (3.0f), 1.5625f);
    EXPECT_FLOAT_EQ (Mixer::masterLaw (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (Mixer::masterLaw (0.4f), 0.25f);
}

TEST (MasterBus, SumFollowsSidesAndRampsTheMasterOverTenMilliseconds)
{
    BusRig rig;
    std::vector<float> ch[4];
    for (auto& c : ch)
        c.assign (kBlock, 0.25f);
    const float* left[4] = { ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data() };
    rig.params.xfader = 0.0f; // side A full, side B (channel 1) out
    // Runs twice so that the crossfader change has settled before the level is read.
    rig.mixer.sumChannels (left, left, rig.l.data(), rig.r.data(), kBlock);
    rig.mixer.sumChannels (left, left, rig.l.data(), rig.r.data(), kBlock);
    // Three of the four channels at 0.25 remain.
    EXPECT_NEAR (rig.l[kBlock - 1], 0.75f, 1e-6);

    rig.params.master = 1.0f; // 1.5625 after a 480-sample ramp
    rig.mixer.sumChannels (left, left, rig.l.data(), rig.r.data(), kBlock);
    const int steps = 480;
    for (int i = 0; i < steps; ++i)
        ASSERT_NEAR (rig.l[(size_t) i], 0.75f * (1.0f + 0.5625f * (i + 1.0f) / steps), 5e-5) << i;
    // The ramp ends 32 samples before the block does, so the last sample must hold the target
    // without overshoot.
    EXPECT_FLOAT_EQ (rig.l[kBlock - 1], 0.75f * 1.5625f);
}

TEST (MasterBus, LimiterHoldsTheCeilingAndPublishesReduction)
{
    BusRig rig;
    // Flips sign every 50 samples, so full-scale jumps reach the limiter with no gentle rise to
    // warn it.
    const auto square = [] (long i, int) { return (i / 50) % 2 == 0 ? 1.0f : -1.0f; };
    float largest = 0;
    for (int k = 0; k < 20; ++k)
    {
        rig.chunk (square);
        for (float v : rig.l)
            largest = std::max (largest, std::abs (v));
    }
    EXPECT_FLOAT_EQ (largest, Mixer::kCeiling);
    // Published as positive decibels: bringing 1.0 down to 0.944 is about 0.5 dB.
    EXPECT_NEAR (rig.params.gainReduction.load(), -20 * std::log10 (0.944), 0.01);
    // The published peak matches the limited output, not the louder input.
    EXPECT_FLOAT_EQ (rig.params.masterPeak[0].load(), Mixer::kCeiling);

    // 0.5 passes unchanged once the gain has come back to 1.
    const auto half = [] (long i, int) { return (i / 50) % 2 == 0 ? 0.5f : -0.5f; };
    // 200 chunks are over two seconds, ample time for the gain to recover.
    for (int k = 0; k < 200; ++k)
        rig.chunk (half);
    // Sample 17 of the last chunk has absolute index 219 * 512 + 17 = 112145, which is 45 into a
    // 100-sample period and so in the positive half.
    EXPECT_NEAR (rig.l[17], 0.5f, 1e-4);
    EXPECT_EQ (rig.params.gainReduction.load(), 0.0f);
}

TEST (MasterBus, LimiterNeverPassesTheCeilingOnHotNoise)
{
    BusRig rig;
    // A fixed seed makes each run see the same noise.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-3.0f, 3.0f);
    float largest = 0, deepest = 0;
    for (int k = 0; k < 50; ++k)
    {
        // Each call draws a new number, so left and right are independent and their peaks fall at
        // different moments.
        rig.chunk ([&] (long, int) { return noise (random); });
        for (size_t i = 0; i < rig.l.size(); ++i)
            largest = std::max ({ largest, std::abs (rig.l[i]), std::abs (rig.r[i]) });
        deepest = std::max (deepest, rig.params.gainReduction.load());
    }
    EXPECT_LE (largest, Mixer::kCeiling);
    // A peak near 3 needs about 10 dB of reduction to fit under the ceiling, so more than 6 must
    // appear. The upper bound rules out a gain collapsing towards zero.
    EXPECT_GT (deepest, 6.0f);
    EXPECT_LE (deepest, 100.0f);
}

TEST (MasterBus, HeadphonesMixCueAndMaster)
{
    struct Case { float mix, phones; float expectL; };
    // cue 0.2, master 0.4; the level is phones x 1.4
    const Case cases[] = { { 0, 0.5f, 0.2f * 0.7f }, { 1, 0.5f, 0.4f * 0.7f }, { 0.5f, 0.5f, 0.3f * 0.7f },
                           { 0, 1.5f, 0.2f * 1.4f }, { 0, 0, 0 } };
    for (const auto& c : cases)
    {
        BusRig rig;
        rig.params.phonesMix = c.mix;
        rig.params.phones = c.phones;
        std::fill (rig.mixer.cueL.begin(), rig.mixer.cueL.end(), 0.2f);
        // The opposite sign on the right makes swapped or summed channels visible.
        std::fill (rig.mixer.cueR.begin(), rig.mixer.cueR.end(), -0.2f);
        for (int k = 0; k < 3; ++k)
        {
            // the ramps start from the raw settings, so let them settle
            std::vector<float> ch (kBlock, 0.0f);
            const float* none[4] = { ch.data(), ch.data(), ch.data(), ch.data() };
            rig.mixer.sumChannels (none, none, rig.l.data(), rig.r.data(), kBlock);
            // The sum has just overwritten l and r with silence, so the master signal is put back
            // on each pass. At 0.4 it stays below the ceiling and the limiter leaves it alone.
            std::fill (rig.l.begin(), rig.l.end(), 0.4f);
            std::fill (rig.r.begin(), rig.r.end(), -0.4f);
            rig.mixer.limitAndPhones (rig.l.data(), rig.r.data(), rig.pl.data(), rig.pr.data(), kBlock);
        }
        EXPECT_NEAR (rig.pl[kBlock - 1], c.expectL, 1e-5) << c.mix << " " << c.phones;
        EXPECT_NEAR (rig.pr[kBlock - 1], -c.expectL, 1e-5) << c.mix << " " << c.phones;
    }
}

TEST (MasterBus, HeadphonesStartAtTheirLevelAfterAPrepare)
{
    // Settings are in place before the sound card starts: the first sample
    // already has the level the blocks keep, with no swell towards it.
    for (float phones : { 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        MixerParams params;
        params.phones = phones;
        params.phonesMix = 0;
        Mixer mixer { &params };
        mixer.prepareMaster (kRate, kBlock);
        std::fill (mixer.cueL.begin(), mixer.cueL.end(), 0.2f);
        std::fill (mixer.cueR.begin(), mixer.cueR.end(), 0.2f);
        std::vector<float> l (kBlock, 0.0f), r (kBlock, 0.0f), pl (kBlock), pr (kBlock);
        mixer.limitAndPhones (l.data(), r.data(), pl.data(), pr.data(), kBlock);
        // NaN needs its own branch because std::min (NaN, 1.0f) returns NaN. A NaN setting must
        // mute the phones, not reach the output; 2.0 is held to 1 and gives 1.4.
        const float level = std::isnan (phones) ? 0.0f : std::min (phones, 1.0f) * 1.4f;
        EXPECT_NEAR (pl[0], 0.2f * level, 1e-6) << phones;
        EXPECT_NEAR (pl[kBlock - 1], 0.2f * level, 1e-6) << phones;
    }
}

TEST (MasterBus, ClassicIsCleanRotaryAndTuboColour)
{
    // A 1200 Hz tone (a whole number of cycles in the measured run): CLASSIC
    // leaves it as it is; the colour stages add harmonics (the bias makes even
    // ones), TUBO more with more drive.
    struct Result { double distortion, second, glow; bool identical; };
    // Builds a new rig on each call, so no filter, ramp or glow state carries over from one model
    // to the next.
    const auto measure = [] (int type, float drive) {
        BusRig rig;
        rig.params.mixerType = type;
        rig.params.drive = drive;
        std::vector<float> tail;
        bool identical = true;
        for (int k = 0; k < 40; ++k)
        {
            // Read before chunk() moves the clock on, so the comparison below uses the indices the
            // input was made from.
            const long start = rig.clock;
            rig.chunk ([] (long i, int) { return sine (i, 1200, 0.6f); });
            for (int i = 0; i < kBlock; ++i)
                identical = identical && rig.l[(size_t) i] == sine (start + i, 1200, 0.6f);
            // The first 30 chunks, 0.32 s, let the drive ramp settle. The last ten are 5120
            // samples: 128 cycles of the 40-sample period, so the harmonics are measured without
            // leakage from the fundamental.
            if (k >= 30)
                tail.insert (tail.end(), rig.l.begin(), rig.l.end());
        }
        const double fundamental = toneAmplitude (tail, 1200);
        // Harmonics are taken relative to the fundamental, so a model that merely changes the
        // level does not count as distorting.
        const double second = toneAmplitude (tail, 2400) / fundamental;
        return Result { second + toneAmplitude (tail, 3600) / fundamental, second, rig.params.driveGlow.load(),
                        identical };
    };
    const auto classic = measure (0, 1.0f);
    const auto rotary = measure (1, 1.0f);
    const auto tuboLow = measure (2, 0.05f);
    const auto tuboHigh = measure (2, 1.0f);

    EXPECT_TRUE (classic.identical);
    EXPECT_LT (classic.distortion, 1e-5);
    EXPECT_EQ (classic.glow, 0.0);
    EXPECT_FALSE (rotary.identical);
    EXPECT_GT (rotary.distortion, 1e-3);
    EXPECT_GT (rotary.second, 1e-4);
    EXPECT_GT (tuboHigh.distortion, 3 * tuboLow.distortion);
    EXPECT_GT (tuboHigh.distortion, rotary.distortion);
    EXPECT_GT (tuboHigh.second, 1e-3);
    EXPECT_GT (tuboHigh.glow, tuboLow.glow);
    EXPECT_LE (tuboHigh.glow, 1.0);
    EXPECT_GT (rotary.glow, 0.0);
}

TEST (MasterBus, TuboAtZeroDriveKeepsTheLevel)
{
    // The shaper is normalised so +0.25 maps onto itself: at zero drive a
    // quarter-scale tone keeps close to its CLASSIC level.
    BusRig classic, tubo;
    tubo.params.mixerType = 2;
    tubo.params.drive = 0.0f;
    std::vector<float> a, b;
    for (int k = 0; k < 40; ++k)
    {
        classic.chunk ([] (long i, int) { return sine (i, 500, 0.25f); });
        tubo.chunk ([] (long i, int) { return sine (i, 500, 0.25f); });
        if (k >= 30)
        {
            a.insert (a.end(), classic.l.begin(), classic.l.end());
            b.insert (b.end(), tubo.l.begin(), tubo.l.end());
        }
    }
    // The run is not a whole number of 500 Hz cycles, but both signals have the same length and
    // frequency, so the measuring error is nearly the same and cancels in the comparison.
    EXPECT_NEAR (toneAmplitude (b, 500), toneAmplitude (a, 500), 0.03);
}

TEST (MasterBus, ModelChangeResetsTheColourStage)
{
    BusRig rig;
    rig.params.mixerType = 2;
    rig.chunk ([] (long i, int) { return sine (i, 300, 0.5f); });
    EXPECT_EQ (rig.mixer.lastType, 2);
    rig.params.mixerType = 0;
    rig.chunk ([] (long i, int) { return sine (i, 300, 0.5f); });
    EXPECT_EQ (rig.mixer.lastType, 0);
    // in CLASSIC the glow decays by 0.9 per chunk
    const float before = rig.mixer.glowHold;
    rig.chunk ([] (long, int) { return 0.0f; });
    EXPECT_FLOAT_EQ (rig.mixer.glowHold, before * 0.9f);
    EXPECT_FLOAT_EQ (rig.params.driveGlow.load(), rig.mixer.glowHold);
}

TEST (MasterBus, BackToTuboStartsTheColourStageClean)
{
    // TUBO, a CLASSIC chunk, TUBO again: the returning chunk must sound like a
    // freshly prepared TUBO stage, with no filter or oversampler state left over.
    const auto tone = [] (long base) { return [base] (long i, int ch) { return sine (i - base, 300 + 200 * ch, 0.5f); }; };
    BusRig used, fresh;
    used.params.mixerType = fresh.params.mixerType = 2;
    for (int k = 0; k < 5; ++k)
        used.chunk (tone (0));
    used.params.mixerType = 0;
    used.chunk (tone (0));
    used.params.mixerType = 2;
    // The argument is evaluated before the chunk runs, so base is 3072, the first index of the
    // returning chunk.
    used.chunk (tone (used.clock));
    fresh.chunk (tone (0));
    for (int i = 0; i < kBlock; ++i)
    {
        // Exact equality, since even a faint trace of old filter state would change some bits.
        ASSERT_EQ (used.l[(size_t) i], fresh.l[(size_t) i]) << i;
        ASSERT_EQ (used.r[(size_t) i], fresh.r[(size_t) i]) << i;
    }
}

TEST (MasterBus, EmptyChunkPublishesZero)
{
    BusRig rig;
    // Drives the limiter into reduction first, so the zeros below prove that an empty chunk clears
    // old readings and does not just leave them.
    rig.chunk ([] (long, int) { return 2.0f; });
    EXPECT_GT (rig.params.gainReduction.load(), 0.0f);
    rig.chunk ([] (long, int) { return 2.0f; }, 0);
    EXPECT_EQ (rig.params.gainReduction.load(), 0.0f);
    EXPECT_EQ (rig.params.masterPeak[0].load(), 0.0f);
    EXPECT_EQ (rig.params.masterPeak[1].load(), 0.0f);
}

} // namespace corandel

namespace corandel
{

TEST (MasterBus, DriveRampsOverOneHundredMillisecondsAtTheBaseRate)
{
    MixerParams params;
    Mixer mixer (&params);
    mixer.prepareMaster (48000, 512);
    params.mixerType = 2;
    params.drive = 0.35f;
    std::vector<float> l (512, 0.1f), r (512, 0.1f);
    mixer.colour (l.data(), r.data(), 512);
    // One block is far shorter than the ramp, so reaching 0.35 here means that entering the model
    // sets the drive at once; only later knob moves are ramped.
    EXPECT_FLOAT_EQ (mixer.driveLevel.getCurrentValue(), 0.35f);

    // 1024 oversampled samples take 512 steps of a 4800-step ramp
    params.drive = 0.95f;
    mixer.colour (l.data(), r.data(), 512);
    // 0.35 + 0.6 * 512 / 4800 is 0.414. Stepping once per oversampled sample would give 0.478 and
    // halve the ramp time.
    EXPECT_NEAR (mixer.driveLevel.getCurrentValue(), 0.35f + 0.6f * 512.0f / 4800.0f, 1e-5);
    // Together with the block above this makes 5120 steps, just past the 4800 the ramp takes.
    for (int k = 0; k < 9; ++k)
        mixer.colour (l.data(), r.data(), 512);
    EXPECT_FLOAT_EQ (mixer.driveLevel.getCurrentValue(), 0.95f);

    // ROTARY drives with a fixed 0.12 whatever the knob says
    params.mixerType = 1;
    // 12 blocks are 6144 samples, longer than a full ramp, so the check holds whether the model
    // change jumps or glides to its drive.
    for (int k = 0; k < 12; ++k)
        mixer.colour (l.data(), r.data(), 512);
    EXPECT_FLOAT_EQ (mixer.driveLevel.getCurrentValue(), 0.12f);
}

} // namespace corandel
