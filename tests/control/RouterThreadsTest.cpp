#include "control/RouterRig.h"
#include "support/AllocationTrap.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace corandel::test
{
namespace
{

const juce::String kSb3 = "DDJ-SB3 MIDI 1";

// What a DJ does most, through the DDJ-SB3 map: faders (14-bit pairs),
// the jogs, tempo faders, the crossfader, PLAY and hot-cue pads.
std::vector<juce::MidiMessage> performance()
{
    std::vector<juce::MidiMessage> messages;
    for (int step = 0; step < 8; ++step)
    {
        const int v = step * 16;
        for (int ch = 0; ch < 4; ++ch)
        {
            messages.emplace_back (0xB0 + ch, 19, v);        // channel fader MSB
            messages.emplace_back (0xB0 + ch, 51, 127 - v);  // and LSB
            messages.emplace_back (0xB0 + ch, 0, v);         // tempo MSB
            messages.emplace_back (0xB0 + ch, 32, v);        // tempo LSB
            messages.emplace_back (0xB0 + ch, 34, 60 + step); // jog, vinyl
            messages.emplace_back (0xB0 + ch, 35, 66);       // jog, bend
        }
        messages.emplace_back (0xB6, 31, v);                 // crossfader
        messages.emplace_back (0xB6, 63, v);
    }
    messages.emplace_back (0x90, 54, 127);                   // jog touch
    messages.emplace_back (0x90, 54, 0);
    messages.emplace_back (0x90, 11, 127);                   // PLAY
    messages.emplace_back (0x90, 11, 0);
    messages.emplace_back (0x97, 0, 127);                    // hot cue 1
    messages.emplace_back (0x97, 0, 0);
    return messages;
}

TEST_F (RouterRig, DispatchAndASteadyLedPassAllocateNothing)
{
    auto& port = openBuiltIn ("DDJ-SB3", kSb3);
    size_t ledsSent = 0;
    port.ledOut = [&ledsSent] (const juce::MidiMessage&) { ++ledsSent; };
    status (0).loaded = true;
    status (0).hot[0] = 1.0;
    const auto messages = performance();

    for (int i = 0; i < 20; ++i)
        router->timerCallback(); // the first passes size the LED memory

    size_t allocations = 0, frees = 0;
    {
        AllocationTrap trap;
        for (const auto& m : messages)
            router->dispatch (kSb3, m);
        allocations = trap.allocations();
        frees = trap.frees();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_GT (sent().size(), 100u);
    EXPECT_FLOAT_EQ (params().channels[3].fader.load(), (float) ((112 * 128 + 15) / 16383.0));

    // LED passes with the meters, PLAY and a pad changing, then a steady one.
    ledsSent = 0;
    {
        AllocationTrap trap;
        params().peak[0] = 0.5f;
        params().masterPeak[1] = 0.25f;
        status (1).loaded = true;
        status (0).hot[1] = 3.0;
        router->timerCallback();
        router->timerCallback();
        allocations = trap.allocations();
        frees = trap.frees();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_GE (ledsSent, 3u);
}

// The MIDI thread dispatches while the message thread rescans, reloads the
// maps, reopens a port and runs the LED timer: no deadlock, no crash.
TEST_F (RouterRig, DispatchMeetsRescansMapLoadsAndTheLedTimer)
{
    const auto messages = performance();
    std::atomic<bool> stop { false };
    std::atomic<int> dispatched { 0 };

    auto reopen = [this] {
        auto port = std::make_unique<Router::Port>();
        port->name = kSb3;
        port->mapIndex = Router::matchMap (router->maps, kSb3);
        port->ledOut = [] (const juce::MidiMessage&) {};
        std::lock_guard<RouterMutex> lock (router->mutex);
        router->openPorts.push_back (std::move (port));
    };
    reopen();

    std::thread midi ([&] {
        while (! stop.load())
            for (const auto& m : messages)
            {
                router->handleIncomingMidiMessage (nullptr, m);   // no source: dropped after its stamp
                router->dispatch (kSb3, m);
                ++dispatched;
            }
    });

    for (int round = 0; round < 20; ++round)
    {
        for (int tick = 0; tick < 10; ++tick)
            router->timerCallback();
        router->loadMaps();
        for (int tick = 0; tick < 10; ++tick)
            router->timerCallback();
        router->rescan();      // closes every port, our in-memory one too
        reopen();
        sent();                // the audio thread's part: keep the queue from filling
    }
    stop = true;
    midi.join();

    EXPECT_GT (dispatched.load(), 0);
    EXPECT_EQ (router->ports().size(), juce::MidiInput::getAvailableDevices().size() + 1);
}

// LEARN and CHECK driven from the message thread while the MIDI thread
// plays: captures, continuations, map choices and file writes interleave.
TEST_F (RouterRig, LearnAndCheckMeetTheMidiThread)
{
    const auto messages = performance();
    auto& port = openBuiltIn ("DDJ-SB3", kSb3);
    const auto title = router->maps[(size_t) port.mapIndex].title();
    std::atomic<bool> done { false };

    // A bounded stream: every message under CHECK or LEARN posts a capture,
    // and a thread that never pauses would flood the message queue.
    std::thread midi ([&] {
        for (int pass = 0; pass < 50; ++pass)
            for (const auto& m : messages)
                router->dispatch (kSb3, m);
        done = true;
    });

    for (int round = 0; round < 40 || ! done.load(); ++round)
    {
        router->setLearnTarget ("deck.sync", 1 + round % 4, {});
        router->startCheck (kSb3);
        for (int i = 0; i < 5; ++i)
        {
            deliver();
            router->skipCheckStep();
            router->timerCallback();
        }
        router->chooseMap (kSb3, round % 3 == 0 ? juce::String() : title);
        deliver();
        router->stopCheck();
        router->stopLearning();
        if (round % 5 == 4)
            router->forgetLearned (kSb3);
        sent();
        posted();
    }
    midi.join();
    deliver();

    EXPECT_LE (router->checkIndex, (int) router->checkSteps.size());
    // Each captured target replaced the last: one deck.sync per deck at most.
    EXPECT_LE (router->openPorts.front()->learned.size(), 4u);
}

} // namespace
} // namespace corandel::test
