/*
 * Turns the tone targets of two filter models into coefficients and runs single samples through
 * the filters. A prepare call first glides the stone's current tone toward its target and then
 * derives the coefficients from the glided values, so a new step is heard as a move and not a
 * jump. The run functions read those coefficients and keep their filter memory in the Blade.
 * Prepare therefore comes before run, and how often it is called sets the speed of the glides.
 */
#include "fx/quisparo/QuisparoEngine.h"
#include "fx/quisparo/QuisparoFilter.h"

#include <algorithm>
#include <cmath>

namespace tarn::quisparo
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// Covers a fixed part of the remaining distance per call: from 0 to 1 with factor 0.25 it gives
// 0.25, then 0.4375. A factor of 1 jumps, 0 holds.
void glide (float& now, float target, float factor)
{
    now += (target - now) * factor;
}

template <size_t N>
void glide (float (&now)[N], const float (&target)[N], float factor)
{
    for (size_t i = 0; i < N; ++i)
        glide (now[i], target[i], factor);
}

// The fields both tones share: cutoff and bite glide by the cut factor, the
// voice and its formants by the shape factor.
template <typename Tone>
void glideTone (Tone& now, const Tone& target, const Engine::BlockValues& block)
{
    glide (now.cutoff, target.cutoff, block.glideCut);
    glide (now.bite, target.bite, block.glideCut);
    glide (now.voiceMix, target.voiceMix, block.glideShape);
    glide (now.formant, target.formant, block.glideShape);
    glide (now.formantGain, target.formantGain, block.glideShape);
    glide (now.formantQ, target.formantQ, block.glideShape);
}

// Cutoff in Hz from octaves, held between a floor and the block's top.
float cutoffHz (float octaves, float floorHz, float maxF)
{
    const float fc = std::exp2 (octaves);
    return fc < floorHz ? floorHz : (fc > maxF ? maxF : fc);
}

// The tangent runs to infinity at half the sample rate, so the callers clamp hz to the block's
// maxF first.
float coefficient (float hz, double sampleRate)
{
    return svf::tan (kPi * hz / (float) sampleRate);
}

// The formant bank's coefficients; shared by both models.
template <typename Tone, typename Out>
void formantCoefs (const Tone& tone, float cutOctaves, float maxF, double sampleRate, Out& out)
{
    for (int i = 0; i < 3; ++i)
    {
        // The formants follow the cutoff offset at 0.3 of its size: one octave up multiplies them
        // by about 1.23.
        float f = std::exp2 (tone.formant[i] + 0.3f * cutOctaves);
        f = f < 40.0f ? 40.0f : (f > maxF ? maxF : f);
        out.formantG[i] = coefficient (f, sampleRate);
        // The fallback of 2 meets 1 / Q at Q = 0.5 and keeps a zero Q out of the division.
        out.formantK[i] = tone.formantQ[i] > 0.5f ? 1.0f / tone.formantQ[i] : 2.0f;
        out.formantGain[i] = tone.formantGain[i];
    }
}

// Sum of the three formant band-passes on x, each at unity peak.
template <typename C>
float formantBank (Engine::Blade& blade, const C& c, float x)
{
    float sum = 0;
    for (int i = 0; i < 3; ++i)
    {
        const auto out = svf::step (blade.formant[i][0], blade.formant[i][1], c.formantG[i], c.formantK[i], x);
        // The band output peaks at 1 / k, so the factor k brings it to 1 and leaves formantGain as
        // the level.
        sum += c.formantGain[i] * c.formantK[i] * out.bp;
    }
    return sum;
}

// Emptied while the voice is off, so that it later starts from silence and not from old ringing.
void clearFormants (Engine::Blade& blade)
{
    for (auto& pair : blade.formant)
        pair[0] = pair[1] = 0;
}
} // namespace

// The cutoff and bite offsets are added after the glide, so they act at once and are not stored in
// the tone. Returns the clamped cutoff in Hz.
float Engine::prepareCoef (int stone, float cutOctaves, float biteAdd, Coef& out)
{
    auto& now = skelmNow[stone];
    glideTone (now, skelmTarget[stone], block);
    glide (now.shape, skelmTarget[stone].shape, block.glideShape);

    const float fc = cutoffHz (now.cutoff + cutOctaves, 30.0f, block.maxF);
    out.g = coefficient (fc, sampleRate);
    const bool hard = block.stone == 1;
    out.whistle = block.stone == 2;
    out.stages = hard ? 2 : 1;

    const float b = std::clamp (now.bite + biteAdd, 0.0f, 1.0f);
    // h = 10^(dB / 20) with dB = 18 b (SOFT) or 9 b, through exp2 (cheaper than pow)
    const float dB = (block.stone == 0 ? 18.0f : 9.0f) * b;
    constexpr float kLog2Of10 = 3.32192809f;
    // HARD applies its mix twice in series, so 9 b per stage adds up to 18 b. At b = 0.5 SOFT has
    // 9 dB and h = 2.82, HARD 4.5 dB per stage and h = 1.68.
    const float h = std::exp2 (dB * (kLog2Of10 / 20.0f));
    out.k = hard ? block.sharpK * 0.7f : block.sharpK;

    // each shape adds its (low, band, high) mix: shelf, peak, band-pass,
    // low-pass with band added, dip; the voice mix passes the input beside
    // the formants
    const float rootH = std::exp2 (dB * (kLog2Of10 / 40.0f));
    // Several weights can be above zero during a glide, so the shapes are summed; those that have
    // faded below 0.0001 are skipped.
    float low = 0, band = 0, high = 0;
    const float* w = now.shape;
    if (w[kHone] >= 0.0001f)
        low += w[kHone], band += w[kHone] * rootH, high += w[kHone] * h;
    if (w[kPoint] >= 0.0001f)
        low += w[kPoint], band += w[kPoint] * h, high += w[kPoint];
    if (w[kBlade] >= 0.0001f)
        band += w[kBlade] * h;
    // rootH - 1 is zero at bite 0, which leaves a plain low-pass.
    if (w[kStrop] >= 0.0001f)
        low += w[kStrop], band += w[kStrop] * (rootH - 1.0f);
    // At bite 0 h is 1, the three parts are equal and the dip vanishes; at full SOFT bite the band
    // falls to about 0.126.
    if (w[kNick] >= 0.0001f)
        low += w[kNick], band += w[kNick] / h, high += w[kNick];
    out.low = low + now.voiceMix;
    out.band = band + now.voiceMix;
    out.high = high + now.voiceMix;

    out.whistleGain = out.whistle ? b * b : 0.0f;
    // Falls from 0.504 at bite 0 to 0.129 at 0.5 and 0.004 at 1; the added 0.004 keeps the damping
    // above zero.
    out.whistleDamping = 0.5f * (1.0f - b) * (1.0f - b) + 0.004f;
    out.voiceMix = now.voiceMix;
    out.voiceGain = 1.6f * (h - 1.0f) + 0.6f;
    out.voiceOn = now.voiceMix > 0.001f;
    if (out.voiceOn)
        formantCoefs (now, cutOctaves, block.maxF, sampleRate, out);
    return fc;
}

float Engine::prepareGlassCoef (int stone, float cutOctaves, GlassCoef& out)
{
    auto& now = glassNow[stone];
    const auto& target = glassTarget[stone];
    glideTone (now, target, block);
    glide (now.low, target.low, block.glideShape);
    glide (now.band, target.band, block.glideShape);
    glide (now.high, target.high, block.glideShape);

    const float fc = cutoffHz (now.cutoff + cutOctaves, 16.0f, block.maxF);
    out.g = coefficient (fc, sampleRate);
    out.low = now.low;
    out.band = now.band;
    out.high = now.high;
    out.voiceMix = now.voiceMix;
    out.resonanceGain = now.bite + 1.0f;
    out.whistle = block.stone == 2;
    out.stages = block.stone == 0 ? 1 : 2;
    out.k1 = out.whistle ? 1.2f - 0.5f * now.bite : 1.414f;
    // Without WHISTLE k2 ends at 0.04. With it k2 crosses zero near bite 0.96 and ends at -0.08,
    // where the loop gains energy instead of losing it.
    out.k2 = out.whistle ? 2.0f - 2.08f * now.bite : 2.0f - 1.96f * now.bite;
    out.clipLevel = out.whistle ? 2.5f : 4.0f;
    out.whistleDrive = 1.0f + 3.0f * now.bite;
    out.whistleNorm = 1.0f / (1.0f + 3.0f * now.bite);
    out.filterOn = now.voiceMix < 0.999f;
    out.voiceOn = now.voiceMix > 0.001f;
    if (out.voiceOn)
        formantCoefs (now, cutOctaves, block.maxF, sampleRate, out);
    return fc;
}

// s1 and s2 belong to the first stage. s3 and s4 serve HARD as the second stage and WHISTLE as a
// resonator beside the filter, fed with x.
float runBlade (Engine::Blade& blade, const Coef& c, float x)
{
    constexpr float kLevel = 6.0f;
    auto out = svf::saturatedStep (blade.s1, blade.s2, c.g, c.k, x, kLevel);
    float y = c.low * out.lp + c.band * c.k * out.bp + c.high * out.hp;
    if (c.stages == 2)
    {
        out = svf::saturatedStep (blade.s3, blade.s4, c.g, c.k, y, kLevel);
        y = c.low * out.lp + c.band * c.k * out.bp + c.high * out.hp;
    }
    else if (c.whistle)
    {
        const auto whistle = svf::saturatedStep (blade.s3, blade.s4, c.g, c.whistleDamping, x, 1.2f);
        y += 0.5f * c.whistleGain * whistle.bp;
    }
    else
    {
        // SOFT has no use for this pair; zeroing it keeps old energy from sounding after a change
        // of stone.
        blade.s3 = blade.s4 = 0;
    }

    if (c.voiceOn)
        y += c.voiceMix * c.voiceGain * formantBank (blade, c, x);
    else
        clearFormants (blade);
    return y;
}

float runGlassBlade (Engine::Blade& blade, const GlassCoef& c, float x)
{
    float y = 0;
    if (! c.filterOn)
    {
        blade.s1 = blade.s2 = blade.s3 = blade.s4 = 0;
    }
    else if (c.stages == 1)
    {
        const auto out = svf::saturatedStep (blade.s1, blade.s2, c.g, c.k2, x, c.clipLevel);
        // Taking at least 0.05 for k2 keeps the resonance audible where k2 itself gets close to
        // zero or negative.
        y = c.low * out.lp + c.band * std::max (c.k2, 0.05f) * c.resonanceGain * out.bp + c.high * out.hp;
    }
    else
    {
        const auto first = svf::saturatedStep (blade.s1, blade.s2, c.g, c.k1, x, c.clipLevel);
        float y1 = c.low * first.lp + c.band * std::max (c.k1, 0.05f) * first.bp + c.high * first.hp;
        if (c.whistle)
            y1 = svf::tanh (y1 * c.whistleDrive) * c.whistleNorm * 1.6f;
        const auto out = svf::saturatedStep (blade.s3, blade.s4, c.g, c.k2, y1, c.clipLevel);
        y = c.low * out.lp + c.band * std::max (c.k2, 0.05f) * c.resonanceGain * out.bp + c.high * out.hp;
        if (c.whistle)
            y *= 0.6f;
    }

    if (! c.voiceOn)
    {
        clearFormants (blade);
        return y;
    }
    // A crossfade in which the bank counts double: a mix of 0.5 gives half of y plus the whole
    // bank.
    return (1.0f - c.voiceMix) * y + 2.0f * c.voiceMix * formantBank (blade, c, x);
}

} // namespace tarn::quisparo
