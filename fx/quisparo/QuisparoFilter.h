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

// tanh to within a few float steps, several times cheaper than the
// library's: a short series near 0 (where 1 - 2 / (e^2x + 1) would cancel),
// one exp elsewhere. The filters call it several times per sample.
inline float tanh (float x)
{
    const float a = std::abs (x);
    if (a < 0.25f)
    {
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3 + x2 * (2.0f / 15 + x2 * (-17.0f / 315 + x2 * (62.0f / 2835)))));
    }
    if (a > 9.0f)
        return std::copysign (1.0f, x);
    return std::copysign (1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f), x);
}

// tan for the filter coefficients: a Pade fraction on 0..pi/4 and the
// cotangent above, within a few float steps of the library's tanf up to the
// corners' top (0.45 of the rate, x = 0.45 pi) and several times cheaper; the
// builders call it several times per sample. Outside 0..pi/2 it is std::tan.
inline float tan (float x)
{
    constexpr float kQuarter = 0.785398163f, kHalf = 1.57079633f;
    const auto pade = [] (float t) {
        const float t2 = t * t;
        return t * (135135.0f + t2 * (-17325.0f + t2 * (378.0f - t2)))
               / (135135.0f + t2 * (-62370.0f + t2 * (3150.0f - 28.0f * t2)));
    };
    if (x >= 0.0f && x <= kQuarter)
        return pade (x);
    if (x > kQuarter && x < kHalf)
        return 1.0f / pade (kHalf - x);
    return std::tan (x);
}

// The same step with its new states held below level by a tanh, so a
// self-oscillating filter stays bounded.
inline Out saturatedStep (float& s1, float& s2, float g, float k, float x, float level)
{
    const auto out = step (s1, s2, g, k, x);
    const float inverse = 1.0f / level;
    s1 = level * svf::tanh (s1 * inverse);
    s2 = level * svf::tanh (s2 * inverse);
    return out;
}

constexpr float kButterworth = 1.4142135f; // damping of the flat crossover, cut and spark filters

// A fixed corner of damping sqrt 2 with its divisor worked out once a block.
struct Corner
{
    float g = 0, d = 1;

    static Corner of (float g) { return { g, 1.0f / (1.0f + g * (g + kButterworth)) }; }

    Out step (float* s, float x) const
    {
        const float bp = (g * (x - s[1]) + s[0]) * d;
        const float lp = g * bp + s[1];
        s[0] = 2.0f * bp - s[0];
        s[1] = 2.0f * lp - s[1];
        return { lp, bp, x - kButterworth * bp - lp };
    }
    float lowPass (float* s, float x) const { return step (s, x).lp; }
    float highPass (float* s, float x) const { return step (s, x).hp; }
};

} // namespace tarn::quisparo::svf
