#include "intake/Analysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <numeric>

namespace corandel::analysis
{
namespace
{

constexpr int kFftOrder = 9;
constexpr int kWindow = 1 << kFftOrder;  // 512
constexpr int kHop = 64;
constexpr int kBins = kWindow / 2;       // bins 1 .. 256 are read
constexpr double kFrameTimeOffset = 409.6;  // 0.8 of the window after its start
constexpr int kPhaseBins = 48;
constexpr int kBeatBins = 240;

// log1p (x) for x >= 0 to within a few units in the last place of a float,
// without a call: ln (1 + x) from the exponent and a series in
// t = (m - 1) / (m + 1) of the mantissa m, taken in double. About four times
// as fast as the library's log1p, which dominated the onset curves.
inline float log1pOfPositive (float x)
{
    const double y = 1.0 + (double) x;
    std::uint64_t bits;
    std::memcpy (&bits, &y, sizeof bits);
    const int exponent = (int) ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy (&m, &bits, sizeof m);
    const bool high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    const double series = t * (2.0 + t2 * (2.0 / 3 + t2 * (2.0 / 5 + t2 * (2.0 / 7 + t2 * (2.0 / 9 + t2 * (2.0 / 11))))));
    return (float) ((exponent + (high ? 1 : 0)) * 0.6931471805599453 + series);
}

struct OnsetCurves
{
    std::vector<float> full, low;
};

// Spectral flux of the log magnitudes, full band and below about 170 Hz.
OnsetCurves spectralFlux (const std::vector<float>& x, double rate)
{
    OnsetCurves curves;
    if (x.size() <= 575)
        return curves;

    const auto frames = (std::size_t) ((x.size() - kWindow) / kHop);
    curves.full.resize (frames);
    curves.low.resize (frames);

    std::vector<float> window (kWindow);
    for (int i = 0; i < kWindow; ++i)
        window[(std::size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / kWindow));

    const int lowCeil = (int) std::ceil (87040.0 / rate);
    const int lowTop = std::min (lowCeil >= 3 ? lowCeil : 2, kBins);

    juce::dsp::FFT fft (kFftOrder);
    std::vector<float> buffer (2 * kWindow);
    std::vector<float> previous (kBins + 1, 0.0f);
    std::vector<float> rises (kBins + 1, 0.0f);
    std::vector<float> magnitudes (kBins + 1, 0.0f);

    for (std::size_t f = 0; f < frames; ++f)
    {
        const float* src = x.data() + f * kHop;
        for (int i = 0; i < kWindow; ++i)
            buffer[(std::size_t) i] = src[i] * window[(std::size_t) i];
        std::fill (buffer.begin() + kWindow, buffer.end(), 0.0f);
        fft.performRealOnlyForwardTransform (buffer.data(), true);

        // Split into plain loops over the bins so that the compiler can run
        // several bins at once.
        for (int k = 1; k <= kBins; ++k)
        {
            const double re = buffer[(std::size_t) (2 * k)];
            const double im = buffer[(std::size_t) (2 * k + 1)];
            // hypot without its overflow handling: the float inputs cannot
            // overflow a double sum of squares.
            magnitudes[(std::size_t) k] = (float) std::sqrt (re * re + im * im);
        }
        for (int k = 1; k <= kBins; ++k)
        {
            const float v = log1pOfPositive (100.0f * magnitudes[(std::size_t) k]);
            rises[(std::size_t) k] = std::max (v - previous[(std::size_t) k], 0.0f);
            previous[(std::size_t) k] = v;
        }

        float all = 0, low = 0;
        for (int k = 1; k <= lowTop; ++k)
            low += rises[(std::size_t) k];
        for (int k = 1; k <= kBins; ++k)
            all += rises[(std::size_t) k];
        curves.full[f] = all;
        curves.low[f] = low;
    }
    return curves;
}

// Each value minus the mean of about half a second around it, kept where
// positive: what stands out of its neighbourhood.
std::vector<float> rise (const std::vector<float>& curve, double framesPerSecond)
{
    int half = (int) (framesPerSecond / 4);
    if (half < 2)
        half = 1;

    const auto n = (std::ptrdiff_t) curve.size();
    std::vector<float> out (curve.size());
    // A running sum in double over the window: each value enters and
    // leaves it once, and the result differs from summing every window
    // afresh only by double rounding.
    double sum = 0;
    for (std::ptrdiff_t i = 0; i < std::min<std::ptrdiff_t> (n, half); ++i)
        sum += curve[(std::size_t) i];
    for (std::ptrdiff_t k = 0; k < n; ++k)
    {
        if (k + half < n)
            sum += curve[(std::size_t) (k + half)];
        if (k - half - 1 >= 0)
            sum -= curve[(std::size_t) (k - half - 1)];
        const auto lo = std::max<std::ptrdiff_t> (0, k - half);
        const auto hi = std::min<std::ptrdiff_t> (n - 1, k + half);
        const auto mean = (float) (sum / (double) (hi - lo + 1));
        out[(std::size_t) k] = std::max (curve[(std::size_t) k] - mean, 0.0f);
    }
    return out;
}

// Folds the curve onto one beat of `framesPerBeat` frames in `bins` bins.
std::vector<double> phaseHistogram (const std::vector<float>& curve, double framesPerBeat, int bins)
{
    std::vector<double> hist ((std::size_t) bins, 0.0);
    const double scale = bins / framesPerBeat;
    double phase = 0;
    // Neighbouring frames mostly share a bin: sum a run of them before
    // touching the histogram, which keeps the adds out of memory.
    int runBin = 0;
    double run = 0;
    for (float v : curve)
    {
        const int bin = std::clamp ((int) (scale * phase), 0, bins - 1);
        if (bin != runBin)
        {
            hist[(std::size_t) runBin] += run;
            runBin = bin;
            run = 0;
        }
        run += v;
        phase += 1;
        if (phase >= framesPerBeat)
            phase -= framesPerBeat;
    }
    hist[(std::size_t) runBin] += run;
    return hist;
}

// How sharply the onsets line up at a tempo: the strongest phase bin with
// half of each neighbour.
double phaseScore (const std::vector<float>& curve, double framesPerMinute, double bpm)
{
    const auto hist = phaseHistogram (curve, framesPerMinute / bpm, kPhaseBins);
    double best = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < kPhaseBins; ++k)
    {
        const double left = hist[(std::size_t) ((k + kPhaseBins - 1) % kPhaseBins)];
        const double right = hist[(std::size_t) ((k + 1) % kPhaseBins)];
        best = std::max (best, hist[(std::size_t) k] + 0.5 * (left + right));
    }
    return best;
}

// How wide the preference for tempi near 120 BPM is, in octaves: the
// autocorrelation pick and the choice among octaves lean on it; the choice
// of a level class only faintly, to part classes whose bars repeat equally.
constexpr double kOctavePreference = 0.9;
constexpr double kLevelPreference = 1.5;

// A log-normal preference for tempi near 120 BPM, `octaves` wide.
double tempoPreference (double bpm, double octaves)
{
    const double u = std::log2 (bpm / 120.0) / octaves;
    return std::exp (-u * u / 2.0);
}

// First estimate from the autocorrelation of the first 240 s, weighted
// towards 120 BPM; 0 when nothing periodic stands out.
double autocorrelationTempo (const std::vector<float>& a, double fps)
{
    const double perMinute = 60.0 * fps;
    const int maxLag = (int) std::ceil (perMinute / 60.0);
    const int minLag = (int) std::floor (perMinute / 200.0);
    if (minLag >= maxLag)
        return 0;

    const auto span = (std::ptrdiff_t) std::min<double> (std::trunc (240.0 * fps), (double) a.size());
    std::vector<double> acf ((std::size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        if (span - lag <= 0)
            continue;
        double sum = 0;
        for (std::ptrdiff_t i = 0; i < span - lag; ++i)
            sum += (double) a[(std::size_t) i] * a[(std::size_t) (i + lag)];
        acf[(std::size_t) lag] = sum / (double) (span - lag);
    }

    int bestLag = 0;
    double bestScore = -1;
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const double score = tempoPreference (perMinute / lag, kOctavePreference) * acf[(std::size_t) lag];
        if (score > bestScore)
        {
            bestScore = score;
            bestLag = lag;
        }
    }
    if (! (bestScore > 0))
        return 0;

    const double y0 = acf[(std::size_t) bestLag - 1];
    const double y1 = acf[(std::size_t) bestLag];
    const double y2 = acf[(std::size_t) bestLag + 1];
    const double den = y0 - 2.0 * y1 + y2;
    const double delta = std::abs (den) > 1e-12 ? std::clamp (0.5 * (y0 - y2) / den, -0.5, 0.5) : 0.0;
    return perMinute / (bestLag + delta);
}

// The autocorrelation of `a` over its first `span` frames at every lag up
// to `lags`, each divided by its count of products, through the FFT.
std::vector<double> longAutocorrelation (const std::vector<float>& a, std::size_t span, int lags)
{
    int order = 1;
    while ((std::size_t (1) << order) < 2 * span)
        ++order;
    const auto size = std::size_t (1) << order;
    std::vector<float> buffer (2 * size, 0.0f);
    std::copy (a.begin(), a.begin() + (std::ptrdiff_t) span, buffer.begin());

    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (buffer.data(), true);
    for (std::size_t k = 0; k <= size / 2; ++k)
    {
        const float re = buffer[2 * k], im = buffer[2 * k + 1];
        buffer[2 * k] = re * re + im * im;
        buffer[2 * k + 1] = 0.0f;
    }
    fft.performRealOnlyInverseTransform (buffer.data());

    std::vector<double> acf ((std::size_t) lags + 1, 0.0);
    for (int lag = 0; lag <= lags && (std::size_t) lag < span; ++lag)
        acf[(std::size_t) lag] = buffer[(std::size_t) lag] / (double) (span - (std::size_t) lag);
    return acf;
}

// Simple ratios at which syncopated figures (3-3-2, dotted hats, breakbeats,
// two-step, swung boom bap) can make the autocorrelation prefer a lag other
// than the beat, with the octaves.
constexpr double kLevelRatios[] = { 1.0, 0.5, 2.0, 3.0 / 4, 3.0 / 2, 3.0 / 8, 4.0 / 3, 2.0 / 3, 8.0 / 3,
                                    4.0 / 5, 8.0 / 5, 2.0 / 5, 5.0 / 4, 5.0 / 8, 5.0 / 2, 4.0 / 7, 8.0 / 7,
                                    7.0 / 4, 7.0 / 8, 5.0 / 6, 5.0 / 3, 6.0 / 5, 3.0 / 5 };

// The ratio with its octave taken out, in [1, 2): tempi of one class line
// their beats up, so SYNC still works between them.
double octaveClass (double ratio)
{
    double r = ratio;
    while (r >= 2.0 - 1e-9)
        r *= 0.5;
    while (r < 1.0 - 1e-9)
        r *= 2.0;
    return r;
}

struct Periodicities
{
    std::vector<double> all, kicks;
    double energyAll, energyKicks;

    // How much of the onsets, and of the kicks alone, repeat after `lag`
    // frames, read between the two nearest lags.
    double at (double lag) const { return interpolated (all, lag) / energyAll + interpolated (kicks, lag) / energyKicks; }

    // The same at the highest value within 1.5 % of `lag`: the first estimate
    // of the beat is about that far off, and so is its multiple at two bars.
    double near (double lag) const { return peakNear (all, lag) / energyAll + peakNear (kicks, lag) / energyKicks; }

    static double interpolated (const std::vector<double>& acf, double lag)
    {
        const auto i = (std::size_t) lag;
        if (i + 1 >= acf.size())
            return 0.0;
        const double q = lag - (double) i;
        return (1.0 - q) * acf[i] + q * acf[i + 1];
    }

    static double peakNear (const std::vector<double>& acf, double lag)
    {
        const double reach = std::max (1.0, 0.015 * lag);
        const auto lo = (std::size_t) std::max (0.0, std::ceil (lag - reach));
        const auto hi = std::min (acf.size() - 1, (std::size_t) std::floor (lag + reach));
        double best = 0.0;
        for (auto i = lo; i <= hi; ++i)
            best = std::max (best, acf[i]);
        return best;
    }
};

// What a listener counts: a bar of four beats whose onsets come back after
// one and two bars, the kicks included. A level at 3/4 or 5/4 of the beat
// divides the bar into pieces that do not repeat, so its bars score low even
// when its beat matches the hats.
double barPeriodicity (const Periodicities& p, double lag)
{
    return p.near (lag) + p.near (2 * lag) + 2 * p.near (4 * lag) + 2 * p.near (8 * lag);
}

// Among the octaves of one class, the beat nearest 120 BPM with the
// periodicity at one, two and four beats. Read at the exact multiples of the
// estimate, so that the long lags of a slower octave count only where the
// estimate holds over them: dance tempi keep their beat, not its half.
double octaveScore (const Periodicities& p, double lag, double bpm)
{
    return tempoPreference (bpm, kOctavePreference) * (p.at (lag) + p.at (2 * lag) + p.at (4 * lag));
}

// The metrical level: first the class of tempi whose bars repeat best, with
// only a faint preference for moderate tempi to part levels whose bars repeat
// equally well (the preference for 120 that picks the octave would pull slow
// grooves up to 4/3 or 5/4 of their beat); then, within that class, the octave.
double metricalLevel (const std::vector<float>& a, const std::vector<float>& b, double fps, double bpm0)
{
    const double perMinute = 60.0 * fps;
    const double slowest = std::ceil (perMinute / 60.0);
    const double fastest = std::floor (perMinute / 200.0);

    const auto span = (std::size_t) std::min<double> (std::trunc (240.0 * fps), (double) a.size());
    const int lags = (int) (8 * slowest) + 2;
    Periodicities p { longAutocorrelation (a, span, lags), longAutocorrelation (b, span, lags), 1.0, 1.0 };
    p.energyAll = p.all[0] > 0 ? p.all[0] : 1.0;
    p.energyKicks = p.kicks[0] > 0 ? p.kicks[0] : 1.0;

    const auto inRange = [&] (double ratio)
    {
        const double lag = perMinute / (bpm0 * ratio);
        return lag >= fastest && lag <= slowest;
    };

    double bestClass = 1.0, bestBars = -1;
    for (double ratio : kLevelRatios)
    {
        if (! inRange (ratio))
            continue;
        const double bars = tempoPreference (bpm0 * ratio, kLevelPreference) * barPeriodicity (p, perMinute / (bpm0 * ratio));
        if (bars > bestBars)
        {
            bestBars = bars;
            bestClass = octaveClass (ratio);
        }
    }

    double best = bpm0, bestScore = -1;
    for (double ratio : kLevelRatios)
    {
        if (! inRange (ratio) || std::abs (octaveClass (ratio) - bestClass) > 1e-6)
            continue;
        const double t = bpm0 * ratio;
        const double score = octaveScore (p, perMinute / t, t);
        if (score > bestScore)
        {
            bestScore = score;
            best = t;
        }
    }
    return best;
}

struct Candidate
{
    double bpm;
    double score;
};

// Steps from `from` up to `to`, keeping the first strictly better score.
Candidate scan (const std::vector<float>& a, double perMinute, double from, double to, double step, Candidate best)
{
    for (double t = from; t <= to; t += step)
    {
        const double s = phaseScore (a, perMinute, t);
        if (s > best.score)
            best = { t, s };
    }
    return best;
}

double refineTempo (const std::vector<float>& a, double perMinute, double bpm0)
{
    const auto coarse = scan (a, perMinute, 0.97 * bpm0, 1.03 * bpm0, 0.02, { bpm0, -1.0 });
    const auto fine = scan (a, perMinute, coarse.bpm - 0.06, coarse.bpm + 0.06, 0.005, coarse);

    const double whole = detail::roundHalfAway (fine.bpm);
    if (std::abs (fine.bpm - whole) < 0.04 && phaseScore (a, perMinute, whole) >= 0.97 * fine.score)
        return whole;
    return detail::roundHalfAway (100.0 * fine.bpm) / 100.0;
}

// Where in the beat the downbeat lies, as a fraction of a beat. The onsets
// are folded over a bar of four beats: the downbeat is the place with a kick
// on it and the backbeats (snares, claps: all onsets) one and three beats
// later. So a syncopated kick off the beat, which a fold over one beat would
// take, cannot pull the grid there.
double downbeatPhase (const std::vector<float>& all, const std::vector<float>& kicks, double framesPerBeat)
{
    constexpr int perBeat = 48, bins = 4 * perBeat;
    const auto normalised = [&] (const std::vector<float>& curve)
    {
        auto hist = phaseHistogram (curve, 4.0 * framesPerBeat, bins);
        const double sum = std::accumulate (hist.begin(), hist.end(), 0.0);
        for (auto& h : hist)
            h = sum > 0 ? h / sum : 0.0;
        return hist;
    };
    const auto histAll = normalised (all);
    const auto histKicks = normalised (kicks);
    const auto near = [&] (const std::vector<double>& hist, int bin)
    {
        return hist[(std::size_t) ((bin - 1 + bins) % bins)] + hist[(std::size_t) (bin % bins)]
             + hist[(std::size_t) ((bin + 1) % bins)];
    };

    int best = 0;
    double bestScore = -1;
    for (int x = 0; x < bins; ++x)
    {
        const double score = near (histKicks, x) + near (histAll, x + perBeat) + near (histAll, x + 3 * perBeat);
        if (score > bestScore)
        {
            bestScore = score;
            best = x;
        }
    }
    return (best % perBeat + 0.5) / perBeat;
}

double findFirstBeat (const std::vector<float>& a, const std::vector<float>& b,
                      double perMinute, double bpm, double rate)
{
    const double framesPerBeat = perMinute / bpm;
    const double sumA = std::accumulate (a.begin(), a.end(), 0.0);
    const double sumB = std::accumulate (b.begin(), b.end(), 0.0);
    const auto& curve = sumB > 0.02 * sumA ? b : a;

    // The strongest place of the one-beat fold within an eighth of a beat of
    // the downbeat, then its centre of mass.
    const auto hist = phaseHistogram (curve, framesPerBeat, kBeatBins);
    const int centre = (int) (downbeatPhase (a, curve, framesPerBeat) * kBeatBins);
    int peak = centre;
    for (int j = -kBeatBins / 8; j <= kBeatBins / 8; ++j)
    {
        const int bin = (centre + j + kBeatBins) % kBeatBins;
        if (hist[(std::size_t) bin] > hist[(std::size_t) ((peak + kBeatBins) % kBeatBins)])
            peak = centre + j;
    }

    double total = 0, moment = 0;
    for (int j = -3; j <= 3; ++j)
    {
        const double h = hist[(std::size_t) ((peak + j + 2 * kBeatBins) % kBeatBins)];
        total += h;
        moment += h * (peak + j + 0.5);
    }
    const double pos = total > 0 ? moment / total : peak + 0.5;

    const double seconds = ((pos / kBeatBins) * framesPerBeat * kHop + kFrameTimeOffset) / rate;
    return detail::phaseInBeat (seconds, 60.0 / bpm);
}

} // namespace

namespace detail
{

void tempo (const std::vector<float>& mono, double rate, double& bpm, double& firstBeat)
{
    bpm = 0;
    firstBeat = 0;
    if (! (rate > 0))
        return;

    const double fps = rate / kHop;
    const auto flux = spectralFlux (mono, rate);
    const auto a = rise (flux.full, fps);
    const auto b = rise (flux.low, fps);
    if ((double) a.size() < std::trunc (8.0 * fps) || a.empty())
        return;

    const double perMinute = 60.0 * fps;
    const double bpm0 = autocorrelationTempo (a, fps);
    if (! (bpm0 > 0) || ! std::isfinite (bpm0))
        return;

    const double found = refineTempo (a, perMinute, metricalLevel (a, b, fps, bpm0));
    if (! (found > 1) || ! std::isfinite (found))
        return;

    const double first = findFirstBeat (a, b, perMinute, found, rate);
    if (! std::isfinite (first))
        return;

    bpm = found;
    firstBeat = first;
}

} // namespace detail

} // namespace corandel::analysis
