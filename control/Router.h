#pragma once

#include "control/ControllerMap.h"
#include "control/RouterMutex.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace corandel
{

class Engine;

// The controller subsystem's one object: owns the controller maps and the
// open MIDI ports, receives MIDI from the ports and sends LEDs back. Made and
// used on the message thread; the MIDI thread only calls the input callback.
class Router : public juce::MidiInputCallback, public juce::Timer
{
public:
    // Events for the main window, delivered on the message thread by onUi.
    enum class Ui : int
    {
        tap, gridSnap, browseTurn, browsePress, browseBack, load, loadShift,
        padMode, message, learned, checkHeard, portsChanged
    };

    // One open MIDI input with its same-named output and what belongs to it.
    struct Port
    {
        juce::String name;
        juce::String identifier;
        std::unique_ptr<juce::MidiInput> input;
        std::unique_ptr<juce::MidiOutput> output;   // null: no LEDs or meters
        int mapIndex = -1;                          // into maps; -1 no map
        std::vector<Binding> learned;
        std::array<int, 2048> halves {};            // last 14-bit MSB per (channel-1)*128 + controller
        std::vector<int> ledState;                  // last value sent per map binding, -1 not yet
    };

    // What the user interface shows of one port.
    struct PortInfo
    {
        juce::String name;
        juce::String mapTitle;
        juce::String mapStatus;
        bool hasOutput = false;
        int learnedCount = 0;
    };

    explicit Router (Engine& engine);
    ~Router() override;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void timerCallback() override;

    // Reads the built-in and the user's maps again and rematches the ports.
    void loadMaps();
    void loadMaps (const juce::File& userMapsFolder);

    // Closes every port and opens every current MIDI input again.
    void rescan();

    std::vector<PortInfo> ports() const;

    // The user's "Mappings" folder; it need not exist.
    static juce::File userFolder();

    // The built-in maps, then the *.tarnmap files directly in `folder` (a
    // user map replaces the built-in one of the same vendor and model),
    // sorted by title. Unusable files are left out without a message.
    static std::vector<ControllerMap> readMaps (const juce::File& folder);

    // Index of the first map with bindings that one of its port names, or
    // else its model, names inside `portName` (ignoring case); -1 none.
    static int matchMap (const std::vector<ControllerMap>& maps, const juce::String& portName);

    // Our own virtual ports are never opened, so we never hear ourselves.
    static bool isOwnPort (const juce::String& portName);

    // Posts an event to onUi on the message thread; dropped when there is no
    // message loop, or once the router is gone. Any thread.
    void ui (Ui kind, int i, double x, const juce::String& text);

    std::function<void (const juce::String& port, const std::vector<Binding>& before,
                        const std::vector<Binding>& after)> onLearned;
    std::function<void (Ui, int, double, const juce::String&)> onUi;
    std::atomic<int> padMode[4] {};
    std::atomic<bool> shift[5] {};
    std::atomic<juce::uint32> lastMidiMs { 0 };

    Engine& engine;
    std::vector<ControllerMap> maps;                    // guarded by mutex
    std::vector<std::unique_ptr<Port>> openPorts;       // guarded by mutex
    mutable RouterMutex mutex;

private:
    void rematchPorts();
    void closePorts();
    std::unique_ptr<Port> openPort (const juce::MidiDeviceInfo& input,
                                    const juce::Array<juce::MidiDeviceInfo>& outputs);

    // Cleared in the destructor; events still queued see it and are dropped.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (Router)
};

} // namespace corandel
