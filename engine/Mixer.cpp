/*
 * Prepares the strips and master bus for a sample rate and block length, and supplies the
 * ramp-target and master-level helpers.
 */
#include "engine/MixerRamp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corandel
{

Mixer::Mixer (MixerParams* p) : params (p) {}

void Mixer::retarget (Ramp& ramp, float target)
{
    const float current = ramp.getTargetValue();
    const float scale = std::max (std::abs (current), std::abs (target));
    // Two zeros make the scale 0 as well, so the test needs <= to return.
    if (std::abs (current - target) <= std::numeric_limits<float>::epsilon() * scale)
        return;
    ramp.setTargetValue (target);
}

void Mixer::prepare (double rate, int blockSize)
{
    sampleRate = rate;
    for (auto& strip : strips)
        strip.prepare (rate, std::max (blockSize, 1));
    prepareMaster (rate, blockSize);
}

float Mixer::masterLaw (float master)
{
    // A master of 0.8 gives gain 1, 0.4 gives 0.25 and 1.0 about 1.56.
    const float m = mixing::clamp01 (master) / 0.8f;
    return m * m;
}

} // namespace corandel
