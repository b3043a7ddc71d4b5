#include "control/Router.h"

#include "control/LearnedFiles.h"

#include "engine/Engine.h"
#include "intake/Utf8.h"
#include "library/Folders.h"

#include <BinaryData.h>

#include <algorithm>
#include <mutex>

namespace corandel
{
namespace
{

constexpr int kLedTickMs = 33;

// A user map replaces the map of the same vendor and model in its place; of
// two built-in maps of one vendor and model the first stays.
void addMap (std::vector<ControllerMap>& list, const juce::String& text, bool isUserMap)
{
    ControllerMap map;
    juce::String error;
    if (! ControllerMap::parseText (text, map, error))
        return;

    auto same = std::find_if (list.begin(), list.end(), [&map] (const ControllerMap& m) {
        return m.vendor == map.vendor && m.model == map.model;
    });

    if (same == list.end())
        list.push_back (std::move (map));
    else if (isUserMap)
        *same = std::move (map);
}

void addBuiltInMaps (std::vector<ControllerMap>& list)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (! juce::String (BinaryData::originalFilenames[i]).endsWithIgnoreCase (".tarnmap"))
            continue;

        int size = 0;
        if (const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size))
            addMap (list, utf8::decode (data, (size_t) size), false);
    }
}

void addUserMaps (std::vector<ControllerMap>& list, const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.tarnmap"))
    {
        // A link to a device or a pipe in the folder must not hang us.
        juce::String text;
        if (readBoundedText (file, ControllerMap::kMaxTextBytes, text))
            addMap (list, text, true);
    }
}

} // namespace

Router::Router (Engine& engineToUse)
    : engine (engineToUse)
{
    // Dispatch and the LED pass must not allocate: build the lookup tables
    // they use now, on the message thread.
    resolveAction ("shift");
    padModeText (0);

    loadMaps();
}

Router::~Router()
{
    alive->store (false);
    stopTimer();
    closePorts();
}

juce::File Router::userFolder()
{
    return appSupportFolder().getChildFile ("Mappings");
}

std::vector<ControllerMap> Router::readMaps (const juce::File& folder)
{
    std::vector<ControllerMap> list;
    addBuiltInMaps (list);
    addUserMaps (list, folder);

    std::sort (list.begin(), list.end(), [] (const ControllerMap& a, const ControllerMap& b) {
        return a.title().compare (b.title()) < 0;
    });
    return list;
}

int Router::matchMap (const std::vector<ControllerMap>& list, const juce::String& portName)
{
    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& map = list[(size_t) i];
        if (map.bindings.empty())
            continue;

        for (const auto& name : map.portNames)
            if (name.isNotEmpty() && portName.containsIgnoreCase (name))
                return i;

        if (map.model.isNotEmpty() && portName.containsIgnoreCase (map.model))
            return i;
    }
    return -1;
}

bool Router::isOwnPort (const juce::String& portName)
{
    return portName.containsIgnoreCase ("TARN CORANDEL");
}

void Router::loadMaps()
{
    loadMaps (userFolder());
}

void Router::loadMaps (const juce::File& userMapsFolder)
{
    auto list = readMaps (userMapsFolder);

    std::lock_guard<RouterMutex> lock (mutex);
    maps = std::move (list);
    rematchPorts();
}

void Router::rematchPorts()
{
    for (auto& port : openPorts)
    {
        port->mapIndex = matchMap (maps, port->name);
        resetLedState (*port);
    }
    stopCheckIfItsMapChanged();
}

void Router::rescan()
{
    const auto inputs = juce::MidiInput::getAvailableDevices();
    const auto outputs = juce::MidiOutput::getAvailableDevices();

    closePorts();

    std::vector<std::unique_ptr<Port>> fresh;
    for (const auto& input : inputs)
        if (! isOwnPort (input.name))
            if (auto port = openPort (input, outputs))
                fresh.push_back (std::move (port));

    std::vector<juce::MidiInput*> toStart;
    {
        std::lock_guard<RouterMutex> lock (mutex);
        openPorts = std::move (fresh);
        stopCheckIfItsMapChanged();
        for (auto& port : openPorts)
            toStart.push_back (port->input.get());
    }

    // Starting takes the input's delivery lock, which a running callback
    // holds while it waits for our mutex: never start under the mutex.
    for (auto* input : toStart)
        input->start();

    // The LED pass has nothing to do without a port: no wake-ups for it then.
    if (toStart.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (kLedTickMs);

    ui (Ui::portsChanged, 0, 0, {});
}

std::unique_ptr<Router::Port> Router::openPort (const juce::MidiDeviceInfo& info,
                                                const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    auto port = std::make_unique<Port>();
    port->name = info.name;
    port->identifier = info.identifier;
    port->input = juce::MidiInput::openDevice (info.identifier, this);
    if (port->input == nullptr)
        return nullptr;

    for (const auto& output : outputs)
    {
        if (output.name == info.name)
        {
            port->output = juce::MidiOutput::openDevice (output.identifier);
            if (auto* out = port->output.get())
                port->ledOut = [out] (const juce::MidiMessage& message) { out->sendMessageNow (message); };
            break;
        }
    }

    // Only the message thread replaces maps, and we are on it.
    port->mapIndex = matchMap (maps, port->name);
    resetLedState (*port);
    port->learned = loadLearned (port->name);
    return port;
}

void Router::closePorts()
{
    // Stopping waits on the input's delivery lock, held by a callback that may
    // be waiting for our mutex: stop first, then take the mutex.
    for (auto& port : openPorts)
        if (port->input != nullptr)
            port->input->stop();

    std::vector<std::unique_ptr<Port>> closing;
    {
        std::lock_guard<RouterMutex> lock (mutex);
        closing.swap (openPorts);
    }
    // Destroying an ALSA port takes its client's callback lock, so this too
    // happens outside the mutex; a callback still running finishes first.
    closing.clear();
}

std::vector<Router::PortInfo> Router::ports() const
{
    std::lock_guard<RouterMutex> lock (mutex);

    std::vector<PortInfo> result;
    result.reserve (openPorts.size());
    for (const auto& port : openPorts)
    {
        PortInfo info;
        info.name = port->name;
        if (port->mapIndex >= 0 && port->mapIndex < (int) maps.size())
        {
            info.mapTitle = maps[(size_t) port->mapIndex].title();
            info.mapStatus = maps[(size_t) port->mapIndex].status;
        }
        info.hasOutput = port->output != nullptr;
        info.learnedCount = (int) port->learned.size();
        result.push_back (std::move (info));
    }
    return result;
}

void Router::ui (Ui kind, int i, double x, const juce::String& text)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->hasStopMessageBeenSent())
        return;

    juce::MessageManager::callAsync ([this, flag = alive, kind, i, x, text] {
        if (flag->load() && onUi)
            onUi (kind, i, x, text);
    });
}

} // namespace corandel
