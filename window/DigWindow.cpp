#include "window/DigWindow.h"

#include "look/Palette.h"

namespace corandel
{

DigWindow::DigWindow (juce::Component& browser)
    : juce::DocumentWindow ("VARGENTO  -  DIG", look::pal().background,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&browser, false);
    setResizable (true, true);
    setResizeLimits (720, 480, 10000, 10000);
}

bool DigWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return juce::DocumentWindow::keyPressed (key);
    if (! (onEscape && onEscape()))
        closeButtonPressed();
    return true;
}

void DigWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

} // namespace corandel
