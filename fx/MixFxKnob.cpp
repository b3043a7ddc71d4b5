/*
 * Turns one mixer knob into calls on a channel's two effect slots. Once per strip call, mixFxBegin
 * sets the level's target, clears the slots when the pick changes and works out the beat length.
 * Then, for each sample, next() gives the smoothed knob m, which mixFxProcess maps to controls and
 * amounts and runs through the slots in place. The level must be prepared first, because with its
 * initial ramp length of 0 new targets jump. The level and the last pick belong to the caller.
 */
#include "fx/MixFxKnob.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace corandel
{
namespace
{
const char* const kMixFxNames[] = { "KIVO", "TOLVERIA", "ORNELL", "SKELM" };

float clamp01 (float x)
{
    return std::clamp (x, 0.0f, 1.0f);
}
} // namespace

const char* mixFxName (int index)
{
    return kMixFxNames[mixFxPick (index)];
}

int mixFxPick (int fxType)
{
    return std::clamp (fxType, 0, 3);
}

MixFxCalls mixFxCalls (int pick, float m)
{
    MixFxCalls calls;
    auto& a = calls.first;
    // The pick is clamped before the cast, so one of the four cases runs and `first` is filled for
    // any pick.
    switch ((MixFx) mixFxPick (pick))
    {
        case MixFx::kKivo:
            // The amount reaches its ceiling of 0.75 at m = 0.625, where 1.6 x m is 1. controlC
            // stays 0 up to m = 0.75, then climbs to 2.4 x 0.25 = 0.6 at full.
            a = { tarn::kSuiteKivo, 0.45f + 0.45f * m, 0.25f + 0.7f * m,
                  1.6f * m < 1.0f ? 0.75f * 1.6f * m : 0.75f,
                  m <= 0.75f ? 0.0f : std::min (2.4f * (m - 0.75f), 1.0f) };
            break;
        case MixFx::kTolveria:
            a = { tarn::kSuiteTolveria, 0.45f, 0.25f + 0.65f * m, 1.5f * m < 1.0f ? 0.7f * 1.5f * m : 0.7f, 0.2f };
            break;
        case MixFx::kOrnell:
        {
            a = { tarn::kCrusher, 0.55f * m, 0.5f * m * m, std::min (3.0f * m, 1.0f), 0.0f };
            // the stutter joins in above half way, its slice shortening as the knob rises
            const float d = 2.0f * (m - 0.5f);
            const float slice = d < 0.0f ? 1.0f : (d > 1.0f ? 0.0f : 1.0f - d);
            // At m = 0.75 the slice is 0.5 and the amount 2.5 x 0.25 = 0.625; the amount is full
            // from m = 0.9 on.
            calls.second = { tarn::kStutter, slice, 0.6f, clamp01 (2.5f * (m - 0.5f)), 0.0f };
            // Set below half way too, where the amount is 0, so fx2 still receives those samples.
            calls.hasSecond = true;
            break;
        }
        case MixFx::kSkelm:
            // The amount is already full at m = 0.08; beyond that only the controls change.
            a = { tarn::kSuiteQuisparo, 1.0f - 0.8f * m, 0.25f + 0.55f * m, std::min (m / 0.08f, 1.0f), 0.5f * m };
            break;
    }
    return calls;
}

void mixFxProcess (tarn::InsertFx* fx1, tarn::InsertFx* fx2, int pick, float m, double samplesPerBeat,
                   float& left, float& right)
{
    // Written as "not above 0" so that a NaN m also leaves the sample untouched.
    if (fx1 == nullptr || ! (m > 0.0f))
        return;
    const auto calls = mixFxCalls (pick, m);
    const auto& a = calls.first;
    fx1->process (left, right, a.type, a.controlA, a.controlB, a.amount, samplesPerBeat, a.controlC);
    if (calls.hasSecond && fx2 != nullptr)
    {
        // in series: the stutter records the crusher's output
        const auto& b = calls.second;
        fx2->process (left, right, b.type, b.controlA, b.controlB, b.amount, samplesPerBeat, b.controlC);
    }
}

void MixFxLevel::prepare (double sampleRate)
{
    setRampLength ((int) std::floor (0.03 * sampleRate));
    current = 0;
    target = 0;
    samplesLeft = 0;
    step = 0;
}

void MixFxLevel::setRampLength (int samples)
{
    rampLength = std::max (samples, 0);
}

void MixFxLevel::setTarget (float newTarget)
{
    // Without this return, repeating a target on every strip call would refill samplesLeft and
    // shrink the step, and the value would creep towards the target instead of arriving.
    if (mixFxSame (newTarget, target))
        return;
    if (rampLength <= 0)
    {
        current = target = newTarget;
        samplesLeft = 0;
        return;
    }
    target = newTarget;
    samplesLeft = rampLength;
    // The ramp starts from the present value, so a new target in mid-ramp changes the slope
    // without a jump.
    step = (target - current) / (float) rampLength;
}

float MixFxLevel::next()
{
    if (samplesLeft <= 0)
        return target;
    // The last step takes the target itself, which drops the rounding error gathered by adding
    // step many times.
    if (--samplesLeft == 0)
        current = target;
    else
        current += step;
    return current;
}

bool mixFxSame (float a, float b)
{
    // Two equal infinities would subtract to NaN, and one infinity would make the relative
    // tolerance infinite, so both are left to exact comparison.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;
    const float difference = std::abs (a - b);
    return difference <= FLT_MIN || difference <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
}

float mixFxTarget (float fx, bool fxEnabled, bool fxOn)
{
    // a stray value outside the knob's travel (or NaN) never drives the effects past full
    const float t = fxOn && fxEnabled && fx > 0.0f ? std::min (fx, 1.0f) : 0.0f;
    return t < 0.01f ? 0.0f : t;
}

double mixFxSamplesPerBeat (float bpm, double sampleRate)
{
    // A NaN tempo fails the comparison and becomes 120. At 120 bpm and 48 kHz a beat is 24000
    // samples.
    const double tempo = std::clamp (bpm > 1.0f ? (double) bpm : 120.0, 40.0, 300.0);
    return sampleRate * 60.0 / tempo;
}

MixFxBlock mixFxBegin (MixFxLevel& level, int& lastFx, tarn::InsertFx* fx1, tarn::InsertFx* fx2,
                       float fx, bool fxEnabled, bool fxOn, int fxType, float bpm, double sampleRate)
{
    level.setTarget (mixFxTarget (fx, fxEnabled, fxOn));

    MixFxBlock result;
    result.pick = mixFxPick (fxType);
    // Compared after clamping, so an fxType going from 3 to 7 is no change and the slots keep
    // their state.
    if (result.pick != lastFx)
    {
        if (fx1 != nullptr)
            fx1->reset();
        if (fx2 != nullptr)
            fx2->reset();
        lastFx = result.pick;
    }
    result.samplesPerBeat = mixFxSamplesPerBeat (bpm, sampleRate);
    return result;
}

} // namespace corandel
