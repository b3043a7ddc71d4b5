/*
 * Turns the four strip outputs into the master and headphone signals, chunk by chunk. The sound
 * goes through sumChannels, colour and limitAndPhones in that order, all on the same master
 * buffers; restMaster stands in for the three once every strip has rested for a second.
 * prepareMaster has to come first, since it makes the oversampler and sizes the cue buffers.
 * sumChannels also aims the headphone ramps that limitAndPhones steps. The ramps, limiter gain and
 * glow carry over between chunks.
 */
#include "engine/MixerRamp.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
using namespace mixing;

constexpr float kPi = 3.14159265358979f;

// The headphone level knob reaches 1.4 at its top; a prepare starts the
// ramp where the blocks aim it, so the phones never swell after a restart.
float phonesLevel (const MixerParams& p)
{
    return clamp01 (p.phones.load()) * 1.4f;
}

float driveTarget (bool tubo, float drive)
{
    // Only TUBO follows the knob; otherwise the drive settles at 0.12, which makes k in colour 1 +
    // 0.12 x 2 = 1.24.
    return tubo ? clamp01 (drive) : 0.12f;
}
} // namespace

Mixer::SideGains Mixer::crossfader (const MixerParams& p)
{
    if (p.mixerType.load() == (std::int32_t) MixerType::rotary)
        return {};
    const float x = clamp01 (p.xfader.load());
    SideGains g;
    if (p.sharp.load())
    {
        // Sharp keeps both sides full except in the last 5% of travel: x = 0.98 leaves A at 0.02 /
        // 0.05 = 0.4.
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
    setRamp (phonesGain, steps, phonesLevel (*params));
    setRamp (phonesBlend, steps, clamp01 (params->phonesMix.load()));
    setRamp (driveLevel, stepsFor (0.1, rate), params->drive.load());

    using OS = juce::dsp::Oversampling<float>;
    oversampler = std::make_unique<OS> (2);
    // This single stage doubles the rate, giving the harmonics of tanh room before they fold back.
    // The j & 1 test in colour relies on that factor of two.
    oversampler->addOversamplingStage (OS::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler->setUsingIntegerLatency (true);
    // Sizes the oversampler's memory, so a chunk given to colour must not exceed blockSize.
    oversampler->initProcessing ((size_t) std::max (blockSize, 1));

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto shelfLow = Coefficients::makeLowShelf (rate, 110.0, 0.7f, std::pow (10.0f, 2.0f / 20.0f));
    const auto shelfHigh = Coefficients::makeHighShelf (rate, 9000.0, 0.7f, std::pow (10.0f, -1.5f / 20.0f));
    // The shaper's bias leaves a DC offset that this 12 Hz cut takes out again.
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
    masterStillness.prepare (rate);
    masterResting = false;
    cueL.assign ((size_t) blockSize, 0.0f);
    cueR.assign ((size_t) blockSize, 0.0f);
    limiterGain = 1.0;
}

void Mixer::sumChannels (const float* const* left, const float* const* right, float* masterLeft, float* masterRight,
                         int n)
{
    aimMasterRamps();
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
    bool tubo = false;
    float drive = 0;
    if (! setUpColour (n, tubo, drive))
        return;

    float* channels[2] = { masterLeft, masterRight };
    const juce::dsp::AudioBlock<const float> input (channels, 2, (size_t) std::max (n, 0));
    // The returned block is the oversampler's own memory. Shaping it in place is enough, because
    // processSamplesDown reads the same memory.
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
        // Scales the curve so that an input of 0.25 comes out as 0.25 at every drive. With TUBO at
        // dv = 1, k is 8 and b is 0.30: norm is about 0.363, +1 comes out near 0.26 and -1 near
        // -0.47.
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

    storeGlow (maxDelta, tubo, drive);
}

void Mixer::limitAndPhones (float* masterLeft, float* masterRight, float* phonesLeft, float* phonesRight, int n)
{
    const double release = std::exp (-1.0 / (0.15 * sampleRate));
    const float* cue[2] = { cueL.data(), cueR.data() };
    double smallest = 1;
    float peakL = 0, peakR = 0;

    for (int i = 0; i < n; ++i)
    {
        // Both sides share one gain, taken from the louder, so limiting does not shift the stereo
        // image.
        const double p = std::max (std::abs (masterLeft[i]), std::abs (masterRight[i]));
        const double wanted = p > kCeiling ? kCeiling / p : 1.0;
        double g = limiterGain;
        // A louder peak pulls the gain down within the same sample; otherwise the gap to 1 shrinks
        // with a 0.15 s time constant, from g = 0.5 to about 0.82 in 0.15 s.
        g = wanted < g ? wanted : g + (1.0 - g) * (1.0 - release);
        // A recovery step can overshoot a wanted gain that lies just above g; this keeps the
        // product at the ceiling.
        g = std::min (g, wanted);
        limiterGain = g;

        masterLeft[i] = std::clamp ((float) (masterLeft[i] * g), -kCeiling, kCeiling);
        masterRight[i] = std::clamp ((float) (masterRight[i] * g), -kCeiling, kCeiling);

        const float x = phonesBlend.getNextValue();
        const float h = phonesGain.getNextValue();
        // The phones take the master after the limiter, but the cue sums are not limited and h can
        // reach 1.4, hence the clamp.
        phonesLeft[i] = std::clamp ((cue[0][i] * (1.0f - x) + masterLeft[i] * x) * h, -1.0f, 1.0f);
        phonesRight[i] = std::clamp ((cue[1][i] * (1.0f - x) + masterRight[i] * x) * h, -1.0f, 1.0f);

        smallest = std::min (smallest, g);
        peakL = std::max (peakL, std::abs (masterLeft[i]));
        peakR = std::max (peakR, std::abs (masterRight[i]));
    }

    storeLimiterReadings (smallest, peakL, peakR, n);
}

void Mixer::aimMasterRamps()
{
    const auto gains = crossfader (*params);
    for (int c = 0; c < 4; ++c)
        retarget (sideGain[c], gains.forSide (params->channels[c].side.load()));
    retarget (masterGain, masterLaw (params->master.load()));
    retarget (phonesGain, phonesLevel (*params));
    retarget (phonesBlend, clamp01 (params->phonesMix.load()));
}

// Clears the colour filters on a model change. The classic bus bypasses them, so a return to a
// coloured model would otherwise let out old audio.
void Mixer::followType (int type)
{
    if (type == lastType)
        return;
    resetColourFilters();
    lastType = type;
}

void Mixer::resetColourFilters()
{
    for (int side = 0; side < 2; ++side)
    {
        lowShelf[side].reset();
        highShelf[side].reset();
        lowCut[side].reset();
    }
    oversampler->reset();
}

void Mixer::storeGlow (float maxDelta, bool tubo, float drive)
{
    glowHold = std::max (glowHold * 0.97f, 3.0f * maxDelta);
    params->driveGlow.store (std::clamp (glowHold + (tubo ? drive * 0.35f : 0.0f), 0.0f, 1.0f));
}

void Mixer::storeLimiterReadings (double smallest, float peakL, float peakR, int n)
{
    params->masterPeak[0].store (peakL);
    params->masterPeak[1].store (peakR);
    float reduction = 0;
    // A recovering gain nears 1 without quite arriving, so from 0.999 up it reads as no reduction.
    // 0.5 reads as about 6 dB.
    if (n > 0 && smallest < 0.999)
        reduction = smallest <= 0.0 ? 100.0f : (float) std::min (-20.0 * std::log10 (smallest), 100.0);
    params->gainReduction.store (reduction);
}

// processStrip updates these flags, so the strips must have had their chunk before restMaster
// asks.
bool Mixer::stripsResting() const
{
    for (const auto& strip : strips)
        if (! strip.resting)
            return false;
    return true;
}

// True means the whole chunk has been written as zeros and needs no further processing; on false
// the outputs are untouched.
bool Mixer::restMaster (float* masterLeft, float* masterRight, float* phonesLeft, float* phonesRight, int n)
{
    masterStillness.add (stripsResting(), n);
    if (n <= 0 || ! masterStillness.settled())
    {
        masterResting = false;
        return false;
    }
    if (! masterResting)
        resetColourFilters();
    masterResting = true;

    aimMasterRamps();
    // The ramps move on by n as if the samples had been played, so a control turned during silence
    // does not start gliding only when sound returns.
    for (auto* ramp : { &sideGain[0], &sideGain[1], &sideGain[2], &sideGain[3], &masterGain, &phonesGain, &phonesBlend })
        ramp->skip (n);
    restColour (n);

    // Silence asks for no reduction: the limiter's gain only recovers,
    // 1 - (1 - g) x release per sample, its least value the first sample's.
    const double release = std::exp (-1.0 / (0.15 * sampleRate));
    const double smallest = 1.0 - (1.0 - limiterGain) * release;
    limiterGain = 1.0 - (1.0 - limiterGain) * std::pow (release, n);
    storeLimiterReadings (smallest, 0.0f, 0.0f, n);

    std::fill (masterLeft, masterLeft + n, 0.0f);
    std::fill (masterRight, masterRight + n, 0.0f);
    std::fill (phonesLeft, phonesLeft + n, 0.0f);
    std::fill (phonesRight, phonesRight + n, 0.0f);
    return true;
}

// Zeros through the shaper stay zeros (tanh(b) - tanh(b)); only the drive
// ramp and the glow move on.
void Mixer::restColour (int n)
{
    bool tubo = false;
    float drive = 0;
    if (! setUpColour (n, tubo, drive))
        return;
    // colour takes one drive step per base-rate sample, so this skips n, not 2n.
    driveLevel.skip (n);
    storeGlow (0.0f, tubo, drive);
}

// The chunk's type and drive; false when there is nothing to shape (the
// classic bus only lets its glow fade).
bool Mixer::setUpColour (int n, bool& tubo, float& drive)
{
    const int stored = params->mixerType.load();
    const int type = std::clamp (stored, 0, 2);
    followType (type);
    if (n <= 0)
        return false;
    // Tests the unclamped value: -1 counts as classic, while 3 was clamped to 2 and runs as TUBO.
    if (stored <= 0)
    {
        glowHold *= 0.9f;
        params->driveGlow.store (glowHold);
        return false;
    }
    tubo = type == (int) MixerType::tubo;
    drive = params->drive.load();
    retarget (driveLevel, driveTarget (tubo, drive));
    return true;
}

} // namespace corandel
