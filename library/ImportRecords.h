#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corandel
{

// One track as another DJ program knows it. Positions in seconds from the
// start of the file; negative means none.
struct ImportTrack
{
    juce::File path;
    double bpm = 0;
    double firstBeat = -1;
    double cue = -1;
    double hot[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    int colour = 0;          // tag colour 0..8
    juce::String comment;
};

// One playlist (or Serato crate) as read.
struct ImportCrate
{
    juce::String name;
    juce::StringArray paths;
};

// What one importer read; `error` set means nothing was read.
struct ImportResult
{
    juce::String source;
    std::vector<ImportTrack> tracks;
    std::vector<ImportCrate> crates;
    juce::String error;
    int missing = 0;
    // Tracks left out because their location gives no path here at all
    // (relative, climbing out with "..", or longer than any path).
    int dropped = 0;
};

} // namespace corandel
