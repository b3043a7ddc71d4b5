#pragma once

#include "fx/tolveria/TolveriaParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarn::tolveria
{

// The beat clock handed in with every block.
struct Transport
{
    double bpm = 120;
    double beat = 0; // beat position at the block's first sample
};

// Stand-in until the TOLVERIA engine is built: it leaves the block as it is, so
// the effect passes the sound through (behind the slot's 32-sample block).
class Engine
{
public:
    void prepare (double sampleRate, int blockSize) { juce::ignoreUnused (sampleRate, blockSize); }
    void reset() {}
    void process (const Params& params, juce::AudioBuffer<float>& buffer, const Transport& transport)
    {
        juce::ignoreUnused (params, buffer, transport);
    }
};

} // namespace tarn::tolveria
