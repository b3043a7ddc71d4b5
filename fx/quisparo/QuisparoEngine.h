#pragma once

#include "fx/quisparo/QuisparoParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// SKELM: a step-sequenced resonant filter. A 64-step pattern clocked by the
// deck's tempo sets cutoff, bite and shape of a main stone and an optional
// fine stone; the bass below KEEP bypasses the filter. Two filter models,
// SKELM and GLASS, crossfade when the model row changes.
namespace tarn::quisparo
{
namespace svf
{
struct Corner;
}

// The beat clock handed in with every block. The steps follow this running
// count (the adapter's, at the deck's tempo), not the track's beat grid.
struct Transport
{
    double bpm = 120;
    double beat = 0; // beat position at the block's first sample
};

// The gliding settings of one stone in the SKELM model.
struct SkelmTone
{
    float cutoff = 0; // octaves, log2 Hz
    float bite = 0;   // 0..1
    float voiceMix = 0;
    float shape[5] {}; // HONE, POINT, BLADE, STROP, NICK weights
    float formant[3] {}; // octaves
    float formantGain[3] {};
    float formantQ[3] {};
};

// The gliding settings of one stone in the GLASS model.
struct GlassTone
{
    float cutoff = 0; // octaves
    float bite = 0;
    float low = 0, band = 0, high = 0; // output weights
    float voiceMix = 0;
    float formant[3] {};
    float formantGain[3] {};
    float formantQ[3] {};
};

// SKELM coefficients of one stone for one sample.
struct Coef
{
    float g = 0, k = 0, whistleDamping = 0;
    float low = 0, band = 0, high = 0;
    int32_t stages = 1;
    bool whistle = false, voiceOn = false;
    float whistleGain = 0, voiceMix = 0, voiceGain = 0;
    float formantG[3] {}, formantK[3] {}, formantGain[3] {};
};

// GLASS coefficients of one stone for one sample.
struct GlassCoef
{
    float g = 0, k1 = 0, k2 = 0;
    float low = 0, band = 0, high = 0;
    float voiceMix = 0, resonanceGain = 1;
    int32_t stages = 1;
    bool whistle = false, filterOn = true, voiceOn = false;
    float clipLevel = 4, whistleDrive = 1, whistleNorm = 1;
    float formantG[3] {}, formantK[3] {}, formantGain[3] {};
};

// A plain record: the whole running state lives inside, nothing on the heap.
// Only the audio thread calls process; prepare runs before it starts.
class Engine
{
public:
    // Filter state of one stone in one model for one channel.
    struct Blade
    {
        float s1 = 0, s2 = 0; // first stage
        float s3 = 0, s4 = 0; // second stage or whistle
        float formant[3][2] {};
    };

    // The values the coefficient builders read, set up once per block.
    struct BlockValues
    {
        float glideCut = 1, glideShape = 1;
        float maxF = 20000; // highest cutoff any filter reaches, Hz
        int stone = 0;      // 0 SOFT, 1 HARD, 2 WHISTLE
        float sharpK = 1;   // SKELM damping
    };

    // The step clock's constants for one block.
    struct Clock
    {
        double tempo = 120;
        double stepBeats = 0.25;
        double pair = 0.5, first = 0.25, second = 0.25; // swing: first step longer
        double restartBeats = 0;                        // 0 never restarts
        int lag = 0;                                    // fine stone's lag in steps
    };

    // The values a block works out once from its parameters.
    struct Setup;

    Engine() { reset(); }

    void prepare (double sampleRate, int blockSize);
    void reset();
    void process (const Params& live, juce::AudioBuffer<float>& buffer, const Transport& transport) noexcept;

    // The step sequencer. clockFor sets up a block; runClock advances one
    // sample at the beat position pos; startStep moves the lanes to step q.
    static Clock clockFor (const Params& live, double tempo);
    void runClock (const Params& live, const Clock& clock, double pos);
    void startStep (const Params& live, int64_t q, int lag);
    void computeTargets (const Params& live, int stone, const std::array<int32_t, 4>& steps);

    // The models: glide a stone's tone one sample and build its coefficients;
    // both return the clamped cutoff in Hz.
    float prepareCoef (int stone, float cutOctaves, float biteAdd, Coef& out);
    float prepareGlassCoef (int stone, float cutOctaves, GlassCoef& out);

    double sampleRate = 48000;
    Blade skelmMain[2], skelmFine[2], glassMain[2], glassFine[2];
    SkelmTone skelmNow[2], skelmTarget[2];
    GlassTone glassNow[2], glassTarget[2];
    float blend = 0; // 0 SKELM only, 1 GLASS only
    bool snap = true;
    float crossover[2][8] {}; // KEEP low-pass cascade, then high-pass cascade
    float sparkState[2][6] {};
    float pressFast = 0, pressSlow = 0, pressGain = 1;
    float inPower = 0, outPower = 0, matchGain = 1;
    int64_t lastStep = 0;    // step counter in force; the smallest value after reset
    int32_t lastStrike = -1; // strike within the step last seen
    std::array<int32_t, 4> laneStep {}; // edge, bite, shape, strikes
    int32_t drunkPos[4] {};
    std::array<std::array<int32_t, 4>, 32> history {};
    int32_t historyPos = 0;
    float jitterOctaves = 0; // random cutoff offset of the step in force
    bool skipped = false;
    double strikeTime = 10, strikeSeconds = 1; // seconds since the last strike, length of one
    float followEnv = 0;
    float chopGain = 1;
    float kickOctaves = 0, kickBite = 0; // the kick's cutoff offset (octaves) and bite offset
    float frenoLevel = 0;
    float crushHold[2] {};
    float crushCount = 0;
    float lowCut[2][2] {}, highCut[2][2] {};
    float dcPrev[2] {}, dcOut[2] {};
    float dryGain = 0, wetGain = 0;
    BlockValues block;

private:
    Setup setUp (const Params& live, const Transport& transport);
    float runPulses (const Setup& s);
    float buildCoefs (const Setup& s, float follow, float k, Coef* coef, GlassCoef* glassCoef);
    void splitAndDrive (const Setup& s, const float* x, int channels, float* low, float* skelmIn, float* glassIn);
    void runModels (const Setup& s, const Coef* coef, const GlassCoef* glassCoef, const float* skelmIn,
                    const float* glassIn, int channels, float* y);
    void sparkAndCrush (const Setup& s, const svf::Corner& sparks, int channels, float* y);
    void pressAndReturn (const Setup& s, const float* low, int channels, float* y);
    void finish (const Setup& s, int channels, float* y);
    bool clearBrokenState (int channels);
};

// One sample through a stone's filter.
float runBlade (Engine::Blade& blade, const Coef& c, float x);
float runGlassBlade (Engine::Blade& blade, const GlassCoef& c, float x);

// The step sequencer's random draw: a number in [0, 1) that depends only on
// x and the stream, so a step always draws the same values.
float stepRandom (int64_t x, uint64_t stream);

namespace stream
{
constexpr uint64_t kChance = 0x3D2C7579833387B6ull;
constexpr uint64_t kJitter = 0xFACBFB4AF9221A85ull;
constexpr uint64_t kDrunk[4] = { 0x3C5014ABAFB85E41ull, 0xFBA85C18CC9D43FAull, 0xBB00A385E98229B3ull,
                                 0x7A58EAF306670F6Cull };
constexpr uint64_t kRandom[4] = { 0x1E963ABCC199C3DBull, 0xDDEE8229DE7EA994ull, 0x9D46C996FB638F4Dull,
                                  0x5C9F110418487506ull };
} // namespace stream

} // namespace tarn::quisparo
