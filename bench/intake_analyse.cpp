/*
 * Times the analysis of one synthetic six-minute track, first as a whole and then stage by stage.
 * The benchmarks share a single track, built on first use and only read afterwards. The whole
 * analysis, the waveform, the decimation and the grid snap start from the full-rate track, while
 * tempo and key start from a decimated copy made before their loops. Each result is also given as
 * a multiple of real time, so the stages can be compared directly.
 */
#include "intake/Analysis.h"
#include "intake/AnalysisSignals.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double kSeconds = 360.0;
constexpr double kRate = 44100.0;

// The static local is built on the first call, by whichever benchmark runs first. Callers fetch it
// before their loop, so building its 360 * 44100 = 15,876,000 samples per channel is not timed.
const juce::AudioBuffer<float>& sixMinuteTrack()
{
    static const auto track = corandel::test::kickTrack (126.0, 0.21, kSeconds, kRate);
    return track;
}

// Seconds of audio per second of work: the "times faster than real time".
void reportRealTime (benchmark::State& state)
{
    // This flag multiplies the value by the iterations and divides by the elapsed time: 10 runs in
    // 4 s give 360 * 10 / 4 = 900. The budget of 600 thus allows 0.6 s per analysis.
    state.counters["x_real_time"] = benchmark::Counter (kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The whole analysis of a six-minute track on one thread; x_real_time is
// held against its budget.
void analyseSixMinutes (benchmark::State& state)
{
    const auto& track = sixMinuteTrack();
    for (auto _ : state)
        benchmark::DoNotOptimize (corandel::analysis::analyse (track, kRate, nullptr));
    reportRealTime (state);
    state.SetLabel ("budget: at least 600 x real time on one core");
}
BENCHMARK (analyseSixMinutes)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// The stages alone, to see where the time goes. With the cancel flag set
// on entry only the waveform is made.
void waveformSixMinutes (benchmark::State& state)
{
    const auto& track = sixMinuteTrack();
    // Nothing clears the flag, so every iteration leaves by the same early exit.
    const std::atomic<bool> stop { true };
    for (auto _ : state)
        benchmark::DoNotOptimize (corandel::analysis::analyse (track, kRate, &stop));
    reportRealTime (state);
}
BENCHMARK (waveformSixMinutes)->Unit (benchmark::kMillisecond);

void decimateSixMinutes (benchmark::State& state)
{
    const auto& track = sixMinuteTrack();
    for (auto _ : state)
    {
        // decimate reports the reduced rate through this argument; it is not needed here, but
        // tempo and key depend on it.
        double rate = 0;
        benchmark::DoNotOptimize (corandel::analysis::detail::decimate (track, kRate, rate));
    }
    reportRealTime (state);
}
BENCHMARK (decimateSixMinutes)->Unit (benchmark::kMillisecond);

void tempoSixMinutes (benchmark::State& state)
{
    double rate = 0;
    // Decimating before the loop keeps its cost out of the tempo figure. mono and rate must come
    // from the same call, or the tempo would be worked out on a wrong time scale.
    const auto mono = corandel::analysis::detail::decimate (sixMinuteTrack(), kRate, rate);
    for (auto _ : state)
    {
        double bpm = 0, first = 0;
        corandel::analysis::detail::tempo (mono, rate, bpm, first);
        benchmark::DoNotOptimize (bpm);
    }
    reportRealTime (state);
}
BENCHMARK (tempoSixMinutes)->Unit (benchmark::kMillisecond);

void snapSixMinutes (benchmark::State& state)
{
    const auto& track = sixMinuteTrack();
    for (auto _ : state)
    {
        double bpm = 0, first = 0;
        // The grid handed in has the 126 given to kickTrack but starts at 0.3 instead of 0.21, so
        // the two differ by 0.09.
        benchmark::DoNotOptimize (corandel::analysis::snapGrid (track, kRate, 126.0, 0.3, bpm, first));
    }
    reportRealTime (state);
}
BENCHMARK (snapSixMinutes)->Unit (benchmark::kMillisecond);

void keySixMinutes (benchmark::State& state)
{
    double rate = 0;
    const auto mono = corandel::analysis::detail::decimate (sixMinuteTrack(), kRate, rate);
    for (auto _ : state)
    {
        juce::String key, camelot;
        corandel::analysis::key (mono, rate, key, camelot);
        benchmark::DoNotOptimize (key);
    }
    reportRealTime (state);
}
BENCHMARK (keySixMinutes)->Unit (benchmark::kMillisecond);

} // namespace
