/*
 * Runs either one command-line tool or the window program, as the command line decides in
 * initialise. A tool sets the return value and quits. The window program takes its lock, then
 * startUp builds settings, engine, library and router before the main component, which is given
 * references to them. JUCE calls shutdown after either path, so it checks for null what a tool may
 * never have made. Shutdown saves state first, then removes whatever refers to the engine before
 * the engine itself.
 */
#include "app/CorandelApplication.h"

#include "app/InstanceLock.h"
#include "app/MidiDeviceWatcher.h"
#include "app/QuietJack.h"
#include "app/SettingsCheck.h"
#include "app/Tools.h"
#include "app/WindowSize.h"
#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "window/MainComponent.h"
#include "window/TimingLine.h"

#include <iostream>

namespace corandel
{

// Defined here, like the destructor, because the header only forward-declares Engine, Library and
// others, and unique_ptr needs the complete types to delete them.
CorandelApplication::CorandelApplication() = default;

CorandelApplication::~CorandelApplication()
{
    // After shutdown the four below are already null, but the watcher is still there. It goes
    // first because its callback uses the router.
    midiDevicesChanged = nullptr;
    window = nullptr;
    router = nullptr;
    library = nullptr;
    engine = nullptr;
}

const juce::String CorandelApplication::getApplicationName() { return "TARN VARGENTO"; }
const juce::String CorandelApplication::getApplicationVersion() { return "0.9.26"; }

// JUCE's own lock is one for the whole machine; the window program takes
// its per-user lock in `initialise` instead, and the tools take none.
bool CorandelApplication::moreThanOneInstanceAllowed()
{
    return true;
}

juce::PropertiesFile::Options CorandelApplication::settingsOptions()
{
    // startUp and snapshot both hand SettingsFile a path outright, so the names and folder given
    // here do not choose where the file lives.
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Halvorn/TARN CORANDEL";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File CorandelApplication::settingsFile()
{
    return appSupportFolder().getChildFile ("settings.xml");
}

juce::StringArray CorandelApplication::folderList (const juce::String& saved, bool stored)
{
    if (! stored)
        return { juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName() };
    juce::StringArray lines;
    lines.addLines (saved);
    // Runs backwards so that a removal does not shift lines still to be checked: "/a", "b", "/c"
    // becomes "/a", "/c".
    for (int i = lines.size(); --i >= 0;)
        if (! lines[i].startsWith ("/"))
            lines.remove (i);
    return lines;
}

void CorandelApplication::initialise (const juce::String& commandLine)
{
    const auto tokens = tools::tokenise (commandLine);
    const auto tool = tools::pickTool (tokens);
    if (tool.isNotEmpty())
    {
        // Stays 1, a failure, when no branch below knows the tool.
        int result = 1;
        if (tool == "--snapshot")
            result = snapshot (tokens, tokens.indexOf (tool));
        else if (auto code = tools::runHeadless (tokens))
            result = *code;
        else
            std::cout << tool << " is not available in this build\n" << std::flush;
        setApplicationReturnValue (result);
        quit();
        return;
    }
    instanceLock = std::make_unique<InstanceLock> (appSupportFolder());
    if (instanceLock->state() == InstanceLock::State::takenByAnother)
    {
        // The copy already running is the one the user meant; as JUCE does
        // on Linux, nothing more is handed over.
        quit();
        return;
    }
    startUp();
}

void CorandelApplication::startUp()
{
    // First, so that a quit signal during start-up still ends in an orderly
    // shutdown: the handler only raises a flag that the message loop reads.
    quitOnSignal = std::make_unique<QuitOnSignal> ([this] { systemRequestedQuit(); });
    auto file = settingsFile();
    // Must come before SettingsFile is made, because its base class reads the file on
    // construction. The call may also change file to the empty File.
    const auto settingsProblem = setAsideDamagedSettings (file);
    settings = std::make_unique<SettingsFile> (file, settingsOptions());
    lookAndFeel = timing::makeLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    engine = std::make_unique<Engine>();
    library = std::make_unique<Library>();
    router = std::make_unique<Router> (*engine);
    openAudioDevice();
    deviceManager.addAudioCallback (engine.get());
    const auto folders = folderList (settings->getValue ("folders"), settings->containsKey ("folders"));

    // Nothing owns this pointer until showWindow passes it to the window, which then deletes it.
    // The member is only a way to reach it.
    mainComponent = new MainComponent (*engine, *library, *router, deviceManager, *settings);
    // The settings outlive the window, so a write can still fail after the main component is
    // deleted. The SafePointer turns null then, and the message is dropped.
    settings->onFailure = [window = juce::Component::SafePointer<MainComponent> (mainComponent)] (const juce::String& text) {
        if (window != nullptr)
            window->say (text);
    };
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        mainComponent->say ("NO AUDIO DEVICE IS OPEN: AUDIO picks a sound card");
    if (settingsProblem.isNotEmpty())
        mainComponent->say (settingsProblem);
    showWindow();
    library->setFolders (folders);
    // The watcher made next takes the devices present now as its baseline and reports only later
    // changes, so the first rescan is called by hand.
    router->rescan();
    midiDevicesChanged = std::make_unique<MidiDeviceWatcher> ([this] {
        if (router != nullptr)
            router->rescan();
    });
    mainComponent->restoreState();
}

void CorandelApplication::openAudioDevice()
{
    // Null, from a value that is refused or has another root tag, makes initialise below start
    // from the default device instead of a saved set-up.
    auto saved = parseSettingsXml (settings->getValue ("audio"));
    if (saved != nullptr && ! saved->getTagName().equalsIgnoreCase ("DEVICESETUP"))
        saved = nullptr;
    quietJack();
    // No inputs and up to four outputs. The last argument lets JUCE fall back to a default device
    // when the saved one fails to open.
    deviceManager.initialise (0, 4, saved.get(), true);
}

void CorandelApplication::showWindow()
{
    window = std::make_unique<Window> (*this, mainComponent);

    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& d : displays)
        areas.add (d.totalArea);
    const auto mouse = juce::Desktop::getMousePosition();
    const int index = displayForPoint (areas, mouse);
    auto size = juce::Point<int> (window->getWidth(), window->getHeight());
    // Index counts in areas, which was filled in the order of displays, so it fits both. When it
    // is negative the window keeps the size its content gave it.
    if (index >= 0)
        size = mainWindowSize (displays[index].userArea, size);
    window->centreWithSize (size.x, size.y);
    window->setVisible (true);
}

CorandelApplication::Window::Window (CorandelApplication& app, juce::Component* content)
    : juce::DocumentWindow ("TARN VARGENTO", look::pal().background, juce::DocumentWindow::allButtons),
      owner (app)
{
    setUsingNativeTitleBar (true);
    // The window now owns the content and will delete it. True makes the window take the content's
    // size, which showWindow reads as its starting size.
    setContentOwned (content, true);
    setResizable (true, false);
    setResizeLimits (1180, 780, 4000, 3000);
}

void CorandelApplication::Window::closeButtonPressed()
{
    owner.systemRequestedQuit();
}

void CorandelApplication::systemRequestedQuit()
{
    quit();
}

void CorandelApplication::shutdown()
{
    // Goes first, so that no signal can ask for a quit while the parts below are being taken down.
    quitOnSignal = nullptr;
    if (mainComponent != nullptr)
        mainComponent->saveState();
    if (engine != nullptr)
    {
        // The recording ends while the engine is still attached to the device. The callback must
        // be removed before the engine is deleted, or the device would call into freed memory.
        engine->stopRecording();
        deviceManager.removeAudioCallback (engine.get());
    }
    // Null when no device set-up was ever chosen or loaded; the stored value is then left as it
    // is.
    if (auto state = deviceManager.createStateXml())
        if (settings != nullptr)
            settings->setValue ("audio", state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    if (settings != nullptr)
        settings->flush();   // quitting waits for the last change to reach the disk
    // Deletes the main component too, so the raw pointer is cleared next. Its state has to be
    // saved before this.
    window = nullptr;
    mainComponent = nullptr;
    router = nullptr;
    library = nullptr;
    deviceManager.closeAudioDevice();
    engine = nullptr;
    // JUCE keeps only a plain pointer to the default, so it is cleared before the object is
    // deleted.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
}

} // namespace corandel
