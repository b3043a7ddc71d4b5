#include "engine/KeyStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
using RB = RubberBand::RubberBandStretcher;

// R3 with the short window: the standard R3 window costs more than twice as
// much. The faster R2 engine is no cheaper away from a ratio of 1 and leaves a
// plain tone far less clean (its residual is about 50 dB above R3's); its
// samples-required count also moves a hop at a time, which the level below
// could not read smoothly. Pitch stays 1, so Rubber Band never runs its
// resampler.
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

// The level of frames in hand is held by trimming the time ratio: an error of
// kSettle frames trims it by 100 %, so an error decays with a time constant of
// kSettle output samples. The trim never goes beyond kMaxTrim: a steady drift
// needs a few hundredths of a percent, a sudden speed change that leaves the
// heard sound behind the playhead is made up within a second.
constexpr double kSettle = 4096;
constexpr double kMaxTrim = 0.02;

// While a seek's priming is worked off, each process call hands Rubber Band
// at least this many frames beyond its own input (and a block's worth when
// the block is longer).
constexpr int kPrimeStep = 256;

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
    nominal = timeRatio = 1.0;

    for (auto* v : { &trackL, &trackR })
        v->assign (kChunk + 3, 0.0f);
    for (auto* v : { &inL, &inR, &outL, &outR })
        v->assign (kChunk, 0.0f);
    queueL.assign (kQueue, 0.0f);
    queueR.assign (kQueue, 0.0f);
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
    nominal = speed > 0 ? std::clamp (factor / speed, 1.0 / kMaxRatio, kMaxRatio) : kMaxRatio;
}

// The frames in hand, counting what the input already given will still make
// and less what Rubber Band lacks for its next hop: smooth, where the ring's
// own level jumps by a hop at a time.
double KeyStretcher::level() const
{
    const auto lacking = stretcher != nullptr ? (double) stretcher->getSamplesRequired() : 0.0;
    return fifoSize - toDrop + (queueSize - lacking) * timeRatio;
}

void KeyStretcher::reset()
{
    fifoRead = fifoSize = 0;
    queueRead = queueSize = 0;
    toDrop = 0;
    next = 0;
    primed = seeking = false;
    target = 0;
    std::fill (std::begin (historyL), std::end (historyL), 0.0f);
    std::fill (std::begin (historyR), std::end (historyR), 0.0f);
    if (stretcher != nullptr)
    {
        stretcher->reset();
        stretcher->setTimeRatio (timeRatio = nominal);
    }
}

void KeyStretcher::seek (const Input& input, int inputLength, double speed)
{
    if (stretcher == nullptr)
        return;
    setSpeed (speed);
    stretcher->setTimeRatio (timeRatio = nominal);

    // Rubber Band's pad comes from before the playhead, so that its first
    // real output frame, once the start delay is dropped, is input sample 0.
    const double first = -pad * factor;
    const int start = (int) std::floor (first);
    input.read (0, start - 3, 3, historyL);
    input.read (1, start - 3, 3, historyR);
    next = first - start;
    toDrop = startDelay;
    resample (input, start, std::max (inputLength, 0) - start);
    seeking = true;
}

void KeyStretcher::process (const Input& input, int inputCount, float* left, float* right, int n, double speed)
{
    n = std::max (n, 0);
    if (stretcher == nullptr)
    {
        pull (left, right, n);
        return;
    }

    const int before = queueSize;
    setSpeed (speed);
    if (inputCount > 0)
        resample (input, 0, inputCount);

    // the level as it will be once this call's frames are handed out
    const double trim = primed ? std::clamp ((target - level() + n) / kSettle, -kMaxTrim, kMaxTrim) : 0.0;
    if (const double ratio = nominal * (1 + trim); ratio != timeRatio)
        stretcher->setTimeRatio (timeRatio = ratio);

    send (seeking ? queueSize - before + std::max (n, kPrimeStep) : queueSize);

    if (seeking && queueSize == 0 && toDrop == 0 && fifoSize >= n)
        primed = true;
    pull (left, right, n);
    if (seeking && primed)
    {
        seeking = false;
        target = level();
    }
}

// Hands out n frames; what the ring lacks is zeros, and the frames that
// should have filled them are dropped when they come, so that the output
// stays where the input puts it.
void KeyStretcher::pull (float* left, float* right, int n)
{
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
        toDrop += n - ready;
        if (! seeking)
            ++underrunCount;
    }
}

// Reads `count` input samples from `offset` on and brings them to the output
// rate, into the queue for Rubber Band.
void KeyStretcher::resample (const Input& input, int offset, int count)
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
            if (queueSize < kQueue)
            {
                const int write = (queueRead + queueSize) % kQueue;
                queueL[(size_t) write] = catmullRom (trackL.data() + 3 + i0 - 1, x);
                queueR[(size_t) write] = catmullRom (trackR.data() + 3 + i0 - 1, x);
                ++queueSize;
            }
            next += factor;
        }

        std::copy (trackL.begin() + chunk, trackL.begin() + chunk + 3, historyL);
        std::copy (trackR.begin() + chunk, trackR.begin() + chunk + 3, historyR);
        next -= chunk;
        offset += chunk;
        count -= chunk;
    }
}

// Hands Rubber Band up to `budget` queued frames, in pieces no larger than kChunk.
void KeyStretcher::send (int budget)
{
    budget = std::min (budget, queueSize);
    while (budget > 0)
    {
        const int count = std::min ({ budget, kChunk, kQueue - queueRead });
        std::copy_n (queueL.begin() + queueRead, count, inL.begin());
        std::copy_n (queueR.begin() + queueRead, count, inR.begin());
        queueRead = (queueRead + count) % kQueue;
        queueSize -= count;
        budget -= count;

        const float* channels[2] = { inL.data(), inR.data() };
        stretcher->process (channels, (size_t) count, false);
        collect();
    }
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
