#pragma once

#include "intake/Track.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace corandel::tools
{

// Splits a command line at white space; text in double quotes stays one token,
// and each token loses its surrounding quotes.
juce::StringArray tokenise (const juce::String& commandLine);

// The tool the command line asks for, looked for in the fixed order
// --analyse, --decode, --synccheck, --snapshot; empty when none is asked for.
// "--snapshot" counts only with a token behind it.
juce::String pickTool (const juce::StringArray& tokens);

// The grid of a file's analysis cache, when it holds one above 1 BPM.
bool cachedGrid (const juce::File& file, Analysis& cached);

// Runs the headless tool named by pickTool and returns its exit code.
// --snapshot is not handled here (it needs the window's views).
std::optional<int> runHeadless (const juce::StringArray& tokens);

} // namespace corandel::tools
