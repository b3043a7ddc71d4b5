/*
 * Measures a single mixer strip: EQ, filter, fader, trim, cue tap, control ramps and the effect
 * slots. StripRig feeds a generated signal through processStrip in chunks and returns the end of
 * the output, which gainDb turns into a steady gain in decibels. Tests change the parameters
 * between runs, and the rig's clock carries on, so a repeated signal continues without a jump.
 * EffectPair runs two such rigs on the same input, so that a difference between them comes from
 * the effect. A few tests also read the strip's own filters, ramp targets and slots.
 */
#include "engine/Mixer.h"
#include "fx/FxProbe.h"
#include "fx/MixFxKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace corandel
{
namespace
{

constexpr double kRate = 48000;
constexpr int kBlock = 512;
constexpr double kTwoPi = 6.283185307179586;

// One prepared mixer with its own parameter block, driven a chunk at a time.
struct StripRig
{
    StripRig()
    {
        mixer.prepare (kRate, kBlock);
    }

    // Feeds `seconds` of the signal through channel c; returns the output
    // (left) of the last `tail` samples.
    std::vector<float> run (int c, const std::function<float (long)>& signal, double seconds, int tail)
    {
        const long total = (long) (seconds * kRate);
        std::vector<float> out;
        std::vector<float> l (kBlock), r (kBlock);
        for (long start = 0; start < total; start += kBlock)
        {
            // The last chunk may be short: 0.6 s is 28800 samples, 56 full chunks and one of 128.
            const int n = (int) std::min<long> (kBlock, total - start);
            for (int i = 0; i < n; ++i)
                l[(size_t) i] = r[(size_t) i] = signal (clock + i);
            std::fill (mixer.cueL.begin(), mixer.cueL.end(), 0.0f);
            std::fill (mixer.cueR.begin(), mixer.cueR.end(), 0.0f);
            // The strip works in place, so l and r hold its output after the call.
            mixer.processStrip (c, l.data(), r.data(), n);
            clock += n;
            for (int i = 0; i < n; ++i)
                if (start + i >= total - tail)
                    out.push_back (l[(size_t) i]);
        }
        return out;
    }

    // Steady-state gain in dB of a sine of frequency f through channel c.
    double gainDb (int c, double f)
    {
        const auto sine = [f] (long i) { return 0.25f * (float) std::sin (kTwoPi * f * (double) i / kRate); };
        // 9600 samples are 0.2 s, a whole number of cycles for any frequency that is a multiple of
        // 5 Hz. The 0.4 s before them let the ramps and filters settle.
        const int tail = 9600;
        const auto out = run (c, sine, 0.6, tail);
        double in = 0, sum = 0;
        for (int i = 0; i < tail; ++i)
        {
            sum += (double) out[(size_t) i] * out[(size_t) i];
            // The run has already moved the clock to its end, so clock - tail + i is the index
            // that produced out[i].
            const double x = sine (clock - tail + i);
            in += x * x;
        }
        // The floor keeps the logarithm finite when the output is exactly zero. Silence then reads
        // about -325 dB, which the tests can tell from a merely quiet signal.
        return 10.0 * std::log10 (std::max (sum, 1e-30) / in);
    }

    MixerParams params;
    Mixer mixer { &params };
    long clock = 0;
};

} // namespace

TEST (MixerStrip, EqBandsAndKillsAtTheirFrequencies)
{
    struct Case { const char* band; double hz; float knob; double expectDb, tolerance; };
    // Below the centre a band's gain is (2 x knob)^2, so 0.25 gives 0.25, or -12 dB. Fully up it
    // is about +6 dB. The positions 0, 0.01 and 0.019 are kills, since they lie under 0.02.
    const Case cases[] = {
        // every knob flat: the crossover sums to unity
        { "none", 60, 0.5f, 0, 0.05 }, { "none", 1000, 0.5f, 0, 0.05 }, { "none", 10000, 0.5f, 0, 0.05 },
        { "low", 60, 1.0f, 6.0, 0.5 }, { "mid", 1000, 1.0f, 6.0, 0.7 }, { "hi", 10000, 1.0f, 6.0, 0.5 },
        { "low", 60, 0.25f, -12.0, 0.5 }, { "mid", 1000, 0.25f, -12.0, 1.5 }, { "hi", 10000, 0.25f, -12.0, 0.5 },
        // kills: the killed band is gone, only the neighbours' skirts remain
        { "low", 60, 0.0f, -60, 15 }, { "mid", 1000, 0.01f, -40, 12 }, { "hi", 10000, 0.019f, -55, 15 },
        // a knob at 0.02 is not yet a kill: (2 x 0.02)^2 = 0.0016, -55.9 dB
        { "low", 30, 0.02f, -55.92, 1.5 },
    };
    for (const auto& c : cases)
    {
        StripRig rig;
        auto& ch = rig.params.channels[0];
        const std::string band = c.band;
        if (band == "low") ch.low = c.knob;
        if (band == "mid") ch.mid = c.knob;
        if (band == "hi") ch.hi = c.knob;
        EXPECT_NEAR (rig.gainDb (0, c.hz), c.expectDb, c.tolerance) << c.band << " " << c.knob << " at " << c.hz;
    }
}

TEST (MixerStrip, KilledBandLeavesTheOthersAlone)
{
    StripRig rig;
    rig.params.channels[1].low = 0;
    // A tone far from the killed band must come through at full level, so a kill takes out its own
    // band and nothing else.
    EXPECT_NEAR (rig.gainDb (1, 10000), 0.0, 0.2);
    StripRig hiKilled;
    hiKilled.params.channels[1].hi = 0;
    EXPECT_NEAR (hiKilled.gainDb (1, 60), 0.0, 0.2);
}

TEST (MixerStrip, FilterLowPassLeftHighPassRight)
{
    struct Case { float filter; double hz; double minDb, maxDb; };
    // The upper bound of -40 dB proves that the stop band is cut, and the lower one of -200
    // rejects plain silence, which would read near -325. In the pass band a rise of up to 3 dB is
    // allowed.
    const Case cases[] = {
        { 0.019f, 50, -0.1, 0.1 }, { -0.019f, 15000, -0.1, 0.1 },   // dead zone: no filtering
        { -1.0f, 30, -1.5, 3.0 }, { -1.0f, 2000, -200, -40 },        // low-pass at 60 Hz
        { 1.0f, 15000, -1.5, 3.0 }, { 1.0f, 200, -200, -40 },        // high-pass at 9 kHz
        { -0.5f, 200, -1.5, 3.0 }, { 0.5f, 3000, -1.5, 3.0 },
    };
    for (const auto& c : cases)
    {
        StripRig rig;
        rig.params.channels[2].filter = c.filter;
        const double db = rig.gainDb (2, c.hz);
        EXPECT_GE (db, c.minDb) << c.filter << " at " << c.hz;
        EXPECT_LE (db, c.maxDb) << c.filter << " at " << c.hz;
    }
}

TEST (MixerStrip, FilterSweepMovesTheCutoffSteadily)
{
    // Turning the knob further left takes ever more off a 2 kHz tone; turning
    // it right takes ever more off a 300 Hz tone.
    double lastLow = 1, lastHigh = 1;
    // Over these steps the low-pass cutoff falls from about 3.5 kHz to 107 Hz and the high-pass
    // cutoff climbs from about 125 Hz to 4.9 kHz, so each passes its test tone on the way.
    for (float amount : { 0.3f, 0.5f, 0.7f, 0.9f })
    {
        StripRig left, right;
        left.params.channels[0].filter = -amount;
        right.params.channels[0].filter = amount;
        const double low = left.gainDb (0, 2000), high = right.gainDb (0, 300);
        EXPECT_LT (low, lastLow) << amount;
        EXPECT_LT (high, lastHigh) << amount;
        lastLow = low;
        lastHigh = high;
    }
    EXPECT_LT (lastLow, -30);
    EXPECT_LT (lastHigh, -30);
}

TEST (MixerStrip, FaderLawAndOnSwitch)
{
    struct Case { float fader; bool on; double expectDb; };
    // The gain is the square of the position: 0.5 gives 0.25, or -12.04 dB. A fader of 1.7 is held
    // at 1. The expected value of the last case is not used, because the channel is off.
    const Case cases[] = { { 1, true, 0 }, { 0.5f, true, -12.04 }, { 1.7f, true, 0 }, { 0.5f, false, 0 } };
    for (const auto& c : cases)
    {
        StripRig rig;
        rig.params.channels[3].fader = c.fader;
        rig.params.channels[3].on = c.on;
        const double db = rig.gainDb (3, 1000);
        if (c.on)
            EXPECT_NEAR (db, c.expectDb, 0.05) << c.fader;
        else
            EXPECT_LT (db, -200) << "an off channel is silent";
    }
}

TEST (MixerStrip, TrimAndAutoGainClampAtTwentyFourDb)
{
    struct Case { float trim, autoDb; bool autoOn; double expectDb; };
    // Trim and auto gain add up before the clamp: 12 + 20 = 32 is held at 24, and 3 - 5 gives -2.
    // With auto gain off the trim counts alone, and -30 stops at -24.
    const Case cases[] = { { 12, 20, true, 24 }, { 12, 20, false, 12 }, { -30, 0, true, -24 }, { 3, -5, true, -2 } };
    for (const auto& c : cases)
    {
        StripRig rig;
        auto& ch = rig.params.channels[0];
        ch.trim = c.trim;
        ch.autoGainDb = c.autoDb;
        ch.autoGain = c.autoOn;
        // A constant input makes one sample enough for the measurement, once half a second has let
        // the gain ramp finish.
        const auto out = rig.run (0, [] (long) { return 0.01f; }, 0.5, 1);
        EXPECT_NEAR (20 * std::log10 (out[0] / 0.01), c.expectDb, 0.05) << c.trim << " + " << c.autoDb;
    }
}

TEST (MixerStrip, ControlJumpsRampOverTwentyMilliseconds)
{
    // DC passes the crossover unchanged, so the output shows the ramp itself.
    StripRig rig;
    rig.run (0, [] (long) { return 0.5f; }, 1.0, 1);
    rig.params.channels[0].fader = 0;
    // The ramp is longer than a 512-sample chunk, so it has to carry over from one processStrip
    // call to the next.
    const auto out = rig.run (0, [] (long) { return 0.5f; }, 2048.0 / kRate, 2048);
    const int steps = (int) std::floor (0.02 * kRate); // 960
    // The gain itself falls in a straight line, not the fader position. The first sample has
    // already moved by one step, to 0.5 x 959 / 960, and sample 959 arrives at exactly 0.
    for (int i = 0; i < steps; ++i)
        ASSERT_NEAR (out[(size_t) i], 0.5 * (1.0 - (i + 1.0) / steps), 2e-4) << i;
    for (int i = steps - 1; i < 2048; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;

    // The same knob position again changes nothing: no new ramp starts.
    rig.params.channels[0].fader = 1;
    rig.run (0, [] (long) { return 0.5f; }, 0.1, 1);
    rig.params.channels[0].fader = 1;
    const auto steady = rig.run (0, [] (long) { return 0.5f; }, 0.01, 480);
    for (float v : steady)
        ASSERT_NEAR (v, 0.5f, 1e-4);
}

TEST (MixerStrip, EqRampHasNoZipperSteps)
{
    StripRig rig;
    const auto sine = [] (long i) { return 0.5f * (float) std::sin (kTwoPi * 60.0 * (double) i / kRate); };
    rig.run (0, sine, 0.5, 1);
    rig.params.channels[0].low = 0; // kill the band the tone sits in
    const auto out = rig.run (0, sine, 0.05, 2400);
    // The envelope falls gradually: the largest sample-to-sample change stays
    // within what the 60 Hz tone itself does.
    float largestStep = 0;
    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
    // The tone alone changes by at most 0.5 x 2 pi x 60 / 48000 = 0.0039 per sample, and the limit
    // allows a fifth more. A gain that fell in one jump near a crest would change by up to 0.5.
    EXPECT_LT (largestStep, 0.5f * (float) (kTwoPi * 60.0 / kRate) * 1.2f);
    float lateMax = 0;
    // Sample 1200 is 25 ms in, which leaves 5 ms after the end of the ramp for the filters to die
    // away.
    for (size_t i = 1200; i < out.size(); ++i)
        lateMax = std::max (lateMax, std::abs (out[i]));
    EXPECT_LT (lateMax, 0.01f);
}

TEST (MixerStrip, CueTapIsPostEffectPreLevelAndStopsWithOn)
{
    StripRig rig;
    auto& ch = rig.params.channels[1];
    ch.cue = true;
    ch.fader = 0; // the cue hears the channel with its level down
    rig.run (1, [] (long) { return 0.25f; }, 0.5, 1);
    EXPECT_NEAR (rig.mixer.cueL[100], 0.25f, 1e-3);
    EXPECT_NEAR (rig.mixer.cueR[100], 0.25f, 1e-3);

    ch.on = false; // the cue stops at once, not after a ramp
    // Just one chunk is run, so the cue buffers show the very first samples after the switch.
    // Index 0 would still hold signal if the tap faded out.
    rig.run (1, [] (long) { return 0.25f; }, (double) kBlock / kRate, 1);
    EXPECT_EQ (rig.mixer.cueL[0], 0.0f);
    EXPECT_EQ (rig.mixer.cueR[kBlock - 1], 0.0f);

    ch.on = true;
    ch.cue = false;
    // The tap needs both switches: with the channel on again but cue off it stays silent.
    rig.run (1, [] (long) { return 0.25f; }, (double) kBlock / kRate, 1);
    EXPECT_EQ (rig.mixer.cueL[10], 0.0f);
}

TEST (MixerStrip, EmptyChunkTakesOverTargetsAndPick)
{
    StripRig rig;
    rig.params.fxType = 9; // acts as 3
    rig.params.channels[0].fader = 0.5f;
    float dummy = 1.0f;
    // With no samples the buffer must stay untouched, yet the controls are read: the pick is
    // clamped to 3 and the fader target becomes 0.5 x 0.5 = 0.25.
    rig.mixer.processStrip (0, &dummy, &dummy, 0);
    EXPECT_EQ (dummy, 1.0f);
    EXPECT_EQ (rig.mixer.strips[0].lastFx, 3);
    EXPECT_FLOAT_EQ (rig.mixer.strips[0].faderGain.getTargetValue(), 0.25f);
}

TEST (MixerStrip, FilterCutoffsAndEffectLevelFromTheKnobs)
{
    struct Cut { float filter; float lowHz, highHz; };
    // The cutoffs move by equal ratios over the knob's travel. To the right, 0.5 gives 20 x (9000
    // / 20)^0.5 = 424.26 Hz; to the left, -0.02 gives 20000 x (60 / 20000)^0.02 = 17807 Hz. Under
    // 0.02 both filters stay at their open ends, 20 kHz and 20 Hz.
    const Cut cuts[] = { { 0, 20000, 20 }, { 0.019f, 20000, 20 }, { -0.02f, 17807, 20 }, { -1, 60, 20 },
                         { 1, 20000, 9000 }, { 0.5f, 20000, 424.26f } };
    for (const auto& c : cuts)
    {
        StripRig rig;
        rig.params.channels[0].filter = c.filter;
        rig.run (0, [] (long) { return 0.0f; }, 0.05, 1); // past the 20 ms ramp
        EXPECT_NEAR (rig.mixer.strips[0].lowPass.getCutoffFrequency(), c.lowHz, c.lowHz * 1e-3) << c.filter;
        EXPECT_NEAR (rig.mixer.strips[0].highPass.getCutoffFrequency(), c.highHz, c.highHz * 1e-3) << c.filter;
    }

    struct Level { float fx; bool fxOn, enabled; float target; };
    // A level under 0.01 counts as 0, while 0.01 itself goes through. Either switch turned off
    // sets the target to 0 whatever the knob says.
    const Level levels[] = { { 0.5f, true, true, 0.5f }, { 0.009f, true, true, 0 }, { 0.01f, true, true, 0.01f },
                             { 0.5f, false, true, 0 }, { 0.5f, true, false, 0 } };
    for (const auto& c : levels)
    {
        StripRig rig;
        rig.params.fxOn = c.fxOn;
        rig.params.channels[1].fxEnabled = c.enabled;
        rig.params.channels[1].fx = c.fx;
        float l = 0, r = 0;
        // One sample is enough, since the check reads the target that the level ramps towards and
        // not the level reached.
        rig.mixer.processStrip (1, &l, &r, 1);
        EXPECT_FLOAT_EQ (rig.mixer.strips[1].fxLevel.target, c.target) << c.fx;
    }
}

TEST (MixerStrip, EffectBeatFromTheChannelTempo)
{
    struct Case { float bpm; double beatBpm; };
    // Tempos of 0 and 1 count as unknown and fall back to 120, while 350 and 30 are clamped to 300
    // and 40. At 128 a beat is 48000 x 60 / 128 = 22500 samples.
    const Case cases[] = { { 0, 120 }, { 1, 120 }, { 350, 300 }, { 30, 40 }, { 128, 128 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (mixFxSamplesPerBeat (c.bpm, 48000), 48000 * 60.0 / c.beatBpm) << c.bpm;
}

TEST (MixerStrip, PrepareAtLowRatesKeepsTheFilterValid)
{
    // At 32 kHz the centre low-pass cutoff would sit above Nyquist.
    MixerParams params;
    Mixer mixer { &params };
    mixer.sampleRate = 32000;
    // Only strip 0 is prepared here, so channel 0 is the one that may be fed below.
    mixer.strips[0].prepare (32000, 256);
    mixer.prepareMaster (32000, 256);
    // Just outside the dead zone the knob asks for about 16.8 kHz, while Nyquist at this rate is
    // 16 kHz, so the cutoff has to be limited.
    params.channels[0].filter = -0.03f;
    std::vector<float> l (256), r (256);
    // The blocks add up to 12800 samples, 0.4 s, which gives an unstable filter time to grow past
    // the bound.
    for (int block = 0; block < 50; ++block)
    {
        for (int i = 0; i < 256; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.3f * (float) std::sin (0.1 * (block * 256 + i));
        mixer.processStrip (0, l.data(), r.data(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::abs (l[(size_t) i]) < 2.0f);
    }
}

} // namespace corandel

namespace corandel
{

// The strip runs the picked mixer effect between the filter and the cue tap.
TEST (MixerStripEffect, SlotsAreMadeOnceAndKeptAcrossPrepares)
{
    StripRig rig;
    auto& strip = rig.mixer.strips[2];
    ASSERT_NE (strip.fx1, nullptr);
    ASSERT_NE (strip.fx2, nullptr);
    auto* first = strip.fx1.get();
    // A second prepare, at another rate and size, must reuse the slot and not allocate a new one.
    // It also puts lastFx back to -1, which matches no pick, so the next chunk treats its pick as
    // new.
    strip.prepare (44100, 256);
    EXPECT_EQ (strip.fx1.get(), first);
    EXPECT_EQ (strip.lastFx, -1);
}

// Two rigs fed the same signal: one with the effect knob, one without.
struct EffectPair
{
    EffectPair (int pick, int c) : channel (c)
    {
        // Both rigs are set up alike, with the effect switched on in each. A test then raises the
        // knob on wet alone.
        for (auto* rig : { &wet, &dry })
        {
            rig->params.channels[c].fader = 1.0f;
            rig->params.fxType = pick;
            rig->params.fxOn = true;
            rig->params.channels[c].fxEnabled = true;
        }
    }

    void run (const std::function<float (long)>& signal, double seconds, int tail)
    {
        // Both rigs run for the same time, so their clocks stay equal and the outputs can be
        // compared index by index.
        wetOut = wet.run (channel, signal, seconds, tail);
        dryOut = dry.run (channel, signal, seconds, tail);
    }

    int channel;
    StripRig wet, dry;
    std::vector<float> wetOut, dryOut;
};

TEST (MixerStripEffect, OrnellChangesTheSoundOnlyWhileItsKnobIsUp)
{
    EffectPair pair (2, 0); // ORNELL
    const auto sine = [] (long i) { return 0.5f * (float) std::sin (kTwoPi * 440.0 * (double) i / kRate); };
    pair.wet.params.channels[0].fx = 1.0f;
    pair.run (sine, 0.1, 0);  // past the 30 ms knob ramp
    pair.run (sine, 0.2, 4800);
    double difference = 0;
    for (size_t i = 0; i < pair.wetOut.size(); ++i)
        difference = std::max (difference, (double) std::abs (pair.wetOut[i] - pair.dryOut[i]));
    EXPECT_GT (difference, 0.05); // the crusher and stutter changed the sound

    pair.wet.params.channels[0].fxEnabled = false; // leaving the effect ramps the knob to 0
    pair.run (sine, 0.1, 0);
    pair.run (sine, 0.1, 2400);
    // The match is exact, so once the knob ramp has reached 0 the effect leaves no trace in the
    // signal.
    for (size_t i = 0; i < pair.wetOut.size(); ++i)
        ASSERT_EQ (pair.wetOut[i], pair.dryOut[i]) << i;
}

TEST (MixerStripEffect, SuiteEffectsRunThirtyTwoSamplesLate)
{
    for (int pick : { 0, 1, 3 }) // KIVO, TOLVERIA, SKELM
    {
        EffectPair pair (pick, 1);
        // engines that pass their block through, so only the slot's delay is heard
        for (int place = 0; place < 3; ++place)
            test::installProbe (*pair.wet.mixer.strips[1].fx1, place)->gain = 1.0f;
        pair.wet.params.channels[1].fx = 0.5f;
        // A fast sine under a slow envelope. The sine repeats about every 17 samples, but the
        // envelope has moved on by then, so a delay that is off by one period does not match
        // either.
        const auto noise = [] (long i) { return 0.3f * (float) std::sin (0.37 * (double) i) * (float) std::cos (0.011 * (double) i); };
        pair.run (noise, 0.2, 1000);
        int late = 0;
        // Starting at 100 keeps i - 32 inside dryOut. All 900 samples that remain must match the
        // dry signal from 32 samples earlier.
        for (int i = 100; i < 1000; ++i)
            if (std::abs (pair.wetOut[(size_t) i] - pair.dryOut[(size_t) (i - 32)]) < 1e-5f)
                ++late;
        EXPECT_EQ (late, 900) << "pick " << pick;
    }
}

} // namespace corandel
