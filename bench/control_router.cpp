#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace corandel;

const juce::String kPort = "DDJ-SB3 MIDI 1";

// A router on the 741-control DDJ-SB3 map with one in-memory port whose
// LED messages are only counted. The timer is off: the benchmark ticks.
struct Sb3Rig
{
    Sb3Rig()
    {
        setAppSupportFolder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corandel-bench-none"));
        router = std::make_unique<Router> (engine);
        router->stopTimer();
        auto p = std::make_unique<Router::Port>();
        p->name = kPort;
        p->mapIndex = Router::matchMap (router->maps, kPort);
        p->ledOut = [this] (const juce::MidiMessage&) { ++ledsSent; };
        port = p.get();
        router->openPorts.push_back (std::move (p));
    }
    ~Sb3Rig()
    {
        router.reset();
        setAppSupportFolder ({});
    }

    // What the audio thread would do: empty the command queue.
    void drain() { engine.commandFifo.finishedRead (engine.commandFifo.getNumReady()); }

    juce::ScopedJuceInitialiser_GUI gui;
    Engine engine;
    std::unique_ptr<Router> router;
    Router::Port* port = nullptr;
    size_t ledsSent = 0;
};

// The messages a DJ sends most: 14-bit fader and tempo pairs, jogs, pads.
std::vector<juce::MidiMessage> performance()
{
    std::vector<juce::MidiMessage> messages;
    for (int step = 0; step < 16; ++step)
    {
        const int ch = step % 4;
        messages.emplace_back (0xB0 + ch, 19, step * 8);
        messages.emplace_back (0xB0 + ch, 51, 127 - step * 8);
        messages.emplace_back (0xB0 + ch, 0, step * 8);
        messages.emplace_back (0xB0 + ch, 32, step);
        messages.emplace_back (0xB0 + ch, 34, 62 + step % 5);
        messages.emplace_back (0xB0 + ch, 35, 66);
        messages.emplace_back (0x97 + ch, step % 8, step % 2 ? 0 : 127);
    }
    return messages;
}

// One message from the MIDI thread's callback to the engine's queue or the
// mixer, through the map's index. Target: a median of at most 2 us.
void dispatchThroughDdjSb3 (benchmark::State& state)
{
    Sb3Rig rig;
    const auto messages = performance();
    size_t i = 0;
    for (auto _ : state)
    {
        rig.router->dispatch (kPort, messages[i]);
        if (++i == messages.size())
        {
            i = 0;
            rig.drain();
        }
    }
}

// One 33 ms LED and meter pass over the whole map, with the meters and a
// deck's PLAY and pads changing between passes. Target: at most 0.3 ms.
void ledPassOverDdjSb3 (benchmark::State& state)
{
    Sb3Rig rig;
    for (int d = 0; d < 4; ++d)
        rig.engine.decks[(size_t) d].status.loaded = true;
    for (int tick = 0; tick < 40; ++tick)
        rig.router->timerCallback(); // past the first sends and their cap

    int n = 0;
    for (auto _ : state)
    {
        ++n;
        for (int c = 0; c < 4; ++c)
            rig.engine.params.peak[c] = (float) ((n + c) % 7) / 7.0f;
        rig.engine.decks[0].status.hot[n % 8] = (n & 8) ? 1.0 : -1.0;
        rig.router->timerCallback();
    }
    state.counters["leds_per_pass"] = benchmark::Counter ((double) rig.ledsSent / (double) n);
}

} // namespace

BENCHMARK (dispatchThroughDdjSb3)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (ledPassOverDdjSb3)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
