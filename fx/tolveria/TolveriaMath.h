#pragma once

#include <algorithm>
#include <cmath>

// Small arithmetic the canyon echo's sample loop shares.
namespace tarn::tolveria::math
{

constexpr double kPi = 3.14159265358979323846;
constexpr float kSqrt2 = 1.41421356f;

inline float finiteOrZero (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}

// A row's float value as an index: truncated toward zero, clamped into
// lo..hi (a NaN gives lo).
inline int indexOf (float v, int lo, int hi)
{
    if (! (v > (float) lo))
        return lo;
    if (v >= (float) hi)
        return hi;
    return (int) v;
}

// A toggle row counts as on from 0.5.
inline bool on (float v)
{
    return v >= 0.5f;
}

// Coefficient of a one-pole smoother with time constant t seconds.
inline float onePole (double seconds, double sampleRate)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}

// Coefficient of a one-pole low-pass at hz, kept below 0.45 of the rate.
inline float lowPassCoef (double hz, double sampleRate)
{
    return (float) (1.0 - std::exp (-2.0 * kPi * std::min (0.45 * sampleRate, hz) / sampleRate));
}

// Envelope follower: rises with one coefficient, falls with the other.
inline void follow (float& envelope, float level, float rise, float fall)
{
    envelope += (level - envelope) * (level > envelope ? rise : fall);
}

inline double wrap (double phase)
{
    return phase - std::floor (phase);
}

// The fractional part, kept inside [0, 1) where float rounding reaches 1.
inline float frac (float x)
{
    const float f = x - std::floor (x);
    return f < 1.0f ? f : 0.0f;
}

// Above a magnitude of 2 the value bends smoothly toward 4.
inline float softLimit (float v)
{
    const float m = std::abs (v);
    if (m <= 2.0f)
        return v;
    return std::copysign (2.0f + 2.0f * std::tanh ((m - 2.0f) * 0.5f), v);
}

// The zero-delay state-variable filter with damping sqrt 2 (Q 0.7071).
struct SvfState
{
    float s1 = 0, s2 = 0;
};

struct SvfOut
{
    float highPass, lowPass;
};

inline SvfOut svf (SvfState& st, float x, float g, float h)
{
    const float hp = (x - (g + kSqrt2) * st.s1 - st.s2) * h;
    const float bp = g * hp + st.s1;
    const float lp = g * bp + st.s2;
    st.s1 = bp + g * hp;
    st.s2 = lp + g * bp;
    return { hp, lp };
}

// g and the feed-through factor h of a cut filter at hz (at most 0.45 of the rate).
inline void cutCoefficients (double hz, double sampleRate, float& g, float& h)
{
    const double f = std::min (hz, 0.45 * sampleRate);
    g = std::tan ((float) (kPi * f / sampleRate));
    h = 1.0f / (1.0f + g * (g + kSqrt2));
}

} // namespace tarn::tolveria::math
