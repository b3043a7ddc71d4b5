/*
 * Handles the DIG window's keys and focus, and works out its first size and display. Esc and the
 * close button both end in onClose, so what closing does is up to whoever set it; the window does
 * not hide itself.
 */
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
    // onEscape gets Esc first and keeps it by returning true; if it is unset or returns false, the
    // window closes. Either way the key is used up.
    if (! (onEscape && onEscape()))
        closeButtonPressed();
    return true;
}

void DigWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

void DigWindow::focusGained (FocusChangeType)
{
    if (auto* content = getContentComponent(); content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

juce::Point<int> digWindowSize (juce::Rectangle<int> usableArea)
{
    if (usableArea.getWidth() <= 0 || usableArea.getHeight() <= 0)
        return { 1240, 860 };
    // The margins come off after the limits, so the result lies within 720..1240 by 480..860,
    // never under the window's resize limits: 1366 x 728 gives 1240 x 664.
    return { juce::jlimit (736, 1256, usableArea.getWidth()) - 16, juce::jlimit (544, 924, usableArea.getHeight()) - 64 };
}

const juce::Displays::Display* digDisplay (const juce::Component& mainWindow)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (mainWindow.isShowing())
    {
        const auto bounds = mainWindow.getScreenBounds();
        const juce::Displays::Display* best = nullptr;
        int bestArea = 0;
        for (const auto& d : displays.displays)
        {
            const auto overlap = d.totalArea.getIntersection (bounds);
            // Strictly greater: equal overlaps keep the earlier display, and a window that
            // overlaps none leaves best null, so the mouse decides.
            if (overlap.getWidth() * overlap.getHeight() > bestArea)
            {
                bestArea = overlap.getWidth() * overlap.getHeight();
                best = &d;
            }
        }
        if (best != nullptr)
            return best;
    }
    if (auto* underMouse = displays.getDisplayForPoint (juce::Desktop::getMousePosition()))
        return underMouse;
    return displays.getPrimaryDisplay();
}

} // namespace corandel
