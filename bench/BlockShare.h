#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace corandel::bench
{

constexpr double kBlockSeconds = 512.0 / 48000.0; // one 512-sample block at 48 kHz: 10.67 ms

// Times `render` once per benchmark iteration and reports the mean as a share
// of a 512-sample block's real-time length (counter "realtime_share_pct").
// Returns the share (1 = the whole block).
template <typename Render>
double measureBlockShare (benchmark::State& state, Render render)
{
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        render();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    const double share = seconds / (double) state.iterations() / kBlockSeconds;
    state.counters["realtime_share_pct"] = 100.0 * share;
    return share;
}

} // namespace corandel::bench
