#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{

std::shared_ptr<const corandel::Track> benchTrack (double seconds, double bpm)
{
    auto track = std::make_shared<corandel::Track>();
    track->sampleRate = 44100;
    track->audio.setSize (2, (int) (seconds * 44100));
    for (int i = 0; i < track->audio.getNumSamples(); ++i)
    {
        const float v = 0.3f * (float) std::sin (i * 0.031) + 0.1f * (float) std::sin (i * 0.0071);
        track->audio.setSample (0, i, v);
        track->audio.setSample (1, i, -v);
    }
    track->analysis.bpm = bpm;
    track->analysis.firstBeat = 0.05;
    return track;
}

// One 512-sample callback with four decks loaded and playing, reported as a
// share of the block's real-time length (10.67 ms at 48 kHz).
void processFourDecks (benchmark::State& state)
{
    corandel::Engine engine;
    engine.prepare (48000, 512);
    const double bpms[] = { 124, 126, 128, 174 };
    for (int d = 0; d < 4; ++d)
    {
        engine.load (d, benchTrack (120, bpms[d]), {});
        engine.send (corandel::Command::make (corandel::Cmd::play, d));
    }
    juce::AudioBuffer<float> out (4, 512);
    engine.process (out.getArrayOfWritePointers(), 4, 512);

    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine.process (out.getArrayOfWritePointers(), 4, 512);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    const double blockSeconds = 512.0 / 48000.0;
    const double share = seconds / (double) state.iterations() / blockSeconds;
    state.counters["realtime_share_pct"] = 100.0 * share;
    state.SetLabel ("share of the 10.67 ms block: " + std::to_string (100.0 * share) + " %");
}

// What a device (re)start costs the engine on the message thread: JUCE
// calls prepare through audioDeviceAboutToStart before the first callback,
// each time the sound card dialog changes the rate or the buffer.
void prepareOnDeviceStart (benchmark::State& state)
{
    corandel::Engine engine;
    engine.prepare (48000, 512);
    for (int d = 0; d < 4; ++d)
        engine.load (d, benchTrack (30, 124), {});
    double seconds = 0;
    int rounds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine.prepare (rounds % 2 == 0 ? 44100 : 48000, rounds % 2 == 0 ? 256 : 512);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ++rounds;
    }
    const double ms = seconds / std::max (rounds, 1) * 1000.0;
    state.counters["prepare_ms"] = ms;
    state.SetLabel ("engine prepare per device start: " + std::to_string (ms) + " ms on the message thread");
}

} // namespace

BENCHMARK (processFourDecks)->Unit (benchmark::kMicrosecond);
BENCHMARK (prepareOnDeviceStart)->Iterations (20)->Unit (benchmark::kMillisecond);
