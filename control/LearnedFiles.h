#pragma once

#include "control/ControllerMap.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace corandel
{

// A text as a file name: JUCE's legal file name, spaces as hyphens, lower
// case. Port names that differ only in case or spaces share one file.
juce::String safeName (const juce::String& text);

// Reads a text file whole, but only a regular file (a link to one counts)
// of at most `limit` bytes: a pipe or device named like the file must not
// hang the reader, nor a huge file flood it. JUCE's text reading, so a
// byte-order mark is honoured.
bool readBoundedText (const juce::File& file, juce::int64 limit, juce::String& text);

// The learned-bindings file: one JSON array of {action, deck, pad_mode,
// midi {type, channel, number, encoding}} objects.
namespace learnedfile
{
    constexpr juce::int64 kMaxBytes = 1 << 20;   // 4096 bindings take about 600 kB
    constexpr int kMaxBindings = 4096;

    enum class Read
    {
        missing,    // no file: no bindings
        intact,     // every element read
        damaged,    // not JSON, not an array, too large or nested, or elements left out
        notAFile    // a folder, pipe or device: never opened
    };

    Read read (const juce::File& file, std::vector<Binding>& bindings);

    juce::var toVar (const std::vector<Binding>& bindings);
}

} // namespace corandel
