#include "DeckTestRig.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{
using test::Rig;

constexpr double kRate = 44100;
constexpr double kBeat = 22050;
constexpr double kRatio = 44100.0 / 48000.0;

// The largest step a 288-sample cross-fade between two sines of amplitude a
// can add to the signal's own slope.
float fadeBound (float slope, float a)
{
    return slope + 2 * a / 288 + 1e-4f;
}

// The steepest step of a sine at hz played at `speed` times normal.
float sineSlope (double hz, double speed, float a)
{
    return (float) (a * 2 * juce::MathConstants<double>::pi * hz * speed / 48000);
}
} // namespace

TEST (DeckRender, EmptyDeckIsSilentAndStoppedDeckFadesToSilence)
{
    Rig rig;
    rig.capture (1024);
    for (float x : rig.heardL[0])
        EXPECT_EQ (x, 0.0f);
    EXPECT_EQ (rig.status (0).peak.load(), 0.0f);
    EXPECT_EQ (rig.status (0).speed.load(), 0.0);
    EXPECT_EQ (rig.status (0).loopIn.load(), -1.0);
    EXPECT_EQ (rig.status (0).follows.load(), -1);

    rig.load (0, test::rampTrack (10, kRate));
    rig.act (Cmd::seek, 0, 5.0);
    rig.forget();
    rig.capture (1024);
    // the jump's crossfade reaches the value under the playhead, then the
    // standing playhead's constant fades to exact silence, never a DC offset
    const auto& held = rig.heardL[0];
    ASSERT_EQ (held.size(), 1024u);
    for (size_t i = 1; i < held.size(); ++i)
        EXPECT_LE (std::abs (held[i] - held[i - 1]), 0.5f / Deck::kStillFade + 1e-4f) << i;
    for (size_t i = held.size() - 200; i < held.size(); ++i)
        EXPECT_EQ (held[i], 0.0f) << i;
    EXPECT_EQ (rig.status (0).peak.load(), 0.0f);

    // moving again, the sound fades back in from silence
    rig.forget();
    rig.send (Cmd::play, 0);
    rig.capture (512);
    EXPECT_LT (std::abs (rig.heardL[0].front()), 0.01f);
    EXPECT_NEAR (rig.heardL[0].back(), 0.5f, 0.01f);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, StartAndStopEnvelopes)
{
    Rig rig;
    rig.load (0, test::rampTrack (10, kRate));
    rig.send (Cmd::play, 0);
    rig.capture (512);
    EXPECT_EQ (rig.deck (0).envelope, 1.0);
    // the first block's increment slides from standstill to full speed
    EXPECT_NEAR (rig.deck (0).position, 512 * kRatio * (513.0 / 2 / 512), 1e-6);
    EXPECT_NEAR (rig.status (0).speed.load(), 1.0, 1e-12);

    rig.send (Cmd::pause, 0);
    const double expected[] = { 1 - 512.0 / 1920, 1 - 1024.0 / 1920, 1 - 1536.0 / 1920, 0 };
    for (double e : expected)
    {
        rig.capture (512);
        EXPECT_NEAR (rig.deck (0).envelope, e, 1e-12);
    }
    EXPECT_NEAR (expected[0], 0.733, 0.001);
    EXPECT_EQ (rig.status (0).speed.load(), 0.0);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, PlaysResampledAtTheTrackRateAndTheFader)
{
    Rig rig;
    rig.load (0, test::rampTrack (20, kRate));
    rig.act (Cmd::tempo, 0, -1); // 8 % slower
    rig.act (Cmd::play, 0);
    const double before = rig.deck (0).position;
    rig.capture (48000);
    EXPECT_NEAR (rig.deck (0).position - before, 0.92 * kRate, 1e-6);
    // each output sample is the track's value under the playhead
    const auto& heard = rig.heardL[0];
    EXPECT_NEAR (heard.back() * 20 * kRate, rig.deck (0).position - 0.92 * kRatio, 0.05);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, LongChunksSplitAndTheLeadMovesOn)
{
    // Two decks, the same track and state: one renders 5000 samples at once,
    // the other the three parts with the leads moved on by hand.
    auto track = test::sineTrack (5, kRate, 330);
    Deck whole, parts;
    for (Deck* d : { &whole, &parts })
    {
        d->prepare (48000);
        d->setTrack (track, {});
        d->sync = true;
        d->playing = true;
        d->position = 1000;
    }
    Lead lead;
    lead.bpm = 124;
    lead.playing = lead.running = true;
    lead.beats = 3.7;
    lead.sampleRate = 48000;

    std::vector<float> l1 (5000), r1 (5000), l2 (5000), r2 (5000);
    {
        test::AllocationTrap trap;
        whole.render (l1.data(), r1.data(), 5000, lead);
        Lead step = lead;
        parts.render (l2.data(), r2.data(), 2048, step);
        step.beats = lead.beats + 124.0 / 60 * 2048 / 48000;
        parts.render (l2.data() + 2048, r2.data() + 2048, 2048, step);
        step.beats = lead.beats + 124.0 / 60 * 4096 / 48000;
        parts.render (l2.data() + 4096, r2.data() + 4096, 904, step);
        EXPECT_EQ (trap.allocations(), 0u);
        EXPECT_EQ (trap.frees(), 0u);
    }
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (whole.position, parts.position);
    EXPECT_EQ (whole.rate, parts.rate);
}

TEST (DeckRender, JumpAndLoopWrapAreCrossFaded)
{
    const float a = 0.5f;
    Rig rig;
    rig.load (0, test::sineTrack (20, kRate, 150, 120, 0, a));
    rig.act (Cmd::play, 0);
    rig.capture (4096);
    // a jump to the opposite phase of the sine
    rig.send (Cmd::seek, 0, rig.deck (0).position / kRate + 1.0 / 300);
    rig.capture (4096);
    // a 0.3-beat loop: 22.5 periods, so every wrap lands on the opposite phase
    rig.send (Cmd::loopAuto, 0, 0.3);
    rig.capture (48000);
    EXPECT_TRUE (rig.deck (0).loopActive);

    const float bound = fadeBound (sineSlope (150, 1, a), a);
    EXPECT_LT (test::largestStep (rig.heardL[0]), bound);
    EXPECT_LT (test::largestStep (rig.heardR[0]), bound);
    EXPECT_EQ (rig.allocations, 0u);

    // the same wraps without the fade would step by the whole difference of
    // two sine values a loop length apart: up to 2a
    const double unfaded = 2 * a * std::abs (std::sin (juce::MathConstants<double>::pi * 150 * 0.3 * kBeat / kRate));
    EXPECT_GT (unfaded, 10 * bound);
}

TEST (DeckRender, TrackEndStopsOrHoldsWhileScratching)
{
    Rig rig;
    rig.load (0, test::rampTrack (2, kRate));
    rig.act (Cmd::seek, 0, 1.99);
    rig.act (Cmd::play, 0);
    rig.capture (2048);
    EXPECT_FALSE (rig.deck (0).playing);
    EXPECT_TRUE (rig.status (0).endReached.load());
    EXPECT_DOUBLE_EQ (rig.deck (0).position, 2 * kRate - 1);

    rig.act (Cmd::seek, 0, 1.99);
    rig.act (Cmd::play, 0);
    rig.act (Cmd::jogTouch, 0, 1);
    for (int i = 0; i < 8; ++i)
    {
        rig.send (Cmd::jogScratch, 0, 360);
        rig.capture (512);
    }
    EXPECT_TRUE (rig.deck (0).playing);
    EXPECT_DOUBLE_EQ (rig.deck (0).position, 2 * kRate - 1);
    EXPECT_TRUE (rig.status (0).scratching.load());

    // backwards below 0: the playhead stays on 0
    rig.act (Cmd::seek, 0, 0.01);
    for (int i = 0; i < 8; ++i)
    {
        rig.send (Cmd::jogScratch, 0, -360);
        rig.capture (512);
    }
    EXPECT_EQ (rig.deck (0).position, 0.0);
    EXPECT_LT (rig.status (0).speed.load(), 0.0);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, RememberedCueBeyondTheEndLandsOnTheLastSample)
{
    Rig rig;
    TrackMemory memory;
    memory.cue = 100;
    rig.engine->load (0, test::rampTrack (10, kRate), memory);
    rig.engine->installPending();
    EXPECT_DOUBLE_EQ (rig.deck (0).position, 10 * kRate);
    rig.capture (512);
    EXPECT_DOUBLE_EQ (rig.deck (0).position, 10 * kRate - 1);
    EXPECT_TRUE (rig.status (0).endReached.load());
    EXPECT_FALSE (rig.deck (0).playing);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, RollReturnStopsWithTheDeckAtTheTrackEnd)
{
    // A roll clipped to the track end: the playhead runs into the end before
    // it can wrap, and the return point must not run on past the stop.
    Rig rig;
    rig.load (0, test::rampTrack (2, kRate));
    rig.act (Cmd::seek, 0, 1.9);
    rig.act (Cmd::play, 0);
    rig.act (Cmd::rollStart, 0, 4);
    ASSERT_EQ (rig.deck (0).loopOut, 2 * kRate);
    rig.capture (48000);
    EXPECT_TRUE (rig.status (0).endReached.load());
    EXPECT_TRUE (rig.deck (0).rolling);
    EXPECT_NEAR (rig.deck (0).rollReturn, 2 * kRate, 1.0);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, AnInstallStartsFromStandstill)
{
    // Loading over a playing deck: the new track stays on its cue point and
    // no speed of the old one is shown, also when the deck is emptied.
    struct Case { bool withTrack; double cueSeconds; };
    for (Case c : { Case { true, 3.0 }, Case { false, 0.0 } })
    {
        Rig rig;
        rig.load (0, test::rampTrack (4, kRate));
        rig.act (Cmd::seek, 0, 3.9);
        rig.act (Cmd::play, 0);
        rig.run (48000); // runs into the end
        ASSERT_TRUE (rig.status (0).endReached.load());
        rig.act (Cmd::seek, 0, 1.0);
        rig.act (Cmd::play, 0);
        rig.run (4800);
        ASSERT_GT (rig.status (0).speed.load(), 0.9);

        TrackMemory memory;
        memory.cue = c.cueSeconds;
        rig.engine->load (0, c.withTrack ? test::rampTrack (20, kRate) : nullptr, memory);
        rig.engine->installPending();
        EXPECT_EQ (rig.status (0).speed.load(), 0.0) << c.withTrack;
        EXPECT_FALSE (rig.status (0).endReached.load()) << c.withTrack;
        rig.capture (512);
        EXPECT_DOUBLE_EQ (rig.deck (0).position, c.cueSeconds * kRate) << c.withTrack;
        EXPECT_EQ (rig.status (0).speed.load(), 0.0) << c.withTrack;
    }
}

TEST (DeckRender, ScratchFollowsTheJog)
{
    Rig rig;
    rig.load (0, test::rampTrack (10, kRate));
    rig.act (Cmd::seek, 0, 5);
    rig.act (Cmd::jogTouch, 0, 1);
    rig.send (Cmd::jogScratch, 0, 720);
    rig.capture (512);
    const double target = kRate * 1.8 / 512; // 155.04 track samples per output sample
    EXPECT_NEAR (target, 155.04, 0.01);
    EXPECT_NEAR (rig.deck (0).increment, 0.35 * target, 1e-9);
    rig.capture (512); // no more jog: glides toward standstill
    EXPECT_NEAR (rig.deck (0).increment, 0.65 * 0.35 * target, 1e-9);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, BendDecaysAndIsLimited)
{
    Rig rig;
    rig.load (0, test::rampTrack (10, kRate));
    rig.act (Cmd::play, 0);
    rig.send (Cmd::jogBend, 0, 720);
    rig.capture (480);
    EXPECT_DOUBLE_EQ (rig.deck (0).bend, 0.3);
    rig.capture (9600 - 480); // 0.2 s after the jog moved
    EXPECT_NEAR (rig.deck (0).bend, 0.3 * std::exp (-9120.0 / 9600), 1e-9);
    EXPECT_NEAR (rig.deck (0).bend, 0.11, 0.01);
    // outside vinyl mode, scratching the jog bends it
    rig.act (Cmd::vinylMode, 0, 0);
    rig.act (Cmd::jogTouch, 0, 1);
    rig.send (Cmd::jogScratch, 0, 10);
    rig.capture (512);
    EXPECT_GT (rig.deck (0).bend, 0.06);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, LoopsWrapOnlyInTheDirectionOfTravel)
{
    Rig rig;
    rig.load (0, test::rampTrack (10, kRate));
    rig.act (Cmd::seek, 0, 2.0);
    rig.act (Cmd::loopAuto, 0, 1);
    rig.act (Cmd::play, 0);
    rig.capture (48000);
    EXPECT_GE (rig.deck (0).position, 2.0 * kRate);
    EXPECT_LT (rig.deck (0).position, 2.0 * kRate + kBeat);

    // scratching backwards before the in point comes back from the end
    rig.act (Cmd::jogTouch, 0, 1);
    rig.deck (0).position = 2.0 * kRate + 10;
    bool wrappedForward = false;
    for (int i = 0; i < 4; ++i)
    {
        rig.send (Cmd::jogScratch, 0, -100);
        rig.capture (512, [&] (int, int) {
            wrappedForward |= rig.deck (0).position > 2.0 * kRate + kBeat / 2;
        });
    }
    EXPECT_TRUE (wrappedForward);
    EXPECT_GE (rig.deck (0).position, 2.0 * kRate);

    // a loop behind a playhead going forward does not pull it back
    rig.act (Cmd::jogTouch, 0, 0);
    rig.act (Cmd::loopExit, 0);
    rig.act (Cmd::seek, 0, 5);
    rig.deck (0).loopActive = true; // the loop 2..2.5 s lies behind
    rig.deck (0).position = 1.0 * kRate;
    rig.capture (512);
    EXPECT_LT (rig.deck (0).position, 2.0 * kRate);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, RollEntersThroughWrapsAndLandsOnRelease)
{
    Rig rig;
    rig.load (0, test::rampTrack (10, kRate));
    rig.act (Cmd::play, 0);
    rig.deck (0).position = 4 * kBeat + 0.75 * kBeat; // 3/4 beat past a beat
    rig.send (Cmd::rollStart, 0, 0.25);
    int wraps = 0;
    double last = 0;
    rig.engine->process (rig.out.getArrayOfWritePointers(), 4, 0);
    for (int i = 0; i < 8; ++i)
    {
        last = rig.deck (0).position;
        rig.capture (1);
        wraps += rig.deck (0).position < last ? 1 : 0;
    }
    EXPECT_EQ (wraps, 3);
    EXPECT_GE (rig.deck (0).position, 4 * kBeat);
    EXPECT_LT (rig.deck (0).position, 4 * kBeat + 0.25 * kBeat);

    rig.capture (20000);
    const double returnPoint = rig.deck (0).rollReturn;
    EXPECT_NEAR (returnPoint, 4.75 * kBeat + 20008 * kRatio, 1.0);
    rig.send (Cmd::rollEnd, 0);
    rig.capture (1);
    EXPECT_NEAR (rig.deck (0).position, returnPoint + kRatio, 1e-6);
    EXPECT_EQ (rig.allocations, 0u);
}

TEST (DeckRender, FourBusyDecksRenderWithoutAllocating)
{
    Rig rig;
    for (int d = 0; d < 4; ++d)
        rig.load (d, test::sineTrack (30, d % 2 == 0 ? 44100 : 48000, 220 + 110 * d, 120 + 4 * d));
    rig.send (Cmd::keyLock, 2, 1);
    rig.send (Cmd::keyLock, 3, 1);
    rig.send (Cmd::tempo, 1, 0.7);
    rig.send (Cmd::tempo, 3, -0.4);
    rig.send (Cmd::syncOn, 2);
    for (int d = 0; d < 4; ++d)
        rig.send (Cmd::playPause, d);
    rig.run (2048); // set-up of the first stretcher feeds is done
    rig.send (Cmd::loopAuto, 0, 2);
    rig.send (Cmd::rollStart, 1, 0.25);
    rig.send (Cmd::jogTouch, 3, 1);
    rig.allocations = 0;
    for (int i = 0; i < 40; ++i)
    {
        rig.send (Cmd::jogScratch, 3, 30);
        if (i == 10)
            rig.send (Cmd::hotCueSet, 2, 3.0, 0);
        if (i == 12)
            rig.send (Cmd::hotCuePress, 2, 0, 0);
        if (i == 20)
            rig.send (Cmd::beatJump, 0, 4);
        rig.capture (512);
    }
    EXPECT_EQ (rig.allocations, 0u);

    // and through the whole callback as the device calls it
    juce::AudioBuffer<float> out (4, 2000);
    rig.send (Cmd::seek, 1, 4);
    test::AllocationTrap trap;
    rig.engine->process (out.getArrayOfWritePointers(), 4, 2000);
    EXPECT_EQ (trap.allocations(), 0u);
    EXPECT_EQ (trap.frees(), 0u);
}

} // namespace corandel
