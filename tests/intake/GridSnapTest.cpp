#include "intake/Analysis.h"
#include "intake/AnalysisSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace corandel
{
namespace
{

struct Snapped
{
    double bpm = 0, first = 0, ratio = 0;
};

Snapped snap (const juce::AudioBuffer<float>& audio, double bpm, double first, double sr = 44100)
{
    Snapped s;
    s.ratio = analysis::snapGrid (audio, sr, bpm, first, s.bpm, s.first);
    return s;
}

class GridSnap : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { track = new juce::AudioBuffer<float> (test::kickTrack (124.0, 0.21, 40.0)); }
    static void TearDownTestSuite() { delete track; }
    static juce::AudioBuffer<float>* track;
};

juce::AudioBuffer<float>* GridSnap::track = nullptr;

TEST_F (GridSnap, PullsALateGridBackOntoTheKicks)
{
    const auto s = snap (*track, 124.0, 0.21 + 0.1);
    EXPECT_EQ (s.bpm, 124.0);
    EXPECT_LT (test::phaseError (s.first, 0.21, 60.0 / 124.0), 0.004) << s.first;
    // nothing starts 100 ms after a kick, so the late grid scores 0: with
    // nothing to compare with the first pass counts 1, the second next to 1
    EXPECT_GE (s.ratio, 1.0);
    EXPECT_LT (s.ratio, 1.001);
}

TEST_F (GridSnap, FixesASlightlyWrongTempo)
{
    for (double given : { 123.8, 124.25 })
    {
        const auto s = snap (*track, given, 0.215);
        EXPECT_EQ (s.bpm, 124.0) << given;
        EXPECT_LT (test::phaseError (s.first, 0.21, 60.0 / 124.0), 0.004) << given << " " << s.first;
        EXPECT_GT (s.ratio, 2.0) << given;
    }
}

TEST_F (GridSnap, FittedGridStaysWhereItIs)
{
    const auto once = snap (*track, 124.0, 0.3);
    const auto twice = snap (*track, once.bpm, once.first);
    EXPECT_EQ (twice.bpm, once.bpm);
    EXPECT_NEAR (twice.first, once.first, 0.001);
    EXPECT_GE (twice.ratio, 1.0);
    EXPECT_LT (twice.ratio, 1.02);
}

TEST_F (GridSnap, FirstBeatComesBackWithinOneBeat)
{
    for (double given : { -0.3, 7.31, 1000.02 })
    {
        const auto s = snap (*track, 124.0, given);
        EXPECT_GE (s.first, 0.0) << given;
        EXPECT_LT (s.first, 60.0 / s.bpm) << given;
        EXPECT_LT (test::phaseError (s.first, 0.21, 60.0 / 124.0), 0.004) << given;
    }
}

TEST_F (GridSnap, GridOnTheOffbeatMovesOntoTheKicks)
{
    // the hats sit half a beat after the kicks; the grid starts just past them
    const auto s = snap (*track, 124.0, 0.21 + 60.0 / 124.0 / 2.0 + 0.05);
    EXPECT_EQ (s.bpm, 124.0);
    EXPECT_LT (test::phaseError (s.first, 0.21, 60.0 / 124.0), 0.004) << s.first;
}

TEST (GridSnapLimits, UnusableGridOrShortAudioComesBackUnchanged)
{
    const auto longTrack = test::kickTrack (120.0, 0.0, 10.0);
    const auto shortTrack = test::kickTrack (120.0, 0.0, 3.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case { const juce::AudioBuffer<float>* audio; double bpm, first; };
    const Case cases[] = {
        { &longTrack, 0.0, 0.3 },  { &longTrack, 1.0, 0.3 },   { &longTrack, -120.0, 0.3 },
        { &shortTrack, 120.0, 0.3 }, { &longTrack, nan, 0.3 }, { &longTrack, inf, 0.3 },
        { &longTrack, 120.0, nan }, { &longTrack, 120.0, -inf }, { &longTrack, 1e12, 0.3 },
    };
    for (const auto& c : cases)
    {
        double outBpm = 7, outFirst = 7;
        const double ratio = analysis::snapGrid (*c.audio, 44100, c.bpm, c.first, outBpm, outFirst);
        EXPECT_EQ (ratio, 1.0) << c.bpm << " " << c.first;
        EXPECT_TRUE (outBpm == c.bpm || (std::isnan (outBpm) && std::isnan (c.bpm)));
        EXPECT_TRUE (outFirst == c.first || (std::isnan (outFirst) && std::isnan (c.first)));
    }

    // a rate no audio file has (a corrupt header) would make every score endless
    for (double rate : { 1.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        double outBpm = 7, outFirst = 7;
        EXPECT_EQ (analysis::snapGrid (longTrack, rate, 120.0, 0.3, outBpm, outFirst), 1.0) << rate;
        EXPECT_EQ (outBpm, 120.0);
        EXPECT_EQ (outFirst, 0.3);
    }
}

TEST (GridSnapLimits, SilenceKeepsThePhaseAndRoundsTheTempo)
{
    const auto silence = test::silence (2, 44100 * 10);
    const auto s = snap (silence, 120.03, 0.7);
    EXPECT_EQ (s.ratio, 1.0);
    EXPECT_EQ (s.bpm, 120.0);
    EXPECT_NEAR (s.first, 0.2, 1e-9);

    const auto far = snap (silence, 121.2, 0.1);
    EXPECT_EQ (far.bpm, 121.2);
    EXPECT_EQ (far.first, 0.1);
}

TEST (GridSnapLimits, AudioThatIsNotFiniteLeavesTheGrid)
{
    auto audio = test::kickTrack (120.0, 0.1, 10.0);
    audio.setSample (1, 200000, std::numeric_limits<float>::quiet_NaN());
    const auto s = snap (audio, 120.0, 0.3);
    EXPECT_EQ (s.ratio, 1.0);
    EXPECT_EQ (s.bpm, 120.0);
    EXPECT_EQ (s.first, 0.3);

    audio.setSample (1, 200000, std::numeric_limits<float>::infinity());
    EXPECT_EQ (snap (audio, 120.0, 0.3).first, 0.3);
}

TEST (GridSnapLimits, MonoBufferReadsChannelZeroTwice)
{
    const auto stereo = test::kickTrack (126.0, 0.12, 12.0, 48000, 2);
    const auto mono = test::kickTrack (126.0, 0.12, 12.0, 48000, 1);
    const auto a = snap (stereo, 126.0, 0.2, 48000);
    const auto b = snap (mono, 126.0, 0.2, 48000);
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.first, b.first);
    EXPECT_EQ (a.ratio, b.ratio);
    EXPECT_LT (test::phaseError (b.first, 0.12, 60.0 / 126.0), 0.004);
}

// Three 2 ms pulses 0.1 s apart, each a little louder than the one before.
juce::AudioBuffer<float> risingPulses()
{
    // at 44 kHz the envelope frames are exactly 1 ms, like the scan steps
    auto audio = test::silence (2, 44000 * 5);
    const float levels[] = { 0.9f, 0.91f, 0.92f };
    for (int p = 0; p < 3; ++p)
        test::addSound (audio, 44000, 1.0 + 0.1 * p, 0.002, [&] (int) { return levels[p]; });
    return audio;
}

TEST (GridSnapLimits, PassThatReachesOneBpmEndsTheSnap)
{
    // The first pass rounds 1.03 BPM down to 1 and moves onto the middle
    // pulse; a pass from 1 BPM or less must not run, so the louder pulse
    // 0.1 s further on is never reached.
    const auto s = snap (risingPulses(), 1.03, 0.999, 44000);
    EXPECT_EQ (s.bpm, 1.0);
    EXPECT_NEAR (s.first, 1.1, 0.01);
    EXPECT_GE (s.ratio, 1.0);
}

} // namespace
} // namespace corandel
