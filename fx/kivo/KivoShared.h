#pragma once

#include "fx/kivo/KivoEngine.h"

#include <cmath>
#include <vector>

// What the engine's source files share: the early taps and the small
// building blocks of the network.
namespace tarn::kivo::shared
{
constexpr double kTwoPi = 6.283185307179586;

// The twelve early taps {ms, gain, pan (negative left)}.
struct Tap
{
    float ms, gain, pan;
};
constexpr Tap kTaps[12] = { { 7.1f, 0.30f, -0.6f }, { 11.3f, 0.45f, 0.7f }, { 16.9f, 0.58f, -0.3f },
                            { 23.2f, 0.66f, 0.5f }, { 29.7f, 0.68f, -0.8f }, { 37.1f, 0.62f, 0.2f },
                            { 43.9f, 0.56f, 0.9f }, { 53.3f, 0.49f, -0.5f }, { 61.7f, 0.42f, 0.4f },
                            { 71.2f, 0.35f, -0.2f }, { 83.9f, 0.28f, 0.6f }, { 97.4f, 0.22f, -0.7f } };

constexpr float kEarlyDiffuserGain = 0.62f;

// A switch row is on from 0.5; an index row is truncated and clamped (NaN
// counts as the lowest index).
inline bool on (float v)
{
    return v >= 0.5f;
}
inline int indexOf (float v, int lo, int hi)
{
    if (! (v > (float) lo))
        return lo;
    return v >= (float) hi ? hi : (int) v;
}

inline float onePole (double seconds, double sr)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * sr)));
}

// y = -g x + z with z the sample written n writes ago; x + g y goes in.
inline float schroeder (std::vector<float>& buffer, int mask, int& write, int n, float g, float x)
{
    const float z = buffer[(size_t) ((write - n) & mask)];
    const float y = -g * x + z;
    buffer[(size_t) write] = x + g * y;
    write = (write + 1) & mask;
    return y;
}

inline float softLimit (float v, float threshold)
{
    const float m = std::abs (v);
    if (m <= threshold)
        return v;
    return std::copysign (threshold + threshold * std::tanh ((m - threshold) / threshold), v);
}

} // namespace tarn::kivo::shared
