#include "intake/Analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corandel::analysis
{
namespace
{

constexpr double kBinsPerSecond = 150.0;
constexpr double kDecimatedRate = 11025.0;
constexpr int kKeyMinSamples = 16384;

bool cancelled (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load();
}

// Reads channels 0 and 1, or channel 0 twice for a mono buffer.
struct Channels
{
    explicit Channels (const juce::AudioBuffer<float>& audio)
        : left (audio.getReadPointer (0)),
          right (audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0)),
          length (audio.getNumSamples())
    {
    }

    const float* left;
    const float* right;
    int length;
};

std::uint8_t waveByte (float peak)
{
    const float v = peak < 1.0f ? 255.0f * peak : 255.0f;
    return (std::uint8_t) std::clamp (std::round (v), 0.0f, 255.0f);
}

// Two cascaded one-pole low-passes; the second stage is the output.
struct TwoPole
{
    float a = 0, s1 = 0, s2 = 0;

    float step (float x)
    {
        s1 += (x - s1) * a;
        s2 += (s1 - s2) * a;
        return s2;
    }
};

// Fills the three-band waveform. Returns false when the audio holds a sample
// that is not finite; such samples are drawn as silence so that the filters
// keep working for the rest of the track.
bool buildWaveform (const Channels& ch, double sr, std::vector<WaveBin>& wave)
{
    const double samplesPerBin = sr / kBinsPerSecond;
    const auto n = (std::int64_t) ch.length;
    const auto bins = (std::size_t) std::ceil ((double) n / samplesPerBin);
    wave.assign (bins, WaveBin {});

    TwoPole low { (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 220.0 / sr)) };
    TwoPole upper { (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 3000.0 / sr)) };
    bool finite = true;

    for (std::size_t j = 0; j < bins; ++j)
    {
        const auto begin = (std::int64_t) ((double) j * samplesPerBin);
        const auto end = std::min ((std::int64_t) ((double) (j + 1) * samplesPerBin), n);
        float pLow = 0, pMid = 0, pHigh = 0;

        for (auto i = begin; i < end; ++i)
        {
            float x = (ch.left[i] + ch.right[i]) * 0.5f;
            if (! std::isfinite (x))
            {
                finite = false;
                x = 0.0f;
            }
            const float l = low.step (x);
            const float u = upper.step (x);
            pLow = std::max (pLow, std::abs (l));
            pMid = std::max (pMid, std::abs (u - l));
            pHigh = std::max (pHigh, std::abs (x - u));
        }

        wave[j] = { waveByte (pLow), waveByte (pMid), waveByte (pHigh) };
    }
    return finite;
}

double energy (const Channels& ch, std::int64_t begin, std::int64_t end)
{
    double sum = 0;
    for (auto i = begin; i < end; ++i)
        sum += (double) ch.left[i] * ch.left[i] + (double) ch.right[i] * ch.right[i];
    return sum;
}

void measureLoudness (const Channels& ch, double sr, Analysis& out)
{
    const int blockLength = (int) (0.4 * sr);
    const int hop = (int) (0.1 * sr);
    if (blockLength <= 0 || hop <= 0 || ch.length < blockLength)
        return;

    // A block is whole hops plus a remainder; the hops' energies are summed
    // once, so overlapping blocks do not square each sample four times.
    const int wholeHops = blockLength / hop;
    const int remainder = blockLength % hop;
    std::vector<double> hopEnergies ((std::size_t) (ch.length / hop));
    for (std::size_t c = 0; c < hopEnergies.size(); ++c)
        hopEnergies[c] = energy (ch, (std::int64_t) c * hop, (std::int64_t) (c + 1) * hop);

    std::vector<double> meanSquares;
    for (std::int64_t b = 0; b * hop <= ch.length - blockLength; ++b)
    {
        const auto first = hopEnergies.begin() + (std::ptrdiff_t) b;
        const auto tail = (b + wholeHops) * hop;
        const double sum = std::accumulate (first, first + wholeHops, 0.0) + energy (ch, tail, tail + remainder);
        meanSquares.push_back (sum / (2.0 * blockLength));
    }

    double gatedSum = 0;
    int gatedCount = 0;
    for (double ms : meanSquares)
        if (ms > 1e-7)
        {
            gatedSum += ms;
            ++gatedCount;
        }
    if (gatedCount == 0)
        return;

    const double m = gatedSum / gatedCount;
    if (! (m > 0) || ! std::isfinite (m))
        return;

    double keptSum = 0;
    int keptCount = 0;
    for (double ms : meanSquares)
        if (ms > 0.1 * m)
        {
            keptSum += ms;
            ++keptCount;
        }
    const double k = keptCount > 0 ? keptSum / keptCount : 0.0;

    out.loudness = (float) (10.0 * std::log10 (std::max (k, 1e-12)));
    out.autoGain = out.loudness > -90.0f ? std::clamp (-11.0f - out.loudness, -12.0f, 12.0f) : 0.0f;
}

} // namespace

namespace detail
{

std::vector<float> decimate (const juce::AudioBuffer<float>& audio, double sampleRate, double& rate)
{
    if (audio.getNumChannels() < 1 || ! (sampleRate > 0))
    {
        rate = sampleRate;
        return {};
    }

    int factor = (int) detail::roundHalfAway (sampleRate / kDecimatedRate);
    if (factor < 2)
        factor = 1;
    rate = sampleRate / factor;

    const Channels ch (audio);
    std::vector<float> mono ((std::size_t) (ch.length / factor));
    for (std::size_t j = 0; j < mono.size(); ++j)
    {
        float sum = 0;
        const auto begin = (std::int64_t) j * factor;
        for (auto i = begin; i < begin + factor; ++i)
            sum += ch.left[i] + ch.right[i];
        mono[j] = sum * 0.5f / (float) factor;
    }
    return mono;
}

} // namespace detail

Analysis analyse (const juce::AudioBuffer<float>& audio, double sampleRate, const std::atomic<bool>* cancel)
{
    Analysis out;

    // Nothing can be measured without a channel or a usable rate; the record
    // stays empty and counts as having passed the grid stage without a grid.
    if (audio.getNumChannels() < 1 || ! std::isfinite (sampleRate) || sampleRate < detail::kLowestSampleRate)
    {
        out.snap = true;
        return out;
    }

    const Channels ch (audio);
    const bool finite = buildWaveform (ch, sampleRate, out.wave);
    if (cancelled (cancel))
        return out;

    // A sample that is not finite spoils every sum over the track: such audio
    // keeps its waveform and gets no loudness, grid or key.
    if (! finite)
    {
        out.snap = true;
        return out;
    }

    measureLoudness (ch, sampleRate, out);

    double rate = 0;
    const auto mono = detail::decimate (audio, sampleRate, rate);
    if (cancelled (cancel))
        return out;

    out.bpm = 0;
    out.firstBeat = 0;
    detail::tempo (mono, rate, out.bpm, out.firstBeat);
    if (cancelled (cancel))
        return out;

    if (out.bpm > 1)
    {
        double fittedBpm = out.bpm, fittedFirst = out.firstBeat;
        snapGrid (audio, sampleRate, out.bpm, out.firstBeat, fittedBpm, fittedFirst);
        out.bpm = fittedBpm;
        out.firstBeat = fittedFirst;
    }
    out.snap = true;

    out.key = {};
    out.camelot = {};
    if (mono.size() >= (std::size_t) kKeyMinSamples)
        key (mono, rate, out.key, out.camelot);

    return out;
}

} // namespace corandel::analysis
