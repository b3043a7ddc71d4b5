#include "DeckTestRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <string>

// Long renders of a key-locked deck beside the same deck played plain: the
// stretched sound must never run dry, never jump, and stay where the plain
// sound is. The address sanitizer slows rendering several times, so its build
// runs a smaller table for a shorter time with the same checks.
namespace corandel
{
namespace
{
using test::Rig;

#if defined(__SANITIZE_ADDRESS__)
constexpr double kPlaySeconds = 40;
#else
constexpr double kPlaySeconds = 300;
#endif

constexpr double kCarrier = 440;  // Hz of track time
constexpr double kEnvelope = 3;   // Hz of track time: the marker of where the sound is
constexpr double kWindow = 4;     // seconds of output compared for the offset

// A 440 Hz sine whose loudness swings slowly: the swing survives the stretch
// and tells where in the track the heard sound lies.
std::shared_ptr<const Track> markedSine (double seconds, double rate)
{
    return test::makeTrack (seconds, rate, 120, 0, [=] (int, int i) {
        const double t = i / rate;
        const double level = 0.5 + 0.25 * std::sin (2 * juce::MathConstants<double>::pi * kEnvelope * t);
        return (float) (level * std::sin (2 * juce::MathConstants<double>::pi * kCarrier * t));
    });
}

// The largest second difference of a stream: a smooth tone keeps it tiny, a
// padded zero or a skipped stretch of sound shows at once.
struct Smoothness
{
    void add (const float* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            if (seen >= 2)
                worst = std::max (worst, std::abs (x[i] - 2 * last + before));
            before = last;
            last = x[i];
            ++seen;
        }
    }
    float worst = 0, last = 0, before = 0;
    long seen = 0;
};

// The last kWindow seconds of a stream, oldest first.
struct Tail
{
    explicit Tail (double rate) : data ((size_t) std::lround (kWindow * rate)) {}
    void add (const float* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            data[next] = x[i];
            next = (next + 1) % data.size();
        }
    }
    float at (size_t i) const { return data[(next + i) % data.size()]; }
    std::vector<float> data;
    size_t next = 0;
};

// Phase of the loudness swing (in output time, cycles of `hz`) over a tail.
double swingPhase (const Tail& tail, double hz, double rate)
{
    const auto periods = std::floor (kWindow * hz);
    const auto length = (size_t) std::lround (periods / hz * rate);
    std::complex<double> sum;
    for (size_t i = 0; i < length; ++i)
    {
        const double x = tail.at (tail.data.size() - length + i);
        sum += x * x * std::polar (1.0, -2 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    }
    return std::arg (sum);
}

// How far the stretched sound lies behind the plain one, in ms of output.
double heardOffsetMs (const Tail& locked, const Tail& plain, double speed, double rate)
{
    const double hz = kEnvelope * speed; // the swing as heard
    double phase = swingPhase (plain, hz, rate) - swingPhase (locked, hz, rate);
    phase = std::remainder (phase, 2 * juce::MathConstants<double>::pi);
    return 1000 * phase / (2 * juce::MathConstants<double>::pi * hz);
}

// Deck 0 key-locked, deck 1 plain, both playing the same marked sine with the
// same controls; renders as the engine hands out blocks and keeps the figures.
struct Pair : Rig
{
    Pair (double trackRate, double rate, int block, double seconds) : Rig (rate, block), lockedTail (rate), plainTail (rate)
    {
        track = markedSine (seconds, trackRate);
        for (int d : { 0, 1 })
        {
            load (d, track);
            send (Cmd::keyLock, d, d == 0 ? 1 : 0);
        }
        run (engine->blockSize);
    }

    void both (Cmd kind, double value = 0)
    {
        send (kind, 0, value);
        send (kind, 1, value);
    }

    // Renders `seconds`; `each` runs before every block (commands of the case).
    void play (double seconds, const std::function<void (double at)>& each = {})
    {
        const auto rate = engine->deviceRate.load();
        const auto total = (long) std::lround (seconds * rate);
        std::vector<float> l ((size_t) engine->blockSize), r ((size_t) engine->blockSize);
        for (long done = 0; done < total;)
        {
            if (each)
                each ((double) (played + done) / rate);
            const int n = (int) std::min<long> (engine->blockSize, total - done);
            {
                test::AllocationTrap trap;
                engine->process (out.getArrayOfWritePointers(), 4, 0);
                engine->rebuildLeads();
                for (int d : { 0, 1 })
                {
                    deck (d).render (l.data(), r.data(), n, engine->leadFor (d));
                    if (d == 0)
                    {
                        smooth.add (l.data(), n);
                        lockedTail.add (l.data(), n);
                        lowestMix = std::min (lowestMix, deck (0).keyMix);
                    }
                    else
                        plainTail.add (l.data(), n);
                }
                allocations += trap.allocations() + trap.frees();
            }
            done += n;
        }
        played += total;
    }

    double offsetMs()
    {
        return heardOffsetMs (lockedTail, plainTail, status (0).speed.load(), deck (0).outputRate);
    }

    std::shared_ptr<const Track> track;
    Smoothness smooth;
    Tail lockedTail, plainTail;
    float lowestMix = 1;
    long played = 0;
};

struct SteadyCase
{
    double trackRate, rate;
};

std::string nameOf (const testing::TestParamInfo<std::tuple<SteadyCase, double>>& info)
{
    const auto [pair, speed] = info.param;
    return "track" + std::to_string ((int) pair.trackRate) + "_out" + std::to_string ((int) pair.rate) + "_rate"
           + std::to_string ((int) std::lround (speed * 100));
}

struct KeyLockSteady : testing::TestWithParam<std::tuple<SteadyCase, double>>
{
};

#if defined(__SANITIZE_ADDRESS__)
const SteadyCase kPairs[] = { { 44100, 48000 }, { 96000, 48000 } };
const double kRates[] = { 0.92, 1.08 };
const int kBlocks[] = { 128, 2000 };
#else
const SteadyCase kPairs[] = { { 44100, 48000 }, { 48000, 44100 }, { 44100, 44100 }, { 48000, 48000 }, { 96000, 48000 } };
const double kRates[] = { 0.92, 1.0, 1.04, 1.08 };
const int kBlocks[] = { 128, 512, 2000 };
#endif
} // namespace

TEST_P (KeyLockSteady, NeverRunsDryAndStaysOnThePlayhead)
{
    const auto [pair, speed] = GetParam();
    for (int block : kBlocks)
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        Pair rig (pair.trackRate, pair.rate, block, kPlaySeconds * speed + 10);
        rig.both (Cmd::tempoRange, 0.1);
        rig.both (Cmd::tempo, (speed - 1) / 0.1);
        rig.both (Cmd::play);
        rig.play (1);
        ASSERT_EQ (rig.deck (0).keyMix, 1.0f);
        rig.lowestMix = 1;

        double worstOffset = 0;
        for (double at = 0; at < kPlaySeconds - 1; at += 30)
        {
            rig.play (std::min (30.0, kPlaySeconds - 1 - at));
            worstOffset = std::max (worstOffset, std::abs (rig.offsetMs()));
        }
        EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
        EXPECT_EQ (rig.deck (0).keyPrimes, 1);
        EXPECT_EQ (rig.lowestMix, 1.0f);
        EXPECT_LT (rig.smooth.worst, 0.02f);
        EXPECT_LT (worstOffset, 1.0);
        EXPECT_TRUE (rig.deck (0).playing);
        EXPECT_EQ (rig.allocations, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P (RatePairs, KeyLockSteady, testing::Combine (testing::ValuesIn (kPairs), testing::ValuesIn (kRates)),
                          nameOf);

// Sudden and held speed changes inside the key-lock range: the stretched
// sound goes on without a gap and comes back onto the playhead.
TEST (KeyLockSpeedChanges, ContinueWithoutAGap)
{
    struct Case
    {
        const char* name;
        int block;
        std::function<void (Pair&, double at)> move;
    };
    const auto nudgeTaps = [] (Pair& p, double at) {
        const double phase = std::fmod (at, 1.0);
        const double sign = std::fmod (at, 2.0) < 1 ? 1 : -1;
        p.both (Cmd::nudge, phase < 0.3 ? 0.04 * sign : 0.0);
    };
    const auto nudgeHeld = [] (Pair& p, double at) {
        // the deck panel's button held for 3 s: 2 % rising to 12 % over 1.5 s
        const double held = std::fmod (at, 4.0);
        const double sign = std::fmod (at, 8.0) < 4 ? 1 : -1;
        p.both (Cmd::nudge, held < 3 ? sign * std::min (0.02 + 0.0667 * held, 0.12) : 0.0);
    };
    const auto faderJumps = [] (Pair& p, double at) {
        p.both (Cmd::tempo, std::fmod (at, 1.0) < 0.5 ? -1.0 : 1.0);
    };
    const auto jogBends = [] (Pair& p, double at) {
        if (std::fmod (at, 1.5) < 0.3)
            p.both (Cmd::jogBend, std::fmod (at, 3.0) < 1.5 ? 3.0 : -3.0);
    };
    const Case cases[] = {
        { "nudge taps", 128, nudgeTaps },    { "nudge taps", 512, nudgeTaps }, { "nudge held", 512, nudgeHeld },
        { "fader jumps", 128, faderJumps },  { "fader jumps", 512, faderJumps }, { "jog bends", 512, jogBends },
        { "jog bends", 2000, jogBends },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", block " + std::to_string (c.block));
        Pair rig (44100, 48000, c.block, 60);
        rig.both (Cmd::play);
        rig.play (1);
        ASSERT_EQ (rig.deck (0).keyMix, 1.0f);
        rig.lowestMix = 1;
        rig.play (20, [&] (double at) { c.move (rig, at); });
        rig.both (Cmd::nudge, 0);
        rig.both (Cmd::tempo, 0);
        rig.play (5);
        EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
        EXPECT_EQ (rig.deck (0).keyPrimes, 1);
        EXPECT_EQ (rig.lowestMix, 1.0f);
        EXPECT_LT (rig.smooth.worst, 0.02f);
        EXPECT_LT (std::abs (rig.offsetMs()), 1.0);
        EXPECT_EQ (rig.allocations, 0u);
    }
}

// A synced deck that glides to its master's tempo, again and again.
TEST (KeyLockSpeedChanges, SyncRampsContinueWithoutAGap)
{
    Pair rig (44100, 48000, 512, 60);
    rig.load (2, test::sineTrack (60, 48000, 220, 126));
    rig.send (Cmd::master, 2);
    rig.send (Cmd::play, 2);
    rig.both (Cmd::syncMode, 1); // tempo only: no phase jumps, only glides
    rig.both (Cmd::play);
    rig.play (1);
    ASSERT_EQ (rig.deck (0).keyMix, 1.0f);
    rig.lowestMix = 1;
    for (int i = 0; i < 8; ++i)
    {
        rig.both (Cmd::syncOn);
        rig.play (1.5);
        EXPECT_NEAR (rig.status (0).speed.load(), 126.0 / 120, 1e-9);
        rig.both (Cmd::syncOff);
        rig.both (Cmd::tempo, i % 2 == 0 ? -1.0 : 0.5);
        rig.play (1);
    }
    EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
    EXPECT_EQ (rig.deck (0).keyPrimes, 1);
    EXPECT_EQ (rig.lowestMix, 1.0f);
    EXPECT_LT (rig.smooth.worst, 0.02f);
    EXPECT_EQ (rig.allocations, 0u);
}

} // namespace corandel
