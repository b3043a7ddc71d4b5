/*
 * Compares a fresh list of device identifiers with the last one at each timer tick, on the message
 * thread, and calls back only when they differ.
 */
#include "app/MidiDeviceWatcher.h"

namespace corandel
{

MidiDeviceWatcher::MidiDeviceWatcher (std::function<void()> onChange)
    : changed (std::move (onChange)), last (currentDevices())
{
    startTimer (1000);
}

juce::StringArray MidiDeviceWatcher::currentDevices()
{
    juce::StringArray devices;
    // The prefixes keep an input and an output with the same identifier apart.
    for (const auto& d : juce::MidiInput::getAvailableDevices())
        devices.add ("in:" + d.identifier);
    for (const auto& d : juce::MidiOutput::getAvailableDevices())
        devices.add ("out:" + d.identifier);
    return devices;
}

void MidiDeviceWatcher::timerCallback()
{
    auto now = currentDevices();
    if (now == last)
        return;
    // Stored before the call, so one change is reported once.
    last = std::move (now);
    if (changed)
        changed();
}

} // namespace corandel
