/*
 * Estimates the musical key of a mono signal. chromagram adds up how strongly each of the 12 pitch
 * classes sounds over the whole signal, using pitchClasses to assign FFT bins to notes; key then
 * compares that result with a major and a minor profile on every tonic and names the best of the
 * 24. No state outlives a call, and the output strings are left untouched when the rate is
 * unusable or nothing matches well enough.
 */
#include "intake/Analysis.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace corandel::analysis
{
namespace
{

constexpr int kFftOrder = 12;
constexpr int kWindow = 1 << kFftOrder;  // 4096
constexpr int kHop = kWindow / 2;
constexpr int kBins = kWindow / 2;       // bins 1 .. 2048 are read
constexpr double kLowestHz = 55.0;
constexpr double kHighestHz = 1760.0;
constexpr double kMinCorrelation = 0.1;

// Krumhansl and Kessler's probe-tone ratings (1982), from the tonic upward.
constexpr std::array<double, 12> kMajorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr std::array<double, 12> kMinorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

constexpr std::array<const char*, 12> kNames { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
// Both tables are indexed by tonic, like kNames. Relative keys share a number: C major and A minor
// are both 8.
constexpr std::array<int, 12> kCamelotMajor { 8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1 };
constexpr std::array<int, 12> kCamelotMinor { 5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10 };

// Pitch class of each FFT bin, -1 outside 55 Hz .. 1760 Hz.
std::vector<int> pitchClasses (double rate)
{
    std::vector<int> classes (kBins + 1, -1);
    for (int k = 1; k <= kBins; ++k)
    {
        const double f = k * rate / kWindow;
        if (f >= kLowestHz && f <= kHighestHz)
        {
            // At 44100 Hz bin 41 is 441.4 Hz, which rounds to note 69, and 69 % 12 = 9 is A in
            // kNames.
            const auto note = (long long) detail::roundHalfAway (12.0 * std::log2 (f / 440.0) + 69.0);
            classes[(std::size_t) k] = (int) (((note % 12) + 12) % 12);
        }
    }
    return classes;
}

// Spectral magnitude per pitch class, summed over the whole signal.
std::array<double, 12> chromagram (const std::vector<float>& mono, double rate)
{
    std::array<double, 12> chroma {};
    const auto classes = pitchClasses (rate);

    std::vector<float> window (kWindow);
    // A Hann window; at a hop of half its length, overlapping windows add up to 1, so samples away
    // from the ends count equally.
    for (int i = 0; i < kWindow; ++i)
        window[(std::size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / kWindow));

    juce::dsp::FFT fft (kFftOrder);
    std::vector<float> buffer (2 * kWindow);
    // Signals shorter than one window give an all-zero chroma, and a last partial window is left
    // out.
    for (std::size_t start = 0; start + kWindow <= mono.size(); start += kHop)
    {
        for (int i = 0; i < kWindow; ++i)
            buffer[(std::size_t) i] = mono[start + (std::size_t) i] * window[(std::size_t) i];
        // The transform works in place and needs twice the window's length, so the previous result
        // must be cleared from the upper half.
        std::fill (buffer.begin() + kWindow, buffer.end(), 0.0f);
        fft.performRealOnlyForwardTransform (buffer.data(), true);

        for (int k = 1; k <= kBins; ++k)
        {
            const int pc = classes[(std::size_t) k];
            if (pc < 0)
                continue;
            const float re = buffer[(std::size_t) (2 * k)];
            const float im = buffer[(std::size_t) (2 * k + 1)];
            chroma[(std::size_t) pc] += std::hypot (re, im);
        }
    }
    return chroma;
}

// Pearson correlation of the chroma rotated to `tonic` with a key profile;
// -1 when either side is flat.
double correlation (const std::array<double, 12>& chroma, int tonic, const std::array<double, 12>& profile)
{
    double meanX = 0, meanY = 0;
    for (int i = 0; i < 12; ++i)
    {
        // For tonic 9 the first step reads the A entry, so it meets the profile's tonic rating.
        meanX += chroma[(std::size_t) ((i + tonic) % 12)];
        meanY += profile[(std::size_t) i];
    }
    meanX /= 12.0;
    meanY /= 12.0;

    double xy = 0, xx = 0, yy = 0;
    for (int i = 0; i < 12; ++i)
    {
        const double x = chroma[(std::size_t) ((i + tonic) % 12)] - meanX;
        const double y = profile[(std::size_t) i] - meanY;
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    // Written as a negation so that NaN, from non-finite samples, also ends up here.
    if (! (xx > 0) || ! (yy > 0))
        return -1;
    return xy / std::sqrt (xx * yy);
}

} // namespace

void key (const std::vector<float>& mono, double rate, juce::String& keyName, juce::String& camelot)
{
    if (! (rate > 0) || ! std::isfinite (rate))
        return;

    const auto chroma = chromagram (mono, rate);

    double best = -2;
    int bestTonic = 0;
    bool bestMajor = true;
    for (int tonic = 0; tonic < 12; ++tonic)
        for (bool major : { true, false })
        {
            const double c = correlation (chroma, tonic, major ? kMajorProfile : kMinorProfile);
            if (c > best)
            {
                best = c;
                bestTonic = tonic;
                bestMajor = major;
            }
        }

    // Silence scores -1 on every key and so yields none.
    if (! (best >= kMinCorrelation))
        return;

    const auto t = (std::size_t) bestTonic;
    keyName = juce::String (kNames[t]) + (bestMajor ? " maj" : " min");
    camelot = juce::String (bestMajor ? kCamelotMajor[t] : kCamelotMinor[t]) + (bestMajor ? "B" : "A");
}

} // namespace corandel::analysis
