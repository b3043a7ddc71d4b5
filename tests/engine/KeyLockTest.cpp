/*
 * Checks the key lock of a deck at two levels: KeyStretcher driven directly with synthetic inputs,
 * and whole decks rendered through the test rig. The direct tests share one call order: prepare,
 * set the transpose factor, reset, seek with the latency's worth of input, then process block by
 * block while tracking the read position themselves. The deck tests send commands, capture blocks
 * and compare the heard signal with the deck's key state: prime count, mix, reader position and
 * reseek flag. A thread-local malloc counter, armed by a scoped object, backs the tests that
 * demand rendering without touching the heap.
 */
#include "DeckTestRig.h"
#include "engine/KeyStretcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

// Rubber Band takes much of its memory with malloc and posix_memalign, which
// the allocation trap (operator new) does not see, so the C allocator's calls
// on a thread that armed the counter are counted too. Under the address
// sanitizer, which owns malloc, through its allocation hooks; elsewhere by
// replacements that hand every call on to glibc's own allocator.
namespace
{
// Both are thread-local, so only calls made by the arming thread are counted and other threads
// cannot disturb a test. Their constant initialisers let malloc read them even before dynamic
// initialisation has run.
thread_local bool countMallocs = false;
thread_local size_t mallocCalls = 0;

void noteMalloc()
{
    if (countMallocs)
        ++mallocCalls;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Exported by the sanitizer runtime (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, size_t) { noteMalloc(); }
void onFree (const volatile void*) { noteMalloc(); }
// Initialising a namespace-scope constant installs the hooks before main runs, so no test has to
// do it. The value itself is of no interest.
[[maybe_unused]] const int mallocHooks = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace
#else
extern "C"
{
// glibc's own entry points. Forwarding to them directly needs no symbol lookup, which could itself
// allocate, and it keeps every pointer in one heap, so free can take memory from any of the
// replacements.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

extern "C"
{
void* malloc (size_t n) { noteMalloc(); return __libc_malloc (n); }
void* calloc (size_t a, size_t b) { noteMalloc(); return __libc_calloc (a, b); }
void* realloc (void* p, size_t n) { noteMalloc(); return __libc_realloc (p, n); }
void* memalign (size_t a, size_t n) { noteMalloc(); return __libc_memalign (a, n); }
void* aligned_alloc (size_t a, size_t n) { noteMalloc(); return __libc_memalign (a, n); }
// Keeps the POSIX contract: errors come back as the return value, and *out is written only on
// success.
int posix_memalign (void** out, size_t a, size_t n)
{
    noteMalloc();
    // Clearing the lowest set bit must leave zero for a power of two: 16 & 15 is 0, while 24 & 23
    // is 16 and gives EINVAL. An alignment of 0 is already refused by the size test.
    if (a < sizeof (void*) || (a & (a - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (a, n);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
void free (void* p)
{
    // Freeing null releases nothing, so it is not counted as heap work.
    if (p != nullptr)
        noteMalloc();
    __libc_free (p);
}
}
#endif

namespace corandel
{
namespace
{
using test::Rig;

// Counts every allocation and free on this thread, C and C++ alike, while alive.
struct AnyAllocation
{
    // Arms the counter from zero. Instances must not be nested on a thread: an inner one would
    // reset the count and disarm the outer one when it ends.
    AnyAllocation() { countMallocs = true; mallocCalls = 0; }
    ~AnyAllocation() { countMallocs = false; }
    // One allocation may show up in both counters, so the sum is only good for comparing with
    // zero. Read it while the object is alive, and do the assertions afterwards, since they may
    // allocate themselves.
    size_t count() const { return mallocCalls + trap.allocations() + trap.frees(); }
    test::AllocationTrap trap;
};

// A 440 Hz sine of a 44.1 kHz track, read from `start` on.
struct SineInput final : KeyStretcher::Input
{
    double start = 0;
    // The phase comes from the absolute position start + offset + i, so consecutive reads join
    // without a click whatever their lengths. The channel is ignored: both sides get the same
    // tone.
    void read (int, int offset, int count, float* out) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = 0.5f * (float) std::sin (2 * juce::MathConstants<double>::pi * 440 * (start + offset + i) / 44100);
    }
};

// The frequency of the strongest tone, from the rising zero crossings
// (interpolated) over the whole signal.
double frequencyOf (const std::vector<float>& x, size_t from, double rate)
{
    // Crossing times are never negative, so -1 can mark that none has been found yet.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0 && x[i] >= 0)
        {
            // Places the crossing on the straight line between the two samples: from -0.1 to 0.3
            // it lies 0.1 / 0.4 = 0.25 of a sample after i - 1.
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods, so at least two are needed. Silence yields 0, which
    // cents() turns into minus infinity, so a silent output fails the pitch checks instead of
    // slipping through.
    return crossings > 1 ? (crossings - 1) / (last - first) * rate : 0.0;
}

// Signed distance in hundredths of a semitone. A rate of 1.08 without key lock is about 133 cents,
// far outside the 5 cents the tests allow.
double cents (double f, double reference)
{
    return 1200 * std::log2 (f / reference);
}

// A deck playing a 440 Hz sine at `rate` with key lock as asked.
struct Playing : Rig
{
    Playing (double trackRate, double rate, bool keyLock, int block = 512) : Rig (48000, block)
    {
        load (0, test::sineTrack (40, trackRate, 440));
        act (Cmd::tempoRange, 0, 0.5);
        // The tempo command is a fraction of the range, here 0.5: rate 1.08 becomes 0.16, and 0.16
        // * 0.5 gives back the 0.08. Rates from 0.5 to 1.5 therefore stay within -1 to 1.
        act (Cmd::tempo, 0, (rate - 1) / 0.5);
        act (Cmd::keyLock, 0, keyLock ? 1 : 0);
        act (Cmd::play, 0);
    }
};
} // namespace

TEST (KeyStretcher, GivesExactCountsWithoutAllocating)
{
    KeyStretcher stretcher;
    stretcher.prepare (48000);
    EXPECT_GT (stretcher.inputLatency(), 0);
    EXPECT_GT (stretcher.outputLatency(), 0);
    std::vector<float> left (2048, 9.0f), right (2048, 9.0f);

    // Speed is input samples per output sample; 0.91875 is 44100 / 48000, a 44.1 kHz track at
    // normal tempo on a 48 kHz output. The transpose factor stays the same throughout, so only the
    // time ratio varies.
    for (double speed : { 0.25, 0.91875, 0.91875 * 1.06, 2.0, 3.6 })
    {
        SineInput input;
        double readPos = 0, want = 0;
        size_t allocations = 0;
        {
            AnyAllocation any;
            stretcher.setTransposeFactor (0.91875f);
            stretcher.reset();
            // Input needed before the first block: the output latency is counted in output samples
            // and so scales with speed, the input latency is already in input samples.
            const int m = (int) (stretcher.outputLatency() * speed + stretcher.inputLatency());
            input.start = 0;
            stretcher.seek (input, m, speed);
            readPos = want = m;
            for (int block = 0; block < 200; ++block)
            {
                const int n = block % 3 == 0 ? 2048 : 512;
                want += n * speed;
                // Rounds the distance to the ideal position, not the block's own share, so the
                // error never builds up. With 512-sample blocks at 0.91875 the share is 470.4 and
                // k runs 470, 471, 470, 471, 470, which is exactly 2352 after five blocks.
                const int k = (int) std::lround (want - readPos);
                input.start = readPos;
                stretcher.process (input, k, left.data(), right.data(), n, speed);
                readPos += k;
            }
            // Changes the pitch and back while the counter is armed, so a factor change is held to
            // the same no-allocation rule as rendering.
            stretcher.setTransposeFactor (1.0f);
            stretcher.setTransposeFactor (0.91875f);
            allocations = any.count();
        }
        EXPECT_EQ (allocations, 0u) << speed;
        EXPECT_EQ (stretcher.underruns(), 0) << speed;
        // The output queue must not creep up over the 200 blocks of mixed sizes, which would
        // happen if more input were fed than the speed calls for.
        EXPECT_LT (stretcher.buffered(), KeyStretcher::kFifo / 2) << speed;
    }
}

TEST (KeyStretcher, RunsDryWithZerosAndCountsIt)
{
    KeyStretcher stretcher;
    stretcher.prepare (48000);
    SineInput input;
    // Filled with 9 so that a sample left unwritten cannot pass for silence.
    std::vector<float> left (512, 9.0f), right (512, 9.0f);
    // No seek and no input, so nothing can be ready. The whole short block counts as one underrun,
    // not one per missing sample.
    stretcher.process (input, 0, left.data(), right.data(), 512, 1.0);
    EXPECT_EQ (stretcher.underruns(), 1);
    for (float x : left)
        EXPECT_EQ (x, 0.0f);
}

TEST (KeyLock, KeepsThePitchWhileTheTempoFollowsTheRate)
{
    for (bool locked : { true, false })
    {
        Playing rig (48000, 1.08, locked);
        // Half a second lets priming and the fade-in finish, so the capture holds only the settled
        // sound.
        rig.runSeconds (0.5);
        const double before = rig.deck (0).position;
        rig.capture (48000);
        const double f = frequencyOf (rig.heardL[0], 0, 48000);
        if (locked)
        {
            EXPECT_LT (std::abs (cents (f, 440)), 5.0) << f;
            EXPECT_TRUE (rig.status (0).keyLockHeard.load());
        }
        else
        {
            EXPECT_LT (std::abs (cents (f, 440 * 1.08)), 5.0) << f;
            EXPECT_FALSE (rig.status (0).keyLockHeard.load());
        }
        double power = 0;
        for (float x : rig.heardL[0])
            power += (double) x * x;
        // A sine of amplitude 0.5 has an RMS of about 0.354. This catches dropouts or level
        // changes that a pitch measurement would miss.
        EXPECT_NEAR (std::sqrt (power / (double) rig.heardL[0].size()), 0.5 / std::sqrt (2.0), 0.05);
        EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
        // The playhead advances 51840 track samples in one second whether locked or not: key lock
        // changes what is heard, never where the deck is.
        EXPECT_NEAR (rig.deck (0).position - before, 1.08 * 48000, 1e-6);
        EXPECT_NEAR (rig.status (0).speed.load(), 1.08, 1e-12);
        EXPECT_EQ (rig.allocations, 0u);
    }
}

TEST (KeyLock, ForeignRateTrackKeepsItsPitch)
{
    Playing rig (44100, 1.0, true);
    rig.runSeconds (0.5);
    const double read = rig.deck (0).keyReadPos;
    const auto primes = rig.deck (0).keyPrimes;
    rig.capture (96000);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes);
    // The reader keeps pace with the playhead at 44100 / 48000 track samples per output sample.
    // The tolerance amounts to about 10 samples over the two seconds, enough for whole-sample
    // reads but not for a steady drift.
    EXPECT_NEAR ((rig.deck (0).keyReadPos - read) / 96000, 0.91875, 1e-4);
    EXPECT_LT (std::abs (cents (frequencyOf (rig.heardL[0], 0, 48000), 440)), 5.0);
    EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
}

TEST (KeyLock, StartIsPlainThenTheStretchedSoundFadesIn)
{
    Rig rig (48000, 128);
    rig.load (0, test::sineTrack (10, 44100, 440));
    rig.act (Cmd::keyLock, 0, 1);
    rig.send (Cmd::play, 0);
    rig.capture (128);
    EXPECT_EQ (rig.deck (0).keyPrimes, 0);
    EXPECT_EQ (rig.deck (0).keyMix, 0.0f);
    rig.capture (128);
    EXPECT_EQ (rig.deck (0).keyPrimes, 1);

    // the priming is spread over a few blocks, heard plain, before the fade-in
    int priming = 1;
    // The limit of 40 blocks turns priming that never ends into a failed check below instead of an
    // endless loop.
    while (rig.deck (0).keyMix == 0.0f && priming < 40)
    {
        EXPECT_FALSE (rig.deck (0).stretcher.ready());
        EXPECT_FALSE (rig.status (0).keyLockHeard.load());
        rig.capture (128);
        ++priming;
    }
    EXPECT_GT (priming, 1);
    EXPECT_LT (priming, 40);
    EXPECT_TRUE (rig.deck (0).stretcher.ready());
    // The fade takes 288 samples, so 128-sample blocks take the mix through 0.444 and 0.889 to a
    // clamped 1. The heard flag is still off at the first value and on at the second.
    EXPECT_NEAR (rig.deck (0).keyMix, 128.0f / 288, 1e-5);
    EXPECT_FALSE (rig.status (0).keyLockHeard.load());
    rig.capture (128);
    EXPECT_TRUE (rig.status (0).keyLockHeard.load());
    rig.capture (128);
    EXPECT_EQ (rig.deck (0).keyMix, 1.0f);
    EXPECT_EQ (rig.deck (0).keyPrimes, 1);
    EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
    // The plain tone moves at most about 0.029 per sample (2 pi * 440 / 48000 * 0.5). The limit
    // leaves room for two overlapping copies during the fade, but not for a hard cut.
    EXPECT_LT (test::largestStep (rig.heardL[0]), 0.07f);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (KeyLock, SpeedBelowAQuarterFadesOutAndRePrimesOnReturn)
{
    Rig rig (48000, 128);
    rig.load (0, test::sineTrack (20, 44100, 440));
    rig.act (Cmd::tempoRange, 0, 1);
    rig.act (Cmd::tempo, 0, -0.6); // rate 0.4
    rig.act (Cmd::keyLock, 0, 1);
    rig.act (Cmd::play, 0);
    rig.runSeconds (0.3);
    ASSERT_EQ (rig.deck (0).keyMix, 1.0f);
    const auto primes = rig.deck (0).keyPrimes;

    // the nudge slides the speed down, a step per block, until it leaves the range
    double nudge = 0;
    // Each step takes 0.01 off the rate of 0.4, so about 15 steps reach 0.25. The bound on the
    // nudge ends the loop if the fade never starts.
    while (rig.deck (0).keyMix == 1.0f && nudge > -0.2)
    {
        nudge -= 0.01;
        rig.send (Cmd::nudge, 0, nudge);
        rig.capture (128);
    }
    EXPECT_LE (rig.status (0).speed.load(), 0.25 + 1e-9);
    // The fade-out mirrors the fade-in: 0.556 after the first block, 0.111 after the second, then
    // 0. Only at 0 is the reseek expected, so the return has to prime again.
    EXPECT_NEAR (rig.deck (0).keyMix, 1.0f - 128.0f / 288, 1e-5);
    EXPECT_TRUE (rig.status (0).keyLockHeard.load());
    EXPECT_EQ (rig.deck (0).keyPrimes, primes);
    rig.capture (128);
    EXPECT_FALSE (rig.status (0).keyLockHeard.load());
    rig.capture (128);
    EXPECT_EQ (rig.deck (0).keyMix, 0.0f);
    EXPECT_TRUE (rig.deck (0).keyReseek);

    rig.send (Cmd::nudge, 0, 0);
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 1);
    rig.capture (4800);
    EXPECT_EQ (rig.deck (0).keyMix, 1.0f);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (KeyLock, ASuddenDropOutOfRangeIsHeardPlainAtOnce)
{
    Playing rig (44100, 1.0, true);
    rig.runSeconds (0.3);
    ASSERT_EQ (rig.deck (0).keyMix, 1.0f);
    rig.send (Cmd::tempoRange, 0, 1);
    rig.send (Cmd::tempo, 0, -0.75); // rate 0.25 ...
    rig.send (Cmd::nudge, 0, -0.2);  // ... less 0.2: a twentieth of normal
    // The block is longer than the 288-sample fade, so by its end nothing stretched may be left in
    // the mix.
    rig.capture (512);
    EXPECT_FALSE (rig.status (0).keyLockHeard.load());
    EXPECT_EQ (rig.deck (0).keyMix, 0.0f);
    EXPECT_TRUE (rig.deck (0).keyReseek);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (KeyLock, HotCueJumpRestartsTheStretchedSound)
{
    const float a = 0.5f;
    Rig rig;
    rig.load (0, test::sineTrack (20, 44100, 150, 120, 0, a));
    rig.act (Cmd::keyLock, 0, 1);
    // At 150 Hz, 5 seconds are 750 whole cycles and 1/300 s is another half cycle, so a jump from
    // a whole cycle meets the tone upside down, the hardest case for a smooth join.
    rig.act (Cmd::hotCueSet, 0, 5.0 + 1.0 / 300, 0); // opposite phase of the sine
    rig.act (Cmd::play, 0);
    rig.runSeconds (0.5);
    const auto primes = rig.deck (0).keyPrimes;
    rig.forget();
    rig.send (Cmd::hotCuePress, 0, 0, 0);
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 1);
    rig.capture (4800);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 1);
    EXPECT_EQ (rig.deck (0).keyMix, 1.0f);
    // plain cross-fade and the stretched fade-in together still move smoothly
    EXPECT_LT (test::largestStep (rig.heardL[0]), 0.03f);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (KeyLock, RunningLoopWrapsWithoutRePriming)
{
    Playing rig (44100, 1.03, true);
    rig.runSeconds (0.3);
    rig.act (Cmd::loopAuto, 0, 4);
    rig.runSeconds (0.1);
    const auto primes = rig.deck (0).keyPrimes;
    int wraps = 0;
    double last = rig.deck (0).position;
    rig.capture (48000 * 9, [&] (int, int) {
        // A position lower than at the previous callback means the loop has wrapped.
        wraps += rig.deck (0).position < last ? 1 : 0;
        last = rig.deck (0).position;
    });
    EXPECT_GE (wraps, 4);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes);
    EXPECT_EQ (rig.deck (0).stretcher.underruns(), 0);
    EXPECT_LT (std::abs (cents (frequencyOf (rig.heardL[0], 0, 48000), 440)), 5.0);

    // Halving changes the loop under a reader that is already ahead of the playhead, which costs
    // exactly one new priming, unlike the plain wraps above.
    rig.send (Cmd::loopHalf, 0);
    rig.capture (48000 * 3);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 1);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (KeyLock, AReaderThatDriftsIsRePrimed)
{
    Playing rig (44100, 1.0, true);
    rig.runSeconds (0.3);
    const auto primes = rig.deck (0).keyPrimes;
    // keyReadPos is in track samples, so 20 ms of a 44.1 kHz track are 882 of them.
    rig.deck (0).keyReadPos -= 0.02 * 44100; // 20 ms behind: caught up in one block
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes);
    rig.deck (0).keyReadPos -= 0.04 * 44100; // 40 ms: beyond what it may drift
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 1);
    // ahead of what the block needs, as a sudden slow-down leaves it: the
    // reader waits for the playhead; far ahead, it is primed afresh
    rig.capture (48000);
    const double ahead = rig.deck (0).keyReadPos;
    rig.deck (0).keyReadPos += 0.015 * 44100;
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 1);
    // The reader is 661.5 samples ahead and the block needs only 470.4, so it reads nothing and
    // its position stays exactly the same.
    EXPECT_EQ (rig.deck (0).keyReadPos, ahead + 0.015 * 44100);
    rig.capture (1024);
    // After three blocks the playhead has moved 1411.2 samples, past the lead, so the reader is
    // back on its normal course, give or take the rounding to whole samples.
    EXPECT_NEAR (rig.deck (0).keyReadPos, ahead + 3 * 512 * 0.91875, 1.0);
    rig.deck (0).keyReadPos += 0.04 * 44100;
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).keyPrimes, primes + 2);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (KeyLock, FourLockedDecksRenderWithoutAnyAllocation)
{
    Rig rig;
    for (int d = 0; d < 4; ++d)
    {
        rig.load (d, test::sineTrack (30, d % 2 == 0 ? 44100 : 48000, 330, 120 + d));
        rig.send (Cmd::keyLock, d, 1);
        rig.send (Cmd::tempo, d, 0.75);
        rig.send (Cmd::play, d);
    }
    // Lets the decks start and prime before the counter is armed.
    rig.run (4096);
    size_t count = 0;
    {
        AnyAllocation any;
        juce::AudioBuffer<float> unused;
        for (int i = 0; i < 40; ++i)
        {
            // A jump, a new loop and a halved loop fall inside the counted blocks, so the renders
            // that follow a change of position are covered too. The engine is called directly,
            // which keeps the rig's own bookkeeping out of the count.
            if (i == 5)
                rig.engine->applyCommand (Command::make (Cmd::beatJump, 1, 2));
            if (i == 9)
                rig.engine->applyCommand (Command::make (Cmd::loopAuto, 2, 1));
            if (i == 15)
                rig.engine->applyCommand (Command::make (Cmd::loopHalf, 2));
            rig.engine->process (rig.out.getArrayOfWritePointers(), 4, 512);
        }
        count = any.count();
    }
    EXPECT_EQ (count, 0u);
    for (int d = 0; d < 4; ++d)
        EXPECT_TRUE (rig.status (d).keyLockHeard.load()) << d;
}

} // namespace corandel

namespace corandel
{
namespace
{
// Two slow tones that never repeat within the test, read from `start` on.
struct TwoTones final : KeyStretcher::Input
{
    double start = 0;
    // The steepest slope is 0.4 * 0.0131 + 0.3 * 0.00517, about 0.007 per sample, which is what
    // lets the test tell an offset of one sample from processing error.
    float at (double t) const
    {
        return 0.4f * (float) std::sin (t * 0.0131) + 0.3f * (float) std::sin (t * 0.00517 + 1.0);
    }
    void read (int, int offset, int count, float* out) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = at (std::floor (start + offset + i));
    }
};
} // namespace

TEST (KeyStretcher, OutputAfterASeekStartsAtThePlayhead)
{
    for (float factor : { 1.0f, 0.91875f })
    {
        // Tempo and pitch change by the same factor, so the stretcher only resamples and its
        // output can be compared with the input sample by sample.
        const double speed = factor; // a time ratio of 1
        KeyStretcher stretcher;
        stretcher.prepare (48000);
        stretcher.setTransposeFactor (factor);
        stretcher.reset();
        TwoTones input;
        const double position = 100000;
        const int m = (int) (stretcher.outputLatency() * speed + stretcher.inputLatency());
        input.start = position;
        stretcher.seek (input, m, speed);
        double readPos = position + m, want = readPos;
        std::vector<float> heard, left (512), right (512);
        int firstReady = -1;
        for (int block = 0; block < 40; ++block)
        {
            want += 512 * speed;
            const int k = (int) std::lround (want - readPos);
            input.start = readPos;
            stretcher.process (input, k, left.data(), right.data(), 512, speed);
            readPos += k;
            if (firstReady < 0 && stretcher.ready())
                firstReady = (int) heard.size();
            heard.insert (heard.end(), left.begin(), left.end());
        }
        ASSERT_GE (firstReady, 0) << factor;
        // Leaves at least half of the 40 blocks for the comparison.
        ASSERT_LT (firstReady, 512 * 20) << factor;
        // once ready, output sample i is the track at position + i * speed
        float worst = 0;
        // The index counts from the seek and includes the silent priming blocks, so the sound must
        // join the running timeline and not start late: with factor 0.91875, sample 1024 belongs
        // to track position 100940.8.
        for (int i = firstReady; i < (int) heard.size(); ++i)
            worst = std::max (worst, std::abs (heard[(size_t) i] - input.at (position + i * speed)));
        EXPECT_LT (worst, 3e-3f) << factor; // a sample off would be 7e-3
    }
}

// The stretcher reads ahead of the playhead: past the track's end it must
// read silence, so the stretched sound ends with the tone and nothing else.
TEST (KeyLock, PlayingIntoTheTrackEndReadsSilencePastIt)
{
    Playing rig (44100, 1.06, true);
    // Half a second of track is left, played in about 0.47 s at this rate, so the one-second
    // capture runs well past the end.
    rig.act (Cmd::seek, 0, 39.5);
    rig.capture (48000);
    EXPECT_EQ (rig.allocations, 0u);
    EXPECT_FALSE (rig.deck (0).playing);

    const auto& heard = rig.heardL[0];
    float peak = 0;
    for (float x : heard)
    {
        // Must come before the peak: std::max keeps the old peak when compared with NaN, so a NaN
        // would go unnoticed.
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.4f);
    EXPECT_LT (peak, 0.6f); // the tone's 0.5, and no garbage from beyond the samples
}

TEST (KeyLock, EjectingALockedTrackLeavesNothingStretchedHeard)
{
    Playing rig (44100, 1.0, true);
    rig.runSeconds (0.3);
    ASSERT_TRUE (rig.status (0).keyLockHeard.load());
    rig.load (0, nullptr);
    EXPECT_FALSE (rig.status (0).keyLockHeard.load());
    EXPECT_EQ (rig.deck (0).keyMix, 0.0f);
    // With the mix at zero and a reseek pending, the next track starts plain and primes from its
    // own samples.
    EXPECT_TRUE (rig.deck (0).keyReseek);
}
} // namespace corandel
