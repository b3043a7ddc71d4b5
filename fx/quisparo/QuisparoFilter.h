#pragma once

#include <cmath>

// The trapezoidal state-variable filter every SKELM stage is built from.
namespace tarn::quisparo::svf
{

struct Out
{
    float lp, bp, hp;
};

// One step on input x with coefficient g = tan(pi f / rate) and damping k;
// each state becomes twice its new output minus its old value.
inline Out step (float& s1, float& s2, float g, float k, float x)
{
    const float bp = (g * (x - s2) + s1) / (1.0f + g * (g + k));
    const float lp = g * bp + s2;
    s1 = 2.0f * bp - s1;
    s2 = 2.0f * lp - s2;
    return { lp, bp, x - k * bp - lp };
}

// The same step with its new states held below level by a tanh, so a
// self-oscillating filter stays bounded.
inline Out saturatedStep (float& s1, float& s2, float g, float k, float x, float level)
{
    const auto out = step (s1, s2, g, k, x);
    s1 = level * std::tanh (s1 / level);
    s2 = level * std::tanh (s2 / level);
    return out;
}

constexpr float kButterworth = 1.4142135f; // damping of the flat crossover, cut and spark filters

inline float lowPass (float* s, float g, float x)
{
    return step (s[0], s[1], g, kButterworth, x).lp;
}

inline float highPass (float* s, float g, float x)
{
    return step (s[0], s[1], g, kButterworth, x).hp;
}

} // namespace tarn::quisparo::svf
