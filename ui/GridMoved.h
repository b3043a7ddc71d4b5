#pragma once

#include "engine/Engine.h"

#include <cmath>

namespace corandel::ui
{
// Offsets up to this many ms (plus a rounding margin) count as no move.
inline constexpr double kGridMovedMs = 3.0;

// The live grid runs at another tempo than the heard one.
inline bool tempoMoved (double gridBpm, double heardBpm) { return std::abs (gridBpm - heardBpm) > 0.01; }

// True when the deck's live grid is off the grid the analysis heard: another
// tempo, or a first beat more than 3 ms away (taken modulo one beat). ms is
// the offset within half a beat either way; the tempi are the two grids'.
bool gridMovedBy (Engine& engine, int deck, double& ms, double& gridBpm, double& heardBpm);
} // namespace corandel::ui
