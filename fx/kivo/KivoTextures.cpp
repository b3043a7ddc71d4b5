/*
 * Makes three extra voices from the reverb's own wet output. light() and rain() send signal back
 * into the delay lines, and both sends fade out as freezeAmount nears 1; thunderSample() goes to
 * the output mix alone. deriveTextures() first turns the parameters into per-sample rates and
 * chances, and needs b.v set when it is called.
 */
#include "fx/kivo/KivoShared.h"

#include <algorithm>
#include <cmath>

// LIGHT (a pitch-shifted shimmer fed back into the network), RAIN (grains cut
// from the cloud's own output) and the thunder voice of STORM.
namespace tarn::kivo
{
namespace
{
using shared::kTwoPi;
constexpr double kPi = 3.141592653589793;

float fraction (float x)
{
    return x - std::floor (x);
}
} // namespace

double getLightRatio (int index, bool second)
{
    static const int semis[8] = { 12, 7, 5, 19, 24, -12, -24, 12 };
    const int i = std::clamp (index, 0, 7);
    // The two voices differ at index 7 alone, which is how twoVoices gets set. Seven semitones
    // give 2^(7/12), about 1.498.
    const int s = i == 7 && second ? -12 : semis[i];
    return std::exp2 (s / 12.0);
}

float shimmerDuck (float envelope)
{
    // Stays at 1 up to 0.25, then falls: 0.5 gives 1 / (1 + 1.5) = 0.4. Less goes back in as the
    // recirculating signal gets louder, which curbs its build-up.
    return 1 / (1 + 6 * std::max (envelope - 0.25f, 0.0f));
}

float dropEnvelope (int age, int length)
{
    const float t = (float) age / (float) length;
    if (t < 0.08f)
        return t / 0.08f;
    // Both pieces meet at 1 where t = 0.08; at t = 0.54 fall is 0.5 and the result 0.25. length
    // must be above 0, which spawnDrop ensures with its minimum of 16.
    const float fall = 1 - (t - 0.08f) / 0.92f;
    return fall * fall;
}

void Engine::deriveTextures (Block& b, const Params& p) const
{
    const double sr = sampleRate;
    const bool lightOn = p[kLightOn] >= 0.5f;
    // A room voice with its own light shimmers even with the switch off, then an octave up and at
    // tone 0.6.
    b.lightAmount = std::max (b.v->light, lightOn ? p[kLightAmount] : 0.0f);
    const int index = lightOn ? (p[kLightPitch] > 0 ? (int) std::min (p[kLightPitch], 7.0f) : 0) : 0;
    b.ratioA = getLightRatio (index, false);
    b.ratioB = getLightRatio (index, true);
    b.twoVoices = b.ratioB != b.ratioA;
    b.window = (float) (0.07 * sr);
    // The tap delay moves by 1 - ratio per sample: ratio 2 shrinks it by 1, so the read runs twice
    // as fast. Dividing by the window, 3360 samples at 48 kHz, turns that into phase.
    b.incA = (float) ((1 - b.ratioA) / b.window);
    b.incB = (float) ((1 - b.ratioB) / b.window);
    const double tone = lightOn ? p[kLightTone] : 0.6;
    b.aTone = (float) (1 - std::exp (-kTwoPi * (1500 + 10500 * tone) / sr));
    b.envRate = (float) (1 - std::exp (-1 / (0.25 * sr)));

    b.rainOn = p[kRainOn] >= 0.5f;
    // A chance per sample: density 0.4 gives 70 * 0.16 = 11.2 grains a second on average.
    b.dropChance = b.rainOn ? (float) (70.0 * p[kRainDensity] * p[kRainDensity] / sr) : 0.0f;

    b.a160 = (float) (1 - std::exp (-kTwoPi * 160 / sr));
    b.a95 = (float) (1 - std::exp (-kTwoPi * 95 / sr));
}

// ---- LIGHT ----------------------------------------------------------------------

float Engine::light (const Block& b) noexcept
{
    if (b.lightAmount <= 1e-4f)
        return 0;
    const float in = 0.5f * (prevWet[0] + prevWet[1]);

    // two crossfaded taps whose delay moves by 1 - ratio per sample
    auto voiceSum = [&b] (Shimmer& ring, float in, float inc) {
        ring.push (in);
        ring.phase = fraction (ring.phase + inc);
        float sum = 0;
        // The taps sit half a window apart, so their squared-sine weights add up to 1, and a tap
        // is silent where its phase wraps and its delay jumps.
        for (float p : { ring.phase, fraction (ring.phase + 0.5f) })
        {
            const float w = fastSin ((float) kPi * p);
            sum += ring.behind (p * b.window + 2) * w * w;
        }
        return sum;
    };
    const float sumA = voiceSum (shimmerA, in, b.incA);
    const float sumB = b.twoVoices ? voiceSum (shimmerB, in, b.incB) : sumA;

    lightTone[0] += (sumA - lightTone[0]) * b.aTone;
    lightTone[1] += (sumB - lightTone[1]) * b.aTone;
    shimmerEnv += (std::abs (in) - shimmerEnv) * b.envRate;
    const float duck = shimmerDuck (shimmerEnv);
    const float m = b.twoVoices ? 0.5f * (lightTone[0] + lightTone[1]) : lightTone[0];
    return m * b.lightAmount * 0.62f * duck * (1 - freezeAmount);
}

// ---- RAIN -----------------------------------------------------------------------

void Engine::rain (const Block& b, const Params& params, float& left, float& right) noexcept
{
    left = right = 0;
    const auto playing = [this] {
        return std::any_of (drops.begin(), drops.end(), [] (const Drop& d) { return d.active; });
    };
    // Grains already sounding play out after rain is switched off, but no longer feed the network.
    if (! b.rainOn && ! playing())
    {
        rainSend = 0;
        return;
    }

    if (b.dropChance > 0 && b.dropChance > nextUniform())
    {
        // With all slots busy the new grain is dropped.
        const auto free = std::find_if (drops.begin(), drops.end(), [] (const Drop& d) { return ! d.active; });
        if (free != drops.end())
            spawnDrop (params, (int) (free - drops.begin()));
    }

    for (auto& d : drops)
    {
        if (! d.active)
            continue;
        const float e = dropEnvelope (d.age, d.length);
        const double delay = std::max (d.position, 1.0);
        const float g = 0.5f * (rainL.behind (delay) + rainR.behind (delay)) * e;
        left += g * d.gainL;
        right += g * d.gainR;
        d.position -= d.ratio - 1;
        if (++d.age >= d.length)
            d.active = false;
    }
    left *= 1.6f;
    right *= 1.6f;
    rainSend = b.rainOn ? 0.12f * (left + right) * bloom * (1 - freezeAmount) : 0.0f;
}

void Engine::spawnDrop (const Params& params, int slot)
{
    static const int s[7] = { 0, 3, 5, 7, 10, 12, 15 };
    static const double fifths[4] = { 1, 1.5, 2, 0.75 };
    const float pitch = params[kRainPitch];
    const int mode = pitch >= 1 && pitch < 6 ? (int) pitch : 0;
    double ratio = 1;
    switch (mode)
    {
        case 1: ratio = 2; break;
        case 2: ratio = 0.5; break;
        case 3:
            step();
            ratio = fifths[(seed >> 46) & 3];
            break;
        // The draw is below 2^32, so the index stays within 0..6: a draw of 2^31 gives 3, which is
        // 7 semitones.
        case 4: ratio = std::exp2 (s[(int) ((7.0 * nextBits()) / 4294967296.0)] / 12.0); break;
        case 5: ratio = std::exp2 (2.0 * nextUniform() - 1); break;
        default: break;
    }

    auto& d = drops[(size_t) slot];
    const float u = nextUniform();
    const int length = (int) ((float) sampleRate * (0.6f * u + 0.7f) * params[kRainSize] * 0.001f);
    d.length = length < 17 ? 16 : length;
    d.ratio = ratio;
    // A grain closes in on the newest sample by (ratio - 1) * length. Starting at least span + 64
    // behind keeps it from catching up: ratio 2 and length 3000 start at 6064 or more and end 3000
    // nearer.
    const double span = std::ceil (std::max (ratio, 1.0) * d.length);
    double range = (int) (2.4 * sampleRate) - (span + 64);
    if (range < 2)
        range = 1;
    d.position = span + 64 + std::floor (range * nextBits() / 4294967296.0);
    d.age = 0;
    const float pan = (2 * nextUniform() - 1) * params[kRainSpread];
    d.gainL = std::sqrt ((1 - pan) / 2);
    d.gainR = std::sqrt ((1 + pan) / 2);
    d.active = true;
}

// ---- thunder ----------------------------------------------------------------------

float Engine::thunderSample (const Block& b, float cloud) noexcept
{
    if (b.thunder <= 1e-4f)
        return 0;
    auto& t = thunder;
    t.rumble[0] += (cloud - t.rumble[0]) * b.a160;
    t.rumble[1] += (t.rumble[0] - t.rumble[1]) * b.a160;
    const float r = t.rumble[1];
    // A 60 Hz rumble flips the sign 60 times a second, which makes a 30 Hz square wave; level
    // scales it and the two 95 Hz low-passes round it.
    if (t.previous <= 0 && r > 0)
        t.sign = -t.sign; // an octave down: the sign flips at every upward zero crossing
    t.previous = r;
    t.level += (std::abs (r) - t.level) * 0.002f;
    const float divided = t.level * t.sign * 1.6f;
    t.sub[0] += (divided - t.sub[0]) * b.a95;
    t.sub[1] += (t.sub[0] - t.sub[1]) * b.a95;
    t.phase += 0.23 / sampleRate;
    t.phase -= std::floor (t.phase);
    const float lfo = (float) std::sin (kTwoPi * t.phase);
    // The slow wave swings the drive between 0.5 and 1 times its value, and tanh holds the result
    // within -1..1.
    return std::tanh (2 * b.thunder * (2.2f * t.sub[1] + 0.8f * r) * (0.75f + 0.25f * lfo));
}

} // namespace tarn::kivo
