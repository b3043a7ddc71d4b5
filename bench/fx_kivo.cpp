#include "fx/MixFxKnob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000;
constexpr int kBlock = 512;
constexpr float kKnob = 0.8f; // the slot benchmarks' knob: LIGHT on, long decay
const double kBlockSeconds = kBlock / kRate;

// Something like music: a kick, a bass line and a chord, different per channel.
float musicAt (long i, int channel)
{
    const double t = (double) i / kRate;
    const double beat = std::fmod (t, 0.5);
    const double kick = std::sin (6.283185307179586 * 55 * beat) * std::exp (-beat / 0.15);
    const double bass = 0.3 * std::sin (6.283185307179586 * (82.4 + 10 * channel) * t);
    const double chord = 0.1 * (std::sin (1382.0 * t) + std::sin (1742.0 * t) + std::sin (2073.0 * t));
    return (float) (0.5 * kick + bass + chord);
}

// One mixer channel running KIVO through its slot, as the strip does.
struct KivoChannel
{
    explicit KivoChannel (int index) : channel (index)
    {
        fx1.prepare (kRate);
        fx2.prepare (kRate);
        fx1.ensureTimeEffects (tarn::kSuiteKivo);
        level.prepare (kRate);
        level.setRampLength (0);
    }

    // One block of music (or silence) through the effect; returns its seconds.
    double block (bool music)
    {
        for (int i = 0; i < kBlock; ++i)
            left[(size_t) i] = right[(size_t) i] = music ? musicAt (clock + i, channel) : 0.0f;
        clock += kBlock;
        const auto start = std::chrono::steady_clock::now();
        const auto begin = corandel::mixFxBegin (level, lastFx, &fx1, &fx2, kKnob, true, true, 0, 126.0f, kRate);
        for (int i = 0; i < kBlock; ++i)
        {
            const float m = level.next();
            if (m > 0)
                corandel::mixFxProcess (&fx1, &fx2, begin.pick, m, begin.samplesPerBeat, left[(size_t) i],
                                        right[(size_t) i]);
        }
        benchmark::DoNotOptimize (left.data());
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    int channel;
    tarn::InsertFx fx1, fx2;
    corandel::MixFxLevel level;
    int lastFx = -1;
    long clock = 0;
    std::vector<float> left = std::vector<float> (kBlock), right = std::vector<float> (kBlock);
};

// Four KIVO channels with music, as a share of a 512-sample block at 48 kHz
// (budget: 25 %).
void fourKivoChannels (benchmark::State& state)
{
    std::vector<std::unique_ptr<KivoChannel>> channels;
    for (int c = 0; c < 4; ++c)
        channels.push_back (std::make_unique<KivoChannel> (c));
    for (int warm = 0; warm < 200; ++warm)
        for (auto& ch : channels)
            ch->block (true);

    double seconds = 0;
    for (auto _ : state)
        for (auto& ch : channels)
            seconds += ch->block (true);
    const double share = 100.0 * seconds / (double) state.iterations() / kBlockSeconds;
    state.counters["realtime_share_pct"] = share;
    state.SetLabel ("four KIVO channels: " + std::to_string (share) + " % of the 10.67 ms block (budget 25 %, "
                    + (share <= 25 ? "within" : "OVER") + ")");
}

// The cost of a block after 120 s of silence with the knob up, against the
// cost with music: a tail that settled into subnormal numbers would show here
// (limit 1.2x).
void kivoAfterLongSilence (benchmark::State& state)
{
    KivoChannel channel (0);
    auto average = [&channel] (bool music, int blocks) {
        double seconds = 0;
        for (int b = 0; b < blocks; ++b)
            seconds += channel.block (music);
        return seconds / blocks;
    };
    for (auto _ : state)
    {
        average (true, 400);
        const double music = average (true, 1000);
        const int silentBlocks = (int) (120 * kRate / kBlock);
        average (false, silentBlocks - 1000);
        const double quiet = average (false, 1000);
        state.counters["silence_over_music"] = quiet / music;
        state.SetLabel ("a block after 120 s of silence costs " + std::to_string (quiet / music)
                        + " x a block with music (limit 1.2, " + (quiet / music <= 1.2 ? "within" : "OVER") + ")");
    }
}

} // namespace

BENCHMARK (fourKivoChannels)->Unit (benchmark::kMicrosecond);
BENCHMARK (kivoAfterLongSilence)->Iterations (1)->Unit (benchmark::kMillisecond);
