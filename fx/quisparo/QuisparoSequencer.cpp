/*
 * Turns a position in beats into a step number, picks a step for each lane and writes the tone
 * targets for both stones and both models. clockFor works out the timing, runClock finds the step
 * and the strike within it, and startStep runs when the step number changes and calls
 * computeTargets. The chosen lane steps, the jitter and the history are kept between calls, so a
 * skipped step goes on with the previous choice. The filter coefficients glide toward the targets
 * elsewhere, so nothing here is smoothed.
 */
#include "fx/quisparo/QuisparoEngine.h"

#include <algorithm>
#include <cmath>

namespace tarn::quisparo
{
namespace
{
// A row as a whole number, truncated toward zero and held in lo..hi; NaN
// counts as lo.
int wholeRow (float value, int lo, int hi)
{
    // The negated test is true for NaN as well, which a plain less-than would let through to the
    // integer cast. Both bounds are tested before the cast because casting an out-of-range float
    // is undefined.
    if (! (value >= (float) lo))
        return lo;
    return value >= (float) hi ? hi : (int) value;
}

bool on (float toggle)
{
    return toggle >= 0.5f;
}

// The remainder takes the sign of a, so -1 with length 16 gives -1 and is moved to 15. The length
// must be above zero.
int64_t wrap (int64_t a, int64_t length)
{
    const int64_t m = a % length;
    return m < 0 ? m + length : m;
}

// Position of a lane of length `length` in an order that is not DRUNK.
int lanePosition (int direction, int64_t u, int length, int lane)
{
    switch (direction)
    {
        case 1:
            return length - 1 - (int) wrap (u, length);
        case 2:
        {
            // A length of 1 would make the period 0 and the remainder below undefined.
            if (length == 1)
                return 0;
            const int64_t period = 2 * length - 2; // the ends play once per sweep
            // Length 4 has period 6, and m = 0..5 plays 0 1 2 3 2 1.
            const int64_t m = wrap (u, period);
            return (int) (m < length ? m : period - m);
        }
        case 3:
            // Depends on u alone, so going back to a position gives the same step again.
            return std::clamp ((int) ((float) length * stepRandom (u, stream::kRandom[lane])), 0, length - 1);
        default:
            return (int) wrap (u, length);
    }
}

// Frequencies, gains and Q scales of a vowel as the voice kind colours it.
struct Voice
{
    float hz[3], gain[3], q[3];
};

// Works on a copy of the vowel. For A, ALIEN moves the first formant from 730 to 511 Hz and the
// second from 1090 to 1635 Hz. The q values are scaled later by the throat.
Voice voiceOf (int vowel, int kind)
{
    const auto& f = getFormants (vowel);
    Voice v { { f.hz[0], f.hz[1], f.hz[2] }, { f.gain[0], f.gain[1], f.gain[2] }, { 6, 9, 12 } };
    switch (kind)
    {
        case 1: // METAL
            v.gain[2] = std::min (2.6f * v.gain[2], 1.0f);
            v.q[0] = 18, v.q[1] = 27, v.q[2] = 36;
            break;
        case 2: // ALIEN
            v.hz[0] *= 0.7f, v.hz[1] *= 1.5f, v.hz[2] *= 1.5f;
            v.q[0] = 6, v.q[1] = 14.4f, v.q[2] = 12;
            break;
        case 3: // GIANT
            for (auto& hz : v.hz)
                hz *= 0.62f;
            break;
        default:
            break;
    }
    return v;
}

// Low, band and high weights by Shape: low-pass, band-pass, high-pass, low plus high, low minus
// high. There are five rows, so a vowel must not be used as an index.
constexpr float kGlassWeights[5][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 0, -1 } };
} // namespace

// A hash without state: the same step and stream give the same number, so a replayed passage
// repeats its random choices. The top 24 bits fit a float exactly, which keeps the result below 1.
float stepRandom (int64_t x, uint64_t streamNumber)
{
    uint64_t z = ((uint64_t) x * 0x9E3779B97F4A7C15ull) ^ streamNumber;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (float) (z >> 40) * (1.0f / 16777216.0f);
}

Engine::Clock Engine::clockFor (const Params& live, double tempo)
{
    Clock c;
    c.tempo = tempo;
    c.stepBeats = getRateBeats (wholeRow (live[kRate], 0, 12));
    const double unit = std::max (c.stepBeats, 0.0001);
    // clamp passes NaN through, hence the test below. The limit of 0.75 leaves the second step a
    // quarter of a unit. With 1/16 and swing 0.5 the pair is 0.5 beats, split into 0.375 and
    // 0.125.
    const double swing = std::clamp ((double) live[kSwing], 0.0, 0.75);
    c.pair = 2 * unit;
    c.first = (1 + (std::isnan (swing) ? 0.0 : swing)) * unit;
    c.second = c.pair - c.first;
    c.restartBeats = on (live[kPedalOn]) ? getRestartBeats (wholeRow (live[kRestart], 0, 4)) : 0.0;
    c.lag = wholeRow (live[kFineLag], 0, 15);
    return c;
}

// With that clock, pos 0.9 lies in pair 1 at w = 0.4, past the first step; 0.025 of 0.125 remains,
// so phase is 0.2 and q is 3.
void Engine::runClock (const Params& live, const Clock& clock, double pos)
{
    if (clock.restartBeats > 0)
    {
        // fmod keeps the sign of pos, so positions before zero are moved up by one pattern length.
        pos = std::fmod (pos, clock.restartBeats);
        if (pos < 0)
            pos += clock.restartBeats;
    }
    const double pairIndex = std::floor (pos / clock.pair);
    double w = pos - pairIndex * clock.pair;
    double length = clock.first;
    int second = 0;
    if (w >= clock.first)
    {
        w -= clock.first;
        length = clock.second;
        second = 1;
    }
    const double phase = w / length;
    const int64_t q = 2 * (int64_t) pairIndex + second;

    // While held, lastStep stays as it was, so after release the next call starts the current step
    // if the number has changed.
    const bool held = on (live[kFreno]);
    if (! held && q != lastStep)
        startStep (live, q, clock.lag);

    // Read after startStep, so that a new step uses its own strike count.
    const int count = wholeRow (live[(size_t) (kStrikesSteps + laneStep[3])], 1, 4);
    const int sub = std::min ((int) (count * phase), count - 1);
    if (sub != lastStrike)
    {
        // Noted even when held or skipped, so that a strike passed over is not fired late.
        lastStrike = sub;
        if (! held && ! skipped)
        {
            strikeTime = 0;
            strikeSeconds = std::max (length * 60.0 / clock.tempo / count, 0.002);
        }
    }
}

void Engine::startStep (const Params& live, int64_t q, int lag)
{
    const bool pedal = on (live[kPedalOn]);
    // The random number is below 1, so a chance of 1 skips nothing and a chance of 0 skips all.
    skipped = pedal && stepRandom (q, stream::kChance) >= live[kChance];
    if (! skipped)
    {
        const int64_t u = q + (pedal ? wholeRow (live[kShift], 0, 63) : 0);
        const int direction = wholeRow (live[kDirection], 0, 4);
        for (int lane = 0; lane < kLanes; ++lane)
        {
            // Lanes wrap at their own lengths, so they can drift against one another.
            const int length = wholeRow (live[(size_t) (kEdgeLength + lane)], 1, kSteps);
            if (direction == 4)
            {
                // the walk follows the step counter, so SHIFT does not move it
                const int move = stepRandom (q, stream::kDrunk[lane]) >= 0.5f ? 1 : -1;
                drunkPos[lane] = (int32_t) wrap (drunkPos[lane] + move, length);
                laneStep[(size_t) lane] = drunkPos[lane];
            }
            else
            {
                laneStep[(size_t) lane] = lanePosition (direction, u, length, lane);
            }
        }
        jitterOctaves = pedal ? (2.0f * stepRandom (q, stream::kJitter) - 1.0f) * 2.0f * live[kJitter] : 0.0f;
    }

    // A skipped step is entered too, so the lag counts steps and not changes. The 32 entries cover
    // the largest lag of 15.
    historyPos = (historyPos + 1) % 32;
    history[(size_t) historyPos] = laneStep;
    lastStep = q;
    // No strike has the number -1, so the first one of the new step is seen as a change.
    lastStrike = -1;
    computeTargets (live, 0, laneStep);
    computeTargets (live, 1, history[(size_t) ((historyPos - lag + 32) % 32)]);
}

void Engine::computeTargets (const Params& live, int stone, const std::array<int32_t, 4>& steps)
{
    const auto stepOf = [&] (int firstRow, int lane) {
        return live[(size_t) (firstRow + std::clamp (steps[(size_t) lane], 0, kSteps - 1))];
    };
    const float e = stepOf (kEdgeSteps, 0);
    const float b = stepOf (kBiteSteps, 1);
    int s = wholeRow (stepOf (kShapeSteps, 2), 0, kShapeCount - 1);
    if (s >= kVowelA && ! on (live[kVoiceOn]))
        s = kPoint;
    const bool vowel = s >= kVowelA;

    // The floor of 20 Hz keeps the logarithm finite. With edge 1800, range 3 and e = 0.35, SKELM
    // goes 0.45 octaves down to about 1318 Hz and GLASS 1.05 up to about 3727 Hz.
    const float base = std::log2 (std::max (live[kEdge], 20.0f));
    const float fineOff = stone == 1 ? live[kFineOffset] : 0.0f;
    const float range = live[kRange];
    const float bite = live[kBite];

    // the SKELM contour is centred on the edge, the GLASS one sweeps up from it
    auto& skelm = skelmTarget[stone];
    skelm.cutoff = base + range * (e - 0.5f) + jitterOctaves + fineOff;
    skelm.bite = std::clamp (bite * b, 0.0f, 1.0f);
    skelm.voiceMix = vowel ? 1.0f : 0.0f;
    for (int i = 0; i < 5; ++i)
        skelm.shape[i] = i == s ? 1.0f : 0.0f;

    // Here the knob is the floor and the lane fills the rest: bite 0.5 with b = 0.6 gives 0.8,
    // against 0.3 for SKELM.
    auto& glass = glassTarget[stone];
    glass.cutoff = base + range * e + jitterOctaves + fineOff;
    glass.bite = std::clamp (bite + (1.0f - bite) * b, 0.0f, 1.0f);
    const float* weights = vowel ? kGlassWeights[kPoint] : kGlassWeights[s];
    glass.low = weights[0];
    glass.band = weights[1];
    glass.high = weights[2];
    glass.voiceMix = skelm.voiceMix;

    // Leaving them alone lets a voice fade out without its formants moving.
    if (! vowel)
        return; // the formants keep their previous targets
    const auto voice = voiceOf (s - kVowelA, wholeRow (live[kVoiceKind], 0, 3));
    const float offset = range * (e - 0.5f) * 0.15f + live[kVoiceSize] + 0.3f * jitterOctaves + 0.25f * fineOff;
    const float throat = live[kVoiceThroat];
    const float sharp = std::clamp (live[kSharp], 0.0f, 1.0f);
    // Throat 0.5 and sharp 0.5 give about 1.006, so a q of 6 stays near 6.04.
    const float skelmQ = (1.5f * throat + 0.5f) * (0.6f * 0.45f * std::pow (9.0f, sharp) + 0.8f) * 0.5f;
    const float glassQ = (1.2f * throat + 0.4f) * (1.5f * glass.bite + 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        skelm.formant[i] = glass.formant[i] = std::log2 (voice.hz[i]) + offset;
        skelm.formantGain[i] = glass.formantGain[i] = voice.gain[i];
        skelm.formantQ[i] = skelmQ * voice.q[i];
        glass.formantQ[i] = glassQ * voice.q[i];
    }
}

} // namespace tarn::quisparo
