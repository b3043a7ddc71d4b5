/*
 * Turns a stereo input sample into the reverb's output, with sample() driving the whole path. The
 * input passes the pre-delay, then feeds the early taps and a diffuser whose result enters a
 * feedback network of sixteen delay lines. The network's wet pair goes to the output mix and is
 * also stored for the LIGHT and RAIN voices, which send signal back in one sample later. These
 * steps share state, so their order in sample() decides which values are one sample old.
 */
#include "fx/kivo/KivoShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The per-sample path: input, early reflections, diffusion, the sixteen lines
// and the output stage.
namespace tarn::kivo
{
namespace
{
using namespace shared;

// Constant-power pan of each early tap.
struct TapPan
{
    float left[12], right[12];
};
// Squared, a tap's two gains add up to 1: pan -0.6 gives sqrt(0.8) = 0.894 left and sqrt(0.2) =
// 0.447 right.
const TapPan kTapPan = [] {
    TapPan pan {};
    for (int k = 0; k < 12; ++k)
    {
        pan.left[k] = std::sqrt ((1 - kTaps[k].pan) / 2);
        pan.right[k] = std::sqrt ((1 + kTaps[k].pan) / 2);
    }
    return pan;
}();

// One butterfly stage of the 16-point fast Walsh-Hadamard transform in
// natural order; the four stages make 64 additions and subtractions.
template <int W>
void hadamard (float* o)
{
    // Entries W apart become their sum and difference in place, so both are copied before either
    // is overwritten: W = 1 turns (3, 1) into (4, 2).
    for (int i = 0; i < Engine::kLines; i += 2 * W)
        for (int k = i; k < i + W; ++k)
        {
            const float a = o[k], c = o[k + W];
            o[k] = a + c;
            o[k + W] = a - c;
        }
}

} // namespace

void Engine::sample (const Block& b, const Params& params, float& left, float& right) noexcept
{
    const float dryL = left, dryR = right;
    const float x = std::abs (0.5f * (left + right));

    // bloom watch: after more than 0.3 s of quiet the next sound swells in from 0
    inputEnv += (x - inputEnv) * (x > inputEnv ? b.rInAttack : b.rInRelease);
    if (inputEnv > 0.003f)
    {
        // The silence count must be tested before it is cleared below. With a bloom time of 0 the
        // gain is not restarted, so it stays at or near 1.
        if (b.bloomTime > 0 && silence > b.quietLimit)
            bloom = 0;
        silence = 0;
    }
    else if (silence < std::numeric_limits<int>::max()) // a channel may idle for days
    {
        ++silence;
    }
    freezeAmount += ((b.frozen ? 1.0f : 0.0f) - freezeAmount) * b.rFreeze;
    bloom += (1.0f - bloom) * b.aBloom;
    const float f = freezeAmount;

    preL.push (left);
    preR.push (right);
    float pl = left, pr = right;
    if (b.preDelay >= 1)
    {
        pl = preL.at (b.preWhole, b.prePart);
        pr = preR.at (b.preWhole, b.prePart);
    }
    // Goes to 0 as freeze completes: new input stops while the loop gains in runLines go to 1,
    // which holds the tail.
    const float gain = bloom * (1 - f);
    float cloudL = pl * gain, cloudR = pr * gain;
    earlyL.push (cloudL);
    earlyR.push (cloudR);

    float earlyOutL, earlyOutR;
    earlyReflections (b, earlyOutL, earlyOutR);
    diffuseInput (b, cloudL, cloudR);
    // prevWet still holds the last sample's output here, and rainSend below comes from the last
    // rain() call. That one-sample delay lets both feed the network that produces them.
    const float shimmer = light (b);
    earlyOutL *= 0.45f * b.earlyLevel;
    earlyOutR *= 0.45f * b.earlyLevel;

    windPhase += b.windStep;
    windPhase -= std::floor (windPhase);

    const float inL = 0.35f * cloudL + shimmer + rainSend;
    const float inR = 0.35f * cloudR + shimmer + rainSend;
    float wetL, wetR;
    runLines (b, f, inL, inR, wetL, wetR);
    prevWet[0] = wetL;
    prevWet[1] = wetR;
    rainL.push (wetL);
    rainR.push (wetR);

    float dropL, dropR;
    rain (b, params, dropL, dropR);
    const float boom = 0.8f * b.thunderLevel * thunderSample (b, 0.5f * (wetL + wetR));

    float mixL = (wetL * b.cloudLevel + earlyOutL + dropL * b.rainLevel + boom) * b.outputComp;
    float mixR = (wetR * b.cloudLevel + earlyOutR + dropR * b.rainLevel + boom) * b.outputComp;
    shapeGains (b, x);
    mixL *= duckGain * gateGain;
    mixR *= duckGain * gateGain;

    mixL = outputFilter (b, 0, mixL);
    mixR = outputFilter (b, 1, mixR);
    const float mid = 0.5f * (mixL + mixR), side = 0.5f * (mixL - mixR) * b.width;

    dryGain += (b.dryTarget - dryGain) * b.rOutput;
    wetGain += (b.wetTarget - wetGain) * b.rOutput;
    left = dryL * dryGain + (mid + side) * wetGain;
    right = dryR * dryGain + (mid - side) * wetGain;
}

void Engine::earlyReflections (const Block& b, float& left, float& right) noexcept
{
    left = right = 0;
    // Below this level the taps are skipped, but the diffusers further down still run on zeros, so
    // their tails ring out instead of waiting in the buffers.
    if (b.earlyLevel > 1e-4f)
    {
        // both rings are written together, so one position serves both
        const float* ringL = earlyL.buffer.data();
        const float* ringR = earlyR.buffer.data();
        const int mask = earlyL.mask, newest = earlyL.write - 1;
        for (int k = 0; k < 12; ++k)
        {
            const int i0 = (newest - b.tapWhole[k]) & mask, i1 = (i0 - 1) & mask;
            const float t = b.tapPart[k];
            const float l = ringL[i0] + (ringL[i1] - ringL[i0]) * t;
            const float r = ringR[i0] + (ringR[i1] - ringR[i0]) * t;
            const float value = (kTaps[k].pan < 0 ? l + 0.3f * r : r + 0.3f * l) * kTaps[k].gain;
            left += value * kTapPan.left[k];
            right += value * kTapPan.right[k];
        }
    }
    for (int k = 0; k < 3; ++k)
    {
        auto& l = earlyDiffusers[(size_t) k];
        auto& r = earlyDiffusers[(size_t) k + 3];
        left = schroeder (l.buffer, l.mask, l.write, b.earlyDiffuserLength[k], kEarlyDiffuserGain, left);
        right = schroeder (r.buffer, r.mask, r.write, b.earlyDiffuserLength[k + 3], kEarlyDiffuserGain, right);
    }
}

void Engine::diffuseInput (const Block& b, float& left, float& right) noexcept
{
    float* io[2] = { &left, &right };
    for (int side = 0; side < 2; ++side)
    {
        float x = *io[side] * b.inputGain;
        for (int k = 0; k < 4; ++k)
        {
            auto& a = allpasses[(size_t) side][(size_t) k];
            x = schroeder (a.buffer, a.mask, a.write, b.allpassLength[side][k], b.gIn, x);
        }
        // A spring's chirp: each stage has gain 1 at all frequencies but holds the lowest for
        // about 4.3 samples and the highest for about 0.23, so after sixteen stages lows arrive
        // some 68 samples late and highs about 4.
        if (b.v->spring)
            for (int s = 0; s < kSpringStages; ++s)
            {
                // first-order allpass: y = -0.62 x + x1 + 0.62 y1
                const float y = -0.62f * x + spring[side][s] + 0.62f * spring[2 + side][s];
                spring[side][s] = x;
                spring[2 + side][s] = y;
                x = y;
            }
        *io[side] = x;
    }
}

void Engine::runLines (const Block& b, float f, float inL, float inR, float& wetL, float& wetR) noexcept
{
    // Three passes over the lines, so that the sixteen ring reads are issued
    // together rather than each behind the previous line's filters.
    int whole[kLines];
    float part[kLines], y[kLines], o[kLines];
    const float modScale = 1 - 0.7f * f;
    const float phase = (float) kTwoPi * windPhase;
    for (int i = 0; i < kLines; ++i)
    {
        auto& line = lines[(size_t) i];
        line.length += (b.targets[i] - line.length) * b.rLine;

        if (b.driftDepth > 0)
        {
            // A segment of n samples takes its first step where it is set up and n - 1 more here,
            // so it reaches driftTarget after n steps. For n = 3 the count reads 3, 2, then 1,
            // which starts the next segment.
            if (line.driftLeft-- >= 2)
            {
                line.drift += line.driftStep;
            }
            else
            {
                // Segments last 0.3 to 0.8 s, and the minimum of 1 keeps the division below
                // defined. The draws share their generator with rain(), so adding or reordering
                // draws changes both textures.
                line.driftLeft = std::max ((int) ((0.3f + 0.5f * nextUniform()) * (float) sampleRate), 1);
                line.driftTarget = (2 * nextUniform() - 1) * b.driftDepth;
                line.driftStep = (line.driftTarget - line.drift) / (float) line.driftLeft;
                line.drift += line.driftStep;
            }
        }
        else
        {
            line.drift *= 0.9995f;
        }

        const float m = fastSin ((0.7f + 0.04f * (float) i) * phase + (float) kTwoPi * (float) i / 16.0f)
                        * b.windDepth;
        float p = line.length + m * modScale + line.drift;
        // The interpolation below reads from whole - 1 to whole + 2 writes ago. The floor of 3
        // keeps that behind the write position, and mask - 8 keeps it inside the ring.
        p = p < 3 ? 3.0f : std::min (p, (float) (line.mask - 8));
        whole[i] = (int) p;
        part[i] = p - (float) whole[i];
    }

    for (int i = 0; i < kLines; ++i)
    {
        // Catmull-Rom between the samples written j and j + 1 writes ago
        const auto& line = lines[(size_t) i];
        const float* ring = line.buffer.data();
        const int mask = line.mask;
        const int at = line.write - whole[i]; // S(j - 1), S(k) being the sample k older than the newest
        const float p0 = ring[(at + 1) & mask], p1 = ring[at & mask];
        const float p2 = ring[(at - 1) & mask], p3 = ring[(at - 2) & mask];
        // The cubic gives p1 at t = 0 and p2 at t = 1, so a moving delay crosses whole samples
        // without a step.
        const float c1 = 0.5f * (p2 - p0);
        const float c2 = p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3;
        const float c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
        const float t = part[i];
        y[i] = p1 + t * (c1 + t * (c2 + t * c3));
    }

    for (int i = 0; i < kLines; ++i)
    {
        auto& line = lines[(size_t) i];
        line.low += (y[i] - line.low) * b.a250;
        // f moves both band gains to 1. At full freeze the bands add back up to y[i] and the hf
        // loss below is off, so these filters take nothing from the loop.
        const float gL = b.gLow[i] + (1 - b.gLow[i]) * f;
        const float gM = b.gMid[i] + (1 - b.gMid[i]) * f;
        const float y2 = gL * line.low + gM * (y[i] - line.low);
        line.damp += (y2 - line.damp) * b.aCold;
        const float y3 = y2 - (y2 - line.damp) * b.hf[i] * (1 - f);

        float v = schroeder (line.diffuser, line.diffuserMask, line.diffuserWrite, b.lineDiffuser[i], b.gLine, y3);
        if (b.v->spring && (i & 3) == 0)
        {
            const float chirped = -0.5f * v + line.chirpIn + 0.5f * line.chirpOut;
            line.chirpIn = v;
            line.chirpOut = chirped;
            v = chirped;
        }
        // Dividing again keeps quiet signals at unit gain and caps loud ones at 1 / lineDrive:
        // with lineDrive 2, an input of 10 comes out at 0.5.
        if (b.drive > 0)
            v = std::tanh (v * b.lineDrive) / b.lineDrive;
        // Bounds the loop: values up to 2 pass untouched, 4 becomes about 3.52, and the result
        // stays within 4.
        o[i] = softLimit (v, 2.0f);
    }

    // Taken before the transform overwrites o; norm scales this output but not the loop.
    wetL = 0.8f * norm * (o[0] - o[2] + o[4] - o[6] + o[8] - o[10] + o[12] - o[14]);
    wetR = 0.8f * norm * (o[1] + o[3] - o[5] - o[7] + o[9] + o[11] - o[13] - o[15]);

    hadamard<1> (o);
    hadamard<2> (o);
    hadamard<4> (o);
    hadamard<8> (o);
    for (int i = 0; i < kLines; ++i)
    {
        auto& line = lines[(size_t) i];
        // Inputs enter in the pattern L, R, -L, -R. The transform multiplies energy by 16, and
        // 0.25 = 1 / sqrt(16) undoes that: sixteen ones become one 16 and fifteen zeros, then 4,
        // whose energy is again 16.
        const float in = (i & 1) ? inR : inL;
        line.buffer[(size_t) line.write] = ((i & 2) ? -in : in) + 0.25f * o[i];
        line.write = (line.write + 1) & line.mask;
    }
}

void Engine::shapeGains (const Block& b, float x) noexcept
{
    duckEnv += (x - duckEnv) * (x > duckEnv ? b.rDuckAttack : b.rDuckRelease);
    // Full ducking is reached at an envelope of 0.2: with duck 0.5, an envelope of 0.1 gives 1 -
    // 0.5 * 0.5 = 0.75.
    const float duckTarget = 1 - b.duck * std::min (5 * duckEnv, 1.0f);
    duckGain += (duckTarget - duckGain) * (duckTarget < duckGain ? b.rDuckAttack : b.rDuckRelease);

    // With the gate off the gain glides back to 1, so switching it off in mid-tail causes no jump.
    if (! b.gate)
    {
        gateGain += (1 - gateGain) * b.rGateClose;
        return;
    }
    gateEnv += (x - gateEnv) * (x > gateEnv ? b.rGateAttack : b.rGateRelease);
    if (gateEnv > 0.02f)
        gateHold = b.gateHold;
    else if (gateHold > 0)
        --gateHold;
    const float target = gateHold > 0 ? 1.0f : 0.0f;
    gateGain += (target - gateGain) * (target > gateGain ? b.rGateOpen : b.rGateClose);
}

float Engine::outputFilter (const Block& b, int channel, float x) noexcept
{
    constexpr float k = 1.41421356f;
    // trapezoidal state-variable sections: high-pass at lowCut, then low-pass at highCut
    auto section = [k] (float in, float g, float* s, bool highPassOut) {
        // Solves the loop through both integrators within the sample. k = sqrt(2) gives a
        // Butterworth response. The states in s advance here, so a channel must be filtered once
        // per sample.
        const float hp = (in - (g + k) * s[0] - s[1]) / (1 + g * (g + k));
        const float bp = g * hp + s[0];
        const float lp = g * bp + s[1];
        s[0] = 2 * bp - s[0];
        s[1] = 2 * lp - s[1];
        return highPassOut ? hp : lp;
    };
    const float high = section (x, b.gLowCut, highPass[channel], true);
    const float low = section (high, b.gHighCut, lowPass[channel], false);
    const float out = low - dcIn[channel] + b.dcPole * dcOut[channel];
    dcIn[channel] = low;
    dcOut[channel] = out;
    return out;
}

} // namespace tarn::kivo
