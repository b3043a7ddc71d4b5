#include "intake/Analysis.h"
#include "intake/AnalysisSignals.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

struct Grid
{
    double bpm = 0, firstBeat = 0;
};

Grid tempoOf (const juce::AudioBuffer<float>& audio, double sr)
{
    double rate = 0;
    const auto mono = analysis::detail::decimate (audio, sr, rate);
    Grid g;
    analysis::detail::tempo (mono, rate, g.bpm, g.firstBeat);
    return g;
}

struct TempoCase
{
    double bpm;        // played
    double first;      // seconds
    double expected;   // heard
    bool clicks;
};

void PrintTo (const TempoCase& c, std::ostream* os)
{
    *os << (c.clicks ? "clicks " : "kicks ") << c.bpm << " BPM from " << c.first << " s";
}

class TempoOfBeats : public ::testing::TestWithParam<TempoCase> {};

// The tempo stage alone is exact to 0.05 BPM on these very sharp synthetic
// onsets; the grid snap that follows it in the analysis settles the whole
// number (see the analysis tests).
TEST_P (TempoOfBeats, FindsTempoAndFirstBeat)
{
    const auto c = GetParam();
    const auto audio = c.clicks ? test::clickTrack (c.bpm, c.first, 40.0) : test::kickTrack (c.bpm, c.first, 40.0);
    const auto g = tempoOf (audio, 44100);

    EXPECT_NEAR (g.bpm, c.expected, 0.05);
    EXPECT_DOUBLE_EQ (g.bpm, std::round (g.bpm * 100.0) / 100.0);
    EXPECT_GE (g.firstBeat, 0.0);
    EXPECT_LT (g.firstBeat, 60.0 / g.bpm);
    // a folded tempo may start on any of the played beats
    EXPECT_LT (test::phaseError (g.firstBeat, c.first, 60.0 / c.bpm), 0.02) << "first beat " << g.firstBeat;
}

INSTANTIATE_TEST_SUITE_P (Tempi, TempoOfBeats, ::testing::Values (
    TempoCase { 120.0, 0.25, 120.0, false },
    TempoCase { 128.0, 0.1, 128.0, false },
    TempoCase { 95.0, 0.6, 95.0, false },
    TempoCase { 140.0, 0.05, 140.0, false },
    TempoCase { 174.0, 0.2, 87.0, true },
    TempoCase { 126.0, 0.37, 126.0, true },
    // outside 60 .. 200 BPM the tempo folds into the range
    TempoCase { 240.0, 0.1, 120.0, true },
    TempoCase { 300.0, 0.0, 150.0, true }));

TEST (Tempo, FractionalTempoKeepsTwoDecimals)
{
    const auto g = tempoOf (test::kickTrack (124.37, 0.2, 60.0), 44100);
    EXPECT_NEAR (g.bpm, 124.37, 0.03);
    EXPECT_NE (g.bpm, 124.0);
    EXPECT_DOUBLE_EQ (g.bpm, std::round (g.bpm * 100.0) / 100.0);
}

TEST (Tempo, OtherSampleRates)
{
    for (double sr : { 48000.0, 96000.0, 22050.0 })
    {
        const auto g = tempoOf (test::kickTrack (122.0, 0.15, 30.0, sr), sr);
        EXPECT_NEAR (g.bpm, 122.0, 0.05) << sr;
        EXPECT_LT (test::phaseError (g.firstBeat, 0.15, 60.0 / 122.0), 0.02) << sr;
    }
}

TEST (Tempo, NoTempoWithoutEnoughOrAnyOnsets)
{
    // silence
    EXPECT_EQ (tempoOf (test::silence (2, 44100 * 20), 44100).bpm, 0.0);

    // 8.05 s of frames are needed: 7.5 s of clicks give nothing
    const auto shortTrack = tempoOf (test::clickTrack (120.0, 0.0, 7.5), 44100);
    EXPECT_EQ (shortTrack.bpm, 0.0);
    EXPECT_EQ (shortTrack.firstBeat, 0.0);
    EXPECT_EQ (tempoOf (test::clickTrack (120.0, 0.0, 8.5), 44100).bpm, 120.0);

    double bpm = 5, first = 5;
    analysis::detail::tempo (std::vector<float> (575, 0.5f), 11025, bpm, first);
    EXPECT_EQ (bpm, 0.0);
    EXPECT_EQ (first, 0.0);
    analysis::detail::tempo ({}, 11025, bpm, first);
    EXPECT_EQ (bpm, 0.0);
}

TEST (Tempo, FirstBeatFromFullBandWhenThereIsNoBass)
{
    // clicks through a crude high-pass: no energy below 170 Hz to speak of
    auto audio = test::clickTrack (120.0, 0.3, 30.0);
    for (int c = 0; c < 2; ++c)
    {
        auto* d = audio.getWritePointer (c);
        for (int i = audio.getNumSamples() - 1; i > 0; --i)
            d[i] -= d[i - 1];
    }
    const auto g = tempoOf (audio, 44100);
    EXPECT_NEAR (g.bpm, 120.0, 0.05);
    EXPECT_LT (test::phaseError (g.firstBeat, 0.3, 0.5), 0.02);
}

} // namespace
} // namespace corandel

namespace corandel
{
namespace
{

// A bar of sixteenths: a kick on every step marked 'k', a rim shot on every
// step marked 'r' (both may fall together), looped for `seconds`.
juce::AudioBuffer<float> pattern (double bpm, const char* kicks, const char* rims, double seconds,
                                  double start = 0, double sr = 44100)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * sr));
    audio.clear();
    juce::Random noise (99);
    const double step = 15.0 / bpm;
    for (int i = 0; start + i * step < seconds; ++i)
    {
        if (kicks[i % 16] == 'k')
            test::addKick (audio, sr, start + i * step, 0.7f, noise);
        if (rims[i % 16] == 'r')
            test::addHat (audio, sr, start + i * step, 0.5f, noise);
    }
    return audio;
}

struct Syncopation
{
    const char* name;
    double bpm;
    const char* kicks;
    const char* rims;
};

// Figures whose autocorrelation peaks at 3/4 or 4/5 of the beat; the beat
// is still where the bar divides in four.
TEST (Tempo, SyncopatedFiguresKeepTheBeat)
{
    const Syncopation cases[] = {
        { "3-3-2 over a four-to-the-floor kick", 97, "k...k...k...k...", "r..r..r.r..r..r." },
        { "3-3-2 at 110", 110, "k...k...k...k...", "r..r..r.r..r..r." },
        { "a breakbeat", 140, "k.k.......kk....", "r.r.r.rrr.r.r.rr" },
        { "dotted-eighth hats over a kick on one", 120, "k...............", "r..r..r..r..r..r" },
    };
    for (const auto& c : cases)
    {
        const auto g = tempoOf (pattern (c.bpm, c.kicks, c.rims, 30.0), 44100);
        EXPECT_NEAR (g.bpm, c.bpm, 0.04 * c.bpm) << c.name;
    }
}

// The grid starts on the downbeat's kick, not on the kicks that fall off
// the beat, also after the snap onto the kicks.
TEST (Tempo, FirstBeatOnTheDownbeatOfSyncopatedKicks)
{
    const Syncopation cases[] = {
        { "a breakbeat", 140, "k.k.......kk....", "....r..r.r..r..r" },
        { "electro kicks", 125, "k.....k...k.....", "....r.......r..." },
    };
    for (const auto& c : cases)
    {
        const double start = 0.137;
        const auto audio = pattern (c.bpm, c.kicks, c.rims, 30.0, start);
        const auto a = analysis::analyse (audio, 44100, nullptr);
        ASSERT_NEAR (a.bpm, c.bpm, 0.04 * c.bpm) << c.name;
        EXPECT_LT (test::phaseError (a.firstBeat, start, 60.0 / a.bpm), 0.02) << c.name << " " << a.firstBeat;
    }
}

// Slow grooves whose figures repeat at 3/4 or 5/8 of the beat, with the
// kicks marking the bar: the tempo is the beat or an octave of it (SYNC still
// lines the beats up), never 4/3 or 8/5 of it.
TEST (Tempo, SlowSyncopatedGroovesReadAtTheirBeatOrAnOctave)
{
    const Syncopation cases[] = {
        { "dotted-eighth hats over a kick on one at 100", 100, "k...............", "r..r..r..r..r..r" },
        { "dotted-eighth hats over a kick on one at 92", 92, "k...............", "r..r..r..r..r..r" },
        { "dotted hats over kicks off the beat at 97", 97, "k.....k...k.....", "r..r..r..r..r..r" },
        { "dotted hats over a kick pushed ahead of three at 90", 90, "k..k......k.....", "r..r..r..r..r..r" },
        { "figures of five sixteenths at 97", 97, "k....k....k.....", "r....r....r....r" },
    };
    for (const auto& c : cases)
    {
        const double found = tempoOf (pattern (c.bpm, c.kicks, c.rims, 40.0), 44100).bpm;
        const double octave = found > 1.5 * c.bpm ? 2.0 : (found < 0.75 * c.bpm ? 0.5 : 1.0);
        EXPECT_NEAR (found, octave * c.bpm, 0.04 * octave * c.bpm) << c.name;
    }
}

} // namespace
} // namespace corandel
