#pragma once

#include "intake/DecodeBudget.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace corandel
{

// One bin of the three-band waveform: the peak of each band over 1/150 s,
// scaled to 0..255. Stored back to back, three bytes each, in the cache.
struct WaveBin
{
    std::uint8_t low = 0;   // below 220 Hz
    std::uint8_t mid = 0;   // 220 Hz .. 3000 Hz
    std::uint8_t high = 0;  // above 3000 Hz
};
static_assert (sizeof (WaveBin) == 3);

// What the analysis found, in the form it is cached per file.
struct Analysis
{
    Analysis() = default;
    Analysis (const Analysis&) = default;
    Analysis& operator= (const Analysis&) = default;
    ~Analysis() = default;

    double bpm = 0;         // a grid counts only above 1
    double firstBeat = 0;   // seconds
    double heardBpm = 0;    // the grid as last fitted to the kicks; <= 1 none
    double heardFirst = 0;
    bool snap = false;      // the grid went through the fit to the kicks
    juce::String key;       // "A min", "F# maj", ...; empty = no key
    juce::String camelot;   // "8A", "2B", ...
    float loudness = -100.0f;
    float autoGain = 0.0f;
    std::vector<WaveBin> wave;
};

// A file's remembered cue point and eight hot cues, in seconds.
struct TrackMemory
{
    double cue = 0;
    double hot[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };

    juce::var toVar() const;
};
static_assert (std::is_trivially_copyable_v<TrackMemory>);

// One decoded audio file. Built by decode, then shared read-only as
// std::shared_ptr<const Track>; nothing changes a track once it is shared.
struct Track
{
    // A big buffer is kept for the next decode (intake/BufferPool.h).
    ~Track();

    juce::File file;
    juce::String title;
    juce::String artist;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> audio { 2, 0 };
    Analysis analysis;
    decodebudget::Hold budget;   // the share of memory `audio` was sized in
};

} // namespace corandel
