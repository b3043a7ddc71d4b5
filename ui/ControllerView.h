#pragma once

#include "control/Router.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace corandel::ui
{
// The controllers panel: every open MIDI input with its map, the map picker,
// learned controls, LEARN, CHECK and its screen, and the list of every map.
// It works on the router directly; message thread only.
class ControllerView : public juce::Component, public juce::Timer
{
public:
    explicit ControllerView (Router& router);
    ~ControllerView() override;

    // The rows again from the router's open ports.
    void rebuild();
    // The same, from the message loop: a row's own callbacks must not destroy it.
    void rebuildSoon();
    // SAVE THE CHECKED MAP: its outcome lands in `status`.
    void saveCheckedMap();

    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override;

    struct Row
    {
        juce::String name;
        juce::ComboBox map;
        juce::TextButton check { "CHECK" };
        juce::TextButton forget { "FORGET LEARNED" };
        juce::String line;
        int learned = 0;
    };

    // The state line under a port's controls.
    static juce::String lineFor (const Router::PortInfo& port);
    // The picker's texts, item id 1 first.
    static juce::StringArray pickerItems (const std::vector<ControllerMap>& maps);
    // The CHECK screen's texts, line by line, as painted.
    juce::StringArray checkLines() const;

    std::function<void()> onClose;
    std::function<void (bool on)> onLearn;
    std::function<void (const juce::String& port)> onForget;
    // Whether LEARN is on as the window sees it (its overlay up); unset: the router's flag.
    std::function<bool()> learnLit;
    Router& router;
    std::vector<std::unique_ptr<Row>> rows;
    juce::TextButton closeButton { "CLOSE" }, rescanButton { "RESCAN" }, learnButton { "LEARN" },
        thisOneButton { "THIS ONE" }, skipButton { "SKIP" }, stopButton { "STOP" },
        saveButton { "SAVE THE CHECKED MAP" };
    juce::String status;
    juce::Rectangle<int> portsArea, checkArea, helpArea;

    // How long the panel's timer waits between looks at the router.
    static constexpr int kTickMs = 100;

    // The day a saved CHECK's notes line names; replaceable for tests.
    std::function<juce::Time()> today = [] { return juce::Time::getCurrentTime(); };

private:
    void buildRow (const Router::PortInfo& port);
    void pickMap (const juce::String& port, const juce::ComboBox& picker);
    void forgetLearned (const juce::String& port);
    void startCheck (const juce::String& port);
    void paintRows (juce::Graphics&);
    void paintCheck (juce::Graphics&);
    void paintHelp (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE (ControllerView)
};
} // namespace corandel::ui
