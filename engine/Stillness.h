#pragma once

#include <cmath>

namespace corandel
{

// How long a signal path has been fed exact digital silence. Once that has
// lasted the settle time, every filter behind it has decayed far below
// hearing (the slowest pole, the 12 Hz master low cut, falls by e^-50 in a
// second) and the path may be reset to exact zero and skipped: zero state
// fed zeros gives zeros, so skipping is what running it would give.
class Stillness
{
public:
    static constexpr double kSettleSeconds = 1.0;

    void prepare (double sampleRate)
    {
        settle = (long) std::ceil (kSettleSeconds * sampleRate);
        silentFor = 0;
    }

    // Counts a chunk of n samples; any sound starts the count again.
    void add (bool silent, int n) { silentFor = silent ? silentFor + n : 0; }
    bool settled() const { return silentFor >= settle; }

private:
    long settle = 48000;
    long silentFor = 0;
};

// True when both channels hold exact zeros (a NaN is not silence).
inline bool exactSilence (const float* left, const float* right, int n)
{
    for (int i = 0; i < n; ++i)
        if (left[i] != 0.0f || right[i] != 0.0f)
            return false;
    return true;
}

} // namespace corandel
