#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace corandel
{

// Watches the system's MIDI device lists about once a second and calls
// onChange when an input or output came or went.
class MidiDeviceWatcher : public juce::Timer
{
public:
    explicit MidiDeviceWatcher (std::function<void()> onChange);
    void timerCallback() override;

private:
    static juce::StringArray currentDevices();
    std::function<void()> changed;
    juce::StringArray last;
};

} // namespace corandel
