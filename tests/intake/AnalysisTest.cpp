/*
 * Runs analysis::analyse on synthetic audio whose tempo, first beat, key or level is known and
 * compares the fields it fills. The tests rely on its order of work: the waveform comes first, so
 * a cancelled run still has one, while tempo and key stay empty. Two helpers hold the shared
 * checks, one for a result with nothing measured and one for exact equality of two results.
 * Expected waveform sizes are the seconds of audio times 150.
 */
#include "intake/Analysis.h"
#include "intake/AnalysisSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace corandel
{
namespace
{

// 0 dB is a real level, so -100 stands for no loudness. Waveform and snap are left to the caller
// because they vary: silence gets bins and snap true, a run cancelled on entry gets bins and snap
// false.
void expectNothingMeasured (const Analysis& a)
{
    EXPECT_EQ (a.loudness, -100.0f);
    EXPECT_EQ (a.autoGain, 0.0f);
    EXPECT_EQ (a.bpm, 0.0);
    EXPECT_EQ (a.firstBeat, 0.0);
    EXPECT_TRUE (a.key.isEmpty());
    EXPECT_TRUE (a.camelot.isEmpty());
    EXPECT_EQ (a.heardBpm, 0.0);
    EXPECT_EQ (a.heardFirst, 0.0);
}

// Floats are compared exactly, so this suits runs that must do the very same arithmetic, not
// merely close ones. The size assert leaves the helper early and keeps the loop inside b.wave.
void expectSame (const Analysis& a, const Analysis& b)
{
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.firstBeat, b.firstBeat);
    EXPECT_EQ (a.snap, b.snap);
    EXPECT_EQ (a.key, b.key);
    EXPECT_EQ (a.camelot, b.camelot);
    EXPECT_EQ (a.loudness, b.loudness);
    EXPECT_EQ (a.autoGain, b.autoGain);
    ASSERT_EQ (a.wave.size(), b.wave.size());
    for (std::size_t i = 0; i < a.wave.size(); ++i)
    {
        EXPECT_EQ (a.wave[i].low, b.wave[i].low);
        EXPECT_EQ (a.wave[i].mid, b.wave[i].mid);
        EXPECT_EQ (a.wave[i].high, b.wave[i].high);
    }
}

TEST (Analyse, RoundingIsHalfAwayFromZero)
{
    struct Case { double in, out; };
    // 0.49999999999999994 + 0.5 rounds to 1.0, whose floor is 1. 4503599627370497 is 2^52 + 1;
    // adding 0.5 has no exact double and rounds to the even neighbour, one too high.
    const Case cases[] = {
        { 0.5, 1.0 }, { -0.5, -1.0 }, { 2.5, 3.0 }, { -2.5, -3.0 }, { 127.5, 128.0 }, { 0.0, 0.0 },
        // floor (v + 0.5) gets these wrong: the sum rounds before the floor
        { 0.49999999999999994, 0.0 }, { -0.49999999999999994, 0.0 },
        { 4503599627370497.0, 4503599627370497.0 }, { -4503599627370497.0, -4503599627370497.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (analysis::detail::roundHalfAway (c.in), c.out) << c.in;
}

TEST (Analyse, KickTrackGetsEveryField)
{
    const auto a = analysis::analyse (test::kickTrack (128.0, 0.17, 30.0), 44100, nullptr);
    EXPECT_EQ (a.bpm, 128.0);
    EXPECT_NEAR (a.firstBeat, 0.17, 0.004);
    EXPECT_TRUE (a.snap);
    EXPECT_EQ (a.heardBpm, 0.0);
    EXPECT_EQ (a.heardFirst, 0.0);
    EXPECT_EQ (a.wave.size(), 4500u);
    EXPECT_GT (a.loudness, -30.0f);
    EXPECT_LT (a.loudness, 0.0f);
    EXPECT_FLOAT_EQ (a.autoGain, std::clamp (-11.0f - a.loudness, -12.0f, 12.0f));
    // the quiet pad under the kicks is an A minor triad
    EXPECT_EQ (a.key, "A min");
    EXPECT_EQ (a.camelot, "8A");
}

TEST (Analyse, WholeNumberTempiComeOutWhole)
{
    struct Case { double bpm, first; bool clicks; };
    const Case cases[] = {
        { 120.0, 0.0, true }, { 120.0, 0.123, true }, { 120.0, 0.4, true }, { 126.0, 0.37, true },
        { 95.0, 0.6, false }, { 122.0, 0.15, false }, { 140.0, 0.05, false },
    };
    for (const auto& c : cases)
    {
        const auto audio = c.clicks ? test::clickTrack (c.bpm, c.first, 30.0) : test::kickTrack (c.bpm, c.first, 30.0);
        const auto a = analysis::analyse (audio, 44100, nullptr);
        EXPECT_EQ (a.bpm, c.bpm) << c.bpm << " from " << c.first;
        // The error is taken around the beat because a first beat of 0 may be found just before
        // the next one: 0.4995 at 120 bpm is 0.0005 off, not 0.4995.
        EXPECT_LT (test::phaseError (a.firstBeat, c.first, 60.0 / c.bpm), 0.004) << c.bpm << " from " << c.first;
    }
}

TEST (Analyse, EmptyAndBrokenInputsMeasureNothing)
{
    const auto empty = analysis::analyse (juce::AudioBuffer<float> (2, 0), 44100, nullptr);
    expectNothingMeasured (empty);
    EXPECT_TRUE (empty.wave.empty());
    EXPECT_TRUE (empty.snap);

    const auto noChannels = analysis::analyse (juce::AudioBuffer<float> (0, 0), 44100, nullptr);
    expectNothingMeasured (noChannels);

    // The audio is good here, so the rate alone stops the analysis. At a rate of 1 a bin of 1/150
    // s would hold less than one sample.
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1.0 })
    {
        const auto a = analysis::analyse (test::kickTrack (120.0, 0.0, 10.0), rate, nullptr);
        expectNothingMeasured (a);
        EXPECT_TRUE (a.wave.empty()) << rate;
    }
}

TEST (Analyse, SilenceAndShortTracks)
{
    const auto silent = analysis::analyse (test::silence (2, 44100 * 12), 44100, nullptr);
    expectNothingMeasured (silent);
    EXPECT_TRUE (silent.snap);
    ASSERT_EQ (silent.wave.size(), 1800u);
    for (const auto& bin : silent.wave)
        EXPECT_EQ (bin.low + bin.mid + bin.high, 0);

    // 0.3 s: too short for a loudness block, a tempo or a key
    const auto blip = analysis::analyse (test::kickTrack (120.0, 0.0, 0.3), 44100, nullptr);
    expectNothingMeasured (blip);
    EXPECT_EQ (blip.wave.size(), 45u);
    EXPECT_GT (blip.wave[1].low, 50);
}

TEST (Analyse, KeyNeedsSixteenThousandDecimatedSamples)
{
    // At 44100 Hz four samples average into one, so this length gives exactly 16384. One sample
    // fewer leaves the last group incomplete, and 16383 is below the minimum.
    const auto enough = analysis::analyse (test::chordTrack ({ 60, 64, 67 }, 4 * 16384, 44100), 44100, nullptr);
    EXPECT_EQ (enough.key, "C maj");
    EXPECT_EQ (enough.camelot, "8B");
    const auto tooShort = analysis::analyse (test::chordTrack ({ 60, 64, 67 }, 4 * 16384 - 1, 44100), 44100, nullptr);
    EXPECT_TRUE (tooShort.key.isEmpty());
    EXPECT_TRUE (tooShort.camelot.isEmpty());
}

TEST (Analyse, SamplesThatAreNotFiniteGiveNoGridNoKeyNoLoudness)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max() })
    {
        auto audio = test::kickTrack (120.0, 0.1, 12.0);
        // Sample 300000 lies at 6.8 s, in bin 1020. Bins 16 and 1667 come just after the kicks at
        // 0.1 s and 11.1 s, so the later one shows that the bands recover instead of carrying a
        // NaN to the end.
        audio.setSample (0, 300000, bad);
        if (bad == std::numeric_limits<float>::max())
            audio.setSample (1, 300000, bad);  // finite, but their sum is not
        const auto a = analysis::analyse (audio, 44100, nullptr);
        expectNothingMeasured (a);
        EXPECT_TRUE (a.snap);
        EXPECT_EQ (a.wave.size(), 1800u);
        // kicks on either side of the bad sample are still drawn
        EXPECT_GT (a.wave[16].low, 50);
        EXPECT_GT (a.wave[1667].low, 50);
    }
}

TEST (Analyse, MonoBufferIsReadAsBothChannels)
{
    const auto mono = analysis::analyse (test::kickTrack (126.0, 0.3, 15.0, 44100, 1), 44100, nullptr);
    const auto stereo = analysis::analyse (test::kickTrack (126.0, 0.3, 15.0, 44100, 2), 44100, nullptr);
    expectSame (mono, stereo);
    EXPECT_EQ (mono.bpm, 126.0);
}

TEST (Analyse, CancelledOnEntryFillsOnlyTheWaveform)
{
    const std::atomic<bool> cancel { true };
    const auto a = analysis::analyse (test::kickTrack (120.0, 0.0, 10.0), 44100, &cancel);
    EXPECT_EQ (a.wave.size(), 1500u);
    EXPECT_FALSE (a.snap);
    expectNothingMeasured (a);
}

TEST (Analyse, CancelStopsARunningAnalysis)
{
    const auto audio = test::kickTrack (120.0, 0.0, 240.0);
    std::atomic<bool> cancel { false };
    Analysis result;
    std::thread worker ([&] { result = analysis::analyse (audio, 44100, &cancel); });
    // The worker may see the flag before its first step or midway, so loudness isn't checked. The
    // result is read after the join, once nothing writes to it.
    cancel = true;
    worker.join();

    // returned at one of its cancel points: waveform, perhaps loudness, no grid
    EXPECT_EQ (result.wave.size(), 36000u);
    EXPECT_FALSE (result.snap);
    EXPECT_EQ (result.bpm, 0.0);
    EXPECT_TRUE (result.key.isEmpty());
}

TEST (Analyse, TwoThreadsAtOnceMatchOneAfterTheOther)
{
    // Different tempi and sample rates make any state shared between the calls show up as a
    // difference from the sequential results.
    const auto trackA = test::kickTrack (122.0, 0.05, 40.0);
    const auto trackB = test::kickTrack (134.0, 0.33, 40.0, 48000);
    const auto aFirst = analysis::analyse (trackA, 44100, nullptr);
    const auto bFirst = analysis::analyse (trackB, 48000, nullptr);

    Analysis aTogether, bTogether;
    std::thread one ([&] { aTogether = analysis::analyse (trackA, 44100, nullptr); });
    std::thread two ([&] { bTogether = analysis::analyse (trackB, 48000, nullptr); });
    one.join();
    two.join();

    expectSame (aFirst, aTogether);
    expectSame (bFirst, bTogether);
    EXPECT_EQ (aFirst.bpm, 122.0);
    EXPECT_EQ (bFirst.bpm, 134.0);
}

} // namespace
} // namespace corandel
