#include "fx/tolveria/TolveriaEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

// One stereo sample through the whole echo: input, wobble, the two lines,
// the voices, shaping and the output stage.
namespace tarn::tolveria
{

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
