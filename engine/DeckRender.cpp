#include "engine/Deck.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
// The speed's tuning: what counts as a hand on the deck, how the jog bend
// builds and decays, the tempo rate's range, the start and stop fades and
// how a scratch follows the platter.
constexpr double kNudgeHeld = 0.000001;   // a nudge above this is a hand on the deck
constexpr double kBendHeld = 0.0002;      // likewise a bend
constexpr double kBendDecaySeconds = 0.2; // a let-go bend falls by e in this time
constexpr double kBendPerUnit = 0.006;    // bend added per jog tick
constexpr double kBendLimit = 0.3;
constexpr double kRateLowest = 0.25;
constexpr double kRateHighest = 4.0;
constexpr double kStartSeconds = 0.005;   // the start fade
constexpr double kStopSeconds = 0.04;     // the stop fade
constexpr double kScratchGain = 1.8;      // platter turns to track movement
constexpr double kJogFollow = 0.35;       // share of the way to the platter's speed per block

// Catmull-Rom read of one channel at a fractional position; samples outside
// the track are silence.
float readAt (const float* data, std::int64_t size, double position)
{
    const double base = std::floor (position);
    const auto i0 = (std::int64_t) base;
    const auto x = (float) (position - base);
    auto s = [data, size] (std::int64_t k) { return k >= 0 && k < size ? data[k] : 0.0f; };

    float q0, q1, q2, q3;
    if (i0 >= 1 && i0 + 2 < size)
    {
        q0 = data[i0 - 1];
        q1 = data[i0];
        q2 = data[i0 + 1];
        q3 = data[i0 + 2];
    }
    else
    {
        q0 = s (i0 - 1);
        q1 = s (i0);
        q2 = s (i0 + 1);
        q3 = s (i0 + 2);
    }
    return q1 + x * ((q2 - q0) * 0.5f + x * ((q0 - 2.5f * q1 + 2.0f * q2 - q3 * 0.5f) + x * (1.5f * (q1 - q2) + (q3 - q0) * 0.5f)));
}
} // namespace

void Deck::render (float* left, float* right, int n, const Lead& lead)
{
    if (n > kLongestPart)
    {
        renderPart (left, right, kLongestPart, lead);
        Lead later = lead;
        if (later.playing && later.bpm > 0 && later.sampleRate > 0)
            later.beats += later.bpm / 60.0 * kLongestPart / later.sampleRate;
        render (left + kLongestPart, right + kLongestPart, n - kLongestPart, later);
        return;
    }
    renderPart (left, right, n, lead);
}

void Deck::renderPart (float* left, float* right, int n, const Lead& lead)
{
    if (n > 0)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
    if (n < 1 || track == nullptr || track->audio.getNumChannels() < 1)
    {
        if (track == nullptr)
            increment = 0; // an empty deck stands still
        peak = 0;
        publish();
        return;
    }

    const double ratio = trackRate / outputRate;
    const double u = increment;
    const double v = blockSpeed (n, lead, ratio);
    const KeyBlock key = keyLockStep (n, u, v, ratio);
    standing = u == 0.0 && v == 0.0 && fadeLeft == 0 && ! key.mixes && ! loopActive;
    if (standing && stillGain <= 0.0f)
    {
        // faded out and standing: the chunk is the zeros written above
        increment = 0;
        peak = 0;
    }
    else
    {
        renderSamples (left, right, n, u, v, ratio, key);
    }
    keyLockBlockEnd (key);
    publish();
}

double Deck::blockSpeed (int n, const Lead& lead, double ratio)
{
    const bool scratching = touched && vinyl;
    const bool handled = std::abs (nudge) > kNudgeHeld || std::abs (bend) > kBendHeld || scratching;

    // Rate: the fader, or SYNC.
    double correction = 0;
    if (sync)
        correction = syncStep (n, handled, lead);
    else
        rate = 1 + fader * tempoRange;
    if (! sync || ! playing)
        alignPending = false;
    wasHandled = handled;

    bend = std::clamp (bend * std::exp (-n / (kBendDecaySeconds * outputRate)) + bendUnits * kBendPerUnit,
                       -kBendLimit, kBendLimit);
    bendUnits = 0;
    rate = std::clamp (rate, kRateLowest, kRateHighest);

    if (playing || cuePreview || hotPreview)
        envelope = std::min (envelope + n / (kStartSeconds * outputRate), 1.0);
    else
        envelope = std::max (envelope - n / (kStopSeconds * outputRate), 0.0);

    double v;
    if (scratching)
    {
        const double target = trackRate * (scratchUnits / jogUnitsPerTurn) * kScratchGain / n;
        scratchUnits = 0;
        v = jogSpeed + kJogFollow * (target - jogSpeed);
    }
    else
    {
        v = (bend + rate * (1 + correction) + nudge) * ratio * envelope;
    }
    jogSpeed = v;
    return v;
}

void Deck::renderSamples (float* left, float* right, int n, double u, double v, double ratio, const KeyBlock& key)
{
    const bool scratching = touched && vinyl;
    const auto& audio = track->audio;
    const float* dataL = audio.getReadPointer (0);
    const float* dataR = audio.getReadPointer (std::min (1, audio.getNumChannels() - 1));
    const auto size = (std::int64_t) std::min (length, (double) audio.getNumSamples());
    const bool loopOn = loopActive;
    const double loopLength = loopOut - loopIn;
    const float keyStep = 1.0f / kJumpFade;
    int endState = -1; // -1 untouched, 0 cleared, 1 reached
    float blockPeak = 0;

    bool ended = false; // ran into the track end: the playhead holds for the rest of the block

    for (int i = 0; i < n; ++i)
    {
        const double step = ended ? 0.0 : u + (v - u) * (i + 1) / n;

        if (loopOn && loopLength > 0)
        {
            double t = position;
            if (step >= 0 && position >= loopOut)
                t = position - loopLength;
            else if (step < 0 && position < loopIn)
                t = position + loopLength;
            if (t != position)
            {
                t = t < 0 ? 0 : std::min (t, std::max (length - 1, 0.0));
                keyReadPos += t - position;
                fadeFrom = position;
                fadeLeft = kJumpFade;
                position = t;
                endState = 0;
            }
        }

        // Once the stretched sound is all that is heard, the plain one is not read.
        const bool plainHeard = ! key.mixes || keyMix < 1 || key.target < 1;
        float outL = plainHeard ? readAt (dataL, size, position) : 0.0f;
        float outR = plainHeard ? readAt (dataR, size, position) : 0.0f;

        if (fadeLeft > 0)
        {
            if (plainHeard)
            {
                const float g = (float) fadeLeft / (float) kJumpFade;
                outL = readAt (dataL, size, fadeFrom) * g + outL * (1 - g);
                outR = readAt (dataR, size, fadeFrom) * g + outR * (1 - g);
            }
            fadeFrom += step;
            --fadeLeft;
        }

        if (key.mixes)
        {
            keyMix = key.target > keyMix ? std::min (keyMix + keyStep, key.target)
                                         : std::max (keyMix - keyStep, key.target);
            outL = outL * (1 - keyMix) + keyOutL[(size_t) i] * keyMix;
            outR = outR * (1 - keyMix) + keyOutR[(size_t) i] * keyMix;
        }

        if (standing || stillGain < 1.0f)
        {
            constexpr float stillStep = 1.0f / kStillFade;
            stillGain = standing ? std::max (stillGain - stillStep, 0.0f) : std::min (stillGain + stillStep, 1.0f);
            outL *= stillGain;
            outR *= stillGain;
        }

        left[i] = outL;
        right[i] = outR;

        position += step;
        if (rolling)
            rollReturn += rate * ratio * envelope; // the envelope drops to 0 at the track end

        if (position >= length)
        {
            position = length - 1;
            if (! scratching)
            {
                playing = false;
                envelope = 0;
                endState = 1;
                ended = true;
            }
        }
        if (position < 0)
            position = 0;

        blockPeak = std::max (blockPeak, std::max (std::abs (outL), std::abs (outR)));
    }

    if (endState >= 0)
        status.endReached.store (endState == 1);

    increment = ended ? 0.0 : v;
    peak = blockPeak;
}

} // namespace corandel
