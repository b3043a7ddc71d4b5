/*
 * Converts the parameter rows and the beat clock into the numbers the reverb's sample loop needs
 * for one block. derive works in order of dependency: tempo and space type, then delay lengths in
 * samples, then the feedback gains that rest on those lengths, then filters, dynamics and output
 * levels. It reads the sample rate and the ring masks, so prepare must have sized the rings
 * before. It also copies the line lengths into the engine's own targets.
 */
#include "fx/kivo/KivoShared.h"

#include <algorithm>
#include <cmath>

// The values a block needs, worked out once from the parameter rows.
namespace tarn::kivo
{
namespace
{
using namespace shared;

// Line-length factors.
constexpr float kLineFactor[Engine::kLines] = { 1.013f, 0.979f, 1.007f, 1.029f, 0.989f, 1.017f, 0.973f, 1.003f,
                                                1.023f, 0.995f, 1.019f, 0.985f, 1.009f, 0.975f, 1.027f, 0.999f };
constexpr float kAllpassMs[2][4] = { { 4.77f, 3.59f, 12.73f, 9.31f }, { 5.12f, 3.33f, 13.41f, 8.87f } };
constexpr float kEarlyDiffuserMs[6] = { 1.9f, 3.1f, 4.7f, 2.3f, 3.4f, 5.3f };
constexpr double kGateBeats[5] = { 0.25, 0.5, 1, 2, 4 };
} // namespace

const Voice& voice (int index)
{
    // scale, spread, early, earlyTime, diffuse, drift, light, spring
    static const Voice voices[6] = {
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, false },
        { 0.42f, 0.8f, 1.25f, 0.55f, 0.7f, 0.0f, 0.0f, false },
        { 0.62f, 0.7f, 0.12f, 0.4f, 0.6f, 0.0f, 0.0f, false },
        { 0.55f, 0.45f, 0.55f, 0.7f, 0.5f, 0.05f, 0.0f, true },
        { 1.0f, 1.0f, 0.8f, 1.0f, 1.2f, 0.05f, 0.35f, false },
        { 1.0f, 1.4f, 0.0f, 1.0f, 2.5f, 0.4f, 0.0f, false },
    };
    return voices[std::clamp (index, 0, 5)];
}

double getSyncBeats (int index)
{
    static const double beats[7] = { 0, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2 };
    return beats[std::clamp (index, 0, 6)];
}

float loopGain (double loopSamples, double seconds, double sampleRate)
{
    // The gain for one trip makes the loop fall by 60 dB in `seconds`, which must be above 0. A
    // loop of 4800 samples at 48 kHz with 2 s gives 10^-0.15, about 0.71. The cap below 1 keeps
    // very long decays from sustaining for ever.
    const double x = -3.0 * loopSamples / sampleRate;
    return (float) std::min (std::pow (10.0, x / seconds), 0.99995);
}

Engine::Block Engine::derive (const Params& p, const Transport& transport)
{
    const double sr = sampleRate;
    Block b;
    const double bpm = transport.bpm > 0 ? transport.bpm : 120.0;
    b.spb = 60.0 * sr / std::clamp (bpm, 20.0, 999.0);
    b.v = &voice (indexOf (p[kSpaceType], 0, 5));
    const Voice& v = *b.v;

    const float preSync = p[kPreSync];
    const int n = preSync > 0 ? (int) std::min (preSync, 6.0f) : 0;
    // A synced length replaces the time in milliseconds: index 3 at 120 bpm and 48 kHz is a
    // quarter beat, 6000 samples. The clamp to one second that follows keeps slow tempos within
    // the pre-delay rings.
    const double pd = n > 0 ? getSyncBeats (n) * b.spb : (double) p[kPreDelay] * 0.001 * sr;
    b.preDelay = (float) std::clamp (pd, 0.0, sr);
    // Splits the delay less one sample into a whole and a fractional part, so 250.5 gives 249 and
    // 0.5; below one sample both are 0.
    b.preWhole = b.preDelay >= 1 ? (int) (b.preDelay - 1.0f) : 0;
    b.prePart = b.preDelay >= 1 ? (b.preDelay - 1.0f) - (float) b.preWhole : 0.0f;

    const float size = p[kSize];
    const double apScale = (0.9 * size + 0.55) * v.diffuse;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k)
        {
            const int len = (int) (kAllpassMs[side][k] * apScale * 0.001 * sr);
            // One ring's mask serves as the limit for all allpasses because prepare gives them the
            // same size; sizing one differently would break this bound.
            b.allpassLength[side][k] = len <= 0 ? 1 : std::min (len, allpasses[0][0].mask - 2);
        }
    b.gIn = 0.72f * p[kDiffusion];
    for (int k = 0; k < 6; ++k)
        b.earlyDiffuserLength[k] = std::clamp ((int) (kEarlyDiffuserMs[k] * 0.001 * sr), 1,
                                               earlyDiffusers[0].mask - 2);

    b.earlyTimeScale = (1.5f * size + 0.25f) * v.earlyTime;
    b.earlyLevel = p[kEarly] * v.early;
    for (int k = 0; k < 12; ++k)
    {
        const float d = kTaps[k].ms * b.earlyTimeScale * 0.001f * (float) sr;
        b.tapDelay[k] = d < 1.0f ? 1.0f : std::min (d, (float) (earlyL.mask - 4));
        b.tapWhole[k] = (int) b.tapDelay[k];
        b.tapPart[k] = b.tapDelay[k] - (float) b.tapWhole[k];
    }

    const bool wind = on (p[kWindOn]);
    const float depth = p[kWindDepth];
    // The squared depth gives finer control near 0, and the small constant leaves some movement
    // there: at 48 kHz, depth 0 gives 7.2 samples and depth 1 gives 583.2.
    b.windDepth = wind ? (float) ((depth * depth * 0.012 + 0.00015) * sr) : 0.0f;
    b.windStep = wind ? (float) (p[kWindRate] / sr) : 0.0f;
    const float driftAmount = wind ? p[kDrift] : 0.0f;
    // The space type's own drift applies even with the wind off. The sum is capped at 1, which is
    // 4 ms or 192 samples at 48 kHz.
    b.driftDepth = (float) (std::min (driftAmount + v.drift, 1.0f) * 0.004 * sr);

    // Size scales the length exponentially, from 8 ms at 0 through about 69 ms at 0.5 to 600 ms at
    // 1, before the space type's scale.
    const double baseMs = 8.0 * std::pow (75.0, std::clamp ((double) size, 0.0, 1.0)) * v.scale;
    // The longest length allowed leaves 64 samples, 15 ms and the drift depth free, so a line
    // lengthened by that much still fits in its ring.
    const double cap = (lines[0].mask - 64) - 0.015 * sr - b.driftDepth;
    for (int i = 0; i < kLines; ++i)
    {
        const double k = -0.5 + i / 15.0;
        // k runs from -0.5 to 0.5 over the lines. With a spread of 1 they reach from about 0.71 to
        // 1.41 times the base length, and the line factors then shift each one slightly.
        const double t = baseMs * std::exp2 (k * v.spread) * kLineFactor[i] * 0.001 * sr;
        b.targets[i] = (float) (t < 8 ? 8.0 : std::min (t, cap));
        targets[i] = b.targets[i];
        const int d = (int) (sr * (size + 0.5) * (0.9 + 0.29 * i) * 0.001);
        b.lineDiffuser[i] = d <= 0 ? 1 : std::min (d, lines[(size_t) i].diffuserMask - 2);
    }
    b.gLine = 0.62f * p[kDiffusion];

    const float decay = p[kDecay];
    const double tMid = std::max (decay, 0.05f);
    const double tLow = std::max (decay * p[kGround], 0.05f);
    const double tHigh = std::max (0.2f * decay, 0.05f);
    double sum = 0;
    for (int i = 0; i < kLines; ++i)
    {
        // A trip passes the line and its diffuser, so both lengths count. Longer loops get a lower
        // gain, which lets all lines fade at the same rate.
        const double loop = b.lineDiffuser[i] + (double) b.targets[i];
        b.gMid[i] = loopGain (loop, tMid, sr);
        b.gLow[i] = loopGain (loop, tLow, sr);
        // The share of the highs to remove on top of the mid gain. For a loop of 4800 samples at
        // 48 kHz and a 2 s decay, the gains are about 0.178 and 0.708, so hf is about 0.75. The
        // floor avoids a division by zero when the mid gain underflows.
        b.hf[i] = 1.0f - loopGain (loop, tHigh, sr) / std::max (b.gMid[i], 1e-6f);
        sum += 1.0 / (1.0 - (double) b.gMid[i] * b.gMid[i]);
    }
    b.frozen = on (p[kFreeze]);
    // The sum adds up the energy each line builds up, 1 / (1 - g^2), so long decays are turned
    // down: if every gMid is 0.9 this gives about 0.98, at 0.99 about 0.40.
    b.normTarget = (float) std::clamp (std::pow (5.0 / (sum / kLines), 0.4), 0.12, 1.6);

    // tan(pi x hz / sr) grows without bound towards half the sample rate, so cutoffs stop at 0.45
    // of it.
    auto cutoff = [sr] (float hz) { return std::min ((double) hz, 0.45 * sr); };
    b.aCold = (float) (1.0 - std::exp (-kTwoPi * cutoff (p[kCold]) / sr));
    b.a250 = (float) (1.0 - std::exp (-kTwoPi * 250.0 / sr));
    b.gLowCut = (float) std::tan (juce::MathConstants<double>::pi * cutoff (p[kLowCut]) / sr);
    b.gHighCut = (float) std::tan (juce::MathConstants<double>::pi * cutoff (p[kHighCut]) / sr);
    b.dcPole = (float) (1.0 - kTwoPi * 12.0 / sr);

    const bool shape = on (p[kShapeOn]);
    b.bloomTime = shape ? p[kBloom] : 0.0f;
    b.duck = shape ? p[kDuck] : 0.0f;
    b.gate = shape && on (p[kGateOn]);
    b.gateHold = (int) (b.spb * kGateBeats[indexOf (p[kGateLength], 0, 4)]);
    b.aBloom = b.bloomTime > 0 ? onePole (0.35 * std::max (b.bloomTime, 0.001f), sr) : 1.0f;

    const bool storm = on (p[kStormOn]);
    b.drive = storm ? p[kDrive] : 0.0f;
    b.thunder = storm ? p[kThunder] : 0.0f;
    b.inputGain = 1 + 3 * b.drive;
    b.lineDrive = 1 + 5 * b.drive;
    // Offsets part of the level that the drive adds: full drive gives gains of 4 and 6 ahead of
    // this factor of 0.5.
    b.outputComp = 1.0f / std::sqrt (1 + 3 * b.drive);
    b.cloudLevel = p[kCloudLevel];
    b.rainLevel = p[kRainLevel];
    b.thunderLevel = p[kThunderLevel];
    b.width = p[kWidth];

    deriveTextures (b, p);

    const float out = p[kOutput] > -100 ? std::pow (10.0f, p[kOutput] / 20) : 0.0f;
    // Both paths are at full level when the mix is 0.5; at 0.75 the wet stays at 1 and the dry
    // falls to 0.5, each times the output gain.
    b.wetTarget = std::min (2 * p[kMix], 1.0f) * out;
    b.dryTarget = on (p[kDryOn]) ? std::min (2 * (1 - p[kMix]), 1.0f) * out : 0.0f;

    b.rLine = onePole (0.12, sr);
    b.rFreeze = onePole (0.05, sr);
    b.rInAttack = onePole (0.005, sr);
    b.rInRelease = onePole (0.25, sr);
    b.rDuckAttack = onePole (0.01, sr);
    b.rDuckRelease = onePole (0.3, sr);
    b.rGateAttack = onePole (0.005, sr);
    b.rGateRelease = onePole (0.03, sr);
    b.rGateOpen = onePole (0.001, sr);
    b.rGateClose = onePole (0.012, sr);
    b.rOutput = onePole (0.02, sr);
    b.quietLimit = (int) (0.3 * sr);
    return b;
}

} // namespace tarn::kivo
