#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corandel::ui
{
class LibraryView;

// Five glyphs: a filled circle for each level up to the energy, then dots.
juce::String energyText (int energy);

// The texts of one of the browser's small one-line dialogs.
struct AskText
{
    juce::String title, message, editor, initial, label, confirm;
};

// Opens a modal dialog with one text editor over the browser; `confirmed`
// gets the trimmed text on the confirm button (Return), only while the
// browser still exists. Returns at once.
void askFor (LibraryView& browser, const AskText& text,
             std::function<void (LibraryView&, const juce::String&)> confirmed);

} // namespace corandel::ui
