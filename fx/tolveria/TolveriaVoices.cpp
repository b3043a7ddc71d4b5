#include "fx/tolveria/TolveriaEngine.h"

#include <algorithm>
#include <cmath>

// The three voices that plug into the echo's sample loop: the ledges (extra
// taps inside the main echo time), HEAT (a two-window pitch shifter in each
// line's feedback) and the scree (short grains cut from the recent echoes).
namespace tarn::tolveria
{

float getLedgePlace (int i, int n, int pattern)
{
    static const float table[8] = { 0.13f, 0.71f, 0.29f, 0.88f, 0.46f, 0.07f, 0.62f, 0.37f };
    float x = (float) (i + 1) / (float) (n + 1);
    switch (pattern)
    {
        case 1: // RUSH
            x = 1 - std::pow (1 - x, 1.8f);
            break;
        case 2: // SLOW
            x = std::pow (x, 1.8f);
            break;
        case 3: // GOLDEN
        {
            const float t = (float) (i + 1) * 0.618034f;
            x = (t - std::floor (t)) * 0.88f + 0.06f;
            break;
        }
        case 4: // SWING
            if (i % 2 == 1)
                x += 0.33f / (float) (n + 1);
            break;
        case 5: // SCATTER
            x = table[std::clamp (i, 0, 7)];
            break;
        default: // EVEN
            break;
    }
    return std::clamp (x, 0.02f, 0.97f);
}

double getHeatRatio (int pitch, int voice)
{
    static const double semis[8] = { 12, 7, 5, -5, -7, -12, 0.15, 12 };
    const int j = std::clamp (pitch, 0, 7);
    if (voice == 1 && j == 7)
        return 0.5; // +12 / -12: the second voice goes an octave down
    return std::exp2 (semis[j] / 12);
}

void Engine::setUpVoices (const Params& p)
{
    auto& s = setup;
    const double sr = sampleRate;

    s.ledgeCount = math::on (p[kLedgesOn]) ? math::indexOf (p[kLedgeCount], 1, BlockSetup::kMaxLedges) : 0;
    const int pattern = math::indexOf (p[kLedgePattern], 0, 5);
    const float slope = p[kLedgeSlope];
    for (int i = 0; i < s.ledgeCount; ++i)
    {
        const float place = getLedgePlace (i, s.ledgeCount, pattern);
        // positive slopes: early ledges loud, late ones soft; negative the reverse
        const float g = slope >= 0 ? std::pow (1 - 0.85f * place, 1 + 3 * slope)
                                   : std::pow (0.15f + 0.85f * place, 1 - 3 * slope);
        const float spread = i % 2 == 0 ? -p[kLedgeSpread] : p[kLedgeSpread];
        const float pan = (0.35f + 0.65f * place) * spread;
        s.ledgePlace[i] = place;
        s.ledgeGain[i] = g * 1.3f / std::sqrt ((float) s.ledgeCount);
        s.ledgeLeft[i] = std::sqrt ((1 - pan) / 2);
        s.ledgeRight[i] = std::sqrt ((1 + pan) / 2);
    }

    s.heatAmount = math::on (p[kHeatOn]) ? p[kHeatAmount] : 0.0f;
    const int pitch = math::indexOf (p[kHeatPitch], 0, 7);
    const double first = getHeatRatio (pitch, 0), second = getHeatRatio (pitch, 1);
    s.heatWindow = (float) (0.06 * sr);
    s.heatStep[0] = (float) ((1 - first) / s.heatWindow);
    s.heatStep[1] = (float) ((1 - second) / s.heatWindow);
    s.heatSecond = second != first;
    s.heatToneCoef = math::lowPassCoef (1500 + 12500 * (double) p[kHeatTone], sr);

    s.screeOn = math::on (p[kScreeOn]);
    s.screeChance = s.screeOn ? (float) (p[kScreeDensity] * p[kScreeDensity] * 40 / sr) : 0.0f;
    s.reach = (int) (2.9 * sr);
}

// Both lines are read at line A's delay on every path, before the write.
void Engine::readLedges (float& left, float& right) const
{
    const auto& s = setup;
    for (int i = 0; i < s.ledgeCount; ++i)
    {
        const double t = std::max (1.0, s.ledgePlace[i] * lineA.smoothed);
        const float v = 0.5f * (lineA.ring.between (t) + lineB.ring.between (t)) * s.ledgeGain[i];
        left += v * s.ledgeLeft[i];
        right += v * s.ledgeRight[i];
    }
}

// Two read points half a window apart sweep through a short ring at the
// rate the interval asks; their sin^2 windows add to 1 at every phase.
float Engine::heatOf (EchoLine& line, float w)
{
    const auto& s = setup;
    auto voice = [&] (HeatVoice& v, float step) {
        v.ring.push (w);
        v.phase = math::frac (v.phase + step);
        const float q = v.phase;
        const float sine = std::sin ((float) math::kPi * q);
        const float weight = sine * sine;
        return v.ring.between (q * s.heatWindow + 2) * weight
               + v.ring.between (math::frac (q + 0.5f) * s.heatWindow + 2) * (1 - weight);
    };
    float signal = voice (line.heat[0], s.heatStep[0]);
    if (s.heatSecond)
        signal = 0.5f * (signal + voice (line.heat[1], s.heatStep[1]));
    line.heatTone += (signal - line.heatTone) * s.heatToneCoef;
    return line.heatTone;
}

void Engine::runScree (float& left, float& right)
{
    const auto& s = setup;
    left = right = 0;
    const bool anyActive = std::any_of (std::begin (stones), std::end (stones),
                                        [] (const Stone& stone) { return stone.active; });
    if (! s.screeOn && ! anyActive)
    {
        screeFeed = 0;
        return; // nothing heard and nothing drawn from the generator
    }

    if (s.screeChance > 0 && s.screeChance > uniform())
    {
        auto free = std::find_if (std::begin (stones), std::end (stones),
                                  [] (const Stone& stone) { return ! stone.active; });
        if (free != std::end (stones))
            spawnStone (*free, *blockParams, s.reach);
    }

    float sumL = 0, sumR = 0;
    const double furthest = captureA.mask - 4;
    for (auto& stone : stones)
    {
        if (! stone.active)
            continue;
        const float t = (float) stone.age / (float) stone.length;
        const float fall = 1 - (t - 0.06f) / 0.94f;
        const float envelope = t < 0.06f ? t / 0.06f : fall * fall;
        const double at = std::clamp (stone.position, 1.0, furthest);
        const float v = 0.5f * (captureA.between (at) + captureB.between (at)) * envelope;
        sumL += v * stone.leftGain;
        sumR += v * stone.rightGain;
        stone.position -= stone.rate - 1;
        if (++stone.age >= stone.length)
            stone.active = false;
    }
    left = 1.5f * sumL;
    right = 1.5f * sumR;
    // switched off, running stones play out but no longer feed the lines
    screeFeed = s.screeOn ? 0.1f * (left + right) : 0.0f;
}

void Engine::spawnStone (Stone& stone, const Params& p, int reach)
{
    static const double r[4] = { 1.0, 1.5, 2.0, 0.75 };
    const float pitchValue = p[kScreePitch];
    const int pitch = std::abs (pitchValue) < 100.0f ? (int) pitchValue : 0; // NaN fails the test too
    double rate = 1;
    switch (pitch)
    {
        case 1: rate = 2; break;
        case 2: rate = 0.5; break;
        case 3:
            nextBits();
            rate = r[(random >> 46) & 3];
            break;
        case 4: rate = -1; break;
        case 5:
            rate = std::exp2 (2 * uniform() - 1);
            if (uniform() < 0.25f)
                rate = -rate;
            break;
        default: break; // AS IT IS
    }

    const float size = (float) sampleRate * (0.7f + 0.6f * uniform()) * p[kScreeSize] * 0.001f;
    const int length = size >= 17.0f ? (int) std::min (size, 1.0e9f) : 16;

    // forward stones never catch up with the newest sample; backward ones
    // start late enough that their whole journey stays within reach
    const double span = rate >= 0 ? std::ceil (std::max (rate, 1.0) * length) + 64
                                  : std::ceil ((-rate + 1) * length) + 64;
    const double lowest = rate >= 0 ? span : 64.0;
    double range = reach - span;
    if (range < 2)
        range = 1;
    stone.position = lowest + std::floor (range * (double) nextBits() * 0x1p-32);

    const float pan = (2 * uniform() - 1) * p[kScreeSpread];
    stone.leftGain = std::sqrt ((1 - pan) / 2);
    stone.rightGain = std::sqrt ((1 + pan) / 2);
    stone.rate = rate;
    stone.length = length;
    stone.age = 0;
    stone.active = true;
}

} // namespace tarn::tolveria
