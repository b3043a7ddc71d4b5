#pragma once

#include "fx/InsertFx.h"

namespace corandel
{

// The mixer effect picked for all four channels (MixerParams::fxType).
enum class MixFx : int
{
    kKivo = 0,
    kTolveria = 1,
    kOrnell = 2,
    kSkelm = 3
};

// Display name of a pick; the index is clamped to 0..3.
const char* mixFxName (int index);

// A stored pick clamped to 0..3 (below 0 is KIVO, above 3 SKELM).
int mixFxPick (int fxType);

// One call of a slot: effect type, its controls and the dry/wet amount.
struct MixFxCall
{
    int type = 0;
    float controlA = 0, controlB = 0, amount = 0, controlC = 0;
};

// The slot calls one smoothed knob value m (0 < m <= 1) makes for a pick:
// `first` on fx1, and for ORNELL `second` (the stutter) on fx2 after it.
struct MixFxCalls
{
    MixFxCall first;
    MixFxCall second;
    bool hasSecond = false;
};
MixFxCalls mixFxCalls (int pick, float m);

// One stereo sample of a channel through its effect slots, in place. The
// strip calls it once per sample while its smoothed knob m is above 0.
void mixFxProcess (tarn::InsertFx* fx1, tarn::InsertFx* fx2, int pick, float m, double samplesPerBeat,
                   float& left, float& right);

// The smoothed FX knob of a channel: a linear ramp of 30 ms. A target that
// does not really change (float precision) never restarts the ramp.
struct MixFxLevel
{
    void prepare (double sampleRate); // length floor(0.03 x rate), value and target 0
    void setRampLength (int samples);
    void setTarget (float newTarget);
    float next();

    float current = 0;
    float target = 0;
    int samplesLeft = 0;
    float step = 0;
    int rampLength = 0;
};

// Float comparison used by the knob ramp: within the smallest normal float,
// or within float epsilon relative to the larger magnitude; infinities and
// NaN only compare equal exactly.
bool mixFxSame (float a, float b);

// The knob's target: fx when the mixer effect and the channel's part in it
// are both on, else 0; below 0.01 counts as 0.
float mixFxTarget (float fx, bool fxEnabled, bool fxOn);

// Beat length in samples for a channel tempo (1 or below counts as 120,
// clamped to 40..300 bpm).
double mixFxSamplesPerBeat (float bpm, double sampleRate);

// What the strip works out once per call, before its samples.
struct MixFxBlock
{
    int pick = 0;
    double samplesPerBeat = 0;
};

// The once-per-strip-call step: retargets the level, resets both slots when
// the pick changed since the last call, and returns the pick and beat length.
MixFxBlock mixFxBegin (MixFxLevel& level, int& lastFx, tarn::InsertFx* fx1, tarn::InsertFx* fx2,
                       float fx, bool fxEnabled, bool fxOn, int fxType, float bpm, double sampleRate);

} // namespace corandel
