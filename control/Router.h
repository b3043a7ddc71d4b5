#pragma once

#include "control/Actions.h"
#include "control/ControllerMap.h"
#include "control/RouterMutex.h"
#include "engine/Command.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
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
        std::vector<int> ledState;                  // last value sent per map binding, kLedUnsent not yet
        // Where LED and meter messages go: the output in the program, a
        // recorder in tests. Empty: the port's LEDs stay dark.
        std::function<void (const juce::MidiMessage&)> ledOut;
        size_t ledNext = 0;                         // where a pass cut short by the send cap goes on
    };

    // Marks an LED value not sent yet; a map may use any int, -1 too, as a value.
    static constexpr int kLedUnsent = std::numeric_limits<int>::min();
    // At most this many LED messages per port and tick, the rest on later
    // ticks, so a rescan or a new map never floods a controller.
    static constexpr int kLedSendsPerTick = 64;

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

    // One message from the input named `port`: LEARN, CHECK or the port's
    // bindings. The MIDI callback calls it; tests feed it directly.
    void dispatch (const juce::String& port, const juce::MidiMessage& message);

    // The key and raw value of a message; false for messages that carry no
    // control. Never yields cc14 and never touches key.lsb.
    static bool decode (const juce::MidiMessage& message, MidiKey& key, int& value);

    // Carries out one control. `v` is 0..1 (clamped here), `delta` the signed
    // turn of a relative control. MIDI thread, with `mutex` held.
    void act (const Binding& b, double v, bool pressed, double delta, double ticksPerTurn);

    // Every channel's effect switch from the FX channel pick.
    void applyFxPick();

    // Sends the port's LEDs and meters that changed since the last pass.
    // Requires `mutex` held.
    void sendLeds (Port& port);

    // Reads the built-in and the user's maps again and rematches the ports.
    void loadMaps();
    void loadMaps (const juce::File& userMapsFolder);

    // Closes every port and opens every current MIDI input again.
    void rescan();

    std::vector<PortInfo> ports() const;

    // LEARN: the next note-on or CC from any input becomes a learned control
    // of its port for this target (deck 0 global, pad mode or empty).
    void setLearnTarget (const juce::String& action, int deck, const juce::String& pad);
    void stopLearning();

    // The learned-bindings file of a port: userFolder()/learned/<safeName>.json.
    static juce::File learnedFile (const juce::String& port);
    // Writes that file whole; a failure is not reported. A file that does not
    // read back whole is copied aside first, so a typo loses nothing.
    static void saveLearned (const juce::String& port, const std::vector<Binding>& bindings);
    // What a newly opened port of that name starts with (empty for a missing
    // or broken file, or one that is not a regular file).
    static std::vector<Binding> loadLearned (const juce::String& port);
    // Undo and redo of a learn: the open port's list (if it is open) and the
    // file become `bindings`.
    void setLearned (const juce::String& port, const std::vector<Binding>& bindings);
    // FORGET LEARNED: empties the open port's list and file; returns what it
    // held. A port that is not open changes nothing.
    std::vector<Binding> forgetLearned (const juce::String& port);

    // One control a CHECK asks for and what answered it.
    struct CheckStep
    {
        Binding binding;
        juce::String result;    // empty while open, then "ok", "fixed" or "skipped"
        MidiKey heard;
    };

    // CHECK: the port's map control by control against the hardware.
    void startCheck (const juce::String& port);
    void stopCheck();
    void skipCheckStep();
    void fixCheckStep();   // THIS ONE: the mismatch heard answers the step

    // Puts the first port of that name on the map of that title (the last of
    // equal titles); any other title, the empty one too, takes it off its map.
    void chooseMap (const juce::String& port, const juce::String& title);

    // SAVE THE CHECKED MAP: the checked map with the fixed controls, its
    // status and a notes line, as a user map; then the maps are read again.
    struct CheckSave
    {
        bool saved = false;
        juce::String text;      // "saved: ..." or why nothing was written
    };
    // `today` dates the notes line.
    CheckSave writeCheckedMap (juce::Time today = juce::Time::getCurrentTime());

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

    // LEARN and CHECK: tested by the MIDI thread before it takes the mutex.
    std::atomic<bool> learning { false };
    juce::String learnAction, learnPad;                 // guarded by mutex
    int learnDeck = 0;                                  // guarded by mutex
    std::atomic<bool> checking { false };
    juce::String checkPort;                             // guarded by mutex
    // The CHECK in progress and its results; message thread.
    std::vector<CheckStep> checkSteps;
    int checkIndex = 0;
    bool checkMismatch = false;
    juce::String heardPort;                             // the last mismatch
    MidiKey heardKey;
    int heardValue = 0;
    bool heardValid = false;

    // Action state between messages, guarded by mutex.
    int rollPad[4] { -1, -1, -1, -1 };                  // the pad 0..7 holding a roll, -1 none
    bool fxPick[4] {};
    bool fxTakeover[4] {};
    bool fxPickAll = false;
    bool fxPickUsed = false;
    juce::String takeoverText;                          // the takeover text last posted

    int ticks = 0;                                      // LED ticks; message thread

private:
    bool dispatchLearned (Port& port, const MidiKey& key, int value);
    void dispatchMapped (Port& port, const ControllerMap& map, const MidiKey& key, int value);
    bool shadowedByLearned (const Port& port, const Binding& b) const;
    bool captureLearn (const juce::String& port, const juce::MidiMessage& message);
    void captureCheck (const juce::String& port, const juce::MidiMessage& message);
    void storeLearned (const juce::String& port, const Binding& b);
    void heardByCheck (const juce::String& port, const MidiKey& key, int value);
    void advanceCheck (std::vector<MidiKey> answeredBy);
    bool checkedMapIsCurrent() const;
    void stopCheckIfItsMapChanged();
    Port* firstPortNamed (const juce::String& name) const;

    void actOnDeck (ResolvedAction resolved, int d, double v, bool pressed, bool shifted,
                    double delta, double ticksPerTurn);
    void actOnPad (const Binding& b, int pad, int d, bool pressed, bool shifted);
    void actOnMixer (Action action, int d, double v, bool pressed);
    void actOnGlobal (const Binding& b, Action action, double v, bool pressed, bool shifted, double delta);
    void softTakeover (float w);
    void pickFxChannel (const Binding& b, bool pressed);
    void send (Cmd kind, int d, double value = 0, int index = 0);

    bool ledValue (const ControllerMap& map, const Binding& b, int& value) const;
    void resetLedState (Port& port) const;

    void rematchPorts();
    void closePorts();
    std::unique_ptr<Port> openPort (const juce::MidiDeviceInfo& input,
                                    const juce::Array<juce::MidiDeviceInfo>& outputs);

    // The document of the map under CHECK (shared, not copied): the CHECK
    // stops, and its results are never saved, once the port uses another.
    juce::var checkedMap;
    // The keys of the control that answered the last step: its next values
    // and its other 14-bit half are not a mismatch on the next step.
    std::vector<MidiKey> answeredKeys;

    // Cleared in the destructor; events still queued see it and are dropped.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (Router)
};

} // namespace corandel
