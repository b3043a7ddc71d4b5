#include "intake/Analysis.h"
#include "intake/AnalysisSignals.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

Analysis waveAndLoudness (const juce::AudioBuffer<float>& audio, double sr)
{
    return analysis::analyse (audio, sr, nullptr);
}

TEST (Waveform, OneHundredFiftyBinsPerSecond)
{
    struct Case { double sr; int samples; std::size_t bins; };
    const Case cases[] = {
        { 44100, 441000, 1500 },  // 294 samples a bin
        { 48000, 480000, 1500 },  // 320 samples a bin
        { 44100, 44101, 151 },    // a last bin of one sample
        { 44100, 293, 1 },
        { 96000, 960640, 1501 },
        { 22050, 1, 1 },
    };
    const std::atomic<bool> stop { true };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (2, c.samples);
        audio.clear();
        EXPECT_EQ (analysis::analyse (audio, c.sr, &stop).wave.size(), c.bins) << c.sr << " " << c.samples;
    }
}

TEST (Waveform, BandsSplitAt220And3000Hz)
{
    struct Case { double hz; int band; };  // 0 low, 1 mid, 2 high
    const Case cases[] = { { 30, 0 }, { 60, 0 }, { 700, 1 }, { 1000, 1 }, { 9000, 2 }, { 15000, 2 } };
    const std::atomic<bool> stop { true };
    for (const auto& c : cases)
    {
        const auto a = analysis::analyse (test::sineTrack (c.hz, 0.8f, 1.0), 44100, &stop);
        // a settled bin in the middle
        const auto& bin = a.wave[75];
        const int bands[] = { bin.low, bin.mid, bin.high };
        for (int b = 0; b < 3; ++b)
            if (b != c.band)
                EXPECT_GT (bands[c.band], bands[b] * 5 / 4) << c.hz << " Hz, band " << b;
        EXPECT_GT (bands[c.band], 150) << c.hz;
    }
}

TEST (Waveform, PeaksScaleTo255AndClamp)
{
    const std::atomic<bool> stop { true };
    // a 12 kHz square at full scale: the high band swings past 1 and clamps
    juce::AudioBuffer<float> loud (2, 44100);
    for (int i = 0; i < loud.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            loud.setSample (c, i, (i / 2) % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_EQ (analysis::analyse (loud, 44100, &stop).wave[100].high, 255);

    // a quiet low tone keeps its level: 0.1 at 40 Hz is close to 25
    const auto quiet = analysis::analyse (test::sineTrack (40.0, 0.1f, 1.0), 44100, &stop);
    EXPECT_NEAR (quiet.wave[100].low, 25, 1);
}

TEST (Loudness, KnownLevelsAndTheirAutoGain)
{
    juce::AudioBuffer<float> square (2, 44100 * 3);
    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            square.setSample (c, i, (i / 50) % 2 == 0 ? 1.0f : -1.0f);
    const auto sq = waveAndLoudness (square, 44100);
    EXPECT_NEAR (sq.loudness, 0.0f, 1e-4f);
    EXPECT_NEAR (sq.autoGain, -11.0f, 1e-4f);

    const auto sine = waveAndLoudness (test::sineTrack (1000.0, 1.0f, 3.0), 44100);
    EXPECT_NEAR (sine.loudness, -3.0103f, 0.01f);
    EXPECT_NEAR (sine.autoGain, -7.9897f, 0.01f);

    // -40 dB of mean square wants +29 dB: clamped to +12
    const auto quiet = waveAndLoudness (test::sineTrack (1000.0, (float) std::sqrt (2e-4), 3.0), 44100);
    EXPECT_NEAR (quiet.loudness, -40.0f, 0.02f);
    EXPECT_EQ (quiet.autoGain, 12.0f);

    // below the absolute gate of 1e-7 there is no loudness at all
    const auto faint = waveAndLoudness (test::sineTrack (1000.0, (float) std::sqrt (2.0 * 3e-10), 3.0), 44100);
    EXPECT_EQ (faint.loudness, -100.0f);
    EXPECT_EQ (faint.autoGain, 0.0f);
}

TEST (Loudness, RelativeGateLeavesTheQuietPartOut)
{
    // 10 s at -3 dB then 10 s at -43 dB: the quiet blocks fall below a tenth
    // of the mean and the loudness is that of the loud part
    auto audio = test::sineTrack (500.0, 1.0f, 20.0);
    audio.applyGain (44100 * 10, 44100 * 10, 0.01f);
    // (blocks across the change still count, and pull it down a little)
    const auto a = waveAndLoudness (audio, 44100);
    EXPECT_NEAR (a.loudness, -3.01f, 0.1f);
}

TEST (Loudness, NeedsOneWholeBlock)
{
    // 0.4 s is exactly one block at 44100 Hz; one sample less has none
    const auto one = waveAndLoudness (test::sineTrack (1000.0, 1.0f, 0.4), 44100);
    EXPECT_NEAR (one.loudness, -3.01f, 0.05f);
    auto shorter = test::sineTrack (1000.0, 1.0f, 0.4);
    shorter.setSize (2, shorter.getNumSamples() - 1, true);
    EXPECT_EQ (waveAndLoudness (shorter, 44100).loudness, -100.0f);
}

TEST (Decimation, BlockAverageOfTheMonoSum)
{
    struct Case { double sr; int factor; };
    const Case cases[] = { { 44100, 4 }, { 48000, 4 }, { 96000, 9 }, { 8000, 1 }, { 22050, 2 }, { 16000, 1 } };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (2, 1000);
        for (int i = 0; i < 1000; ++i)
        {
            audio.setSample (0, i, (float) i);
            audio.setSample (1, i, 1.0f);
        }
        double rate = 0;
        const auto mono = analysis::detail::decimate (audio, c.sr, rate);
        EXPECT_DOUBLE_EQ (rate, c.sr / c.factor);
        ASSERT_EQ (mono.size(), (std::size_t) (1000 / c.factor)) << c.sr;
        // samples j*f .. j*f+f-1 average to j*f + (f-1)/2; plus the 1.0 of channel 1, halved
        const int j = (int) mono.size() - 1;
        EXPECT_FLOAT_EQ (mono[(std::size_t) j], (float) ((j * c.factor + (c.factor - 1) / 2.0 + 1.0) * 0.5)) << c.sr;
    }
}

} // namespace
} // namespace corandel
