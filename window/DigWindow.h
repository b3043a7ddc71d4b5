#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corandel
{

// The second top-level window that holds the DIG browser, so the DJ can dig
// on another screen. It shows the browser without owning it.
class DigWindow : public juce::DocumentWindow
{
public:
    explicit DigWindow (juce::Component& browser);

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

    std::function<void()> onClose;
    std::function<bool()> onEscape;   // true when Esc was used up (a preview stopped)
};

} // namespace corandel
