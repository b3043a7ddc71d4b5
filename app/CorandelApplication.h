#pragma once

#include "app/QuitOnSignal.h"
#include "app/SettingsFile.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace corandel
{
class Engine;
class InstanceLock;
class Library;
class Router;
class MainComponent;
namespace look { class LookAndFeel; }

// Owns every long-lived part of the program, builds them in a fixed order at
// start-up and takes them down in a fixed order at shutdown. A command-line
// tool, when one is asked for, runs instead and the program quits with its code.
class CorandelApplication : public juce::JUCEApplication
{
public:
    CorandelApplication();
    ~CorandelApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    class Window : public juce::DocumentWindow
    {
    public:
        Window (CorandelApplication& owner, juce::Component* content);
        void closeButtonPressed() override;

    private:
        CorandelApplication& owner;
    };

    static juce::PropertiesFile::Options settingsOptions();
    static juce::File settingsFile();
    // The "folders" setting as a list: the lines that start with "/", kept as
    // read. No setting at all means the Music folder; an empty one, none.
    static juce::StringArray folderList (const juce::String& saved, bool stored = true);

private:
    void startUp();
    // The picture tool; 0 when every picture asked for was written, else 1.
    int snapshot (const juce::StringArray& tokens, int flagIndex);
    void openAudioDevice();
    void showWindow();

    std::unique_ptr<InstanceLock> instanceLock;   // held from start-up until the program ends
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<look::LookAndFeel> lookAndFeel;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Library> library;
    std::unique_ptr<Router> router;
    MainComponent* mainComponent = nullptr;
    std::unique_ptr<Window> window;
    std::unique_ptr<juce::Timer> midiDevicesChanged;
    std::unique_ptr<QuitOnSignal> quitOnSignal;
};

} // namespace corandel
