#include "engine/KeyStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
using RB = RubberBand::RubberBandStretcher;

// R3 with the short window: it keeps four key-locked decks well inside the
// block budget, where the standard R3 window costs more than twice as much.
// Pitch stays 1, so Rubber Band never runs its resampler.
constexpr RB::Options kOptions = RB::OptionProcessRealTime | RB::OptionEngineFiner | RB::OptionWindowShort
                               | RB::OptionThreadingNever | RB::OptionPitchHighQuality
                               | RB::OptionChannelsTogether;

// Output frames kept in hand beyond Rubber Band's own delay, so that the hop
// granularity of its output never leaves a block short.
constexpr int kCushion = 768;

// Input samples the interpolation needs past the one it reads at.
constexpr int kLookahead = 3;

// Time ratios beyond this are never heard (key lock plays only between a
// quarter and four times normal speed); the bound keeps a fading-out block
// near standstill from asking Rubber Band for an extreme ratio.
constexpr double kMaxRatio = 8.0;

float catmullRom (const float* q, float x)
{
    return q[1] + x * ((q[2] - q[0]) * 0.5f + x * ((q[0] - 2.5f * q[1] + 2.0f * q[2] - q[3] * 0.5f) + x * (1.5f * (q[1] - q[2]) + (q[3] - q[0]) * 0.5f)));
}
} // namespace

KeyStretcher::KeyStretcher() = default;
KeyStretcher::~KeyStretcher() = default;
KeyStretcher::KeyStretcher (KeyStretcher&&) noexcept = default;
KeyStretcher& KeyStretcher::operator= (KeyStretcher&&) noexcept = default;

void KeyStretcher::prepare (double sampleRate)
{
    const auto rate = (size_t) std::lround (sampleRate > 0 ? sampleRate : 48000.0);
    stretcher = std::make_unique<RB> (rate, 2, kOptions, 1.0, 1.0);
    stretcher->setMaxProcessSize (kChunk);
    factor = 1.0;
    timeRatio = 1.0;

    for (auto* v : { &trackL, &trackR })
        v->assign (kChunk + 3, 0.0f);
    for (auto* v : { &inL, &inR, &outL, &outR })
        v->assign (kChunk, 0.0f);
    fifoL.assign (kFifo, 0.0f);
    fifoR.assign (kFifo, 0.0f);

    pad = (int) stretcher->getPreferredStartPad();
    startDelay = (int) stretcher->getStartDelay();
    outLatency = startDelay + kCushion;
    reset();
}

void KeyStretcher::setTransposeFactor (float transpose)
{
    // Output frequency = input frequency x transpose: take `transpose` input
    // samples per output-rate sample.
    if (transpose > 0.0f)
        factor = transpose;
}

int KeyStretcher::inputLatency() const
{
    return (int) std::ceil (pad * factor) + kLookahead;
}

void KeyStretcher::setSpeed (double speed)
{
    // speed counts input samples per output sample; Rubber Band sees the
    // input at the output rate, so its time ratio is factor / speed.
    const double ratio = speed > 0 ? std::clamp (factor / speed, 1.0 / kMaxRatio, kMaxRatio) : kMaxRatio;
    if (ratio != timeRatio)
    {
        timeRatio = ratio;
        stretcher->setTimeRatio (ratio);
    }
}

void KeyStretcher::reset()
{
    fifoRead = 0;
    fifoSize = 0;
    toDrop = 0;
    pending = 0;
    next = 0;
    std::fill (std::begin (historyL), std::end (historyL), 0.0f);
    std::fill (std::begin (historyR), std::end (historyR), 0.0f);
    if (stretcher != nullptr)
        stretcher->reset();
}

void KeyStretcher::seek (const Input& input, int inputLength, double speed)
{
    if (stretcher == nullptr)
        return;
    setSpeed (speed);

    // Rubber Band's pad comes from before the playhead, so that its first
    // real output frame, once the start delay is dropped, is input sample 0.
    const double first = -pad * factor;
    const int start = (int) std::floor (first);
    input.read (0, start - 3, 3, historyL);
    input.read (1, start - 3, 3, historyR);
    next = first - start;
    toDrop = startDelay;
    feed (input, start, std::max (inputLength, 0) - start);
}

void KeyStretcher::process (const Input& input, int inputCount, float* left, float* right, int n)
{
    if (stretcher != nullptr && inputCount > 0)
    {
        setSpeed ((double) inputCount / std::max (n, 1));
        feed (input, 0, inputCount);
    }

    const int ready = std::min (n, fifoSize);
    for (int i = 0; i < ready; ++i)
    {
        left[i] = fifoL[(size_t) fifoRead];
        right[i] = fifoR[(size_t) fifoRead];
        fifoRead = (fifoRead + 1) % kFifo;
    }
    fifoSize -= ready;
    if (ready < n)
    {
        std::fill (left + ready, left + n, 0.0f);
        std::fill (right + ready, right + n, 0.0f);
        ++underrunCount;
    }
}

// Reads `count` input samples from `offset` on, brings them to the output
// rate and hands them to Rubber Band in pieces no larger than kChunk.
void KeyStretcher::feed (const Input& input, int offset, int count)
{
    while (count > 0)
    {
        const int chunk = std::min (count, kChunk);
        std::copy (historyL, historyL + 3, trackL.begin());
        std::copy (historyR, historyR + 3, trackR.begin());
        input.read (0, offset, chunk, trackL.data() + 3);
        input.read (1, offset, chunk, trackR.data() + 3);

        // trackL[3 + j] is input sample j of this chunk; a read at position p
        // takes samples floor(p) - 1 .. floor(p) + 2.
        while (std::floor (next) + 2 <= chunk - 1)
        {
            const auto i0 = (int) std::floor (next);
            const auto x = (float) (next - i0);
            inL[(size_t) pending] = catmullRom (trackL.data() + 3 + i0 - 1, x);
            inR[(size_t) pending] = catmullRom (trackR.data() + 3 + i0 - 1, x);
            if (++pending == kChunk)
                send (pending);
            next += factor;
        }
        if (pending > 0)
            send (pending);

        std::copy (trackL.begin() + chunk, trackL.begin() + chunk + 3, historyL);
        std::copy (trackR.begin() + chunk, trackR.begin() + chunk + 3, historyR);
        next -= chunk;
        offset += chunk;
        count -= chunk;
    }
}

void KeyStretcher::send (int count)
{
    const float* channels[2] = { inL.data(), inR.data() };
    stretcher->process (channels, (size_t) count, false);
    pending = 0;
    collect();
}

void KeyStretcher::collect()
{
    float* channels[2] = { outL.data(), outR.data() };
    for (int available = stretcher->available(); available > 0; available = stretcher->available())
    {
        const int got = (int) stretcher->retrieve (channels, (size_t) std::min (available, kChunk));
        if (got <= 0)
            break;
        const int dropped = std::min (toDrop, got);
        toDrop -= dropped;
        push (outL.data() + dropped, outR.data() + dropped, got - dropped);
    }
}

void KeyStretcher::push (const float* l, const float* r, int count)
{
    // Past capacity the oldest frames go: the deck re-primes long before that.
    for (int i = 0; i < count; ++i)
    {
        if (fifoSize == kFifo)
        {
            fifoRead = (fifoRead + 1) % kFifo;
            --fifoSize;
        }
        const int write = (fifoRead + fifoSize) % kFifo;
        fifoL[(size_t) write] = l[i];
        fifoR[(size_t) write] = r[i];
        ++fifoSize;
    }
}

} // namespace corandel
