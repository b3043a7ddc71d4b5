#pragma once

#include "fx/kivo/KivoParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarn::kivo
{

// The beat clock handed in with every block; only bpm is read here.
struct Transport
{
    double bpm = 120;
    double beat = 0; // beat position at the block's first sample
};

// A power-of-two ring addressed through a mask; the newest sample is the one
// written last.
struct DelayRing
{
    std::vector<float> buffer;
    int mask = 0;
    int write = 0;

    void allocate (int requested); // zeroed, rounded up to a power of two
    void clear();
    void push (float x)
    {
        buffer[(size_t) write] = x;
        write = (write + 1) & mask;
    }
    // The sample k writes older than the newest.
    float older (int k) const { return buffer[(size_t) ((write - 1 - k) & mask)]; }
    // Linear interpolation at a fractional delay behind the newest sample,
    // clamped into the ring.
    float behind (double delay) const;
    // The same at a delay split into whole samples and a fraction.
    float at (int whole, float part) const
    {
        const float a = older (whole), b = older (whole + 1);
        return a + (b - a) * part;
    }
};

// One rain grain.
struct Drop
{
    bool active = false;
    double position = 0; // read delay in samples
    double ratio = 1;    // playback speed
    int age = 0;
    int length = 1;
    float gainL = 0, gainR = 0;
};

// A room character: what "spaceType" picks.
struct Voice
{
    float scale, spread, early, earlyTime, diffuse, drift, light;
    bool spring;
};
const Voice& voice (int index); // clamped to 0..5

// Pre-delay length in beats for "preSync" 0..6 (0: free, in milliseconds).
double getSyncBeats (int index);

// Speed ratio of a LIGHT voice for "lightPitch" 0..7 (clamped); index 7's
// second voice runs an octave down.
double getLightRatio (int index, bool second);

// Loop gain that falls by 60 dB in `seconds` for a loop of that many samples.
float loopGain (double loopSamples, double seconds, double sampleRate);

// sin(x) to within float precision, without a library call: to turns in
// -0.5..0.5, folded into -0.25..0.25, then a ninth-order series.
inline float fastSin (float x)
{
    float r = x * 0.15915494f;
    r -= (float) (int) (r + (r >= 0 ? 0.5f : -0.5f)); // nearest whole turn, without a library call
    if (r > 0.25f)
        r = 0.5f - r;
    else if (r < -0.25f)
        r = -0.5f - r;
    const float a = 6.2831853f * r, a2 = a * a;
    return a * (1 + a2 * (-1.0f / 6 + a2 * (1.0f / 120 + a2 * (-1.0f / 5040 + a2 * (1.0f / 362880)))));
}

// Soft limit of a sample above 2 in magnitude; never beyond 4.
float limitOutput (float v);

// LIGHT's self-duck for its input level.
float shimmerDuck (float envelope);

// A rain grain's envelope at an age: a 8 % linear attack, then a squared fall.
float dropEnvelope (int age, int length);

// The KIVO cloud reverb: sixteen modulated delay lines mixed by a Hadamard
// matrix, with early reflections, input diffusion, freeze, bloom, duck, gate,
// output filters and the LIGHT, RAIN and thunder textures. Every buffer is
// sized in prepare; process runs on the audio thread, never allocates and
// works in place on channels 0 and 1 (a one-channel buffer as mono).
class Engine
{
public:
    static constexpr int kLines = 16;
    static constexpr int kDrops = 24;
    static constexpr int kSpringStages = 16;

    struct Line
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;
        float length = 0; // current delay in samples, smoothed
        float low = 0;    // 250 Hz split state
        float damp = 0;   // "cold" low-pass state
        float drift = 0, driftTarget = 0, driftStep = 0;
        int driftLeft = 0;
        float chirpIn = 0, chirpOut = 0; // spring allpass memory
        std::vector<float> diffuser;
        int diffuserWrite = 0;
        int diffuserMask = 0;
    };

    // A Schroeder allpass ring.
    struct Allpass
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;
    };

    struct Shimmer : DelayRing
    {
        float phase = 0;
    };

    struct Thunder
    {
        float rumble[2] {};
        float sub[2] {};
        float level = 0, sign = 1, previous = 0;
        double phase = 0;
    };

    // Everything a block needs that depends only on the parameters and the rate.
    struct Block
    {
        double spb = 0; // beat length in samples
        const Voice* v = nullptr;
        float preDelay = 0; // samples; below 1 means none
        int preWhole = 0;   // the delay read behind the newest sample: preDelay - 1
        float prePart = 0;
        int allpassLength[2][4] {};
        float gIn = 0;
        int earlyDiffuserLength[6] {};
        float earlyTimeScale = 0, earlyLevel = 0;
        float tapDelay[12] {};
        int tapWhole[12] {};
        float tapPart[12] {};
        float windDepth = 0, windStep = 0, driftDepth = 0;
        float targets[kLines] {};
        int lineDiffuser[kLines] {};
        float gLine = 0;
        float gMid[kLines] {}, gLow[kLines] {}, hf[kLines] {};
        bool frozen = false;
        float normTarget = 1;
        float aCold = 0, a250 = 0, gLowCut = 0, gHighCut = 0, dcPole = 0;
        float bloomTime = 0, duck = 0, aBloom = 1;
        bool gate = false;
        int gateHold = 0;
        float drive = 0, thunder = 0, inputGain = 1, lineDrive = 1, outputComp = 1;
        float cloudLevel = 0, rainLevel = 0, thunderLevel = 0, width = 1;
        // LIGHT
        float lightAmount = 0;
        double ratioA = 2, ratioB = 2;
        bool twoVoices = false;
        float window = 0, incA = 0, incB = 0, aTone = 0, envRate = 0;
        // RAIN and thunder
        bool rainOn = false;
        float dropChance = 0;
        float a160 = 0, a95 = 0;
        // output
        float wetTarget = 0, dryTarget = 0;
        // one-pole rates
        float rLine = 0, rFreeze = 0, rInAttack = 0, rInRelease = 0, rDuckAttack = 0, rDuckRelease = 0,
              rGateAttack = 0, rGateRelease = 0, rGateOpen = 0, rGateClose = 0, rOutput = 0;
        int quietLimit = 0; // samples of quiet that restart the bloom
    };

    Engine();

    // Allocates every ring for a rate (48000 when not above 0), then resets.
    void prepare (double sampleRate, int blockSize);
    // Clears the network, rings, textures and envelopes; keeps the rate, the
    // line lengths, the random state, the wind phase and the thunder phase.
    void reset();
    void process (const Params& params, juce::AudioBuffer<float>& buffer, const Transport& transport) noexcept;

    // The block values for these parameters (also writes `targets`).
    Block derive (const Params& params, const Transport& transport);

    // Starts the grain in drops[slot].
    void spawnDrop (const Params& params, int slot);

    // Floats held by all rings together.
    size_t bufferFloats() const;

    // The generator: one 48-bit step; a uniform draw in [0, 1 - 2^-23] and a
    // 32-bit draw.
    void step();
    float nextUniform();
    uint32_t nextBits();

    double sampleRate = 48000;
    std::array<Line, kLines> lines;
    bool fresh = true;
    DelayRing preL, preR;
    DelayRing earlyL, earlyR;
    std::array<std::array<Allpass, 4>, 2> allpasses;
    std::array<Allpass, 6> earlyDiffusers; // three left, then three right
    float spring[4][kSpringStages] {};     // input L, input R, output L, output R
    Shimmer shimmerA, shimmerB;
    DelayRing rainL, rainR;
    std::array<Drop, kDrops> drops;
    uint64_t seed = 7;
    float highPass[2][2] {}; // per channel: s1, s2
    float lowPass[2][2] {};
    float lightTone[2] {};
    float dcIn[2] {}, dcOut[2] {};
    Thunder thunder;
    float freezeAmount = 0, bloom = 1, duckGain = 1, gateGain = 1, inputEnv = 0, duckEnv = 0, gateEnv = 0,
          norm = 1;
    int silence = 0;
    int gateHold = 0;
    float windPhase = 0;
    float targets[kLines] {};
    float prevWet[2] {};
    float rainSend = 0;
    float shimmerEnv = 0;
    float dryGain = 1, wetGain = 0;

private:
    void deriveTextures (Block& b, const Params& params) const;
    void sample (const Block& b, const Params& params, float& left, float& right) noexcept;
    void earlyReflections (const Block& b, float& left, float& right) noexcept;
    void diffuseInput (const Block& b, float& left, float& right) noexcept;
    void runLines (const Block& b, float f, float inL, float inR, float& wetL, float& wetR) noexcept;
    float light (const Block& b) noexcept;
    void rain (const Block& b, const Params& params, float& left, float& right) noexcept;
    float thunderSample (const Block& b, float cloud) noexcept;
    void shapeGains (const Block& b, float x) noexcept;
    float outputFilter (const Block& b, int channel, float x) noexcept;
    bool networkFinite() const noexcept;
};

} // namespace tarn::kivo
