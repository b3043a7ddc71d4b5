/*
 * Drives the headphone preview of an Engine by calling listen, rendering blocks with process and
 * comparing channels 2 and 3 with values worked out by hand. Constant-valued tracks turn each
 * output sample into sample value times phones level times fade gain, so gain and timing can be
 * read straight from the buffer. Channels 0 and 1 carry the master and must stay free of the
 * preview. A listen takes effect in the next process call, so the tests render before they look at
 * listenPos or the outputs. The later tests cover the hand-over of tracks between threads and
 * rendering without heap use.
 */
#include "engine/Engine.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace corandel
{
namespace
{

// A preview track whose samples are constant, so the headphone output shows
// the fade and the level directly; left and right differ.
std::shared_ptr<const Track> constantTrack (int samples, double rate = 48000, float left = 0.5f,
                                            float right = -0.25f, std::thread::id* destroyedOn = nullptr)
{
    // A plain new is needed because the custom deleter below notes which thread drops the last
    // reference. The id that destroyedOn points to must still exist when the track dies.
    auto* track = new Track();
    track->sampleRate = rate;
    track->audio.setSize (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        track->audio.setSample (0, i, left);
        track->audio.setSample (1, i, right);
    }
    return std::shared_ptr<const Track> (track, [destroyedOn] (const Track* t) {
        if (destroyedOn != nullptr)
            *destroyedOn = std::this_thread::get_id();
        delete t;
    });
}

// Channels 0 and 1 are the master pair, 2 and 3 the headphones.
struct Outputs
{
    explicit Outputs (int samples, int channels = 4) : buffer (channels, samples) { buffer.clear(); }
    // Take the pointers here for each render: JUCE's clear sets a flag that makes getMagnitude
    // answer 0 without looking, and getArrayOfWritePointers resets it.
    float* const* channels() { return buffer.getArrayOfWritePointers(); }
    float at (int ch, int i) const { return buffer.getSample (ch, i); }
    float largest (int ch) const { return buffer.getMagnitude (ch, 0, buffer.getNumSamples()); }
    juce::AudioBuffer<float> buffer;
};

} // namespace

TEST (PreviewPlayer, HeardInTheHeadphonesOnlyWithItsFadeIn)
{
    Engine engine;
    engine.params.phones = 0.5f;
    engine.params.phonesMix = 1.0f; // the mix setting does not touch the preview
    engine.listen (constantTrack (48000), 0.0);
    EXPECT_TRUE (engine.listening.load());

    Outputs out (512);
    engine.process (out.channels(), 4, 512);
    // Phones 0.5 times the fixed 0.7 gives a level of 0.35. The fade takes 384 samples, 8 ms at 48
    // kHz: sample 0 has gain 1/384 and sample 383 is the first at full gain.
    const float level = 0.5f * 0.7f, step = 1.0f / 384.0f;
    for (int i = 0; i < 384; ++i)
    {
        ASSERT_NEAR (out.at (2, i), 0.5f * level * std::min ((i + 1) * step, 1.0f), 1e-5) << i;
        ASSERT_NEAR (out.at (3, i), -0.25f * level * std::min ((i + 1) * step, 1.0f), 1e-5) << i;
    }
    EXPECT_NEAR (out.at (2, 500), 0.5f * level, 1e-6);
    EXPECT_EQ (out.largest (0), 0.0f);
    EXPECT_EQ (out.largest (1), 0.0f);
}

TEST (PreviewPlayer, NeverReachesTheMaster)
{
    // Same scene with and without the preview: master outputs equal.
    Engine with, without;
    // Both engines get the same deck, command and block sizes, so their master samples can be
    // compared exactly, without a tolerance.
    for (auto* engine : { &with, &without })
    {
        engine->load (0, constantTrack (96000, 48000, 0.3f, 0.2f), {});
        engine->send (Command::make (Cmd::play, 0));
    }
    with.listen (constantTrack (96000), 0.2);
    Outputs a (1024), b (1024);
    for (int k = 0; k < 10; ++k)
    {
        with.process (a.channels(), 4, 1024);
        without.process (b.channels(), 4, 1024);
        for (int i = 0; i < 1024; ++i)
        {
            ASSERT_EQ (a.at (0, i), b.at (0, i));
            ASSERT_EQ (a.at (1, i), b.at (1, i));
        }
    }
    EXPECT_GT (a.largest (0), 0.1f);
    EXPECT_GT (a.largest (2), 0.1f);
    EXPECT_EQ (b.largest (2), 0.0f); // no cue, mix at cue only: the headphones carry just the preview
}

TEST (PreviewPlayer, PlaysAtTheTracksOwnSpeed)
{
    Engine engine;
    engine.listen (constantTrack (441000, 44100), 0.0);
    Outputs out (4800);
    engine.process (out.channels(), 4, 4800);
    // 4800 output samples move the preview by 4410 track samples. The fraction divides by the last
    // index, 440999, and not by the length.
    EXPECT_NEAR (engine.listenPos, 4800 * 44100.0 / 48000.0, 1e-6); // 0.91875 per output sample
    EXPECT_NEAR (engine.listenFraction.load(), engine.listenPos / 440999.0, 1e-12);
}

TEST (PreviewPlayer, StartFractionsClampAndSeekFadesInAgain)
{
    struct Case { double fraction; bool stillListening; double startPos; };
    // 1.7 clamps to the last sample, 47999, where nothing is left to play, so listening goes false
    // in the first block. -3 clamps to 0, and 0.5 lands between two samples at 23999.5.
    const Case cases[] = { { 1.7, false, 47999 }, { -3, true, 0 }, { 0.5, true, 0.5 * 47999 } };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.listen (constantTrack (48000), c.fraction);
        Outputs out (64);
        engine.process (out.channels(), 4, 64);
        EXPECT_EQ (engine.listening.load(), c.stillListening) << c.fraction;
        if (c.stillListening)
            EXPECT_NEAR (engine.listenPos, c.startPos + 64, 1e-6) << c.fraction;
        else
            EXPECT_EQ (out.largest (2), 0.0f) << "stops at once at the end";
    }

    // A second listen with the same track moves there and fades in from silence.
    Engine engine;
    auto track = constantTrack (48000);
    engine.listen (track, 0.0);
    Outputs out (1024);
    engine.process (out.channels(), 4, 1024);
    engine.listen (track, 0.25);
    engine.process (out.channels(), 4, 1024);
    // The default phones level of 0.7 applies here, so the full output is 0.5 * 0.7 * 0.7 = 0.245.
    // The first sample after the seek is 1/384 of that, about 0.00064; without a new fade it would
    // be 0.245.
    EXPECT_NEAR (out.at (2, 0), 0.5f * 0.7f * 0.7f / 384.0f, 1e-6);
    EXPECT_NEAR (engine.listenPos, 0.25 * 47999 + 1024, 1e-6);
}

TEST (PreviewPlayer, NewTrackStartsWhereAskedWhenItsInstallIsDelayed)
{
    // The audio thread finds the load lock busy: it takes the seek while the
    // old preview still plays and installs the new track one callback later.
    Engine engine;
    engine.listen (constantTrack (96000), 0.0);
    Outputs out (512);
    engine.process (out.channels(), 4, 512);

    engine.listen (constantTrack (20000), 0.5);
    {
        // The lock is held by the same thread that calls process, and a SpinLock is not
        // re-entrant: process may only try it, as waiting for it would hang the test.
        const juce::SpinLock::ScopedLockType busy (engine.loadLock);
        engine.process (out.channels(), 4, 512);
    }
    engine.process (out.channels(), 4, 512);
    EXPECT_TRUE (engine.listening.load());
    // The start is half of the new track's last index, 9999.5, plus the one block rendered since
    // the install. A seek measured against the old track's 96000 samples would land near 48000,
    // past the end of the new one.
    EXPECT_NEAR (engine.listenPos, 0.5 * 19999 + 512, 1e-6);
    EXPECT_NEAR (out.at (2, 0), 0.5f * 0.7f * 0.7f / 384.0f, 1e-6) << "fades in from silence";
}

TEST (PreviewPlayer, StopFadesOutOverEightMillisecondsAndFreezes)
{
    Engine engine;
    engine.listen (constantTrack (96000), 0.0);
    Outputs out (1024);
    engine.process (out.channels(), 4, 1024);
    // Clearing the flag is the whole stop request; process sees it and runs the fade itself.
    engine.listening = false;
    engine.process (out.channels(), 4, 1024);
    const float full = 0.5f * 0.7f * 0.7f;
    for (int i = 0; i < 384; ++i)
        ASSERT_NEAR (out.at (2, i), full * (1.0f - (i + 1) / 384.0f), 1e-5) << i;
    // Sample 383 has gain 1 - 384/384 = 0, so silence starts with the last step of the fade and
    // must be exact from there on.
    for (int i = 383; i < 1024; ++i)
        ASSERT_EQ (out.at (2, i), 0.0f) << i;

    const double frozen = engine.listenPos;
    engine.process (out.channels(), 4, 1024);
    EXPECT_EQ (engine.listenPos, frozen);
    EXPECT_EQ (out.largest (2), 0.0f);

    engine.listen (nullptr, 0); // an empty pointer only stops
    EXPECT_NE (engine.listenTrack, nullptr);
}

TEST (PreviewPlayer, EndOfTrackStopsWithoutFade)
{
    Engine engine;
    engine.listen (constantTrack (1000), 0.0);
    Outputs out (2048);
    engine.process (out.channels(), 4, 2048);
    EXPECT_FALSE (engine.listening.load());
    // The preview ends on reaching the last index, 999. Output samples 0 to 998 are heard, the
    // final one still at full level, and the rest of the block is silent.
    EXPECT_NE (out.at (2, 998), 0.0f);
    EXPECT_EQ (out.at (2, 999), 0.0f);
    EXPECT_DOUBLE_EQ (engine.listenFraction.load(), 1.0);
}

TEST (PreviewPlayer, TinyTracksAndSilentPhones)
{
    {
        Engine engine;
        engine.listen (constantTrack (1), 0.0); // a one-sample track never plays
        Outputs out (512);
        engine.process (out.channels(), 4, 512);
        EXPECT_EQ (out.largest (2), 0.0f);
        // The fraction is taken over length minus one, which is 0 here, so it has to stay 0 and
        // not become NaN.
        EXPECT_EQ (engine.listenFraction.load(), 0.0);
    }
    {
        Engine engine;
        engine.params.phones = 0;
        engine.listen (constantTrack (48000), 0.0);
        Outputs out (512);
        engine.process (out.channels(), 4, 512);
        EXPECT_EQ (out.largest (2), 0.0f);
        EXPECT_GT (engine.listenPos, 0.0); // it plays, only silently
    }
}

// The phones level is outside input (a saved state, a controller): a stored
// 50 would otherwise play the preview 35 times too loud.
TEST (PreviewPlayer, PhonesLevelOutsideItsRangeIsClamped)
{
    struct Case
    {
        float phones;
        float level;
    };
    // Finite values clamp to 0..1 before the factor 0.7, so 50 plays like 1. Infinity is not
    // treated as a large number: like NaN it gives silence.
    const Case cases[] = { { 50.0f, 0.7f }, { 1.0f, 0.7f }, { -3.0f, 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           { std::numeric_limits<float>::infinity(), 0.0f } };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.params.phones = c.phones;
        engine.listen (constantTrack (48000, 48000, 1.0f, 1.0f), 0.0);
        Outputs out (1024);
        engine.process (out.channels(), 4, 1024);
        // Sample 1000 lies well past the 384-sample fade, so with a track of constant 1 the output
        // is the level itself.
        EXPECT_NEAR (out.at (2, 1000), c.level, 1e-5) << c.phones;
        EXPECT_TRUE (std::isfinite (out.largest (3))) << c.phones;
    }
}

TEST (PreviewPlayer, DisplacedPreviewIsFreedOnTheMessageThread)
{
    Engine engine;
    std::thread::id destroyedOn;
    engine.listen (constantTrack (4800, 48000, 0.5f, 0.5f, &destroyedOn), 0.0);
    Outputs out (512);
    // Each render runs on a thread of its own and is joined, so a track freed inside process would
    // record an id other than the test thread's.
    auto render = [&] { std::thread ([&] { engine.process (out.channels(), 4, 512); }).join(); };
    render();
    EXPECT_EQ (engine.releaseList.size(), 1u); // the first install takes a place too

    engine.listen (constantTrack (4800), 0.0);
    render();
    EXPECT_EQ (engine.releaseList.size(), 2u);
    // A default id stands for no thread: the displaced track waits in releaseList and is still
    // alive until freeReleased runs.
    EXPECT_EQ (destroyedOn, std::thread::id());
    engine.freeReleased();
    EXPECT_EQ (destroyedOn, std::this_thread::get_id());
}

TEST (PreviewPlayer, RendersWithoutAllocating)
{
    Engine engine;
    engine.listen (constantTrack (96000, 44100), 0.1);
    Outputs out (2000);
    engine.process (out.channels(), 4, 2000);
    // The first process call has already installed a preview, so this one displaces it while the
    // trap is armed. It starts at 47999.5 and the ten blocks move it 20000 samples, so it is still
    // playing when the stop is tested.
    engine.listen (constantTrack (96000), 0.5); // an install inside the trapped callbacks

    test::AllocationTrap trap;
    for (int i = 0; i < 10; ++i)
        engine.process (out.channels(), 4, 2000);
    engine.listening = false;
    engine.process (out.channels(), 4, 2000);
    // Disarmed before the expectations, so that the test framework's own heap use is not counted.
    trap.disarm();
    EXPECT_EQ (trap.allocations(), 0u);
    EXPECT_EQ (trap.frees(), 0u);
}

} // namespace corandel
