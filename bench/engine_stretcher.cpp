#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

// Rubber Band's engines and options side by side, one stereo deck each, so
// that the key-lock stretcher's choice can be read off: the cost of one
// 512-frame output block at 48 kHz and time ratio 0.9446 (a 44.1 kHz track
// at +5.86 % on a 48 kHz device), and what a steady 440 Hz tone leaves over
// after stretching (the residual beside the best-fitting sine, in dB).
namespace
{
using RB = RubberBand::RubberBandStretcher;

constexpr double kRate = 48000, kRatio = 0.9446;
constexpr int kBlock = 512, kMaxFeed = 4096;

struct Choice
{
    const char* name;
    RB::Options options;
};

constexpr RB::Options kBase = RB::OptionProcessRealTime | RB::OptionThreadingNever | RB::OptionPitchHighQuality;
constexpr RB::Options kR2 = kBase | RB::OptionEngineFaster;
constexpr RB::Options kR3 = kBase | RB::OptionEngineFiner;

const Choice kChoices[] = {
    { "R3 short, channels together (in use)", kR3 | RB::OptionWindowShort | RB::OptionChannelsTogether },
    { "R3 short, channels apart", kR3 | RB::OptionWindowShort },
    { "R3 standard window", kR3 | RB::OptionChannelsTogether },
    { "R2 standard, transients mixed", kR2 | RB::OptionTransientsMixed },
    { "R2 standard, mixed, channels together", kR2 | RB::OptionTransientsMixed | RB::OptionChannelsTogether },
    { "R2 standard, transients smooth", kR2 | RB::OptionTransientsSmooth },
    { "R2 standard, transients crisp", kR2 | RB::OptionTransientsCrisp },
    { "R2 standard, mixed, phase independent", kR2 | RB::OptionTransientsMixed | RB::OptionPhaseIndependent },
    { "R2 standard, mixed, soft detector", kR2 | RB::OptionTransientsMixed | RB::OptionDetectorSoft },
    { "R2 standard, mixed, smoothing off", kR2 | RB::OptionTransientsMixed | RB::OptionSmoothingOff },
    { "R2 short, transients mixed", kR2 | RB::OptionWindowShort | RB::OptionTransientsMixed },
    { "R2 short, transients smooth", kR2 | RB::OptionWindowShort | RB::OptionTransientsSmooth },
};

// One stretcher fed what it asks for, one output block at a time.
struct Stretch
{
    explicit Stretch (RB::Options options) : rb ((size_t) kRate, 2, options, kRatio, 1.0)
    {
        rb.setMaxProcessSize (kMaxFeed);
        std::vector<float> silence (rb.getPreferredStartPad(), 0.0f);
        const float* pad[2] = { silence.data(), silence.data() };
        rb.process (pad, silence.size(), false);
        toDrop = (int) rb.getStartDelay();
    }

    // A kick on every beat over noise and a low tone, or the plain tone.
    float source (std::int64_t i) const
    {
        const double tone = 0.5 * std::sin (2 * M_PI * 440.0 * (double) i / kRate);
        if (! beats)
            return (float) tone;
        const double t = (double) (i % 22500) / kRate;
        const double noise = ((double) ((i * 1103515245 + 12345) & 0xffff) / 32768.0 - 1.0) * 0.08;
        return (float) (0.7 * std::exp (-t * 30.0) * std::sin (2 * M_PI * 55.0 * t) + noise + 0.1 * tone);
    }

    // Returns the frames retrieved, at most kBlock, into outL/outR.
    int block()
    {
        while (rb.available() < kBlock)
        {
            const int count = std::clamp ((int) rb.getSamplesRequired(), 1, kMaxFeed);
            for (int i = 0; i < count; ++i)
            {
                inL[(size_t) i] = source (fed + i);
                inR[(size_t) i] = 0.7f * inL[(size_t) i];
            }
            const float* in[2] = { inL.data(), inR.data() };
            rb.process (in, (size_t) count, false);
            fed += count;
        }
        float* out[2] = { outL.data(), outR.data() };
        return (int) rb.retrieve (out, kBlock);
    }

    RB rb;
    bool beats = true;
    int toDrop = 0;
    std::int64_t fed = 0;
    std::vector<float> inL = std::vector<float> (kMaxFeed), inR = std::vector<float> (kMaxFeed);
    std::vector<float> outL = std::vector<float> (kBlock), outR = std::vector<float> (kBlock);
};

// The worst residual of a stretched 440 Hz tone against the sine that fits
// it best, over 0.1 s windows of 2 to 12 s.
double toneResidualDb (RB::Options options)
{
    Stretch s (options);
    s.beats = false;
    std::vector<float> heard;
    while (heard.size() < (size_t) (12 * kRate))
    {
        const int got = s.block();
        const int dropped = std::min (s.toDrop, got);
        s.toDrop -= dropped;
        heard.insert (heard.end(), s.outL.begin() + dropped, s.outL.begin() + got);
    }
    constexpr int kWindow = 4800;
    double worst = -300;
    for (size_t w = (size_t) (2 * kRate); w + kWindow <= heard.size(); w += kWindow)
    {
        double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
        for (int i = 0; i < kWindow; ++i)
        {
            const double phase = 2 * M_PI * 440.0 * (double) (w + (size_t) i) / kRate;
            const double c = std::cos (phase), sn = std::sin (phase), x = heard[w + (size_t) i];
            cc += c * c, ss += sn * sn, cs += c * sn, xc += x * c, xs += x * sn;
        }
        const double det = cc * ss - cs * cs, a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
        double error = 0, power = 0;
        for (int i = 0; i < kWindow; ++i)
        {
            const double phase = 2 * M_PI * 440.0 * (double) (w + (size_t) i) / kRate;
            const double fit = a * std::cos (phase) + b * std::sin (phase), x = heard[w + (size_t) i];
            error += (x - fit) * (x - fit);
            power += fit * fit;
        }
        worst = std::max (worst, 10 * std::log10 (error / power + 1e-30));
    }
    return worst;
}

void stretcherChoice (benchmark::State& state)
{
    const auto& choice = kChoices[state.range (0)];
    Stretch s (choice.options);
    for (int i = 0; i < 200; ++i)
        s.block();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (s.block());
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    const double share = 100.0 * seconds / (double) std::max<benchmark::IterationCount> (state.iterations(), 1) / (kBlock / kRate);
    state.counters["block_share_pct"] = share;
    const double residual = toneResidualDb (choice.options);
    state.counters["tone_residual_db"] = residual;
    state.SetLabel (std::string (choice.name) + ": " + std::to_string (share).substr (0, 5) + " % of a block per deck, tone residual " + std::to_string ((int) std::lround (residual)) + " dB");
}
} // namespace

BENCHMARK (stretcherChoice)->DenseRange (0, (int) std::size (kChoices) - 1)->Unit (benchmark::kMicrosecond);
