#include "ui/GridMoved.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
    // A first beat moved by exactly 3 ms comes out of fmod a few 1e-13 ms
    // over; a microsecond of margin keeps that rule independent of rounding.
    constexpr double kRoundingMs = 1e-3;
} // namespace

bool gridMovedBy (Engine& engine, int deck, double& ms, double& gridBpm, double& heardBpm)
{
    deck = std::clamp (deck, 0, 3);
    const auto track = engine.trackOf (deck);
    const auto& status = engine.decks[(size_t) deck].status;
    if (track == nullptr || ! status.loaded.load())
        return false;

    const auto& a = track->analysis;
    const bool heard = a.heardBpm > 1;
    const double refBpm = heard ? a.heardBpm : a.bpm;
    const double refFirst = heard ? a.heardFirst : a.firstBeat;
    heardBpm = refBpm;
    gridBpm = status.gridBpm.load();
    if (! (gridBpm > 1 && heardBpm > 1))
        return false;

    const double b = 60.0 / gridBpm;
    double f = std::fmod (status.firstBeat.load() - refFirst, b);
    if (f > b / 2)
        f -= b;
    else if (f < -b / 2)
        f += b;
    ms = 1000.0 * f;
    return tempoMoved (gridBpm, heardBpm) || std::abs (ms) > kGridMovedMs + kRoundingMs;
}
} // namespace corandel::ui
