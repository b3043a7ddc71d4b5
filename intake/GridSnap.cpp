#include "intake/Analysis.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace corandel::analysis
{
namespace
{

constexpr int kMaxPasses = 4;

// Above this a beat lasts under 60 ms and every score would visit so many
// points that a nonsense grid (a corrupt import, say) could stall the caller.
constexpr double kHighestBpm = 1000.0;

// The track reduced to about 1 kHz: what every score of the snap reads.
struct Envelope
{
    double rate = 0;                 // frames per second
    std::size_t frames = 0;
    std::vector<float> bass;         // level below 160 Hz
    std::vector<float> kick;         // rises of the bass level
    std::vector<float> onset;        // rises of the full level over its recent past
    std::optional<std::vector<float>> weighted;  // onsets scaled by the bass nearby

    double perMinute() const { return 60.0 * rate; }
};

// Fills bass and full levels; false when the audio holds samples that are
// not finite, which leave nothing to fit onto.
bool levels (const juce::AudioBuffer<float>& audio, double sampleRate, int m,
             std::vector<float>& bass, std::vector<float>& full)
{
    const float* c0 = audio.getReadPointer (0);
    const float* c1 = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
    const auto frames = (std::size_t) (audio.getNumSamples() / m);
    bass.resize (frames);
    full.resize (frames);

    const auto a = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 160.0 / sampleRate));
    float s1 = 0, s2 = 0;
    for (std::size_t j = 0; j < frames; ++j)
    {
        double bassSum = 0, fullSum = 0;
        const auto begin = (std::int64_t) j * m;
        for (auto i = begin; i < begin + m; ++i)
        {
            const float x = (c0[i] + c1[i]) * 0.5f;
            s1 += (x - s1) * a;
            s2 += (s1 - s2) * a;
            bassSum += (double) s2 * s2;
            fullSum += (double) x * x;
        }
        if (! std::isfinite (bassSum) || ! std::isfinite (fullSum))
            return false;
        bass[j] = (float) std::sqrt (bassSum / m);
        full[j] = (float) std::sqrt (fullSum / m);
    }
    return true;
}

std::vector<float> kickCurve (const std::vector<float>& bass)
{
    const auto n = bass.size();
    std::vector<float> kick (n, 0.0f);
    if (n >= 5)
        for (std::size_t j = 4; j < n; ++j)
            kick[j - 2] = std::max (bass[j] - bass[j - 4], 0.0f);
    return kick;
}

// Log ratio of the level of two frames over the ten before them, scaled down
// where the level is below the track's median.
std::vector<float> onsetCurve (const std::vector<float>& full)
{
    const auto n = full.size();
    std::vector<float> onset (n, 0.0f);
    if (n < 14)
        return onset;

    std::vector<float> sorted (full);
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) (n / 2), sorted.end());
    const float floor = std::max (sorted[n / 2], 1e-5f);

    // The small offset on every level is added to the means, not into the
    // running sums, so that silence gives a ratio of exactly 1 rather than
    // the rounding noise of a long sum.
    constexpr double offset = 1e-5;
    std::vector<double> running (n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        running[k + 1] = running[k] + full[k];

    for (std::size_t j = 12; j <= n - 2; ++j)
    {
        const double recent = (running[j + 2] - running[j]) / 2.0 + offset;
        const double past = (running[j - 2] - running[j - 12]) / 10.0 + offset;
        const double g = std::log (recent / past);
        if (g > 0)
            onset[j] = (float) (std::min (recent / floor, 1.0) * g);
    }
    return onset;
}

bool buildEnvelope (const juce::AudioBuffer<float>& audio, double sampleRate, Envelope& env)
{
    int m = (int) detail::roundHalfAway (sampleRate / 1000.0);
    if (m < 2)
        m = 1;
    env.rate = sampleRate / m;

    std::vector<float> full;
    if (! levels (audio, sampleRate, m, env.bass, full))
        return false;
    env.frames = full.size();
    env.kick = kickCurve (env.bass);
    env.onset = onsetCurve (full);
    return true;
}

// The onset curve scaled by the strongest bass level over the next 30 ms,
// so that onsets with a kick under them count most.
const std::vector<float>& weightedOnsets (Envelope& env)
{
    if (env.weighted)
        return *env.weighted;

    auto& curve = env.weighted.emplace (env.onset);
    const auto n = env.frames;
    const float mx = std::max (*std::max_element (env.bass.begin(), env.bass.end()), 1e-9f);
    if (n >= 31)
        for (std::size_t j = 0; j <= n - 31; ++j)
        {
            float w = 0;
            for (std::size_t t = 0; t < 10; ++t)
                w = std::max (w, env.bass[j + 3 * t]);
            curve[j] *= (w / mx + 0.25f);
        }
    return curve;
}

// The curve summed at every beat of the grid, linearly interpolated.
double score (const std::vector<float>& curve, double rate, double firstBeat, double framesPerBeat)
{
    double p = rate * firstBeat;
    // A far-off first beat is reduced in one step rather than beat by beat.
    if (std::abs (p) > 4.0 * framesPerBeat)
        p = std::fmod (p, framesPerBeat);
    while (p - framesPerBeat >= 0)
        p -= framesPerBeat;
    while (p < 0)
        p += framesPerBeat;

    const double last = (double) curve.size() - 2.0;
    double sum = 0;
    for (; p < last; p += framesPerBeat)
    {
        const auto i = (std::size_t) p;
        const auto q = (float) (p - (double) i);
        sum += (1.0f - q) * curve[i] + q * curve[i + 1];
    }
    return sum;
}

struct Grid
{
    double bpm;
    double first;
};

struct PassResult
{
    Grid grid;
    double ratio;
};

// Best first beat over offsets from `from`, `step` apart, while offset < `below`.
double bestPhase (const std::vector<float>& curve, double rate, double from, double below,
                  double step, double framesPerBeat, double& bestScore)
{
    double phase = from;
    bestScore = -1;
    for (int k = 0;; ++k)
    {
        const double o = k * step;
        if (! (o < below))
            break;
        const double s = score (curve, rate, from + o, framesPerBeat);
        if (s > bestScore)
        {
            bestScore = s;
            phase = from + o;
        }
    }
    return phase;
}

PassResult pass (Envelope& env, Grid start, bool firstPass)
{
    const double b = start.bpm, d = start.first;
    const double M = env.perMinute();
    const double per = M / b;
    const double e = env.rate;

    // Do the kicks land on the beat rather than between?
    double ac = d;
    if (firstPass)
    {
        double unused = 0;
        ac = bestPhase (env.kick, e, d, 60.0 / b, 0.002, per, unused);
    }
    const double on = score (env.kick, e, ac, per);
    const double off = score (env.kick, e, ac + 30.0 / b, per);
    const bool kicksOnBeat = on > 3.0 * off;

    const auto& curve = kicksOnBeat ? weightedOnsets (env) : env.onset;
    const double s0 = score (curve, e, d, per);

    double w = d;
    if (firstPass && kicksOnBeat)
    {
        double best = -1;
        const double bp = bestPhase (curve, e, d, 60.0 / b, 0.001, per, best);
        if (1.05 * s0 < best)
            w = bp;
    }

    // Tempo scan: +-0.3 % in 0.02 % steps, each over a fifth of a beat.
    double Y = score (curve, e, w, per);
    double bestW = w, bestT = b;
    for (int k = -15; k <= 15; ++k)
    {
        const double t = (1.0 + 0.0002 * k) * b;
        const double h = std::min (12.0 / t, 0.12);
        for (int i = 0;; ++i)
        {
            const double o = -h + i * 0.001;
            if (! (o <= h + 0.0001))
                break;
            const double s = score (curve, e, w + o, M / t);
            if (s > Y)
            {
                Y = s;
                bestW = w + o;
                bestT = t;
            }
        }
    }

    // The same window at the pass's own tempo, to keep the tempo unless the
    // change wins clearly.
    const double hb = std::min (12.0 / b, 0.12);
    double best0 = 0, phase0 = w;
    for (int i = 0;; ++i)
    {
        const double o = -hb + i * 0.001;
        if (! (o <= hb + 0.0001))
            break;
        const double s = score (curve, e, w + o, per);
        if (s > best0)
        {
            best0 = s;
            phase0 = w + o;
        }
    }

    double K = bestT, W = bestW, V = Y;
    if (1.03 * best0 > Y)
    {
        K = b;
        W = phase0;
        V = best0;
    }

    // Fine walk in quarter milliseconds; each step starts from the last move.
    for (int i = 0;; ++i)
    {
        const double u = -0.001 + i * 0.00025;
        if (! (u <= 0.00101))
            break;
        const double s = score (curve, e, W + u, M / K);
        if (s > V)
        {
            V = s;
            W = W + u;
        }
    }

    double J = K, S = W;
    const double whole = detail::roundHalfAway (K);
    if (std::abs (whole - K) < 0.05)
    {
        double best = 0, at = W;
        for (int i = 0;; ++i)
        {
            const double y = -0.004 + i * 0.00025;
            if (! (y <= 0.00401))
                break;
            const double s = score (curve, e, W + y, M / whole);
            if (s > best)
            {
                best = s;
                at = W + y;
            }
        }
        if (best >= 0.995 * V)
        {
            J = whole;
            S = at;
            V = std::max (best, V);
        }
    }

    const double P = detail::phaseInBeat (S, 60.0 / J);

    const double ratio = s0 > 0 ? V / s0 : 1.0;
    return { { J, P }, std::isfinite (ratio) ? std::max (ratio, 1.0) : 1.0 };
}

bool movedLessThanHalfMs (Grid from, Grid to)
{
    const double beat = 60.0 / to.bpm;
    const double shift = to.first - from.first;
    return std::abs (shift - detail::roundHalfAway (shift / beat) * beat) < 0.0005
        && std::abs (to.bpm - from.bpm) < 1e-6;
}

} // namespace

double snapGrid (const juce::AudioBuffer<float>& audio, double sampleRate, double bpm, double firstBeat,
                 double& outBpm, double& outFirstBeat)
{
    outBpm = bpm;
    outFirstBeat = firstBeat;

    const bool usable = std::isfinite (bpm) && bpm > 1 && bpm <= kHighestBpm
                     && std::isfinite (firstBeat) && std::isfinite (sampleRate) && sampleRate >= detail::kLowestSampleRate
                     && audio.getNumChannels() >= 1
                     && (double) audio.getNumSamples() >= 4.0 * std::trunc (sampleRate);
    if (! usable)
        return 1.0;

    Envelope env;
    if (! buildEnvelope (audio, sampleRate, env) || env.frames < 3)
        return 1.0;

    Grid grid { bpm, firstBeat };
    double ratio = 1.0;
    for (int p = 0; p < kMaxPasses; ++p)
    {
        // A pass rounded the tempo down to 1 BPM or less: no grid left to fit.
        if (grid.bpm <= 1)
            break;
        const auto result = pass (env, grid, p == 0);
        ratio *= result.ratio;
        const bool settled = movedLessThanHalfMs (grid, result.grid);
        grid = result.grid;
        if (settled)
            break;
    }

    outBpm = grid.bpm;
    outFirstBeat = grid.first;
    return ratio;
}

} // namespace corandel::analysis
