/*
 * Fills the setup struct that the sample loop works from, converting knobs into samples,
 * coefficients and gains. A section that is switched off gets zero depths or amounts, so its knobs
 * have no effect. Its last part moves the running delays and gains straight to their targets on
 * the first block after a reset, which is why it follows all the other work.
 */
#include "fx/tolveria/TolveriaEngine.h"

#include <algorithm>
#include <cmath>

// The block set-up: everything that depends only on the parameters, the tempo
// and the rate, worked out once before the sample loop.
namespace tarn::tolveria
{

void Engine::setUpBlock (const Params& p, double bpm)
{
    auto& s = setup;
    const double sr = sampleRate;
    // A tempo of zero, below zero or NaN counts as 120, which at 48000 Hz makes 24000 samples per
    // beat.
    const double tempo = std::clamp (bpm > 0 ? bpm : 120.0, 20.0, 999.0);
    s.samplesPerBeat = 60.0 * sr / tempo;
    s.type = math::indexOf (p[kEchoType], 0, 3);
    s.path = math::indexOf (p[kPath], 0, 3);

    // Zero beats means no sync, and the distance in milliseconds is used instead.
    const double beats = getSyncBeats (math::indexOf (p[kSync], 0, 16));
    const double d1 = beats > 0 ? beats * s.samplesPerBeat : p[kDistance] * 0.001 * sr;
    // The test is written so that NaN also ends at one sample. The caps of 4 and 6 seconds stay
    // inside the 8.5 seconds that prepare allocates.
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
    // Flutter grows with depth and wow with its square: at 48000 Hz a depth of 0.5 gives 8.4 and
    // 96 samples, and 1 gives 16.8 and 384.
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
    // Goes from 16384 levels at grit 0 down to 16 at grit 1.
    s.gritLevels = std::exp2 (14 - 10 * s.grit);
    // The added 1 keeps the hold at one sample or more; at 48000 Hz grit 0.5 gives 6 and grit 1
    // gives 24.
    s.gritHold = (int) (s.grit * s.grit * 23 * sr / 48000) + 1;

    const bool shape = math::on (p[kShapeOn]);
    s.swell = shape ? p[kSwell] : 0.0f;
    s.duck = shape ? p[kDuck] : 0.0f;
    s.gateActive = shape && math::on (p[kGateOn]);
    s.gateLength = (int) (s.samplesPerBeat * getGateBeats (math::indexOf (p[kGateLength], 0, 4)));

    const float gain = p[kOutput] > -100 ? std::pow (10.0f, p[kOutput] / 20) : 0.0f;
    // Both gains are full at a mix of 0.5, and beyond that one side falls: 0.25 gives wet 0.5 and
    // dry 1.
    s.wetTarget = std::min (2 * p[kMix], 1.0f) * gain;
    s.dryTarget = math::on (p[kDryOn]) ? std::min (2 * (1 - p[kMix]), 1.0f) * gain : 0.0f;

    math::cutCoefficients (p[kLowCut], sr, s.lowG, s.lowH);
    math::cutCoefficients (p[kHighCut], sr, s.highG, s.highH);
    s.width = s.path != kMono ? p[kWidth] : 0.0f;

    // The number in each name is the time in milliseconds.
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

    // Without this the delays would glide up from the zero that reset left.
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

} // namespace tarn::tolveria
