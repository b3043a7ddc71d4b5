/*
 * Runs one channel's chunk in place. processStrip reads the controls, aims the ramps, starts the
 * effect and counts silence; then either rest skips the chunk or runStrip takes it through trim,
 * three-band EQ, sweep filter, effect and fader. The cue is tapped ahead of the fader and added to
 * buffers that all the strips share. Strip::prepare must run first, as it readies the filters and
 * makes the effect slots.
 */
#include "engine/MixerRamp.h"

#include "fx/MixFxKnob.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
using namespace mixing;

using LR = juce::dsp::LinkwitzRileyFilterType;
using SVF = juce::dsp::StateVariableTPTFilterType;

void setUpCrossover (juce::dsp::LinkwitzRileyFilter<float>& filter, LR type, float cutoff,
                     const juce::dsp::ProcessSpec& spec)
{
    filter.setType (type);
    filter.setCutoffFrequency (cutoff);
    filter.prepare (spec);
}

void setUpSweep (juce::dsp::StateVariableTPTFilter<float>& filter, SVF type, const juce::dsp::ProcessSpec& spec)
{
    filter.setType (type);
    filter.prepare (spec);
    // A little above the flat 0.707, so the sweep peaks slightly at its cutoff, which runStrip
    // sets before each run.
    filter.setResonance (0.95f);
    filter.reset();
}

// An EQ knob 0..1: killed below 0.02, (2v)^2 up to the centre, then linear in
// dB up to +6 dB.
float eqGain (float value)
{
    const float v = clamp01 (value);
    if (v < 0.02f)
        return 0.0f;
    // 0.25 gives 0.25, about -12 dB. Both curves meet at 1 in the centre, so the knob passes it
    // without a jump.
    if (v <= 0.5f)
        return (2.0f * v) * (2.0f * v);
    return std::pow (10.0f, 12.0f * (v - 0.5f) / 20.0f);
}

// The state-variable filter's tangent warp breaks at and above Nyquist, so
// the sweep stays below it at low device rates.
float belowNyquist (float cutoff, double rate)
{
    return std::min (cutoff, (float) (0.45 * rate));
}

} // namespace

void Mixer::Strip::prepare (double sampleRate, int blockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (blockSize, 1), 2 };
    setUpCrossover (lowSplit, LR::lowpass, 300.0f, spec);
    setUpCrossover (highSplit, LR::highpass, 300.0f, spec);
    setUpCrossover (midBand, LR::lowpass, 3000.0f, spec);
    setUpCrossover (highBand, LR::highpass, 3000.0f, spec);
    // The mid and high bands sum to an all-pass at 3 kHz. The low band takes the same phase turn
    // here, so the three add up flat when their gains are 1.
    setUpCrossover (lowPhase, LR::allpass, 3000.0f, spec);
    setUpSweep (lowPass, SVF::lowpass, spec);
    setUpSweep (highPass, SVF::highpass, spec);

    const int steps = stepsFor (0.02, sampleRate);
    for (auto* ramp : { &hiGain, &midGain, &lowGain, &trimGain, &faderGain })
        setRamp (*ramp, steps, 1.0f);
    setRamp (filterPos, steps, 0.0f);
    fxLevel.prepare (sampleRate);
    stillness.prepare (sampleRate);
    resting = false;

    // The slots are made once and keep their state across later prepares.
    if (fx1 == nullptr)
        fx1 = std::make_unique<tarn::InsertFx>();
    if (fx2 == nullptr)
        fx2 = std::make_unique<tarn::InsertFx>();
    fx1->prepare (sampleRate);
    fx2->prepare (sampleRate);
    // Makes the suite engines now because process must not allocate. Only fx1 gets them here, and
    // a later prepare finds them in place.
    for (int type : { tarn::kSuiteKivo, tarn::kSuiteTolveria, tarn::kSuiteQuisparo })
        fx1->ensureTimeEffects (type);
    lastFx = -1;
}

void Mixer::processStrip (int channel, float* left, float* right, int n)
{
    Strip& strip = strips[std::clamp (channel, 0, 3)];
    const auto& ch = params->channels[std::clamp (channel, 0, 3)];

    // The sum is clamped, not the parts: 20 dB of trim with 10 dB of auto gain gives 24 dB, a
    // factor of about 15.8.
    const float trimDb = std::clamp (ch.trim.load() + (ch.autoGain.load() ? ch.autoGainDb.load() : 0.0f), -24.0f, 24.0f);
    retarget (strip.trimGain, std::pow (10.0f, trimDb / 20.0f));
    retarget (strip.hiGain, eqGain (ch.hi.load()));
    retarget (strip.midGain, eqGain (ch.mid.load()));
    retarget (strip.lowGain, eqGain (ch.low.load()));

    const bool on = ch.on.load();
    const float level = clamp01 (ch.fader.load());
    // Squaring gives a fader at 0.5 a gain of 0.25. A channel switched off fades over the 20 ms
    // ramp instead of being cut.
    retarget (strip.faderGain, on ? level * level : 0.0f);

    const float filter = ch.filter.load();
    retarget (strip.filterPos, std::abs (filter) < 0.02f ? 0.0f : std::clamp (filter, -1.0f, 1.0f));

    const bool cueOn = ch.cue.load() && on;

    // a new pick starts both slots clean, whatever the effect level
    const auto fx = mixFxBegin (strip.fxLevel, strip.lastFx, strip.fx1.get(), strip.fx2.get(), ch.fx.load(),
                                ch.fxEnabled.load(), params->fxOn.load(), (int) params->fxType.load(), ch.bpm.load(),
                                sampleRate);

    // Has to look at the input before runStrip overwrites it.
    strip.stillness.add (exactSilence (left, right, n), n);
    if (n > 0 && ! strip.rest (n))
        runStrip (strip, left, right, n, cueOn, fx.samplesPerBeat, fx.pick);
}

// The chunk's input holds zeros already, and a resting strip gives zeros.
bool Mixer::Strip::rest (int n)
{
    // The effect must have faded out completely: an echo or reverb can sound on after the filters
    // have decayed, so any effect level above 0 keeps the strip running.
    const bool effectOut = fxLevel.samplesLeft <= 0 && fxLevel.target == 0.0f;
    if (! stillness.settled() || ! effectOut)
    {
        resting = false;
        return false;
    }
    if (! resting)
        resetFilters();
    resting = true;
    for (auto* ramp : { &hiGain, &midGain, &lowGain, &trimGain, &faderGain, &filterPos })
        ramp->skip (n);
    return true;
}

void Mixer::Strip::resetFilters()
{
    for (auto* f : { &lowSplit, &highSplit, &midBand, &highBand, &lowPhase })
        f->reset();
    lowPass.reset();
    highPass.reset();
}

void Mixer::runStrip (Strip& s, float* left, float* right, int n, bool cueOn,
                      double samplesPerBeat, int pick)
{
    for (int start = 0; start < n; start += kFilterRun)
    {
        const int run = std::min (kFilterRun, n - start);
        const float p = s.filterPos.getNextValue();
        // One step taken and run - 1 skipped keep this ramp in time with the per-sample ones.
        s.filterPos.skip (run - 1);
        // p = -0.5 puts the low-pass near 1095 Hz and -1 at 60 Hz.
        s.lowPass.setCutoffFrequency (belowNyquist (20000.0f * std::pow (0.003f, std::max (-p, 0.0f)), sampleRate));
        // p = 0.5 puts the high-pass near 424 Hz and 1 at 9 kHz.
        s.highPass.setCutoffFrequency (belowNyquist (20.0f * std::pow (450.0f, std::max (p, 0.0f)), sampleRate));
        // Blends the sweep in over the first 0.06 of travel, so leaving the centre makes no sudden
        // change: p = 0.03 is half filtered.
        const float wet = std::min (std::abs (p) / 0.06f, 1.0f);

        for (int i = start; i < start + run; ++i)
        {
            const float t = s.trimGain.getNextValue();
            const float gh = s.hiGain.getNextValue();
            const float gm = s.midGain.getNextValue();
            const float gl = s.lowGain.getNextValue();
            const float g = s.faderGain.getNextValue();

            float y[2] = { left[i] * t, right[i] * t };
            for (int side = 0; side < 2; ++side)
            {
                const float x = y[side];
                const float lo = s.lowPhase.processSample (side, s.lowSplit.processSample (side, x));
                const float h = s.highSplit.processSample (side, x);
                const float md = s.midBand.processSample (side, h);
                const float hi = s.highBand.processSample (side, h);
                const float eq = hi * gh + lo * gl + md * gm;

                // both sweeps run on every sample so their state stays current
                const float lp = s.lowPass.processSample (side, eq);
                const float hp = s.highPass.processSample (side, eq);
                y[side] = wet > 0.0f ? eq * (1.0f - wet) + (p < 0.0f ? lp : hp) * wet : eq;
            }

            // Stepped on every sample, even with no effect to run, as rest waits for this ramp to
            // finish.
            const float m = s.fxLevel.next();
            if (m > 0.0f && s.fx1 != nullptr)
                mixFxProcess (s.fx1.get(), s.fx2.get(), pick, m, samplesPerBeat, y[0], y[1]);

            if (cueOn)
            {
                cueL[(size_t) i] += y[0];
                cueR[(size_t) i] += y[1];
            }
            left[i] = y[0] * g;
            right[i] = y[1] * g;
        }
    }
}

} // namespace corandel
