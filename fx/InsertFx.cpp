/*
 * Applies one effect to one stereo sample per call. process clamps the controls and picks the
 * effect: crush and stutter hand back a wet sample that process mixes in, while runSuite gathers
 * 32 samples for an engine and does its own mixing. Until prepare has sized the buffers, process
 * leaves the sound as it is. ensureTimeEffects adds missing engines, and reset clears what the
 * slot itself carries from call to call.
 */
#include "fx/InsertFx.h"

#include <algorithm>
#include <cmath>

namespace tarn
{
namespace
{
// NaN counts as 0, so a broken control can never reach the effects.
float clamp01 (float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// Slice lengths of the stutter, in beats, picked by controlA.
constexpr double kDivisions[] = { 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0 };

// A beat length of at least one sample; NaN counts as one.
double atLeastOne (double samples)
{
    return samples > 1.0 ? samples : 1.0;
}

int suitePlace (int type)
{
    // 25 gives place 0 and 28 gives place 3; any other type gives -1, which must not be used as an
    // index.
    return type >= kSuiteKivo && type < kSuiteKivo + InsertFx::kSuitePlaces ? type - kSuiteKivo : -1;
}
} // namespace

void InsertFx::prepare (double rate)
{
    sampleRate = rate > 0 ? rate : 44100.0;
    release = (float) std::exp (-1.0 / (0.1 * sampleRate));

    if (block.getNumChannels() != 2 || block.getNumSamples() != kBlock)
        block.setSize (2, kBlock);

    for (auto& engine : suites)
        if (engine != nullptr)
            engine->prepare (sampleRate, kBlock);

    // 0.75 s holds one beat at 80 BPM; stutter shortens longer slices to fit.
    const auto loopLength = (size_t) std::ceil (0.75 * sampleRate) + 8;
    loopL.assign (loopLength, 0.0f);
    loopR.assign (loopLength, 0.0f);

    prepared = true;
    reset();
}

void InsertFx::ensureTimeEffects (int type)
{
    const int place = suitePlace (type);
    if (place < 0 || suites[(size_t) place] != nullptr)
        return;

    auto engine = makeSuiteFx (place);
    if (engine == nullptr)
        return;
    engine->prepare (sampleRate, kBlock);
    // Published only after its prepare, so an engine the audio thread loads is ready to run. The
    // move below changes the owner, not the address.
    suiteViews[(size_t) place].exchange (engine.get(), std::memory_order_acq_rel);
    suites[(size_t) place] = std::move (engine);
}

void InsertFx::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        held[c] = 0;
        envelope[c] = 0;
    }
    holdLeft = 0;

    stutterPos = 0;
    sliceLength = 0;
    // Zero makes the next stutter call start a new cycle.
    cycleLength = 0;
    std::fill (loopL.begin(), loopL.end(), 0.0f);
    std::fill (loopR.begin(), loopR.end(), 0.0f);

    // One block serves every suite place, so old samples must not reach the next engine. The first
    // 32 suite outputs after a reset are silent.
    std::fill (&wet[0][0], &wet[0][0] + 2 * kBlock, 0.0f);
    std::fill (&dry[0][0], &dry[0][0] + 2 * kBlock, 0.0f);
    blockPos = 0;
    block.clear();
}

void InsertFx::process (float& left, float& right, int type, float controlA, float controlB,
                        float amount, double samplesPerBeat, float controlC)
{
    // a waiting effect keeps its state: a stutter cycle or a suite block resumes later
    if (! (amount > 0.0f) || ! prepared)
        return;

    controlA = clamp01 (controlA);
    controlB = clamp01 (controlB);
    amount = clamp01 (amount);
    controlC = clamp01 (controlC);

    float wetL = left, wetR = right;
    switch (type)
    {
        case kCrusher:
            crush (wetL, wetR, left, right, controlA, controlB);
            break;
        case kStutter:
            stutter (wetL, wetR, left, right, controlA, controlB, samplesPerBeat);
            break;
        default:
        {
            const int place = suitePlace (type);
            if (place < 0)
                return;
            if (auto* engine = suiteViews[(size_t) place].load (std::memory_order_acquire))
                runSuite (*engine, left, right, controlA, controlB, amount, samplesPerBeat, controlC);
            // runSuite has already written the mix; going on would blend the dry input back in.
            return;
        }
    }

    left += (wetL - left) * amount;
    right += (wetR - right) * amount;
}

void InsertFx::crush (float& wetL, float& wetR, float left, float right, float controlA, float controlB)
{
    const float inverse = 1.0f - controlA;
    // Gives 16 bits at controlA = 0, 5.5 at 0.5 and 2 at 1.
    const float bits = 2.0f + 14.0f * inverse * inverse;
    const float levels = std::exp2 (bits - 1.0f);

    const float input[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        envelope[c] = std::max (envelope[c] * release, std::abs (input[c]));
        if (envelope[c] < 1e-7f)
            envelope[c] = 0;
    }

    if (holdLeft <= 0)
    {
        // Scaled by the rate to keep the hold time constant: at 44.1 kHz controlB = 0.25 gives 7,
        // so one new value every 8 calls.
        const float hold = (float) (sampleRate / 44100.0) * (std::pow (controlB, 1.5f) * 63.0f);
        for (int c = 0; c < 2; ++c)
        {
            const float x = input[c];
            float q;
            if (bits < 6.0f)
            {
                // coarse steps sit between the levels; a fading input is gated
                // down so silence stays silent instead of holding half a step
                q = std::clamp ((std::floor (x * levels) + 0.5f) / levels, -1.0f, 1.0f);
                if (envelope[c] < 0.001f)
                {
                    const float g = envelope[c] / 0.001f;
                    q *= g * g;
                }
            }
            else
            {
                q = std::round (x * levels) / levels;
            }
            held[c] = q;
        }
        holdLeft = (int) hold;
    }
    else
    {
        --holdLeft;
    }

    wetL = held[0];
    wetR = held[1];
}

void InsertFx::stutter (float& wetL, float& wetR, float left, float right, float controlA, float controlB,
                        double samplesPerBeat)
{
    const int length = (int) loopL.size();
    // Controls and tempo are taken up only between cycles, so a slice keeps its length while it
    // repeats.
    if (cycleLength <= 0 || stutterPos >= cycleLength)
    {
        const int i = std::clamp ((int) std::lround (4.0f * controlA), 0, 4);
        const double s = std::round (atLeastOne (samplesPerBeat) * kDivisions[i]);
        // never past the buffer, even where 32 samples outgrow it (absurdly low rates)
        sliceLength = (int) std::min (s < 32 ? 32.0 : s, (double) (length - 4));
        const int repeats = (int) std::lround (7.0f * controlB);
        // One slice is recorded while it passes through, then played repeats + 1 times: controlB =
        // 0 gives one replay, 1 gives eight.
        cycleLength = (repeats + 2) * sliceLength;
        stutterPos = 0;
    }

    if (stutterPos < sliceLength)
    {
        loopL[(size_t) stutterPos] = left;
        loopR[(size_t) stutterPos] = right;
        wetL = left;
        wetR = right;
    }
    else
    {
        const int k = (stutterPos - sliceLength) % sliceLength;
        // Each replay fades in from 0 and out again over at most 64 samples to hide the seam; a
        // 32-sample slice gets 8.
        const int fade = std::min (sliceLength / 4, 64);
        float g = 1.0f;
        if (k > sliceLength - fade)
            g = (float) (sliceLength - k) / (float) fade;
        if (k < fade)
            g = (float) k / (float) fade;
        wetL = loopL[(size_t) k] * g;
        wetR = loopR[(size_t) k] * g;
    }
    ++stutterPos;
}

void InsertFx::runSuite (SuiteFx& engine, float& left, float& right, float controlA, float controlB,
                         float amount, double samplesPerBeat, float controlC)
{
    const int p = blockPos;
    block.setSample (0, p, left);
    block.setSample (1, p, right);

    // the output is the sample of 32 calls ago, dry and wet aligned
    const float outL = dry[0][p] + (wet[0][p] - dry[0][p]) * amount;
    const float outR = dry[1][p] + (wet[1][p] - dry[1][p]) * amount;
    // Stored only after the old values at p were read; these come out 32 calls later, beside their
    // wet result.
    dry[0][p] = left;
    dry[1][p] = right;

    blockPos = p + 1;
    if (p == kBlock - 1)
    {
        // 22050 samples per beat at 44.1 kHz is 120 BPM. The engine gets the tempo and controls of
        // the block's last call.
        const double bpm = sampleRate * 60.0 / atLeastOne (samplesPerBeat);
        engine.process (block, controlA, controlB, controlC, bpm);
        for (int c = 0; c < 2; ++c)
            std::copy_n (block.getReadPointer (c), kBlock, wet[c]);
        blockPos = 0;
    }

    left = outL;
    right = outR;
}

} // namespace tarn
