#pragma once

#include "intake/Track.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace corandel::analysis
{

// Analyses one decoded track: waveform, loudness and auto gain, tempo and
// first beat, the grid fitted onto the kicks, and the key. Reads channels 0
// and 1 (channel 0 twice for a mono buffer). `cancel` may be null; it is read
// at three points only, and a cancelled run returns what it had so far.
// Re-entrant: keeps no state between calls.
Analysis analyse (const juce::AudioBuffer<float>& audio, double sampleRate,
                  const std::atomic<bool>* cancel = nullptr);

// Fits a beat grid onto the kick drums at about 1 ms resolution. Returns the
// quality ratio (fitted score over the given grid's score, never below 1);
// the fitted grid goes to outBpm and outFirstBeat. A grid of 1 BPM or less,
// or audio shorter than four seconds, comes back unchanged with ratio 1.
double snapGrid (const juce::AudioBuffer<float>& audio, double sampleRate,
                 double bpm, double firstBeat,
                 double& outBpm, double& outFirstBeat);

// Finds the key of a decimated mono signal: sets key ("A min", "F# maj")
// and camelot ("8A", "2B") when one is found, else leaves both untouched.
void key (const std::vector<float>& mono, double rate,
          juce::String& key, juce::String& camelot);

// Stages shared between the analysis files; also reachable from tests.
namespace detail
{
    // Below this rate a track is not analysed or snapped: no real audio file
    // comes near it, and a corrupt header claiming it would make the
    // waveform larger than the audio and the grid scores endless.
    inline constexpr double kLowestSampleRate = 1000.0;

    // Block average of the mono sum down to about 11025 Hz; rate receives
    // the decimated rate.
    std::vector<float> decimate (const juce::AudioBuffer<float>& audio,
                                 double sampleRate, double& rate);

    // Tempo and first beat of the decimated signal; both 0 when no tempo.
    void tempo (const std::vector<float>& mono, double rate,
                double& bpm, double& firstBeat);

    // Round half away from zero. Not floor (v + 0.5): that sum itself rounds,
    // taking 0.49999999999999994 up to 1 and odd whole numbers past 2^52 to
    // the next even one.
    inline double roundHalfAway (double v) { return std::round (v); }

    // Where `seconds` falls within its beat: from 0 up to (not including) `beat`.
    inline double phaseInBeat (double seconds, double beat)
    {
        double phase = std::fmod (seconds, beat);
        if (phase < 0)
            phase += beat;
        if (phase >= beat) // a tiny negative remainder plus a beat can round up to it
            phase = 0;
        return phase;
    }
}

} // namespace corandel::analysis
