#pragma once

#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Library.h"
#include "library/LibraryTestSupport.h"
#include "look/LookAndFeel.h"
#include "support/QuietX.h"
#include "support/ViewTestSupport.h"
#include "window/LearnOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace corandel::test
{

// A main window over a real engine, library and router, with a settings file
// and an application-support folder of the test's own.
class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest()
    {
        quietXErrors();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        auto options = juce::PropertiesFile::Options();
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (settingsFile(), options);
    }

    ~MainWindowTest() override
    {
        main = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look::skinIndex() = 0;
    }

    juce::File settingsFile() const { return support.root.getChildFile ("settings.xml"); }

    MainComponent& open()
    {
        main = std::make_unique<MainComponent> (engine, library, router, devices, *settings);
        return *main;
    }

    // An open port without map or output, as a rescan would leave it.
    Router::Port& addPort (const juce::String& name, int mapIndex = -1)
    {
        auto port = std::make_unique<Router::Port>();
        port->name = name;
        port->mapIndex = mapIndex;
        router.openPorts.push_back (std::move (port));
        return *router.openPorts.back();
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            main->timerCallback();
    }

    // A mouse event on the main window at pos, the button having gone down at down.
    juce::MouseEvent mouse (juce::Point<int> pos, juce::Point<int> down, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(), {},
                                 juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, main.get(), main.get(), now,
                                 down.toFloat(), now, clicks, pos != down);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;
    look::LookAndFeel lookAndFeel;
    Engine engine;
    Library library;
    Router router { engine };
    juce::AudioDeviceManager devices;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<MainComponent> main;
};

// The picture of a component at scale 1 (keepPicture leaves one for a person).
inline juce::Image pictureOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

} // namespace corandel::test
