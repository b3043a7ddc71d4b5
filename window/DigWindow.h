#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corandel
{

// The second top-level window that holds the DIG browser, so the DJ can dig
// on another screen. It shows the browser without owning it, and carries
// the drags of its rows onto the crates of its side list.
class DigWindow : public juce::DocumentWindow,
                  public juce::DragAndDropContainer
{
public:
    explicit DigWindow (juce::Component& browser);

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;
    // The window itself takes the focus when the desktop hands it over; the
    // browser (its table) gets it, so that the keys its hint names work.
    void focusGained (FocusChangeType) override;

    std::function<void()> onClose;
    std::function<bool()> onEscape;   // true when Esc was used up (a preview stopped)
};

// The DIG window's first size on a display's usable area: its width limited
// to 736..1256 less 16, its height to 544..924 less 64; 1240 x 860 without one.
juce::Point<int> digWindowSize (juce::Rectangle<int> usableArea);

// The display DIG opens on: the one the main window overlaps most while it
// shows, else the one under the mouse (or nearest to it), else the primary.
const juce::Displays::Display* digDisplay (const juce::Component& mainWindow);

} // namespace corandel
