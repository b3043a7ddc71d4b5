#include "fx/tolveria/TolveriaEngine.h"

#include <algorithm>
#include <cmath>

// One delay line: its drift, its read in each echo character and its
// feedback chain.
namespace tarn::tolveria
{

float readLine (const Ring& ring, double d)
{
    d = d > 0 ? std::min (d, (double) (ring.length() - 8)) : 0.0;
    const int i = (int) d;
    const float f = (float) (d - i);
    const float y0 = ring.back (i), y1 = ring.back (i + 1), y2 = ring.back (i + 2), y3 = ring.back (i + 3);
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
    return y1 + f * (c1 + f * (c2 + f * c3));
}

// Slow random wandering of the delay: straight segments of 0.4..1 s toward
// random targets; without wind it dies away.
float Engine::driftOf (EchoLine& line)
{
    const float depth = setup.driftDepth;
    if (depth > 0)
    {
        if (line.driftCountdown-- < 2)
        {
            const int length = (int) ((0.4 + 0.6 * uniform()) * sampleRate);
            line.driftTarget = (2 * uniform() - 1) * depth;
            line.driftStep = (line.driftTarget - line.driftValue) / (float) length;
            line.driftCountdown = length;
        }
        line.driftValue += line.driftStep;
    }
    else
    {
        line.driftValue *= 0.9995f;
    }
    return line.driftValue;
}

float Engine::echoOf (EchoLine& line, double target, double offset)
{
    const auto& s = setup;
    const double room = (s.type == kReverse ? line.ring.length() / 2 : line.ring.length()) - 16;
    const double t = target >= 1 ? std::min (target, room) : 1.0;
    if (! (line.smoothed > 0))
        line.smoothed = line.taps[0] = line.taps[1] = t;

    switch (s.type)
    {
        case kDigital:
        {
            // no glide: a new length is crossfaded in from a second tap
            if (line.countdown <= 0 && std::abs (t - line.taps[line.activeTap]) > 0.5)
            {
                line.taps[1 - line.activeTap] = t;
                line.countdown = s.crossfade;
            }
            const float old = readLine (line.ring, line.taps[line.activeTap] + offset - 1);
            float echo = old;
            if (line.countdown > 0)
            {
                const double p = (double) line.countdown / s.crossfade;
                const double angle = (1 - p) * math::kPi / 2;
                const float fresh = readLine (line.ring, line.taps[1 - line.activeTap] + offset - 1);
                echo = fresh * (float) std::sin (angle) + old * (float) std::cos (angle);
                if (--line.countdown == 0)
                    line.activeTap = 1 - line.activeTap;
            }
            line.smoothed = line.taps[line.activeTap];
            return echo;
        }
        case kReverse:
        {
            // two heads play the recent past backwards in overlapping stretches
            line.smoothed += (t - line.smoothed) * s.reverseGlide;
            const double w = std::max (64.0, line.smoothed);
            float echo = 0;
            for (const double q : { line.reversePhase, math::wrap (line.reversePhase + 0.5) })
                echo += readLine (line.ring, offset + 2 * w * q) * (float) (1 - std::abs (2 * q - 1));
            line.reversePhase = math::wrap (line.reversePhase + 1 / w);
            return echo;
        }
        default: // TAPE and BUCKET glide to a new length, bending the pitch
            line.smoothed += (t - line.smoothed) * (s.type == kBucket ? s.bucketGlide : s.tapeGlide);
            return readLine (line.ring, line.smoothed + offset - 1);
    }
}

// From the echo y: floor and dust filters, HEAT, drive, grit, the loop gain
// and saturation. Each stage fades out as the freeze engages, so frozen
// echoes circulate unchanged. `heard` is the echo as it goes to the output.
float Engine::feedbackOf (EchoLine& line, float y, float& heard)
{
    const auto& s = setup;
    const float thaw = (float) (1 - freezeAmount);

    line.floorState += (y - line.floorState) * s.floorCoef;
    const float v = y - line.floorState * thaw;
    line.dustState += (v - line.dustState) * s.dustCoef;
    float dust = line.dustState;
    if (s.type == kBucket)
    {
        line.dust2State += (dust - line.dust2State) * s.dustCoef;
        dust = line.dust2State;
    }
    float w = v + (dust - v) * thaw;
    heard = s.type == kBucket ? w : y;

    if (s.heatAmount > 0.0001f)
        w += (heatOf (line, w) - w) * s.heatAmount * thaw;
    if (s.drive > 0)
        w += (std::tanh (s.driveGain * w) / s.driveGain * (1 + 0.5f * s.drive) - w) * thaw;
    if (s.grit > 0)
    {
        if (line.gritCounter-- < 2)
        {
            line.gritCounter = s.gritHold;
            line.gritHeld = std::round (w * s.gritLevels) / s.gritLevels;
        }
        w += (line.gritHeld - w) * thaw;
    }

    const float loop = (float) feedback;
    w *= loop;
    float saturated;
    if (s.type == kDigital)
        saturated = loop <= 1 ? std::clamp (w, -2.0f, 2.0f) : std::tanh (w);
    else
        saturated = std::tanh (s.saturation * w) / s.saturation;
    w += (saturated - w) * thaw;

    line.lastEcho = heard;
    return math::softLimit (w);
}

} // namespace tarn::tolveria
