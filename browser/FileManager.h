#pragma once

#include <juce_core/juce_core.h>

namespace corandel::ui
{

// Opens the folder in the desktop's file manager through xdg-open, started
// directly with the folder as its one argument: no shell ever reads the
// path, so a folder named "$(...)" stays a name. Returns why it could not,
// or an empty text once xdg-open is started.
juce::String openInFileManager (const juce::File& folder);

// xdg-open as found on PATH, or an empty File.
juce::File findXdgOpen();

} // namespace corandel::ui
