/*
 * Shows one status line on a plain background and, while it is open, listens to the router and
 * runs a 16 ms timer. Router messages arrive through onUi and end in the label by way of say; the
 * timer's tick count paces the engine's freeing of released tracks. The library's folders are
 * saved as one newline-separated setting.
 */
#include "app/StandInMain.h"

#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Library.h"
#include "look/Palette.h"

namespace corandel
{

StandInMain::StandInMain (Engine& e, Library& l, Router& r, juce::AudioDeviceManager& d, juce::PropertiesFile& s)
    : engine (e), library (l), router (r), devices (d), settings (s)
{
    router.onUi = [this] (Router::Ui kind, int, double, const juce::String& text) {
        if (kind == Router::Ui::message)
            say (text);
    };
    addAndMakeVisible (status);
    status.setJustificationType (juce::Justification::centredLeft);
    say (devices.getCurrentAudioDevice() == nullptr ? "NO AUDIO DEVICE IS OPEN" : "READY");
    setSize (1440, 920);
    startTimer (16);
}

StandInMain::~StandInMain()
{
    // The callback holds this, so it is taken off before the object goes.
    router.onUi = nullptr;
    stopTimer();
}

void StandInMain::saveState()
{
    settings.setValue ("folders", library.folders.joinIntoString ("\n"));
    settings.saveIfNeeded();
}

void StandInMain::restoreState()
{
}

void StandInMain::say (const juce::String& text)
{
    status.setText (text, juce::dontSendNotification);
}

void StandInMain::paint (juce::Graphics& g)
{
    g.fillAll (look::pal().background);
}

void StandInMain::resized()
{
    status.setBounds (getLocalBounds().removeFromBottom (24).reduced (8, 0));
}

void StandInMain::timerCallback()
{
    if (++tick % 30 == 0)
        engine.freeReleased(); // displaced tracks are freed here, about every 480 ms
}

} // namespace corandel
