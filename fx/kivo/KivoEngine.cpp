#include "fx/kivo/KivoEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn::kivo
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Line-length factors and the twelve early taps {ms, gain, pan (negative left)}.
constexpr float kLineFactor[Engine::kLines] = { 1.013f, 0.979f, 1.007f, 1.029f, 0.989f, 1.017f, 0.973f, 1.003f,
                                                1.023f, 0.995f, 1.019f, 0.985f, 1.009f, 0.975f, 1.027f, 0.999f };
struct Tap
{
    float ms, gain, pan;
};
constexpr Tap kTaps[12] = { { 7.1f, 0.30f, -0.6f }, { 11.3f, 0.45f, 0.7f }, { 16.9f, 0.58f, -0.3f },
                            { 23.2f, 0.66f, 0.5f }, { 29.7f, 0.68f, -0.8f }, { 37.1f, 0.62f, 0.2f },
                            { 43.9f, 0.56f, 0.9f }, { 53.3f, 0.49f, -0.5f }, { 61.7f, 0.42f, 0.4f },
                            { 71.2f, 0.35f, -0.2f }, { 83.9f, 0.28f, 0.6f }, { 97.4f, 0.22f, -0.7f } };

constexpr float kAllpassMs[2][4] = { { 4.77f, 3.59f, 12.73f, 9.31f }, { 5.12f, 3.33f, 13.41f, 8.87f } };
constexpr float kEarlyDiffuserMs[6] = { 1.9f, 3.1f, 4.7f, 2.3f, 3.4f, 5.3f };
constexpr double kGateBeats[5] = { 0.25, 0.5, 1, 2, 4 };
constexpr float kEarlyDiffuserGain = 0.62f;

// Constant-power pan of each early tap.
struct TapPan
{
    float left[12], right[12];
};
const TapPan kTapPan = [] {
    TapPan pan {};
    for (int k = 0; k < 12; ++k)
    {
        pan.left[k] = std::sqrt ((1 - kTaps[k].pan) / 2);
        pan.right[k] = std::sqrt ((1 + kTaps[k].pan) / 2);
    }
    return pan;
}();

// A switch row is on from 0.5; an index row is truncated and clamped (NaN
// counts as the lowest index).
bool on (float v)
{
    return v >= 0.5f;
}
int indexOf (float v, int lo, int hi)
{
    if (! (v > (float) lo))
        return lo;
    return v >= (float) hi ? hi : (int) v;
}

float onePole (double seconds, double sr)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * sr)));
}

int powerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

void allocateRing (std::vector<float>& buffer, int& mask, int& write, int requested)
{
    const int size = powerOfTwoAtLeast (requested);
    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    write = 0;
}

// y = -g x + z with z the sample written n writes ago; x + g y goes in.
float schroeder (std::vector<float>& buffer, int mask, int& write, int n, float g, float x)
{
    const float z = buffer[(size_t) ((write - n) & mask)];
    const float y = -g * x + z;
    buffer[(size_t) write] = x + g * y;
    write = (write + 1) & mask;
    return y;
}

float softLimit (float v, float threshold)
{
    const float m = std::abs (v);
    if (m <= threshold)
        return v;
    return std::copysign (threshold + threshold * std::tanh ((m - threshold) / threshold), v);
}

// One butterfly stage of the 16-point fast Walsh-Hadamard transform in
// natural order; the four stages make 64 additions and subtractions.
template <int W>
void hadamard (float* o)
{
    for (int i = 0; i < Engine::kLines; i += 2 * W)
        for (int k = i; k < i + W; ++k)
        {
            const float a = o[k], c = o[k + W];
            o[k] = a + c;
            o[k + W] = a - c;
        }
}

float clean (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

// ---- free helpers -------------------------------------------------------------

void DelayRing::allocate (int requested)
{
    allocateRing (buffer, mask, write, requested);
}

void DelayRing::clear()
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

float DelayRing::behind (double delay) const
{
    const double d = delay > 0 ? std::min (delay, (double) (mask - 2)) : 0.0;
    const int j = (int) d;
    const float t = (float) (d - j);
    const float a = older (j), b = older (j + 1);
    return a + (b - a) * t;
}

const Voice& voice (int index)
{
    static const Voice voices[6] = {
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, false },      { 0.42f, 0.8f, 1.25f, 0.55f, 0.7f, 0.0f, 0.0f, false },
        { 0.62f, 0.7f, 0.12f, 0.4f, 0.6f, 0.0f, 0.0f, false },    { 0.55f, 0.45f, 0.55f, 0.7f, 0.5f, 0.05f, 0.0f, true },
        { 1.0f, 1.0f, 0.8f, 1.0f, 1.2f, 0.05f, 0.35f, false },    { 1.0f, 1.4f, 0.0f, 1.0f, 2.5f, 0.4f, 0.0f, false },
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
    const double x = -3.0 * loopSamples / sampleRate;
    return (float) std::min (std::pow (10.0, x / seconds), 0.99995);
}

float limitOutput (float v)
{
    return softLimit (v, 2.0f);
}

// ---- life cycle ---------------------------------------------------------------

Engine::Engine()
{
    prepare (48000, 32);
}

void Engine::prepare (double rate, int blockSize)
{
    juce::ignoreUnused (blockSize);
    sampleRate = rate > 0 ? rate : 48000.0;
    const double sr = sampleRate;
    for (auto& line : lines)
    {
        allocateRing (line.buffer, line.mask, line.write, (int) std::ceil (1.05 * sr) + 4096);
        allocateRing (line.diffuser, line.diffuserMask, line.diffuserWrite, (int) (0.02 * sr) + 8);
    }
    preL.allocate ((int) (1.05 * sr) + 8);
    preR.allocate ((int) (1.05 * sr) + 8);
    earlyL.allocate ((int) (0.35 * sr) + 8);
    earlyR.allocate ((int) (0.35 * sr) + 8);
    for (auto& side : allpasses)
        for (auto& a : side)
            allocateRing (a.buffer, a.mask, a.write, (int) (0.13 * sr) + 8);
    for (auto& a : earlyDiffusers)
        allocateRing (a.buffer, a.mask, a.write, (int) (0.01 * sr) + 8);
    shimmerA.allocate ((int) (0.25 * sr) + 8);
    shimmerB.allocate ((int) (0.25 * sr) + 8);
    rainL.allocate ((int) (2.6 * sr) + 8);
    rainR.allocate ((int) (2.6 * sr) + 8);
    reset();
}

void Engine::reset()
{
    // Clears about 6 MiB at 48 kHz; rare, and it never allocates.
    for (auto& line : lines)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        std::fill (line.diffuser.begin(), line.diffuser.end(), 0.0f);
        line.write = line.diffuserWrite = 0;
        line.low = line.damp = line.drift = line.driftTarget = line.driftStep = 0;
        line.driftLeft = 0;
        line.chirpIn = line.chirpOut = 0;
    }
    fresh = true;
    for (auto* ring : { &preL, &preR, &earlyL, &earlyR, &rainL, &rainR })
        ring->clear();
    for (auto& side : allpasses)
        for (auto& a : side)
            std::fill (a.buffer.begin(), a.buffer.end(), 0.0f), a.write = 0;
    for (auto& a : earlyDiffusers)
        std::fill (a.buffer.begin(), a.buffer.end(), 0.0f), a.write = 0;
    std::fill (&spring[0][0], &spring[0][0] + 4 * kSpringStages, 0.0f);
    for (auto* s : { &shimmerA, &shimmerB })
        s->clear(), s->phase = 0;
    for (auto& d : drops)
        d.active = false;
    for (auto* state : { highPass, lowPass })
        state[0][0] = state[0][1] = state[1][0] = state[1][1] = 0;
    lightTone[0] = lightTone[1] = 0;
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0;
    const double thunderPhase = thunder.phase;
    thunder = Thunder {};
    thunder.phase = thunderPhase;
    freezeAmount = 0, bloom = 1, duckGain = 1, gateGain = 1;
    inputEnv = duckEnv = gateEnv = 0;
    norm = 1;
    silence = (int) sampleRate;
    gateHold = 0;
    prevWet[0] = prevWet[1] = 0;
    rainSend = 0;
    shimmerEnv = 0;
    dryGain = 1, wetGain = 0;
}

size_t Engine::bufferFloats() const
{
    size_t n = 0;
    for (const auto& line : lines)
        n += line.buffer.size() + line.diffuser.size();
    for (const auto* ring : { &preL, &preR, &earlyL, &earlyR, &rainL, &rainR })
        n += ring->buffer.size();
    for (const auto& side : allpasses)
        for (const auto& a : side)
            n += a.buffer.size();
    for (const auto& a : earlyDiffusers)
        n += a.buffer.size();
    return n + shimmerA.buffer.size() + shimmerB.buffer.size();
}

// ---- the random generator -------------------------------------------------------

void Engine::step()
{
    seed = (seed * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
}

uint32_t Engine::nextBits()
{
    step();
    return (uint32_t) (seed >> 16);
}

float Engine::nextUniform()
{
    constexpr double kTop = 1.0 - 1.0 / 8388608.0; // 1 - 2^-23
    return (float) std::min ((double) nextBits() * (1.0 / 4294967296.0), kTop);
}

// ---- per block ----------------------------------------------------------------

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
    const double pd = n > 0 ? getSyncBeats (n) * b.spb : (double) p[kPreDelay] * 0.001 * sr;
    b.preDelay = (float) std::clamp (pd, 0.0, sr);
    b.preWhole = b.preDelay >= 1 ? (int) (b.preDelay - 1.0f) : 0;
    b.prePart = b.preDelay >= 1 ? (b.preDelay - 1.0f) - (float) b.preWhole : 0.0f;

    const float size = p[kSize];
    const double apScale = (0.9 * size + 0.55) * v.diffuse;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k)
        {
            const int len = (int) (kAllpassMs[side][k] * apScale * 0.001 * sr);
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
    b.windDepth = wind ? (float) ((depth * depth * 0.012 + 0.00015) * sr) : 0.0f;
    b.windStep = wind ? (float) (p[kWindRate] / sr) : 0.0f;
    const float driftAmount = wind ? p[kDrift] : 0.0f;
    b.driftDepth = (float) (std::min (driftAmount + v.drift, 1.0f) * 0.004 * sr);

    const double baseMs = 8.0 * std::pow (75.0, std::clamp ((double) size, 0.0, 1.0)) * v.scale;
    const double cap = (lines[0].mask - 64) - 0.015 * sr - b.driftDepth;
    for (int i = 0; i < kLines; ++i)
    {
        const double k = -0.5 + i / 15.0;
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
        const double loop = b.lineDiffuser[i] + (double) b.targets[i];
        b.gMid[i] = loopGain (loop, tMid, sr);
        b.gLow[i] = loopGain (loop, tLow, sr);
        b.hf[i] = 1.0f - loopGain (loop, tHigh, sr) / std::max (b.gMid[i], 1e-6f);
        sum += 1.0 / (1.0 - (double) b.gMid[i] * b.gMid[i]);
    }
    b.frozen = on (p[kFreeze]);
    b.normTarget = (float) std::clamp (std::pow (5.0 / (sum / kLines), 0.4), 0.12, 1.6);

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
    b.outputComp = 1.0f / std::sqrt (1 + 3 * b.drive);
    b.cloudLevel = p[kCloudLevel];
    b.rainLevel = p[kRainLevel];
    b.thunderLevel = p[kThunderLevel];
    b.width = p[kWidth];

    deriveTextures (b, p);

    const float out = p[kOutput] > -100 ? std::pow (10.0f, p[kOutput] / 20) : 0.0f;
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

void Engine::process (const Params& params, juce::AudioBuffer<float>& buffer, const Transport& transport) noexcept
{
    const juce::ScopedNoDenormals noDenormals; // tails would otherwise settle into slow subnormals
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels <= 0 || samples <= 0)
        return;

    const Block b = derive (params, transport);
    if (! b.frozen)
        norm += (b.normTarget - norm) * (fresh ? 1.0f : 0.25f);
    if (fresh)
    {
        for (int i = 0; i < kLines; ++i)
            lines[(size_t) i].length = b.targets[i];
        dryGain = b.dryTarget;
        wetGain = b.wetTarget;
        fresh = false;
    }

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < samples; ++i)
    {
        // a NaN or infinity in the source counts as silence
        float l = clean (left[i]);
        float r = right != nullptr ? clean (right[i]) : l;
        sample (b, params, l, r);
        if (right != nullptr)
        {
            left[i] = limitOutput (l);
            right[i] = limitOutput (r);
        }
        else
        {
            left[i] = limitOutput (0.5f * (l + r));
        }
    }

    if (! networkFinite())
        reset();
}

bool Engine::networkFinite() const noexcept
{
    for (const auto& line : lines)
        if (! std::isfinite (line.low) || ! std::isfinite (line.damp))
            return false;
    return true;
}

// ---- per sample ---------------------------------------------------------------

void Engine::sample (const Block& b, const Params& params, float& left, float& right) noexcept
{
    const float dryL = left, dryR = right;
    const float x = std::abs (0.5f * (left + right));

    // bloom watch: after more than 0.3 s of quiet the next sound swells in from 0
    inputEnv += (x - inputEnv) * (x > inputEnv ? b.rInAttack : b.rInRelease);
    if (inputEnv > 0.003f)
    {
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
    const float gain = bloom * (1 - f);
    float cloudL = pl * gain, cloudR = pr * gain;
    earlyL.push (cloudL);
    earlyR.push (cloudR);

    float earlyOutL, earlyOutR;
    earlyReflections (b, earlyOutL, earlyOutR);
    diffuseInput (b, cloudL, cloudR);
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
            if (line.driftLeft-- >= 2)
            {
                line.drift += line.driftStep;
            }
            else
            {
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
        if (b.drive > 0)
            v = std::tanh (v * b.lineDrive) / b.lineDrive;
        o[i] = softLimit (v, 2.0f);
    }

    wetL = 0.8f * norm * (o[0] - o[2] + o[4] - o[6] + o[8] - o[10] + o[12] - o[14]);
    wetR = 0.8f * norm * (o[1] + o[3] - o[5] - o[7] + o[9] + o[11] - o[13] - o[15]);

    hadamard<1> (o);
    hadamard<2> (o);
    hadamard<4> (o);
    hadamard<8> (o);
    for (int i = 0; i < kLines; ++i)
    {
        auto& line = lines[(size_t) i];
        const float in = (i & 1) ? inR : inL;
        line.buffer[(size_t) line.write] = ((i & 2) ? -in : in) + 0.25f * o[i];
        line.write = (line.write + 1) & line.mask;
    }
}

void Engine::shapeGains (const Block& b, float x) noexcept
{
    duckEnv += (x - duckEnv) * (x > duckEnv ? b.rDuckAttack : b.rDuckRelease);
    const float duckTarget = 1 - b.duck * std::min (5 * duckEnv, 1.0f);
    duckGain += (duckTarget - duckGain) * (duckTarget < duckGain ? b.rDuckAttack : b.rDuckRelease);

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
