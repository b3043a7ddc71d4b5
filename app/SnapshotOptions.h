#pragma once

#include <juce_core/juce_core.h>

namespace corandel::snapshot
{

// What a --snapshot command line asks for.
struct Options
{
    juce::File output;
    int mixerType = 0;            // CLASSIC
    juce::String skin;            // as given, in capitals; empty for none
    bool sides = false;
    bool dig = false;
    juce::File library;           // none when it is juce::File()
    int width = 1440;
    int height = 920;
    juce::Array<juce::File> tracks;
    juce::StringArray warnings;   // one line each, for standard error
};

constexpr int kMinWidth = 640, kMaxWidth = 7680, kMinHeight = 400, kMaxHeight = 4320;

// Reads the tokens after the output file in order. A value flag takes the
// next token only when that token is not itself an option; unknown options
// and refused values are skipped with a warning; the size is clamped.
// Relative paths are taken from `base`.
Options parse (const juce::StringArray& tokens, int flagIndex, const juce::File& base);

} // namespace corandel::snapshot
