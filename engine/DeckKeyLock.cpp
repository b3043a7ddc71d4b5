#include "engine/Deck.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
// The stretcher's view of the track: whole samples from `start` on, following
// an active loop the way the playhead does, silence outside the track.
struct KeyInput final : KeyStretcher::Input
{
    KeyInput (const Deck& d, double s) : deck (d), start (s) {}

    void read (int channel, int offset, int count, float* out) const override
    {
        const int channels = deck.track != nullptr ? deck.track->audio.getNumChannels() : 0;
        if (channels < 1)
        {
            std::fill (out, out + count, 0.0f);
            return;
        }
        const auto& audio = deck.track->audio;
        const float* data = audio.getReadPointer (std::min (channel, channels - 1));
        const auto size = (double) audio.getNumSamples();
        const double length = std::min (deck.length, size);
        const bool looping = deck.loopActive && deck.loopOut > deck.loopIn + 1;
        const double loopLength = deck.loopOut - deck.loopIn;

        if (! looping)
        {
            // one run of track samples, silence on either side
            const double first = std::floor (start + offset);
            const int from = (int) std::clamp (-first, 0.0, (double) count);
            const int to = (int) std::clamp (std::ceil (length - first), (double) from, (double) count);
            std::fill (out, out + from, 0.0f);
            if (to > from)
                std::copy (data + (std::int64_t) first + from, data + (std::int64_t) first + to, out + from);
            std::fill (out + to, out + count, 0.0f);
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            double j = std::floor (start + offset + i);
            if (j >= deck.loopOut)
                j = std::floor (deck.loopIn + std::fmod (j - deck.loopIn, loopLength));
            out[i] = j < 0 || j >= length ? 0.0f : data[(std::int64_t) j];
        }
    }

    const Deck& deck;
    double start;
};
} // namespace

void Deck::prepareKeyLock()
{
    stretcher.prepare (outputRate);
    // one part's stretched frames, taken whole from the stretcher's ring
    static_assert (kLongestPart <= KeyStretcher::kFifo);
    keyOutL.assign (kLongestPart, 0.0f);
    keyOutR.assign (kLongestPart, 0.0f);
    keyReseek = true;
    keyMix = 0;
}

Deck::KeyBlock Deck::keyLockStep (int n, double u, double v, double ratio)
{
    const bool scratching = touched && vinyl;
    KeyBlock block;
    if (! scratching && keyLock && envelope >= 1 && ! cuePreview && ! hotPreview
        && u > 0.25 * ratio && v > 0.25 * ratio && v < 4 * ratio)
    {
        renderKeyLock (n, u, v);
        block.stretched = block.mixes = true;
        // the plain sound goes on until the stretcher has worked off its priming
        block.target = stretcher.ready() ? 1.0f : 0.0f;
    }
    else if (keyReseek)
    {
        keyMix = 0; // a jump while fading out cuts the stretched sound
    }
    else if (keyMix > 0)
    {
        renderKeyLock (n, u, v);
        block.mixes = true;
        block.target = 0;
    }
    return block;
}

void Deck::keyLockBlockEnd (const KeyBlock& block)
{
    if (! block.stretched && keyMix <= 0)
        keyReseek = true;
}

void Deck::renderKeyLock (int n, double previousSpeed, double speed)
{
    n = std::clamp (n, 0, (int) keyOutL.size());
    stretcher.setTransposeFactor ((float) (trackRate / outputRate));

    // A loop that changed under input already read ahead spoils that input.
    if (loopActive != keyLoopActive || (loopActive && (loopIn != keyLoopIn || loopOut != keyLoopOut)))
    {
        if (! loopActive || keyReadPos > std::min (position, loopOut) + 1)
            keyReseek = true;
        keyLoopActive = loopActive;
        keyLoopIn = loopIn;
        keyLoopOut = loopOut;
    }

    const double advance = n * (previousSpeed + speed) / 2;
    const double ahead = stretcher.outputLatency() * speed + stretcher.inputLatency();
    const double want = position + advance + ahead;

    // Both what is read and what is heard must stay near the playhead: the
    // frames in hand beyond their level are heard that much behind it. A
    // sudden slow-down leaves the input read further ahead than the block
    // needs; the stretcher then takes nothing this block and makes up the rest
    // by its level, so only a reader too far ahead is primed afresh.
    const double tolerance = 0.03 * trackRate;
    if (! keyReseek
        && (want - keyReadPos < -tolerance || std::abs (want - keyReadPos - advance) > tolerance
            || std::abs (stretcher.levelError() * speed) > tolerance))
        keyReseek = true;

    if (keyReseek)
    {
        stretcher.reset();
        // Single precision, like the float arithmetic of the stretcher interface.
        const int m = (int) ((float) stretcher.outputLatency() * (float) speed + (float) stretcher.inputLatency());
        stretcher.seek (KeyInput (*this, position), m, speed);
        keyReadPos = position + m;
        keyReseek = false;
        keyMix = 0;
        ++keyPrimes;
    }

    const auto k = (int) std::max (std::round (want - keyReadPos), 0.0);
    stretcher.process (KeyInput (*this, keyReadPos), k, keyOutL.data(), keyOutR.data(), n, speed);
    keyReadPos += k;
}

} // namespace corandel
