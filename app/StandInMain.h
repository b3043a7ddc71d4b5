#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel
{
class Engine;
class Library;
class Router;

// Holds the main window's place until the full main window is built: it keeps
// the engine's released tracks freed, saves the library folders, tells the
// user whether a sound card is open and shows the controllers' messages.
class StandInMain : public juce::Component, private juce::Timer
{
public:
    StandInMain (Engine&, Library&, Router&, juce::AudioDeviceManager&, juce::PropertiesFile& settings);
    ~StandInMain() override;

    void saveState();
    void restoreState();
    void say (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    Engine& engine;
    Library& library;
    Router& router;
    juce::AudioDeviceManager& devices;
    juce::PropertiesFile& settings;
    juce::Label status;
    int tick = 0;
};

} // namespace corandel
