#include "engine/Mixer.h"

#include "fx/MixFxKnob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corandel
{
namespace
{

constexpr float kPi = 3.14159265358979f;

using LR = juce::dsp::LinkwitzRileyFilterType;
using SVF = juce::dsp::StateVariableTPTFilterType;

float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }

int stepsFor (double seconds, double rate) { return (int) std::floor (seconds * rate); }

void setRamp (Ramp& ramp, int steps, float value)
{
    ramp.reset (steps);
    ramp.setCurrentAndTargetValue (value);
}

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

Mixer::Mixer (MixerParams* p) : params (p) {}

void Mixer::retarget (Ramp& ramp, float target)
{
    const float current = ramp.getTargetValue();
    const float scale = std::max (std::abs (current), std::abs (target));
    if (std::abs (current - target) <= std::numeric_limits<float>::epsilon() * scale)
        return;
    ramp.setTargetValue (target);
}

float Mixer::masterLaw (float master)
{
    const float m = clamp01 (master) / 0.8f;
    return m * m;
}

// ---- channel strip ------------------------------------------------------------

void Mixer::Strip::prepare (double sampleRate, int blockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (blockSize, 1), 2 };
    setUpCrossover (lowSplit, LR::lowpass, 300.0f, spec);
    setUpCrossover (highSplit, LR::highpass, 300.0f, spec);
    setUpCrossover (midBand, LR::lowpass, 3000.0f, spec);
    setUpCrossover (highBand, LR::highpass, 3000.0f, spec);
    setUpCrossover (lowPhase, LR::allpass, 3000.0f, spec);
    setUpSweep (lowPass, SVF::lowpass, spec);
    setUpSweep (highPass, SVF::highpass, spec);

    const int steps = stepsFor (0.02, sampleRate);
    for (auto* ramp : { &hiGain, &midGain, &lowGain, &trimGain, &faderGain })
        setRamp (*ramp, steps, 1.0f);
    setRamp (filterPos, steps, 0.0f);
    fxLevel.prepare (sampleRate);

    // The slots are made once and keep their state across later prepares.
    if (fx1 == nullptr)
        fx1 = std::make_unique<tarn::InsertFx>();
    if (fx2 == nullptr)
        fx2 = std::make_unique<tarn::InsertFx>();
    fx1->prepare (sampleRate);
    fx2->prepare (sampleRate);
    for (int type : { tarn::kSuiteKivo, tarn::kSuiteTolveria, tarn::kSuiteQuisparo })
        fx1->ensureTimeEffects (type);
    lastFx = -1;
}

void Mixer::processStrip (int channel, float* left, float* right, int n)
{
    Strip& strip = strips[std::clamp (channel, 0, 3)];
    const auto& ch = params->channels[std::clamp (channel, 0, 3)];

    const float trimDb = std::clamp (ch.trim.load() + (ch.autoGain.load() ? ch.autoGainDb.load() : 0.0f), -24.0f, 24.0f);
    retarget (strip.trimGain, std::pow (10.0f, trimDb / 20.0f));
    retarget (strip.hiGain, eqGain (ch.hi.load()));
    retarget (strip.midGain, eqGain (ch.mid.load()));
    retarget (strip.lowGain, eqGain (ch.low.load()));

    const bool on = ch.on.load();
    const float level = clamp01 (ch.fader.load());
    retarget (strip.faderGain, on ? level * level : 0.0f);

    const float filter = ch.filter.load();
    retarget (strip.filterPos, std::abs (filter) < 0.02f ? 0.0f : std::clamp (filter, -1.0f, 1.0f));

    const bool cueOn = ch.cue.load() && on;

    // a new pick starts both slots clean, whatever the effect level
    const auto fx = mixFxBegin (strip.fxLevel, strip.lastFx, strip.fx1.get(), strip.fx2.get(), ch.fx.load(),
                                ch.fxEnabled.load(), params->fxOn.load(), (int) params->fxType.load(), ch.bpm.load(),
                                sampleRate);

    if (n > 0)
        runStrip (strip, left, right, n, cueOn, fx.samplesPerBeat, fx.pick);
}

void Mixer::runStrip (Strip& s, float* left, float* right, int n, bool cueOn,
                      double samplesPerBeat, int pick)
{
    for (int start = 0; start < n; start += kFilterRun)
    {
        const int run = std::min (kFilterRun, n - start);
        const float p = s.filterPos.getNextValue();
        s.filterPos.skip (run - 1);
        s.lowPass.setCutoffFrequency (belowNyquist (20000.0f * std::pow (0.003f, std::max (-p, 0.0f)), sampleRate));
        s.highPass.setCutoffFrequency (belowNyquist (20.0f * std::pow (450.0f, std::max (p, 0.0f)), sampleRate));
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

// ---- master bus ---------------------------------------------------------------

Mixer::SideGains Mixer::crossfader (const MixerParams& p)
{
    if (p.mixerType.load() == (std::int32_t) MixerType::rotary)
        return {};
    const float x = clamp01 (p.xfader.load());
    SideGains g;
    if (p.sharp.load())
    {
        g.a = x < 0.95f ? 1.0f : (1.0f - x) / 0.05f;
        g.b = x > 0.05f ? 1.0f : x / 0.05f;
    }
    else
    {
        g.a = x <= 0.5f ? 1.0f : std::cos ((x - 0.5f) * kPi);
        g.b = x >= 0.5f ? 1.0f : std::cos ((0.5f - x) * kPi);
    }
    // float rounding leaves cos(pi/2) just below 0 and (1 - 0.95) / 0.05 above 1:
    // the far end must be silent, not phase-inverted, and no side above unity
    g.a = clamp01 (g.a);
    g.b = clamp01 (g.b);
    return g;
}

void Mixer::prepareMaster (double rate, int blockSize)
{
    sampleRate = rate;
    const int steps = stepsFor (0.01, rate);
    for (auto& g : sideGain)
        setRamp (g, steps, 1.0f);
    setRamp (masterGain, steps, masterLaw (params->master.load()));
    setRamp (phonesGain, steps, params->phones.load());
    setRamp (phonesBlend, steps, params->phonesMix.load());
    setRamp (driveLevel, stepsFor (0.1, rate), params->drive.load());

    using OS = juce::dsp::Oversampling<float>;
    oversampler = std::make_unique<OS> (2);
    oversampler->addOversamplingStage (OS::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler->setUsingIntegerLatency (true);
    oversampler->initProcessing ((size_t) std::max (blockSize, 1));

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto shelfLow = Coefficients::makeLowShelf (rate, 110.0, 0.7f, std::pow (10.0f, 2.0f / 20.0f));
    const auto shelfHigh = Coefficients::makeHighShelf (rate, 9000.0, 0.7f, std::pow (10.0f, -1.5f / 20.0f));
    const auto cut = Coefficients::makeHighPass (rate, 12.0, 1.0f / std::sqrt (2.0f));
    for (int side = 0; side < 2; ++side)
    {
        lowShelf[side].coefficients = shelfLow;
        highShelf[side].coefficients = shelfHigh;
        lowCut[side].coefficients = cut;
        lowShelf[side].reset();
        highShelf[side].reset();
        lowCut[side].reset();
    }

    lastType = -1;
    cueL.assign ((size_t) blockSize, 0.0f);
    cueR.assign ((size_t) blockSize, 0.0f);
    limiterGain = 1.0;
}

void Mixer::sumChannels (const float* const* left, const float* const* right, float* masterLeft, float* masterRight,
                         int n)
{
    const auto gains = crossfader (*params);
    for (int c = 0; c < 4; ++c)
        retarget (sideGain[c], gains.forSide (params->channels[c].side.load()));
    retarget (masterGain, masterLaw (params->master.load()));
    retarget (phonesGain, clamp01 (params->phones.load()) * 1.4f);
    retarget (phonesBlend, clamp01 (params->phonesMix.load()));

    for (int i = 0; i < n; ++i)
    {
        const float m = masterGain.getNextValue();
        float l = 0, r = 0;
        for (int c = 0; c < 4; ++c)
        {
            const float g = sideGain[c].getNextValue();
            l += left[c][i] * g;
            r += right[c][i] * g;
        }
        masterLeft[i] = l * m;
        masterRight[i] = r * m;
    }
}

void Mixer::colour (float* masterLeft, float* masterRight, int n)
{
    const int stored = params->mixerType.load();
    const int type = std::clamp (stored, 0, 2);
    if (type != lastType)
    {
        for (int side = 0; side < 2; ++side)
        {
            lowShelf[side].reset();
            highShelf[side].reset();
            lowCut[side].reset();
        }
        oversampler->reset();
        lastType = type;
    }

    if (n <= 0)
        return;
    if (stored <= 0)
    {
        glowHold *= 0.9f;
        params->driveGlow.store (glowHold);
        return;
    }

    const bool tubo = type == (int) MixerType::tubo;
    const float drive = params->drive.load();
    retarget (driveLevel, tubo ? clamp01 (drive) : 0.12f);

    float* channels[2] = { masterLeft, masterRight };
    const juce::dsp::AudioBlock<const float> input (channels, 2, (size_t) std::max (n, 0));
    auto up = oversampler->processSamplesUp (input);
    float* upL = up.getChannelPointer (0);
    float* upR = up.getChannelPointer (1);

    const float K = tubo ? 7.0f : 2.0f;
    float maxDelta = 0, dv = 0;
    for (int j = 0; j < (int) up.getNumSamples(); ++j)
    {
        // one drive step per base-rate sample: both oversampled samples share it
        if ((j & 1) == 0)
            dv = driveLevel.getNextValue();
        const float k = 1.0f + dv * K;
        const float b = tubo ? 0.12f + 0.18f * dv : 0.04f;
        const float tb = std::tanh (b);
        const float norm = 0.25f / (std::tanh (0.25f * k + b) - tb);
        const float xl = upL[j];
        const float yl = (std::tanh (k * xl + b) - tb) * norm;
        upR[j] = (std::tanh (k * upR[j] + b) - tb) * norm;
        upL[j] = yl;
        maxDelta = std::max (maxDelta, std::abs (yl - xl));
    }

    juce::dsp::AudioBlock<float> output (channels, 2, (size_t) std::max (n, 0));
    oversampler->processSamplesDown (output);

    for (int i = 0; i < n; ++i)
    {
        masterLeft[i] = highShelf[0].processSample (lowShelf[0].processSample (lowCut[0].processSample (masterLeft[i])));
        masterRight[i] = highShelf[1].processSample (lowShelf[1].processSample (lowCut[1].processSample (masterRight[i])));
    }

    glowHold = std::max (glowHold * 0.97f, 3.0f * maxDelta);
    params->driveGlow.store (std::clamp (glowHold + (tubo ? drive * 0.35f : 0.0f), 0.0f, 1.0f));
}

void Mixer::limitAndPhones (float* masterLeft, float* masterRight, float* phonesLeft, float* phonesRight, int n)
{
    const double release = std::exp (-1.0 / (0.15 * sampleRate));
    const float* cue[2] = { cueL.data(), cueR.data() };
    double smallest = 1;
    float peakL = 0, peakR = 0;

    for (int i = 0; i < n; ++i)
    {
        const double p = std::max (std::abs (masterLeft[i]), std::abs (masterRight[i]));
        const double wanted = p > kCeiling ? kCeiling / p : 1.0;
        double g = limiterGain;
        g = wanted < g ? wanted : g + (1.0 - g) * (1.0 - release);
        g = std::min (g, wanted);
        limiterGain = g;

        masterLeft[i] = std::clamp ((float) (masterLeft[i] * g), -kCeiling, kCeiling);
        masterRight[i] = std::clamp ((float) (masterRight[i] * g), -kCeiling, kCeiling);

        const float x = phonesBlend.getNextValue();
        const float h = phonesGain.getNextValue();
        phonesLeft[i] = std::clamp ((cue[0][i] * (1.0f - x) + masterLeft[i] * x) * h, -1.0f, 1.0f);
        phonesRight[i] = std::clamp ((cue[1][i] * (1.0f - x) + masterRight[i] * x) * h, -1.0f, 1.0f);

        smallest = std::min (smallest, g);
        peakL = std::max (peakL, std::abs (masterLeft[i]));
        peakR = std::max (peakR, std::abs (masterRight[i]));
    }

    params->masterPeak[0].store (peakL);
    params->masterPeak[1].store (peakR);
    float reduction = 0;
    if (n > 0 && smallest < 0.999)
        reduction = smallest <= 0.0 ? 100.0f : (float) std::min (-20.0 * std::log10 (smallest), 100.0);
    params->gainReduction.store (reduction);
}

} // namespace corandel
