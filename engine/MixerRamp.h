#pragma once

#include "engine/Mixer.h"

#include <algorithm>
#include <cmath>

// Small helpers shared by the strip and the master bus sources.
namespace corandel::mixing
{

// NaN gives 0: std::clamp hands NaN back, and one NaN gain fills a bus with it.
inline float clamp01 (float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Ramp steps for a time at a rate.
inline int stepsFor (double seconds, double rate) { return (int) std::floor (seconds * rate); }

inline void setRamp (Ramp& ramp, int steps, float value)
{
    ramp.reset (steps);
    ramp.setCurrentAndTargetValue (value);
}

} // namespace corandel::mixing
