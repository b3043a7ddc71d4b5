#pragma once

#include "fx/tolveria/TolveriaMath.h"
#include "fx/tolveria/TolveriaParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// TOLVERIA, the canyon echo: two tempo-synced delay lines of up to 8.5 s with
// four echo characters, wind (wobble and drift), a feedback chain of floor and
// dust filters, drive, grit and saturation, four routings of the two lines,
// freeze, swell/duck/gate shaping and an output stage; plus three voices that
// plug into the sample loop: the ledges (extra taps), HEAT (a pitch shifter in
// the feedback) and the scree (short grains cut from the echoes).
namespace tarn::tolveria
{

// The beat clock handed in with every block; only bpm is read.
struct Transport
{
    double bpm = 120;
    double beat = 0; // beat position at the block's first sample
};

enum EchoType : int
{
    kTape = 0,
    kDigital = 1,
    kBucket = 2,
    kReverse = 3
};

enum Path : int
{
    kMono = 0,
    kStereo = 1,
    kPingPong = 2,
    kCross = 3
};

// A float ring of power-of-two length addressed through its mask. back(k) is
// the sample k positions behind the write index: before the next push,
// back(1) is the newest stored sample.
struct Ring
{
    std::vector<float> data;
    int mask = 0;
    int write = 0;

    void allocate (int atLeast); // the smallest power of two not below, zeroed
    void clear();
    int length() const { return mask + 1; }
    float back (int k) const { return data[(size_t) ((write - k) & mask)]; }
    void push (float v)
    {
        data[(size_t) write] = v;
        write = (write + 1) & mask;
    }
    // Linear read between back(k + 1) and back(k + 2), k = trunc(t).
    float between (double t) const
    {
        const int k = (int) t;
        const float a = back (k + 1);
        return a + (back (k + 2) - a) * (float) (t - k);
    }
};

// One voice of the HEAT pitch shifter: its own 0.25 s ring and window phase.
struct HeatVoice
{
    Ring ring;
    float phase = 0; // [0, 1)
};

// One of the two delay lines with everything that runs on it.
struct EchoLine
{
    Ring ring;
    double smoothed = 0; // delay in samples; 0 until the line has started
    double taps[2] {};   // DIGITAL: the active and the incoming tap
    int activeTap = 0;
    int countdown = 0;        // DIGITAL crossfade samples left
    double reversePhase = 0; // [0, 1)

    float floorState = 0, dustState = 0, dust2State = 0, heatTone = 0;

    float driftValue = 0, driftTarget = 0, driftStep = 0; // samples
    int driftCountdown = 0;

    float gritHeld = 0;
    int gritCounter = 0;

    float lastEcho = 0; // checked at the end of each block
    HeatVoice heat[2];
};

// One grain of the scree, cut from the capture rings.
struct Stone
{
    bool active = false;
    double position = 0; // samples behind the newest captured sample
    double rate = 1;     // read speed; negative plays backwards
    int age = 0, length = 1;
    float leftGain = 0, rightGain = 0;
};

// Echo length of a "sync" index in beats; 0 for FREE (index 0).
double getSyncBeats (int index);
// Gate hold of a "gateLength" index in beats.
double getGateBeats (int index);
// Place of ledge i of n (0..1 of line A's delay) under a "ledgePattern".
float getLedgePlace (int i, int n, int pattern);
// Pitch ratio of a "heatPitch" index for HEAT voice 0 or 1.
double getHeatRatio (int pitch, int voice);

// Everything that depends only on the parameters, the tempo and the rate,
// worked out once per block for the sample loop.
struct BlockSetup
{
    static constexpr int kMaxLedges = 8;

    int type = kTape, path = kStereo;
    double samplesPerBeat = 24000;
    double d1 = 1, d2 = 1; // line A and line B delays in samples

    float floorCoef = 0, dustCoef = 0, saturation = 1;
    double tapeGlide = 0, bucketGlide = 0, reverseGlide = 0;
    int crossfade = 16;

    double flutterDepth = 0, wowDepth = 0, bucketDepth = 0, windStep = 0, flutterStep = 0;
    float driftDepth = 0;

    int ledgeCount = 0;
    float ledgePlace[kMaxLedges] {}, ledgeGain[kMaxLedges] {};
    float ledgeLeft[kMaxLedges] {}, ledgeRight[kMaxLedges] {};

    float heatAmount = 0, heatWindow = 1, heatToneCoef = 0;
    float heatStep[2] {};
    bool heatSecond = false;

    float screeChance = 0;
    int reach = 1;
    bool screeOn = false;

    float drive = 0, grit = 0, driveGain = 1, gritLevels = 1;
    int gritHold = 1;

    float swell = 0, duck = 0;
    bool gateActive = false;
    int gateLength = 0;

    float walls = 0;
    bool freezeOn = false;
    float echoLevel = 0, ledgeLevel = 0, screeLevel = 0;
    float wetTarget = 0, dryTarget = 0;

    float lowG = 0, lowH = 1, highG = 0, highH = 1;
    float width = 1;

    float a1 = 1, a5 = 1, a10 = 1, a12 = 1, a20 = 1, a30 = 1, a50 = 1, a250 = 1, a300 = 1;
    float swellCoef = 1, dcPole = 0;
    int quietRun = 0; // samples of quiet after which a swell starts afresh
};

// Made once by the adapter (prepared for 48000 Hz) and prepared again for the
// running rate. prepare allocates; reset and process never do, and process
// runs on the audio thread only. Equal input gives equal output: the random
// generator starts at 11 in every engine and reset does not rewind it.
class Engine
{
public:
    Engine();

    // Sizes the eight rings for a rate (48000 when not above 0), then reset.
    void prepare (double sampleRate, int blockSize);
    // Empties the lines, voices and stones for a fresh echo; the random state
    // and the wind phases run on.
    void reset();
    // The buffer's first one or two channels in place.
    void process (const Params& params, juce::AudioBuffer<float>& buffer, const Transport& transport);

    // Fills a free stone from the parameters and the generator; reach is how
    // far back (samples) the capture may be read.
    void spawnStone (Stone& stone, const Params& params, int reach);

    // The generator of POSIX drand48: 48 bits, a fixed start state.
    std::uint32_t nextBits();
    float uniform(); // [0, 1 - 2^-23]

    static constexpr int kStones = 24;

    // The running state, all of it the audio thread's once prepared (open
    // so that tests can look inside).
    double sampleRate = 48000;
    EchoLine lineA, lineB;
    bool firstBlock = true; // the next block loads delays, gains and loop gain without a glide
    Ring captureA, captureB; // the echoes as heard, for the scree
    Stone stones[kStones];
    std::uint64_t random = 11; // 48 bits

    struct OutputFilter
    {
        math::SvfState lowCut, highCut;
        float dcIn = 0, dcOut = 0; // the DC blocker's last input and output
    };
    OutputFilter outFilter[2];

    // The freeze amount and the loop gain glide in double precision: as floats
    // they stall short of 1 and a frozen echo would still fade.
    double freezeAmount = 0, feedback = 0;
    float swellGain = 1, duckGain = 1, gateGain = 1;
    float inputEnvelope = 0, duckEnvelope = 0, gateEnvelope = 0;
    int silence = 0, gateHold = 0;          // samples
    double windPhase = 0, flutterPhase = 0; // [0, 1); reset leaves them
    float screeFeed = 0;                    // the stones' share of the next line input
    float dryGain = 1, wetGain = 0;

    BlockSetup setup;

private:
    void setUpBlock (const Params& p, double bpm);
    void setUpVoices (const Params& p);
    void renderSample (float inL, float inR, float& outL, float& outR);

    float driftOf (EchoLine& line);
    float echoOf (EchoLine& line, double target, double offset);
    float feedbackOf (EchoLine& line, float y, float& heard);
    float heatOf (EchoLine& line, float w);
    void readLedges (float& left, float& right) const;
    void runScree (float& left, float& right);
    void shapeWet (float level, float& wetL, float& wetR);
    float outputStage (OutputFilter& f, float x) const;
    bool stateIsFinite() const;

    const Params* blockParams = nullptr; // this block's values, for spawnStone
};

// Reads a line at read offset d (0 = the newest stored sample) with the
// 4-point cubic Hermite, limited to stay inside the ring.
float readLine (const Ring& ring, double d);

} // namespace tarn::tolveria
