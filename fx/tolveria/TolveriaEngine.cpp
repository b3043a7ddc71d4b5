#include "fx/tolveria/TolveriaEngine.h"

#include "fx/tolveria/TolveriaMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarn::tolveria
{

double getSyncBeats (int index)
{
    // indices 15 and 16 (1 BAR, 2 BARS) are answered below
    static const double beats[16] = { 0,   0.0625, 0.125, 1.0 / 6, 0.25, 0.375,   1.0 / 3, 0.5,
                                      0.75, 2.0 / 3, 1,     1.5,     4.0 / 3, 2, 3,       0 };
    if (index == 15)
        return 4;
    if (index >= 16)
        return 8;
    return beats[std::max (index, 0)];
}

double getGateBeats (int index)
{
    static const double beats[4] = { 0.25, 0.5, 1, 2 };
    if (index >= 4)
        return 4;
    return beats[std::max (index, 0)];
}

void Ring::allocate (int atLeast)
{
    const int length = juce::nextPowerOfTwo (std::max (atLeast, 8));
    data.assign ((size_t) length, 0.0f);
    mask = length - 1;
    write = 0;
}

void Ring::clear()
{
    std::fill (data.begin(), data.end(), 0.0f);
    write = 0;
}

Engine::Engine()
{
    prepare (48000, 0);
}

void Engine::prepare (double rate, int blockSize)
{
    juce::ignoreUnused (blockSize);
    sampleRate = rate > 0 ? rate : 48000.0;
    const int lineLength = (int) (8.5 * sampleRate) + 64;
    const int heatLength = (int) (0.25 * sampleRate) + 8;
    const int captureLength = (int) (3.1 * sampleRate) + 8;
    for (auto* line : { &lineA, &lineB })
    {
        line->ring.allocate (lineLength);
        for (auto& voice : line->heat)
            voice.ring.allocate (heatLength);
    }
    captureA.allocate (captureLength);
    captureB.allocate (captureLength);
    reset();
}

void Engine::reset()
{
    for (auto* line : { &lineA, &lineB })
    {
        auto& l = *line;
        l.ring.clear();
        l.smoothed = 0;
        l.taps[0] = l.taps[1] = 0;
        l.activeTap = 0;
        l.countdown = 0;
        l.reversePhase = 0;
        l.floorState = l.dustState = l.dust2State = l.heatTone = 0;
        l.driftValue = l.driftTarget = l.driftStep = 0;
        l.driftCountdown = 0;
        l.gritHeld = 0;
        l.gritCounter = 0;
        l.lastEcho = 0;
        for (auto& voice : l.heat)
        {
            voice.ring.clear();
            voice.phase = 0;
        }
    }
    captureA.clear();
    captureB.clear();
    for (auto& stone : stones)
        stone.active = false;
    for (auto& f : outFilter)
        f = OutputFilter {};
    freezeAmount = 0;
    swellGain = duckGain = gateGain = 1;
    inputEnvelope = duckEnvelope = gateEnvelope = 0;
    silence = (int) sampleRate;
    gateHold = 0;
    screeFeed = 0;
    dryGain = 1;
    wetGain = 0;
    feedback = 0;
    firstBlock = true;
}

std::uint32_t Engine::nextBits()
{
    random = (random * 0x5DEECE66Dull + 0xBull) & ((1ull << 48) - 1);
    return (std::uint32_t) (random >> 16);
}

float Engine::uniform()
{
    return std::min ((float) (nextBits() * 0x1p-32), 1.0f - 0x1p-23f);
}

void Engine::process (const Params& p, juce::AudioBuffer<float>& buffer, const Transport& transport)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n < 1 || channels < 1)
        return;
    juce::ScopedNoDenormals noDenormals;

    blockParams = &p;
    setUpBlock (p, transport.bpm);

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float inL = math::finiteOrZero (left[i]);
        const float inR = right != nullptr ? math::finiteOrZero (right[i]) : inL;
        float outL, outR;
        renderSample (inL, inR, outL, outR);
        if (right != nullptr)
        {
            left[i] = math::softLimit (outL);
            right[i] = math::softLimit (outR);
        }
        else
        {
            left[i] = math::softLimit (0.5f * (outL + outR));
        }
    }

    // a loop gone non-finite starts again from empty lines
    if (! stateIsFinite())
        reset();
}

bool Engine::stateIsFinite() const
{
    auto fine = [] (const EchoLine& l) {
        return std::isfinite (l.floorState) && std::isfinite (l.dustState) && std::isfinite (l.heatTone)
               && std::isfinite (l.lastEcho);
    };
    return std::isfinite (feedback) && fine (lineA) && fine (lineB);
}

void Engine::setUpBlock (const Params& p, double bpm)
{
    auto& s = setup;
    const double sr = sampleRate;
    const double tempo = std::clamp (bpm > 0 ? bpm : 120.0, 20.0, 999.0);
    s.samplesPerBeat = 60.0 * sr / tempo;
    s.type = math::indexOf (p[kEchoType], 0, 3);
    s.path = math::indexOf (p[kPath], 0, 3);

    const double beats = getSyncBeats (math::indexOf (p[kSync], 0, 16));
    const double d1 = beats > 0 ? beats * s.samplesPerBeat : p[kDistance] * 0.001 * sr;
    s.d1 = d1 >= 1 ? std::min (d1, 4 * sr) : 1.0;
    const double split = s.path != kMono ? p[kSplit] : 0.0;
    const double d2 = (1 + split) * s.d1;
    s.d2 = d2 >= 1 ? std::min (d2, 6 * sr) : 1.0;

    s.floorCoef = math::lowPassCoef (p[kFloorCut], sr);
    s.dustCoef = math::lowPassCoef (s.type == kBucket ? std::min (p[kDust], 3500.0f) : p[kDust], sr);
    s.saturation = s.type == kTape ? 1.15f : s.type == kBucket ? 1.8f : 1.0f;
    s.tapeGlide = math::onePole (0.12, sr);
    s.bucketGlide = math::onePole (0.07, sr);
    s.reverseGlide = math::onePole (0.02, sr);
    s.crossfade = std::max (16, (int) (0.04 * sr));

    const bool wind = math::on (p[kWindOn]);
    const double depth = p[kWindDepth];
    s.flutterDepth = wind ? depth * 0.00035 * sr : 0.0;
    s.wowDepth = wind ? depth * depth * 0.008 * sr : 0.0;
    s.driftDepth = wind ? (float) (p[kDrift] * 0.003 * sr) : 0.0f;
    s.windStep = wind ? p[kWindRate] / sr : 0.0;
    s.flutterStep = 6.3 / sr;
    s.bucketDepth = s.type == kBucket ? 0.0004 * sr : 0.0;

    setUpVoices (p);

    const bool storm = math::on (p[kStormOn]);
    s.drive = storm ? p[kDrive] : 0.0f;
    s.grit = storm ? p[kGrit] : 0.0f;
    s.driveGain = 1 + 6 * s.drive;
    s.gritLevels = std::exp2 (14 - 10 * s.grit);
    s.gritHold = (int) (s.grit * s.grit * 23 * sr / 48000) + 1;

    const bool shape = math::on (p[kShapeOn]);
    s.swell = shape ? p[kSwell] : 0.0f;
    s.duck = shape ? p[kDuck] : 0.0f;
    s.gateActive = shape && math::on (p[kGateOn]);
    s.gateLength = (int) (s.samplesPerBeat * getGateBeats (math::indexOf (p[kGateLength], 0, 4)));

    const float gain = p[kOutput] > -100 ? std::pow (10.0f, p[kOutput] / 20) : 0.0f;
    s.wetTarget = std::min (2 * p[kMix], 1.0f) * gain;
    s.dryTarget = math::on (p[kDryOn]) ? std::min (2 * (1 - p[kMix]), 1.0f) * gain : 0.0f;

    math::cutCoefficients (p[kLowCut], sr, s.lowG, s.lowH);
    math::cutCoefficients (p[kHighCut], sr, s.highG, s.highH);
    s.width = s.path != kMono ? p[kWidth] : 0.0f;

    s.a1 = math::onePole (0.001, sr);
    s.a5 = math::onePole (0.005, sr);
    s.a10 = math::onePole (0.010, sr);
    s.a12 = math::onePole (0.012, sr);
    s.a20 = math::onePole (0.020, sr);
    s.a30 = math::onePole (0.030, sr);
    s.a50 = math::onePole (0.050, sr);
    s.a250 = math::onePole (0.250, sr);
    s.a300 = math::onePole (0.300, sr);
    s.swellCoef = s.swell > 0 ? math::onePole (0.35 * std::max (s.swell, 0.001f), sr) : 1.0f;
    s.dcPole = (float) (1 - 2 * math::kPi * 10 / sr);
    s.quietRun = (int) (0.3 * sr);

    s.walls = p[kWalls];
    s.freezeOn = math::on (p[kFreeze]);
    s.echoLevel = p[kEchoLevel];
    s.ledgeLevel = p[kLedgeLevel];
    s.screeLevel = p[kScreeLevel];

    if (firstBlock)
    {
        lineA.smoothed = lineA.taps[0] = lineA.taps[1] = s.d1;
        lineB.smoothed = lineB.taps[0] = lineB.taps[1] = s.d2;
        dryGain = s.dryTarget;
        wetGain = s.wetTarget;
        feedback = s.walls;
        firstBlock = false;
    }
}

void Engine::renderSample (float inL, float inR, float& outL, float& outR)
{
    const auto& s = setup;
    const float m = 0.5f * (inL + inR);
    const float level = std::abs (m);

    math::follow (inputEnvelope, level, s.a5, s.a250);
    if (inputEnvelope > 0.003f)
    {
        // a new phrase after a quiet stretch swells in again
        if (s.swell > 0 && silence > s.quietRun)
            swellGain = 0;
        silence = 0;
    }
    else if (silence < INT_MAX)
    {
        ++silence;
    }

    windPhase = math::wrap (windPhase + s.windStep);
    flutterPhase = math::wrap (flutterPhase + s.flutterStep);

    freezeAmount += ((s.freezeOn ? 1.0 : 0.0) - freezeAmount) * s.a50;
    swellGain += (1 - swellGain) * s.swellCoef;
    // a full freeze holds the loop at exactly 1
    feedback += (s.walls + (1.0 - s.walls) * freezeAmount - feedback) * s.a30;

    // the wobble's sines in single precision: they only scale a few samples
    // of delay, and each is skipped while its depth is 0
    double mod = 0;
    constexpr float turn = 2 * (float) math::kPi;
    if (s.flutterDepth != 0 || s.wowDepth != 0)
        mod = s.flutterDepth * std::sin (turn * (float) flutterPhase) + s.wowDepth * std::sin (turn * (float) windPhase);
    if (s.bucketDepth != 0)
        mod += s.bucketDepth * std::sin (1.7f * turn * (float) windPhase + 0.4f);

    const double keep = 1 - 0.7 * freezeAmount; // frozen echoes keep 30 % of the wobble
    const double offsetA = (driftOf (lineA) + mod) * keep;
    const double driftB = (driftOf (lineB) + mod) * keep;
    const double offsetB = s.path == kMono ? offsetA : driftB;

    float heardA, heardB;
    const float fbA = feedbackOf (lineA, echoOf (lineA, s.d1, offsetA), heardA);
    float fbB = feedbackOf (lineB, echoOf (lineB, s.d2, offsetB), heardB);
    if (s.path == kMono)
    {
        heardB = heardA;
        fbB = fbA;
    }

    const float gi = swellGain * (float) (1 - freezeAmount);
    const float feed = screeFeed * gi;
    float inA = 0, inB = 0;
    switch (s.path)
    {
        case kMono:
            inA = inB = m * gi + feed + fbA;
            break;
        case kPingPong:
            inA = m * gi + feed + fbB;
            inB = fbA;
            break;
        case kCross:
            inA = inL * gi + feed + fbB;
            inB = inR * gi + feed + fbA;
            break;
        default: // STEREO
            inA = inL * gi + feed + fbA;
            inB = inR * gi + feed + fbB;
            break;
    }

    float ledgeL = 0, ledgeR = 0;
    if (s.ledgeCount > 0)
        readLedges (ledgeL, ledgeR);

    lineA.ring.push (inA);
    lineB.ring.push (inB);
    captureA.push (heardA);
    captureB.push (heardB);

    float stoneL = 0, stoneR = 0;
    runScree (stoneL, stoneR);

    float wetL = heardA * s.echoLevel + ledgeL * s.ledgeLevel + stoneL * s.screeLevel;
    float wetR = heardB * s.echoLevel + ledgeR * s.ledgeLevel + stoneR * s.screeLevel;
    shapeWet (level, wetL, wetR);

    wetL = outputStage (outFilter[0], wetL);
    wetR = outputStage (outFilter[1], wetR);
    const float mid = 0.5f * (wetL + wetR);
    const float side = 0.5f * (wetL - wetR) * s.width;

    dryGain += (s.dryTarget - dryGain) * s.a20;
    wetGain += (s.wetTarget - wetGain) * s.a20;
    outL = inL * dryGain + (mid + side) * wetGain;
    outR = inR * dryGain + (mid - side) * wetGain;
}

// Duck under the input, and gate the echoes shut once the input has stopped.
void Engine::shapeWet (float level, float& wetL, float& wetR)
{
    const auto& s = setup;
    math::follow (duckEnvelope, level, s.a10, s.a300);
    const float duckTarget = 1 - s.duck * std::min (1.0f, 5 * duckEnvelope);
    duckGain += (duckTarget - duckGain) * (duckTarget < duckGain ? s.a10 : s.a300);

    if (s.gateActive)
    {
        math::follow (gateEnvelope, level, s.a5, s.a30);
        if (gateEnvelope > 0.02f)
            gateHold = s.gateLength;
        else if (gateHold > 0)
            --gateHold;
        const float target = gateHold > 0 ? 1.0f : 0.0f;
        gateGain += (target - gateGain) * (target > gateGain ? s.a1 : s.a12);
    }
    else
    {
        gateGain += (1 - gateGain) * s.a12;
    }

    const float g = duckGain * gateGain;
    wetL *= g;
    wetR *= g;
}

// Low cut, high cut, then the DC blocker.
float Engine::outputStage (OutputFilter& f, float x) const
{
    const auto& s = setup;
    const auto low = math::svf (f.lowCut, x, s.lowG, s.lowH);
    const auto high = math::svf (f.highCut, low.highPass, s.highG, s.highH);
    const float y = high.lowPass - f.dcIn + s.dcPole * f.dcOut;
    f.dcIn = high.lowPass;
    f.dcOut = y;
    return y;
}

} // namespace tarn::tolveria
