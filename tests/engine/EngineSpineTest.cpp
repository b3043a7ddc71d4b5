/*
 * Drives Engine and Deck directly, without an audio device, and reads their members to pin down
 * the command queue, preparation, the hand-over of tracks, the deck's beat arithmetic and the
 * callback's freedom from allocation. A command or a loaded track only waits until the next
 * process call, which applies it and publishes the deck's status, so the checks on status follow a
 * process call. A track pushed off a deck goes to the release list and stays alive there until
 * freeReleased runs. Tests that skip prepare rely on the engine's defaults of 48000 Hz and blocks
 * of 512, which are themselves checked here.
 */
#include "engine/Engine.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <thread>

namespace corandel
{
namespace
{

// Both channels carry the same quiet tone, which steps 0.05 radians per sample whatever the rate,
// about 351 Hz at 44100. If destroyedOn is given, it receives the id of the thread that drops the
// last reference, so it must outlive the track.
std::shared_ptr<const Track> makeTrack (double seconds, double rate = 44100.0, double bpm = 120.0,
                                        std::thread::id* destroyedOn = nullptr)
{
    // Allocated with plain new because make_shared has no way to take the custom deleter below.
    auto* track = new Track();
    track->sampleRate = rate;
    track->audio.setSize (2, (int) (seconds * rate));
    for (int i = 0; i < track->audio.getNumSamples(); ++i)
    {
        const float v = 0.25f * (float) std::sin (i * 0.05);
        track->audio.setSample (0, i, v);
        track->audio.setSample (1, i, v);
    }
    track->analysis.bpm = bpm;
    track->analysis.firstBeat = 0.1;
    return std::shared_ptr<const Track> (track, [destroyedOn] (const Track* t) {
        if (destroyedOn != nullptr)
            *destroyedOn = std::this_thread::get_id();
        delete t;
    });
}

// Owns the memory that process writes to. It must hold at least as many samples as the callback
// asks for, and as many channels as are passed to process.
struct OfflineOutput
{
    explicit OfflineOutput (int samples, int channels = 4)
        : buffer (channels, samples)
    {
        // JUCE leaves a newly allocated buffer uninitialised.
        buffer.clear();
    }
    float* const* channels() { return buffer.getArrayOfWritePointers(); }
    juce::AudioBuffer<float> buffer;
};

// Reads what waits in the queue without applying it.
std::vector<Command> queued (Engine& engine)
{
    std::vector<Command> out;
    // The scoped read covers two runs of slots when the ring wraps, and forEach visits them in
    // order. Its destructor marks the slots as read, so this call empties the queue and the copies
    // must be taken before it returns.
    const auto scope = engine.commandFifo.read (engine.commandFifo.getNumReady());
    scope.forEach ([&] (int slot) { out.push_back (engine.commandBuffer[(size_t) slot]); });
    return out;
}

} // namespace

TEST (EngineQueue, KeepsSendOrderAndDropsPastCapacity)
{
    Engine engine;
    // The fifo keeps one slot empty to tell full from empty, so 4096 slots hold 4095 commands. The
    // index carries the send number: 0 to 4094 arrive, and the last send, 4095, is the one
    // dropped.
    for (int i = 0; i < 4096; ++i)
        engine.send (Command::make (Cmd::tempo, 0, 0, i));

    const auto commands = queued (engine);
    ASSERT_EQ (commands.size(), 4095u);
    for (int i = 0; i < 4095; ++i)
        EXPECT_EQ (commands[(size_t) i].index, i);
}

// Only the order within one producer is promised; how the threads interleave is left open. The
// 4000 sends stay below the capacity of 4095, so none may be lost.
TEST (EngineQueue, SeveralProducersKeepTheirOwnOrder)
{
    Engine engine;
    constexpr int producers = 4, each = 1000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&engine, p] {
            // The index encodes producer and turn: 2005 is the sixth command of producer 2.
            for (int i = 0; i < each; ++i)
                engine.send (Command::make (Cmd::tempo, p, 0, p * each + i));
        });
    for (auto& t : threads)
        t.join();

    const auto commands = queued (engine);
    ASSERT_EQ (commands.size(), (size_t) (producers * each));
    // Starts at -1 so that index 0, the first command of producer 0, already counts as an
    // increase.
    int last[producers] = { -1, -1, -1, -1 };
    for (const auto& c : commands)
    {
        // A record mixed from two sends would show here, as its deck and index would disagree.
        EXPECT_EQ (c.deck, c.index / each);
        EXPECT_GT (c.index, last[c.deck]);
        last[c.deck] = c.index;
    }
}

TEST (EngineQueue, ProcessDrainsEverythingReady)
{
    Engine engine;
    for (int i = 0; i < 100; ++i)
        engine.send (Command::make (Cmd::tempo, i % 4, 0));
    OfflineOutput out (512);
    engine.process (out.channels(), 4, 512);
    EXPECT_EQ (engine.commandFifo.getNumReady(), 0);
    EXPECT_EQ (engine.commandFifo.getFreeSpace(), 4095);
}

// Pins the enumerators' numbers: inserting one ahead of a checked entry shifts its value and fails
// the test.
TEST (EngineCommand, RecordLayout)
{
    Command c;
    EXPECT_EQ ((int) c.kind, 0);
    EXPECT_EQ (c.deck, 0);
    EXPECT_EQ (c.value, 0.0);
    EXPECT_EQ (c.index, 0);
    EXPECT_EQ ((int) Cmd::master, 39);
    EXPECT_EQ ((int) Cmd::tempo, 21);
    EXPECT_EQ ((int) Cmd::syncRate, 41);
}

TEST (EnginePrepare, ClampsRateAndBlock)
{
    Engine engine;
    EXPECT_EQ (engine.deviceRate.load(), 48000.0);
    EXPECT_EQ (engine.blockSize, 512);

    // A rate of 0 falls back to 48000 and a block of 4 is raised to 16; the buffers and decks must
    // follow the corrected values, not the requested ones.
    engine.prepare (0, 4);
    EXPECT_EQ (engine.deviceRate.load(), 48000.0);
    EXPECT_EQ (engine.blockSize, 16);
    EXPECT_EQ (engine.masterL.size(), 16u);
    EXPECT_EQ (engine.decks[2].outputRate, 48000.0);

    engine.prepare (44100, 1024);
    EXPECT_EQ (engine.deviceRate.load(), 44100.0);
    EXPECT_EQ (engine.channelR[3].size(), 1024u);
    EXPECT_EQ (engine.mixer.sampleRate, 44100.0);
}

namespace
{
// A device that exists only to be asked about its rate, buffer and latency.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (double r, int b, int l) : juce::AudioIODevice ("fake", "fake"), rate (r), buffer (b), outLatency (l) {}
    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { buffer }; }
    int getDefaultBufferSize() override { return buffer; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 sets bits 0 and 1, the two named outputs.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return outLatency; }
    int getInputLatencyInSamples() override { return 0; }
    double rate;
    int buffer, outLatency;
};
} // namespace

TEST (EnginePrepare, SmallDeviceBufferStillPreparesFiveTwelve)
{
    Engine engine;
    FakeDevice device (96000, 128, 64);
    engine.audioDeviceAboutToStart (&device);
    EXPECT_EQ (engine.blockSize, 512);
    EXPECT_EQ (engine.deviceRate.load(), 96000.0);
    // Latency counts the device's own buffer of 128, not the 512 prepared: 192 samples at 96000 Hz
    // are 2 ms.
    EXPECT_DOUBLE_EQ (engine.latency.load(), (64 + 128) / 96000.0);

    FakeDevice big (48000, 2048, 0);
    engine.audioDeviceAboutToStart (&big);
    EXPECT_EQ (engine.blockSize, 2048);
}

// trackOf answers with the newest load at once, while the deck changes only in process. Between
// the two, publishedTrack gives null, so that nobody pairs the old status with the new track.
TEST (EngineHandOver, TrackOfSeesLoadBeforeInstall)
{
    Engine engine;
    auto first = makeTrack (1);
    auto second = makeTrack (1);
    engine.load (1, first, {});
    OfflineOutput out (512);
    engine.process (out.channels(), 4, 512);
    EXPECT_EQ (engine.decks[1].track, first);

    EXPECT_EQ (engine.publishedTrack (1), first);

    engine.load (1, second, {});
    EXPECT_EQ (engine.trackOf (1), second);
    EXPECT_EQ (engine.decks[1].track, first); // still plays the old one until the next callback
    // the published status is still the first track's, which is no one's to name now
    EXPECT_EQ (engine.publishedTrack (1), nullptr);
    engine.process (out.channels(), 4, 512);
    EXPECT_EQ (engine.decks[1].track, second);
    EXPECT_EQ (engine.publishedTrack (1), second);
    EXPECT_EQ (engine.publishedTrack (0), nullptr);
}

// Both load and trackOf clamp: 9 and 17 land on deck 3, -2 on deck 0. Deck 1 is checked to show
// that the loads touched no other deck.
TEST (EngineHandOver, DeckIndicesAreClamped)
{
    Engine engine;
    auto high = makeTrack (1);
    auto low = makeTrack (1);
    engine.load (9, high, {});
    engine.load (-2, low, {});
    EXPECT_EQ (engine.trackOf (3), high);
    EXPECT_EQ (engine.trackOf (0), low);
    EXPECT_EQ (engine.trackOf (17), high);
    OfflineOutput out (512);
    engine.process (out.channels(), 4, 512);
    EXPECT_TRUE (engine.decks[3].status.loaded.load());
    EXPECT_TRUE (engine.decks[0].status.loaded.load());
    EXPECT_FALSE (engine.decks[1].status.loaded.load());
}

TEST (EngineHandOver, ReleaseListFillsAndWaitsForFreeReleased)
{
    Engine engine;
    OfflineOutput out (512);
    for (int i = 0; i < 64; ++i)
    {
        engine.load (i % 4, makeTrack (0.1), {});
        engine.process (out.channels(), 4, 512);
    }
    EXPECT_EQ (engine.releaseList.size(), 64u); // every install takes a place, also over an empty deck

    // With all 64 places taken, the install is put off: the load stays pending and the deck keeps
    // its old track until freeReleased makes room.
    auto waiting = makeTrack (0.1);
    engine.load (2, waiting, {});
    engine.process (out.channels(), 4, 512);
    EXPECT_TRUE (engine.pendingLoad[2]);
    EXPECT_NE (engine.decks[2].track, waiting);

    engine.freeReleased();
    EXPECT_TRUE (engine.releaseList.empty());
    engine.process (out.channels(), 4, 512);
    EXPECT_FALSE (engine.pendingLoad[2]);
    EXPECT_EQ (engine.decks[2].track, waiting);
}

TEST (EngineHandOver, DisplacedTracksDieOnTheFreeingThread)
{
    Engine engine;
    // A default id stands for no thread, so it doubles as the mark for "not destroyed yet".
    std::thread::id destroyedOn;
    {
        // Passed as a temporary, so the test holds no reference that would delay the destruction.
        engine.load (0, makeTrack (0.2, 44100, 120, &destroyedOn), {});
    }
    OfflineOutput out (512);
    // Each callback runs on a thread of its own, joined before returning; its id therefore differs
    // from that of the test thread, which calls freeReleased.
    auto render = [&] { std::thread ([&] { engine.process (out.channels(), 4, 512); }).join(); };
    render();
    engine.load (0, makeTrack (0.2), {});
    render(); // displaces the first track on the "audio" thread
    EXPECT_EQ (destroyedOn, std::thread::id());

    engine.freeReleased();
    EXPECT_EQ (destroyedOn, std::this_thread::get_id());
}

TEST (EngineHandOver, PublishedStatusAfterInstall)
{
    Engine engine;
    const auto& status = engine.decks[2].status;
    EXPECT_FALSE (status.loaded.load());
    // For points and for the followed deck, -1 means none, since 0 is a valid position and a valid
    // deck.
    EXPECT_EQ (status.loopIn.load(), -1.0);
    EXPECT_EQ (status.rollReturn.load(), -1.0);
    EXPECT_EQ (status.hot[5].load(), -1.0);
    EXPECT_EQ (status.follows.load(), -1);
    EXPECT_EQ (status.bpm.load(), 0.0);

    TrackMemory memory;
    memory.cue = 1.5;
    memory.hot[2] = 2.0;
    engine.load (2, makeTrack (4.0, 44100, 126), memory);
    OfflineOutput out (256);
    engine.process (out.channels(), 4, 256);

    EXPECT_TRUE (status.loaded.load());
    EXPECT_EQ (status.gridVersion.load(), 1);
    EXPECT_NEAR (status.length.load(), 4.0, 1e-9);
    EXPECT_NEAR (status.cue.load(), 1.5, 1e-9);
    EXPECT_NEAR (status.hot[2].load(), 2.0, 1e-9);
    EXPECT_EQ (status.hot[3].load(), -1.0);
    EXPECT_EQ (status.gridBpm.load(), 126.0);
    EXPECT_NEAR (status.firstBeat.load(), 0.1, 1e-12);
    EXPECT_GT (status.stamp.load(), 0.0);
}

TEST (EngineHandOver, RememberedCueBeyondTheEndIsClamped)
{
    Engine engine;
    TrackMemory memory;
    memory.cue = 99;
    memory.hot[0] = 50;
    engine.load (0, makeTrack (2.0), memory);
    OfflineOutput out (64);
    engine.process (out.channels(), 4, 64);
    // The deck holds its cue in track samples, so 99 s becomes the track's length, 88200. The
    // status and the memory speak in seconds.
    EXPECT_NEAR (engine.decks[0].cue, 2.0 * 44100, 1e-6);
    EXPECT_NEAR (engine.decks[0].status.hot[0].load(), 50.0, 1e-9); // hot cues are not clamped
}

TEST (EngineHandOver, NullTrackEmptiesTheDeckButKeepsItsPoints)
{
    Engine engine;
    TrackMemory memory;
    memory.cue = 0.5;
    engine.load (1, makeTrack (2.0), memory);
    OfflineOutput out (64);
    engine.process (out.channels(), 4, 64);
    // An empty load takes the same path as a track: it waits for process and raises the grid
    // version to 2. The cue of 0.5 s and the grid tempo stay, although a fresh memory was passed
    // along.
    engine.load (1, nullptr, {});
    engine.process (out.channels(), 4, 64);
    const auto& status = engine.decks[1].status;
    EXPECT_FALSE (status.loaded.load());
    EXPECT_EQ (status.length.load(), 0.0);
    EXPECT_EQ (status.position.load(), 0.0);
    EXPECT_NEAR (status.cue.load(), 0.5, 1e-9);
    EXPECT_EQ (status.gridBpm.load(), 120.0);
    EXPECT_EQ (status.gridVersion.load(), 2);
}

TEST (EngineHandOver, LongCallbackIsRenderedWholeInChunks)
{
    // 2000 samples through 512-sample buffers: 512, 512, 512 and 464.
    Engine engine;
    OfflineOutput out (2000);
    // Filled with ones because an empty engine renders silence: a sample that process skipped
    // would still read 1.
    for (int i = 0; i < 2000; ++i)
        out.buffer.setSample (0, i, 1.0f);
    engine.process (out.channels(), 4, 2000);
    // every sample of the callback was written, including the 464 of the last chunk
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (out.buffer.getSample (0, i), 0.0f) << i;
}

TEST (DeckShared, PickMultiple)
{
    struct Case { double master, grid, expected; };
    // The multiple scales the master's tempo towards the grid: 174 * 0.5 = 87 and 70 * 2 = 140. A
    // missing grid gives 1, and so does a master of 1 BPM, although 2 would bring it closer to
    // 128.
    const Case cases[] = {
        { 174, 87, 0.5 }, { 128, 128, 1 }, { 70, 140, 2 },
        // equally far on a log scale: the earlier candidate wins
        { 100 * std::sqrt (2.0), 100, 0.5 }, { 100, 100 * std::sqrt (2.0), 1 },
        { 128, 0, 1 }, { 1, 128, 1 },
    };
    for (const auto& c : cases)
    {
        Deck deck;
        deck.gridBpm = c.grid;
        deck.pickMultiple (c.master);
        EXPECT_EQ (deck.multiple, c.expected) << c.master << " on " << c.grid;
    }
}

TEST (DeckShared, BeatHelpers)
{
    Deck deck;
    deck.trackRate = 48000;
    deck.gridBpm = 120;
    deck.firstBeat = 0.25;
    // In track samples: half a second per beat at 48000, and a first beat at 0.25 s.
    const double beat = 24000, origin = 12000;
    EXPECT_DOUBLE_EQ (deck.beatSeconds(), 0.5);
    // A position halfway between two beats goes to the one farther from the origin, on either side
    // of it.
    EXPECT_DOUBLE_EQ (deck.nearestBeat (origin + 1.5 * beat), origin + 2 * beat);
    EXPECT_DOUBLE_EQ (deck.nearestBeat (origin - 1.5 * beat), origin - 2 * beat);
    EXPECT_DOUBLE_EQ (deck.beatAtOrBefore (origin + 3 * beat), origin + 3 * beat);
    EXPECT_DOUBLE_EQ (deck.beatAtOrBefore (origin + 3 * beat - 1), origin + 2 * beat);
    EXPECT_NEAR (deck.beatPhase (origin + 2.25 * beat), 0.25, 1e-12);
    EXPECT_DOUBLE_EQ (Deck::wrapped (0.75), -0.25);
    EXPECT_DOUBLE_EQ (Deck::wrapped (-0.5), -0.5);
    // Without a grid the beat length stays at half a second and the phase is 0, so no division by
    // zero reaches the callers.
    deck.gridBpm = 0;
    EXPECT_DOUBLE_EQ (deck.beatSeconds(), 0.5);
    EXPECT_EQ (deck.beatPhase (12345), 0.0);
}

TEST (DeckShared, JumpToClampsAndStartsTheCrossFade)
{
    Deck deck;
    deck.length = 1000;
    deck.position = 400;
    // This and the next line set the opposite of what is expected, so the checks prove that jumpTo
    // itself changes them.
    deck.keyReseek = false;
    deck.status.endReached = true;
    deck.jumpTo (5000);
    // A jump stops at the last sample, length - 1, unlike a remembered cue, which may lie at the
    // length itself.
    EXPECT_EQ (deck.position, 999);
    EXPECT_EQ (deck.fadeFrom, 400);
    EXPECT_EQ (deck.fadeLeft, 288);
    EXPECT_TRUE (deck.keyReseek);
    EXPECT_FALSE (deck.status.endReached.load());
    deck.jumpTo (-3);
    EXPECT_EQ (deck.position, 0);
}

TEST (EngineRealtime, ProcessNeitherAllocatesNorFrees)
{
    Engine engine;
    for (int d = 0; d < 4; ++d)
        engine.load (d, makeTrack (3.0), {});
    for (int d = 0; d < 4; ++d)
        engine.send (Command::make (Cmd::play, d));
    OfflineOutput out (2000);
    engine.process (out.channels(), 4, 2000); // installs into empty decks

    // Made before the trap is armed, because building the track allocates. The displaced track
    // must move to the release list instead of being freed in the callback.
    engine.load (1, makeTrack (3.0), {});      // an install inside the trapped callback
    engine.send (Command::make (Cmd::cuePress, 2));

    test::AllocationTrap trap;
    for (int i = 0; i < 20; ++i)
        engine.process (out.channels(), 4, 2000);
    // Disarmed before the checks, so that anything the test framework allocates is not counted.
    trap.disarm();
    EXPECT_EQ (trap.allocations(), 0u);
    EXPECT_EQ (trap.frees(), 0u);
    // Shows that the install really took place inside the trapped callbacks; otherwise the zero
    // counts would say nothing about it.
    EXPECT_FALSE (engine.pendingLoad[1]);
}

TEST (EngineRealtime, TrapCountsOnItsOwnThreadOnly)
{
    std::atomic<bool> go { false };
    // Started before the trap, since creating a thread allocates on this one. It spins until go is
    // set, so that its own pair of calls falls while the trap is armed.
    std::thread other ([&go] {
        while (! go.load())
            std::this_thread::yield();
        ::operator delete (::operator new (16));
    });
    // Calls the operators directly, since a compiler may remove a matching new and delete
    // expression.
    test::AllocationTrap trap;
    ::operator delete (::operator new (32));
    go = true;
    while (other.joinable())
        other.join();
    // Must come after the join, or the other thread might allocate when nothing is counting and
    // the test would prove nothing.
    trap.disarm();
    EXPECT_EQ (trap.allocations(), 1u);
    EXPECT_EQ (trap.frees(), 1u);
}

} // namespace corandel
