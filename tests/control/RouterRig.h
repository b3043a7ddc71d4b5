#pragma once

#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace juce
{
// The Linux message loop's own pump; lets a test deliver queued callAsync
// messages without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corandel::test
{

// One user-interface event as onUi received it.
struct UiEvent
{
    Router::Ui kind;
    int i;
    double x;
    juce::String text;

    bool operator== (const UiEvent& o) const
    {
        return std::tie (kind, i, x, text) == std::tie (o.kind, o.i, o.x, o.text);
    }
};

inline std::ostream& operator<< (std::ostream& out, const UiEvent& e)
{
    return out << "Ui " << (int) e.kind << " (" << e.i << ", " << e.x << ") \"" << e.text << "\"";
}

// One command as the engine's queue holds it, comparable in tables.
struct Sent
{
    Cmd kind;
    int deck;
    double value = 0;
    int index = 0;

    bool operator== (const Sent& o) const
    {
        return kind == o.kind && deck == o.deck && value == o.value && index == o.index;
    }
};

inline std::ostream& operator<< (std::ostream& out, const Sent& s)
{
    return out << "Cmd " << (int) s.kind << " deck " << s.deck << " value " << s.value << " index " << s.index;
}

inline juce::MidiMessage ccMessage (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

inline juce::MidiMessage noteOn (int channel, int number, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity);
}

// A map file around the given "controls" elements.
inline juce::String mapWith (const juce::String& controls, const juce::String& controller = {})
{
    return R"({"format": "tarnmap/1", "controller": {"vendor": "Test", "model": "Rig")"
           + (controller.isEmpty() ? juce::String() : ", " + controller) + R"(}, "controls": [)" + controls + "]}";
}

// A router with a message manager, its maps read from a scratch support
// folder, and ports made in memory: what it sends to the engine, the mixer
// and the window is read back from the queue, MixerParams and onUi.
class RouterRig : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit.reset(); }

    void SetUp() override
    {
        support.createDirectory();
        setAppSupportFolder (support);
        router = std::make_unique<Router> (engine);
        router->stopTimer(); // the tests tick the LED pass themselves
        router->onUi = [this] (Router::Ui kind, int i, double x, const juce::String& text) {
            events.push_back ({ kind, i, x, text });
        };
    }

    void TearDown() override
    {
        router.reset();
        deliver();
        setAppSupportFolder ({});
        support.deleteRecursively();
    }

    // Adds a map to the router and opens a port named `name` on it.
    Router::Port& openPort (const juce::String& mapText, const juce::String& name = "RIG")
    {
        ControllerMap map;
        juce::String error;
        EXPECT_TRUE (ControllerMap::parseText (mapText, map, error)) << error;
        router->maps.push_back (std::move (map));

        auto port = std::make_unique<Router::Port>();
        port->name = name;
        port->mapIndex = (int) router->maps.size() - 1;
        port->ledOut = [this] (const juce::MidiMessage& m) { leds.push_back (m); };
        router->openPorts.push_back (std::move (port));
        return *router->openPorts.back();
    }

    // A port on one of the built-in maps, found by model.
    Router::Port& openBuiltIn (const juce::String& model, const juce::String& name)
    {
        auto port = std::make_unique<Router::Port>();
        port->name = name;
        for (int i = 0; i < (int) router->maps.size(); ++i)
            if (router->maps[(size_t) i].model == model)
                port->mapIndex = i;
        EXPECT_GE (port->mapIndex, 0) << model;
        port->ledOut = [this] (const juce::MidiMessage& m) { leds.push_back (m); };
        router->openPorts.push_back (std::move (port));
        return *router->openPorts.back();
    }

    void feed (const juce::MidiMessage& m, const juce::String& port = "RIG") { router->dispatch (port, m); }
    void note (int channel, int number, int velocity) { feed (juce::MidiMessage (0x90 + channel - 1, number, velocity)); }
    void cc (int channel, int number, int value) { feed (juce::MidiMessage (0xB0 + channel - 1, number, value)); }

    // Presses and releases a note control.
    void tap (int channel, int number)
    {
        note (channel, number, 127);
        note (channel, number, 0);
    }

    // Takes what waits in the engine's queue, in send order.
    std::vector<Sent> sent()
    {
        std::vector<Sent> out;
        const auto scope = engine.commandFifo.read (engine.commandFifo.getNumReady());
        scope.forEach ([&] (int slot) {
            const auto& c = engine.commandBuffer[(size_t) slot];
            out.push_back ({ c.kind, c.deck, c.value, c.index });
        });
        return out;
    }

    // Delivers the posted events and takes them.
    std::vector<UiEvent> posted()
    {
        deliver();
        auto out = std::move (events);
        events.clear();
        return out;
    }

    static void deliver()
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    std::vector<juce::MidiMessage> takeLeds()
    {
        auto out = std::move (leds);
        leds.clear();
        return out;
    }

    MixerParams& params() { return engine.params; }
    DeckStatus& status (int deck) { return engine.decks[(size_t) deck].status; }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    juce::File support = juce::File::createTempFile ("router-rig");
    Engine engine;
    std::unique_ptr<Router> router;
    std::vector<UiEvent> events;
    std::vector<juce::MidiMessage> leds;
};

} // namespace corandel::test
